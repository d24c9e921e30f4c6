#include "wire.h"

#include "syntax.h"

namespace faultline::wire {

namespace {

enum : uint8_t { KIND_IDENT = 0, KIND_PUNCT = 1, KIND_LITERAL = 2, KIND_GROUP = 3 };
enum : uint8_t { ENTRY_LOCATED_AT = 0, ENTRY_JOIN = 1 };

// The smallest encodings of a tree (a punct) and a span entry (a located-at): a count is checked
// against them before it drives any loop or allocation.
constexpr size_t MIN_TREE_BYTES = 7;
// The most trees a group's stream reserves before its children are read.
constexpr size_t MAX_RESERVE = 4096;
constexpr size_t MIN_ENTRY_BYTES = 13;

// The characters the compiler accepts as punctuation tokens, as a lookup table: every output
// punct is checked.
struct PunctTable {
  bool is_punct[256] = {};
  constexpr PunctTable() {
    for (char c : PUNCT_CHARS) is_punct[static_cast<uint8_t>(c)] = true;
    is_punct[static_cast<uint8_t>('\'')] = true;
  }
};
constexpr PunctTable PUNCT_TABLE;

bool is_punct_char(uint8_t c) { return PUNCT_TABLE.is_punct[c]; }

// Classes of the bytes of plain identifiers: 1 starts one, 2 continues one; 0 is anything else.
struct IdentByteTable {
  uint8_t of[256] = {};
  constexpr IdentByteTable() {
    for (int c = 'a'; c <= 'z'; ++c) of[c] = 1;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = 1;
    of[static_cast<uint8_t>('_')] = 1;
    for (int c = '0'; c <= '9'; ++c) of[c] = 2;
  }
};
constexpr IdentByteTable IDENT_BYTES;

// Whether `text` is a non-empty ASCII identifier (the plain case of is_ident_text, and UTF-8).
bool is_plain_ident(const uint8_t* text, size_t n) {
  if (n == 0 || IDENT_BYTES.of[text[0]] != 1) return false;
  for (size_t i = 1; i < n; ++i) {
    if (IDENT_BYTES.of[text[i]] == 0) return false;
  }
  return true;
}

// Whether `text` is non-empty ASCII (and so UTF-8).
bool is_plain_text(const uint8_t* text, size_t n) {
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] >= 0x80) return false;
  }
  return true;
}

// The wire is little-endian. On a little-endian host a u32 is one copy, which compilers make a
// single move even unoptimised; elsewhere it is assembled byte by byte.
#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) || defined(_MSC_VER)
constexpr bool LITTLE_ENDIAN_HOST = true;
#else
constexpr bool LITTLE_ENDIAN_HOST = false;
#endif

uint32_t get_u32(const uint8_t* at) {
  if constexpr (LITTLE_ENDIAN_HOST) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void put_u32(uint8_t* at, uint32_t v) {
  if constexpr (LITTLE_ENDIAN_HOST) {
    std::memcpy(at, &v, 4);
    return;
  }
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past
// U+10FFFF.
bool is_utf8(StrView text) { return first_invalid_utf8(text) == StrView::npos; }

bool is_ascii_ident_char(uint8_t c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return true;
  return !first && c >= '0' && c <= '9';
}

// Identifier text as the compiler hands it over: ASCII letters, digits and `_` not starting with a
// digit, plus `$crate` from macro_rules expansions. Non-ASCII characters are left to the compiler,
// which lexed them in the first place and checks them again when the output is built.
bool is_ident_text(StrView text, bool raw) {
  if (text.empty()) return false;
  if (text == "$crate") return !raw;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<uint8_t>(text[i]);
    if (c < 0x80 && !is_ascii_ident_char(c, i == 0)) return false;
  }
  return !(raw && cannot_be_raw(text));
}

SpannedError wire_error(Str message) {
  return SpannedError::at(Span::call_site(), std::move(message));
}

Str at_byte(size_t offset) { return " at byte " + to_str(offset); }

// A cursor over a buffer. The first failed read records an error and every later read yields
// zeros, so a run of reads can be checked once.
class Reader {
 public:
  Reader(const uint8_t* data, size_t len) : data_(data), len_(data == nullptr ? 0 : len) {}

  /// Whether token text may point into the buffer (it outlives the expansion) or is copied.
  bool borrow_text = false;
  TokenText text(StrView bytes) const {
    return borrow_text ? TokenText::borrowed(bytes) : TokenText(bytes);
  }

  size_t offset() const { return pos_; }
  size_t remaining() const { return len_ - pos_; }
  bool failed() const { return failed_; }
  SpannedError error() const { return wire_error(error_); }

  void fail(size_t offset, Str message) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(message) + at_byte(offset);
  }

  /// The unread bytes, for a caller that checks remaining() itself and then skips them.
  const uint8_t* here() const { return data_ + pos_; }
  void skip(size_t n) { pos_ += n; }

  uint8_t u8() { return static_cast<uint8_t>(fixed(1)); }
  uint16_t u16() { return static_cast<uint16_t>(fixed(2)); }
  uint32_t u32() { return take(4) ? get_u32(data_ + pos_ - 4) : 0; }

  StrView bytes(size_t n) {
    if (!take(n)) return {};
    return StrView(reinterpret_cast<const char*>(data_ + pos_ - n), n);
  }

  // A u32 length and that many bytes.
  StrView str() {
    uint32_t n = u32();
    return failed_ ? StrView{} : bytes(n);
  }

  // A u32 count of items that take at least `min_bytes` each.
  uint32_t count(size_t min_bytes, const char* what) {
    size_t at = pos_;
    uint32_t n = u32();
    if (!failed_ && n > remaining() / min_bytes) {
      fail(at,
           to_str(n) + " " + what + " cannot fit in the " + to_str(remaining()) + " bytes left");
    }
    return failed_ ? 0 : n;
  }

 private:
  bool take(size_t n) {
    if (failed_) return false;
    if (remaining() < n) {
      fail(pos_,
           "truncated buffer: " + to_str(n) + " bytes needed, " + to_str(remaining()) + " left,");
      return false;
    }
    pos_ += n;
    return true;
  }

  uint32_t fixed(size_t n) {
    if (!take(n)) return 0;
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i) value |= static_cast<uint32_t>(data_[pos_ - n + i]) << (8 * i);
    return value;
  }

  const uint8_t* data_;
  size_t len_;
  size_t pos_ = 0;
  bool failed_ = false;
  Str error_;
};

class Writer {
 public:
  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) {
    uint8_t* at = grow(2);
    for (int i = 0; i < 2; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void u32(uint32_t v) { put_u32(grow(4), v); }
  void magic(const uint8_t (&magic)[4]) {
    uint8_t* at = grow(4);
    for (int i = 0; i < 4; ++i) at[i] = magic[i];
  }
  void str(StrView text) {
    if (text.size() > UINT32_MAX) {
      overflow_ = true;
      return;
    }
    u32(static_cast<uint32_t>(text.size()));
    if (!text.empty()) std::memcpy(grow(text.size()), text.data(), text.size());
  }

  /// Ends the chunk being written through a cursor at `at` (null: none) and starts one of at
  /// least `need` bytes, which ends at `limit`; returns its start.
  uint8_t* refill(uint8_t* at, size_t need, uint8_t*& limit) {
    finish(at);
    size_t chunk = need > CHUNK ? need : CHUNK;
    uint8_t* first = grow(chunk);
    limit = first + chunk;
    return first;
  }
  /// Ends the chunk being written through a cursor at `at` (null: none): the bytes after it go.
  void finish(uint8_t* at) {
    if (at != nullptr) out_.truncate(static_cast<size_t>(at - out_.data()));
  }
  /// Records a text too long for the format; the encoding then fails.
  void overflow() { overflow_ = true; }
  bool overflowed() const { return overflow_; }
  Vec<uint8_t> take() { return std::move(out_); }

 private:
  // `n` more bytes at the end, to be written by the caller.
  uint8_t* grow(size_t n) { return out_.append_uninit(n); }

  static constexpr size_t CHUNK = 4096;

  Vec<uint8_t> out_;
  bool overflow_ = false;
};

void write_header(Writer& w, const uint8_t (&magic)[4]) {
  w.magic(magic);
  w.u16(VERSION);
  w.u16(0);
}

Status read_header(Reader& r, const uint8_t (&magic)[4], const char* what) {
  StrView got = r.bytes(4);
  if (r.failed()) return r.error();
  if (got != StrView(reinterpret_cast<const char*>(magic), 4)) {
    return wire_error(Str("not a faultline ") + what + " buffer (bad magic)");
  }
  uint16_t version = r.u16();
  uint16_t reserved = r.u16();
  if (r.failed()) return r.error();
  if (version != VERSION) {
    return wire_error("unsupported wire version " + to_str(version) + ", expected " +
                      to_str(VERSION));
  }
  if (reserved != 0) return wire_error("reserved header field is " + to_str(reserved));
  return {};
}

// Reads one input token of the plain kinds almost all input is made of (a punct, a non-raw
// ASCII identifier, an ASCII literal, each at the next input span id) straight from the bytes,
// registering its span; false, having read nothing, for anything else, which the checked
// reading below then reads or refuses with its own message.
bool read_plain_input_tree(Reader& r, SpanTable& spans, TokenStream& out) {
  const uint8_t* at = r.here();
  size_t left = r.remaining();
  if (left < 7 || get_u32(at + 1) != spans.size()) return false;
  Span span{get_u32(at + 1)};
  switch (at[0]) {
    case KIND_PUNCT: {
      if (!PUNCT_TABLE.is_punct[at[5]] || at[6] > 1) return false;
      TokenTree& punct = out.emplace_back();
      punct.ch = static_cast<char>(at[5]);
      punct.spacing = at[6] ? Spacing::Joint : Spacing::Alone;
      punct.span = span;
      r.skip(7);
      break;
    }
    case KIND_IDENT: {
      if (left < 10 || at[5] != 0) return false;
      size_t n = get_u32(at + 6);
      if (n > left - 10 || !is_plain_ident(at + 10, n)) return false;
      TokenTree& ident = out.emplace_back();
      ident.kind = TokenKind::Ident;
      ident.text = r.text(StrView(reinterpret_cast<const char*>(at + 10), n));
      ident.span = span;
      r.skip(10 + n);
      break;
    }
    case KIND_LITERAL: {
      if (left < 9) return false;
      size_t n = get_u32(at + 5);
      if (n > left - 9 || !is_plain_text(at + 9, n)) return false;
      TokenTree& literal = out.emplace_back();
      literal.kind = TokenKind::Literal;
      literal.text = r.text(StrView(reinterpret_cast<const char*>(at + 9), n));
      literal.span = span;
      r.skip(9 + n);
      break;
    }
    default:
      return false;
  }
  spans.add_input();
  return true;
}

// Reads a count and that many trees, each group followed by its children, with an explicit stack
// instead of recursion. `on_span(id, offset)` checks every span id in the order read (a group's
// span, open and close before its children). With `inputs`, the spans are the input's, numbered
// in order into that table, and plain tokens take read_plain_input_tree's short way.
template <class OnSpan>
Result<TokenStream> read_trees(Reader& r, size_t max_depth, OnSpan on_span, SpanTable* inputs) {
  struct Frame {
    TokenTree group;
    uint32_t remaining;
  };
  Vec<Frame> stack;
  uint32_t top_count = r.count(MIN_TREE_BYTES, "token trees");
  if (r.failed()) return r.error();
  stack.push_back(Frame{TokenTree{}, top_count});
  stack.back().group.stream.reserve(top_count);

  while (true) {
    if (stack.back().remaining == 0) {
      if (stack.size() == 1) break;
      TokenTree done = std::move(stack.back().group);
      stack.pop_back();
      stack.back().group.stream.push(std::move(done));
      continue;
    }
    --stack.back().remaining;
    if (inputs && read_plain_input_tree(r, *inputs, stack.back().group.stream)) continue;
    size_t at = r.offset();
    uint8_t kind = r.u8();
    uint32_t span = r.u32();
    if (r.failed()) return r.error();
    FL_TRY(on_span(span, at + 1));
    TokenStream& out = stack.back().group.stream;
    switch (kind) {
      case KIND_IDENT: {
        uint8_t raw = r.u8();
        size_t text_at = r.offset();
        StrView text = r.str();
        if (r.failed()) return r.error();
        if (raw > 1) return wire_error("raw flag " + to_str(raw) + at_byte(at + 5));
        if (!is_utf8(text)) return wire_error("identifier is not UTF-8" + at_byte(text_at));
        if (!is_ident_text(text, raw != 0)) {
          return wire_error("invalid identifier" + at_byte(text_at));
        }
        TokenTree& ident = out.emplace_back();
        ident.kind = TokenKind::Ident;
        ident.text = r.text(text);
        ident.raw = raw != 0;
        ident.span = Span{span};
        break;
      }
      case KIND_PUNCT: {
        uint8_t ch = r.u8();
        uint8_t spacing = r.u8();
        if (r.failed()) return r.error();
        if (!is_punct_char(ch)) {
          return wire_error("invalid punctuation character " + to_str(ch) + at_byte(at + 5));
        }
        if (spacing > 1) {
          return wire_error("invalid spacing " + to_str(spacing) + at_byte(at + 6));
        }
        out.push(TokenTree::make_punct(static_cast<char>(ch),
                                       spacing ? Spacing::Joint : Spacing::Alone, Span{span}));
        break;
      }
      case KIND_LITERAL: {
        size_t text_at = r.offset();
        StrView text = r.str();
        if (r.failed()) return r.error();
        if (text.empty()) return wire_error("empty literal" + at_byte(text_at));
        if (!is_utf8(text)) return wire_error("literal is not UTF-8" + at_byte(text_at));
        TokenTree& literal = out.emplace_back();
        literal.kind = TokenKind::Literal;
        literal.text = r.text(text);
        literal.span = Span{span};
        break;
      }
      case KIND_GROUP: {
        uint8_t delimiter = r.u8();
        size_t open_at = r.offset();
        uint32_t open = r.u32();
        uint32_t close = r.u32();
        if (r.failed()) return r.error();
        if (delimiter > 3) {
          return wire_error("invalid delimiter " + to_str(delimiter) + at_byte(at + 5));
        }
        FL_TRY(on_span(open, open_at));
        FL_TRY(on_span(close, open_at + 4));
        uint32_t children = r.count(MIN_TREE_BYTES, "token trees");
        if (r.failed()) return r.error();
        // Too deep is a fault of the user's code, not of the buffer: it gets the group's span.
        if (stack.size() > max_depth) return SpannedError::at(Span{span}, "nesting too deep");
        stack.push_back(Frame{TokenTree::make_group(static_cast<Delimiter>(delimiter), {},
                                                    Span{span}, Span{open}, Span{close}),
                              children});
        // The count is only a claim until the children are read: a forged buffer could claim
        // the rest of the input at every level, so only a bounded part is reserved up front.
        stack.back().group.stream.reserve(children < MAX_RESERVE ? children : MAX_RESERVE);
        break;
      }
      default:
        return wire_error("unknown token kind " + to_str(kind) + at_byte(at));
    }
  }
  if (r.remaining() != 0) {
    return wire_error(to_str(r.remaining()) + " trailing bytes" + at_byte(r.offset()));
  }
  return std::move(stack.back().group.stream);
}

// The wire's kind byte of each TokenKind, in the enum's order.
constexpr uint8_t KIND_BYTES[] = {KIND_IDENT, KIND_PUNCT, KIND_LITERAL, KIND_GROUP};
static_assert(static_cast<uint8_t>(TokenKind::Ident) == 0 &&
                  static_cast<uint8_t>(TokenKind::Punct) == 1 &&
                  static_cast<uint8_t>(TokenKind::Literal) == 2 &&
                  static_cast<uint8_t>(TokenKind::Group) == 3,
              "KIND_BYTES follows TokenKind");

// How write_trees gives span ids: the input numbers its spans 1, 2, ... in the order written;
// the output writes each span's own id, which must be below `limit`; the fallback error writes
// the call site for every span.
enum class SpanIds : uint8_t { Numbered, Checked, CallSite };

struct TreeWriting {
  SpanIds ids = SpanIds::Numbered;
  uint32_t limit = 0;
  uint32_t next = 1;
  // Output only: every token must be one the compiler can build (check_output_tree).
  bool check = false;
  size_t max_depth = SIZE_MAX;
};

// The id written for `span`; false when the output names a span it does not have.
bool tree_span_id(TreeWriting& how, Span span, uint32_t& id) {
  switch (how.ids) {
    case SpanIds::Numbered:
      id = how.next++;
      return true;
    case SpanIds::CallSite:
      id = 0;
      return true;
    case SpanIds::Checked:
      id = span.id;
      return span.id < how.limit;
  }
  return false;
}

SpannedError unknown_span(Span span) {
  return wire_error("span id " + to_str(span.id) + " is unknown");
}

Status check_output_tree(const TokenTree& tree);

// Whether `tree` is one of the plain tokens almost all output is made of, which
// check_output_tree accepts: a non-raw ASCII identifier, a known punct, a non-empty ASCII
// literal, a group. Anything else is left to check_output_tree.
bool plain_output_tree(const TokenTree& tree) {
  switch (tree.kind) {
    case TokenKind::Ident:
      return !tree.raw &&
             is_plain_ident(reinterpret_cast<const uint8_t*>(tree.text.data()), tree.text.size());
    case TokenKind::Punct:
      return PUNCT_TABLE.is_punct[static_cast<uint8_t>(tree.ch)];
    case TokenKind::Literal:
      return is_plain_text(reinterpret_cast<const uint8_t*>(tree.text.data()), tree.text.size());
    case TokenKind::Group:
      return true;  // the two bits of a delimiter hold the four delimiters only
  }
  return false;
}

// Writes a count and the trees, each group followed by its children, with an explicit stack.
// The tokens go through a cursor into spare room at the end of the buffer, refilled a chunk at
// a time: no call per byte written, which counts as the engine may be built unoptimised.
Status write_trees(Writer& w, const TokenStream& tokens, TreeWriting& how) {
  struct Frame {
    const TokenTree* next;
    const TokenTree* end;
  };
  // The run being written is kept in locals; the stack holds the runs of the groups around it.
  Vec<Frame> stack;
  if (tokens.size() > UINT32_MAX) return wire_error("too many token trees");
  w.u32(static_cast<uint32_t>(tokens.size()));
  const TokenTree* next = tokens.begin();
  const TokenTree* end = tokens.end();
  uint8_t* at = nullptr;
  uint8_t* limit = nullptr;
  // Drops the unwritten rest of the chunk on every way out, errors included.
  struct ChunkEnd {
    Writer& w;
    uint8_t*& at;
    ~ChunkEnd() { w.finish(at); }
  } chunk_end{w, at};
  for (;;) {
    if (next == end) {
      if (stack.empty()) break;
      next = stack.back().next;
      end = stack.back().end;
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = *next++;
    if (how.check && !plain_output_tree(tree)) FL_TRY(check_output_tree(tree));
    // The output's own ids, checked inline: nearly every token is written this way.
    uint32_t id = tree.span.id;
    bool known = how.ids == SpanIds::Checked && id < how.limit;
    if (!known && !tree_span_id(how, tree.span, id)) return unknown_span(tree.span);
    bool has_text = tree.kind == TokenKind::Ident || tree.kind == TokenKind::Literal;
    size_t text = has_text ? tree.text.size() : 0;
    if (text > UINT32_MAX) {
      w.overflow();
      continue;
    }
    // The longest record: a group's kind, span, delimiter, open and close spans and count.
    size_t need = 18 + text;
    if (static_cast<size_t>(limit - at) < need) at = w.refill(at, need, limit);
    auto kind = static_cast<uint8_t>(tree.kind);
    at[0] = kind < 4 ? KIND_BYTES[kind] : uint8_t{KIND_PUNCT};
    put_u32(at + 1, id);
    at += 5;
    switch (tree.kind) {
      case TokenKind::Ident:
        *at++ = tree.raw ? 1 : 0;
        [[fallthrough]];
      case TokenKind::Literal:
        put_u32(at, static_cast<uint32_t>(text));
        if (text != 0) std::memcpy(at + 4, tree.text.data(), text);
        at += 4 + text;
        break;
      case TokenKind::Punct:
        at[0] = static_cast<uint8_t>(tree.ch);
        at[1] = tree.spacing == Spacing::Joint ? 1 : 0;
        at += 2;
        break;
      case TokenKind::Group: {
        uint32_t open = 0, close = 0;
        if (!tree_span_id(how, tree.span_open, open)) return unknown_span(tree.span_open);
        if (!tree_span_id(how, tree.span_close, close)) return unknown_span(tree.span_close);
        if (tree.stream.size() > UINT32_MAX) return wire_error("too many token trees");
        at[0] = static_cast<uint8_t>(tree.delimiter);
        put_u32(at + 1, open);
        put_u32(at + 5, close);
        put_u32(at + 9, static_cast<uint32_t>(tree.stream.size()));
        at += 13;
        if (stack.size() >= how.max_depth) {
          return wire_error("groups nest deeper than " + to_str(how.max_depth));
        }
        stack.push_back(Frame{next, end});
        next = tree.stream.begin();
        end = tree.stream.end();
        break;
      }
    }
  }
  if (w.overflowed()) return wire_error("a token text is longer than 4 GiB");
  return {};
}

// A token the compiler can build, so that the Rust side never meets one it must refuse.
Status check_output_tree(const TokenTree& tree) {
  switch (tree.kind) {
    case TokenKind::Ident:
      if (!is_utf8(tree.text) || !is_ident_text(tree.text, tree.raw)) {
        return wire_error("cannot emit identifier `" + Str(tree.raw ? "r#" : "") + tree.text + "`");
      }
      return {};
    case TokenKind::Punct:
      if (!is_punct_char(static_cast<uint8_t>(tree.ch))) {
        return wire_error("cannot emit punctuation character " +
                          to_str(static_cast<uint8_t>(tree.ch)));
      }
      return {};
    case TokenKind::Literal:
      if (tree.text.empty() || !is_utf8(tree.text)) return wire_error("cannot emit literal");
      return {};
    case TokenKind::Group:
      return {};
  }
  return {};
}

// The number of input spans at the head of the table: the call site and the Input entries after
// it. Every later entry was made during the expansion.
uint32_t input_span_count(const SpanTable& spans) {
  size_t n = 1;
  while (n < spans.size() &&
         spans.info(Span{static_cast<uint32_t>(n)}).kind == SpanInfo::Kind::Input) {
    ++n;
  }
  return static_cast<uint32_t>(n);
}

Result<Vec<uint8_t>> try_encode_output(const TokenStream& tokens, const SpanTable& spans,
                                       uint32_t inputs) {
  if (spans.size() > UINT32_MAX) return wire_error("span table overflow");
  auto total = static_cast<uint32_t>(spans.size());
  Writer w;
  write_header(w, OUTPUT_MAGIC);
  w.u32(inputs);
  w.u32(total - inputs);
  for (uint32_t id = inputs; id < total; ++id) {
    const SpanInfo& info = spans.info(Span{id});
    w.u32(id);
    switch (info.kind) {
      case SpanInfo::Kind::LocatedAt:
        if (info.a >= id || info.b >= id) {
          return wire_error("span " + to_str(id) + " names a later span");
        }
        w.u8(ENTRY_LOCATED_AT);
        w.u32(info.a);
        w.u32(info.b);
        break;
      case SpanInfo::Kind::Join:
        if (info.a >= id || info.b >= id || info.c >= id) {
          return wire_error("span " + to_str(id) + " names a later span");
        }
        w.u8(ENTRY_JOIN);
        w.u32(info.a);
        w.u32(info.b);
        w.u32(info.c);
        break;
      case SpanInfo::Kind::CallSite:
      case SpanInfo::Kind::Input:
      case SpanInfo::Kind::Source:
        // Lexed text has no compiler span: the call site stands in for it.
        w.u8(ENTRY_LOCATED_AT);
        w.u32(0);
        w.u32(0);
        break;
    }
  }
  TreeWriting how;
  how.ids = SpanIds::Checked;
  how.limit = total;
  how.check = true;
  how.max_depth = MAX_OUTPUT_NESTING;
  FL_TRY(write_trees(w, tokens, how));
  return w.take();
}

}  // namespace

Result<TokenStream> decode_input(const uint8_t* data, size_t len, SpanTable& spans,
                                 InputText text) {
  if (spans.size() != 1) return wire_error("the span table already holds input spans");
  Reader r(data, len);
  r.borrow_text = text == InputText::Borrowed;
  FL_TRY(read_header(r, INPUT_MAGIC, "input"));
  // Most input trees are puncts and short identifiers, near the smallest encoding, so this is
  // close to the number of spans that will come.
  spans.reserve(r.remaining() / MIN_TREE_BYTES);
  auto on_span = [&spans](uint32_t id, size_t at) -> Status {
    auto expected = static_cast<uint32_t>(spans.size());
    if (id != expected) {
      return wire_error("span id " + to_str(id) + at_byte(at) + ", expected " + to_str(expected));
    }
    spans.add_input();
    return {};
  };
  return read_trees(r, MAX_NESTING, on_span, &spans);
}

Vec<uint8_t> encode_input(const TokenStream& tokens) {
  Writer w;
  write_header(w, INPUT_MAGIC);
  // Without a depth bound: tests encode deep streams to see the decoder refuse them.
  TreeWriting how;
  Status status = write_trees(w, tokens, how);
  if (!status.ok()) return {};
  return w.take();
}

Vec<uint8_t> encode_output(const TokenStream& tokens, const SpanTable& spans) {
  uint32_t inputs = input_span_count(spans);
  auto encoded = try_encode_output(tokens, spans, inputs);
  if (encoded.ok()) return encoded.take();
  // Only call-site spans and plain tokens: this encoding cannot fail.
  TokenStream error = to_compile_error(SpannedError::at(
      Span::call_site(), "faultline engine: internal error (" + encoded.error().message + ")"));
  Writer w;
  write_header(w, OUTPUT_MAGIC);
  w.u32(inputs);
  w.u32(0);
  TreeWriting how;
  how.ids = SpanIds::CallSite;
  how.check = true;
  how.max_depth = MAX_OUTPUT_NESTING;
  Status status = write_trees(w, error, how);
  (void)status;
  return w.take();
}

Result<Output> decode_output(const uint8_t* data, size_t len) {
  Reader r(data, len);
  FL_TRY(read_header(r, OUTPUT_MAGIC, "output"));
  Output output;
  output.inputs = r.u32();
  size_t derived_at = r.offset();
  uint32_t derived = r.count(MIN_ENTRY_BYTES, "span entries");
  if (r.failed()) return r.error();
  if (output.inputs == 0) return wire_error("no call-site span" + at_byte(8));
  if (derived > UINT32_MAX - output.inputs) {
    return wire_error("span ids overflow" + at_byte(derived_at));
  }
  output.derived.reserve(derived);
  for (uint32_t i = 0; i < derived; ++i) {
    size_t at = r.offset();
    uint32_t id = r.u32();
    uint8_t kind = r.u8();
    SpanInfo info;
    info.a = r.u32();
    info.b = r.u32();
    if (kind == ENTRY_LOCATED_AT) {
      info.kind = SpanInfo::Kind::LocatedAt;
    } else if (kind == ENTRY_JOIN) {
      info.kind = SpanInfo::Kind::Join;
      info.c = r.u32();
    } else if (!r.failed()) {
      return wire_error("unknown span kind " + to_str(kind) + at_byte(at + 4));
    }
    if (r.failed()) return r.error();
    uint32_t expected = output.inputs + i;
    if (id != expected) {
      return wire_error("span entry " + to_str(id) + at_byte(at) + ", expected " +
                        to_str(expected));
    }
    if (info.a >= id || info.b >= id || info.c >= id) {
      return wire_error("span entry " + to_str(id) + " names a later span" + at_byte(at));
    }
    output.derived.push_back(info);
  }
  uint32_t total = output.inputs + derived;
  auto on_span = [total](uint32_t id, size_t at) -> Status {
    if (id >= total) {
      return wire_error("span id " + to_str(id) + at_byte(at) + " is out of range");
    }
    return {};
  };
  FL_TRY_ASSIGN(output.tokens, read_trees(r, MAX_OUTPUT_NESTING, on_span, nullptr));
  return output;
}

}  // namespace faultline::wire
