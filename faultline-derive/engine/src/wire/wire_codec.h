// The wire's readers and writers, shared by the engine's half of the format (wire.cpp) and the
// half only tests and the CLI use (cli/wire_cli.cpp): byte cursors, the checks every token
// passes, and the tree loops.
#pragma once

#include "tokens/error.h"
#include "tokens/token.h"
#include "wire/format.h"

namespace faultline::wire::codec {

// The most trees a group's stream reserves before its children are read.
inline constexpr size_t MAX_RESERVE = 4096;

// The characters the compiler accepts as punctuation tokens, as a lookup table: every output
// punct is checked.
struct PunctTable {
  bool is_punct[256] = {};
  constexpr PunctTable() {
    for (char c : PUNCT_CHARS) is_punct[static_cast<uint8_t>(c)] = true;
    is_punct[static_cast<uint8_t>('\'')] = true;
  }
};
inline constexpr PunctTable PUNCT_TABLE;

FL_INLINE inline bool is_punct_char(uint8_t c) { return PUNCT_TABLE.is_punct[c]; }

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
inline constexpr IdentByteTable IDENT_BYTES;

// Whether `text` is a non-empty ASCII identifier (the plain case of is_ident_text, and UTF-8).
// Always inlined into its two callers, the loops by pointer: every token's text is checked.
FL_INLINE inline bool is_plain_ident(const uint8_t* text, size_t n) {
  if (n == 0 || IDENT_BYTES.of[text[0]] != 1) return false;
  for (const uint8_t *p = text + 1, *end = text + n; p != end; ++p) {
    if (IDENT_BYTES.of[*p] == 0) return false;
  }
  return true;
}

// Whether `text` is non-empty ASCII (and so UTF-8).
FL_INLINE inline bool is_plain_text(const uint8_t* text, size_t n) {
  if (n == 0) return false;
  for (const uint8_t *p = text, *end = text + n; p != end; ++p) {
    if (*p >= 0x80) return false;
  }
  return true;
}

// The wire is little-endian. On a little-endian host a u32 is one copy, which compilers make a
// single move even unoptimised; elsewhere it is assembled byte by byte.
#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) || defined(_MSC_VER)
inline constexpr bool LITTLE_ENDIAN_HOST = true;
#else
inline constexpr bool LITTLE_ENDIAN_HOST = false;
#endif

FL_INLINE inline uint32_t get_u32(const uint8_t* at) {
  if constexpr (LITTLE_ENDIAN_HOST) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

FL_INLINE inline void put_u32(uint8_t* at, uint32_t v) {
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
inline bool is_utf8(StrView text) { return first_invalid_utf8(text) == StrView::npos; }

inline bool is_ascii_ident_char(uint8_t c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return true;
  return !first && c >= '0' && c <= '9';
}

// Identifier text as the compiler hands it over: ASCII letters, digits and `_` not starting with a
// digit, plus `$crate` from macro_rules expansions. Non-ASCII characters are left to the compiler,
// which lexed them in the first place and checks them again when the output is built.
inline bool is_ident_text(StrView text, bool raw) {
  if (text.empty()) return false;
  if (text == "$crate") return !raw;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<uint8_t>(text[i]);
    if (c < 0x80 && !is_ascii_ident_char(c, i == 0)) return false;
  }
  return !(raw && cannot_be_raw(text));
}

inline SpannedError wire_error(Str message) {
  return SpannedError::at(Span::call_site(), FL_MOVE(message));
}

inline Str at_byte(size_t offset) { return " at byte " + to_str(offset); }

// A cursor over a buffer. The first failed read records an error and every later read yields
// zeros, so a run of reads can be checked once.
class Reader {
 public:
  Reader(const uint8_t* data, size_t len) : data_(data), len_(data == nullptr ? 0 : len) {}

  /// Whether token text may point into the buffer (it outlives the expansion) or is copied.
  bool borrow_text = false;
  FL_INLINE TokenText text(StrView bytes) const {
    return borrow_text ? TokenText::borrowed(bytes) : TokenText(bytes);
  }

  size_t offset() const { return pos_; }
  size_t remaining() const { return len_ - pos_; }
  bool failed() const { return failed_; }
  SpannedError error() const { return wire_error(error_); }

  void fail(size_t offset, Str message) {
    if (failed_) return;
    failed_ = true;
    error_ = FL_MOVE(message) + at_byte(offset);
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

  /// Room for `n` bytes in all, made at once.
  void reserve(size_t n) { out_.reserve(n); }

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
  Vec<uint8_t> take() { return FL_MOVE(out_); }

 private:
  // `n` more bytes at the end, to be written by the caller.
  uint8_t* grow(size_t n) { return out_.append_uninit(n); }

  static constexpr size_t CHUNK = 4096;

  Vec<uint8_t> out_;
  bool overflow_ = false;
};

inline void write_header(Writer& w, const uint8_t (&magic)[4]) {
  w.magic(magic);
  w.u16(VERSION);
  w.u16(0);
}

inline Status read_header(Reader& r, const uint8_t (&magic)[4], const char* what) {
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

// "`what` at byte `offset`", and "`what` `value` at byte `offset`": the decoders' messages, built
// by one call each.
inline SpannedError error_at(const char* what, size_t offset) {
  return wire_error(what + at_byte(offset));
}
inline SpannedError error_at(const char* what, uint32_t value, size_t offset) {
  return wire_error(what + (" " + to_str(value)) + at_byte(offset));
}

// A tree's header and payload as read, before it becomes a TokenTree.
struct TreeHead {
  uint8_t kind;
  // Ident: the raw flag. Punct: the character. Group: the delimiter.
  uint8_t byte;
  uint8_t spacing;
  uint32_t span, open, close, children;
  StrView text;
};

// Reads the next tree if it is one of the plain kinds almost all input is made of (a punct, a
// non-raw ASCII identifier, an ASCII literal, a group, at the next span ids `next_id`, ...,
// inside the `left` bytes at `at`): its size in bytes, or 0, having read nothing, for anything
// else, which the checked reading then reads or refuses with its own message.
FL_INLINE inline size_t read_plain_input_head(const uint8_t* at, size_t left, uint32_t next_id,
                                              TreeHead& head) {
  if (left < MIN_TREE_BYTES || get_u32(at + 1) != next_id) return 0;
  head.kind = at[0];
  head.span = next_id;
  switch (at[0]) {
    case KIND_PUNCT:
      if (!PUNCT_TABLE.is_punct[at[5]] || at[6] > 1) return 0;
      head.byte = at[5];
      head.spacing = at[6];
      return 7;
    case KIND_IDENT: {
      if (left < 10 || at[5] != 0) return 0;
      size_t n = get_u32(at + 6);
      if (n > left - 10 || !is_plain_ident(at + 10, n)) return 0;
      head.byte = 0;
      head.text = StrView(reinterpret_cast<const char*>(at + 10), n);
      return 10 + n;
    }
    case KIND_LITERAL: {
      if (left < 9) return 0;
      size_t n = get_u32(at + 5);
      if (n > left - 9 || !is_plain_text(at + 9, n)) return 0;
      head.text = StrView(reinterpret_cast<const char*>(at + 9), n);
      return 9 + n;
    }
    case KIND_GROUP:
      if (left < 18 || at[5] > 3 || get_u32(at + 6) != next_id + 1 ||
          get_u32(at + 10) != next_id + 2) {
        return 0;
      }
      head.byte = at[5];
      head.open = next_id + 1;
      head.close = next_id + 2;
      head.children = get_u32(at + 14);
      if (head.children > (left - 18) / MIN_TREE_BYTES) return 0;
      return 18;
    default:
      return 0;
  }
}

// Reads a count and that many trees, each group followed by its children, with an explicit stack
// instead of recursion. `on_span(id, offset)` checks every span id in the order read (a group's
// span, open and close before its children). With `inputs`, the spans are the input's, numbered
// in order into that table, and plain trees are read by pointer (read_plain_input_head).
//
// A group's tree goes into its parent's stream when its header is read, and its children are
// read straight into its own stream: the parent takes no other tree until the group is done, so
// that stream stays where it is.
template <class OnSpan>
Result<TokenStream> read_trees(Reader& r, size_t max_depth, OnSpan on_span, SpanTable* inputs) {
  struct Frame {
    TokenStream* out;
    uint32_t remaining;
  };
  // Frame 0 is the top level; the frames past it are the open groups, at most max_depth.
  Frame stack[MAX_OUTPUT_NESTING + 1];
  if (max_depth > MAX_OUTPUT_NESTING) max_depth = MAX_OUTPUT_NESTING;
  TokenStream top;
  uint32_t top_count = r.count(MIN_TREE_BYTES, "token trees");
  if (r.failed()) return r.error();
  top.reserve(top_count);
  Frame* frame = stack;
  frame->out = &top;
  frame->remaining = top_count;

  // Where the plain trees are read; the checked reading takes the position over through `r`.
  const uint8_t* at = r.here();
  const uint8_t* const end = at + r.remaining();
  uint32_t next_id = inputs ? static_cast<uint32_t>(inputs->size()) : 0;
  TreeHead head{};
  while (true) {
    if (frame->remaining == 0) {
      if (frame == stack) break;
      --frame;
      continue;
    }
    --frame->remaining;
    size_t plain =
        inputs ? read_plain_input_head(at, static_cast<size_t>(end - at), next_id, head) : 0;
    if (plain != 0) {
      at += plain;
      next_id += head.kind == KIND_GROUP ? 3 : 1;
      inputs->add_input();
      if (head.kind == KIND_GROUP) {
        inputs->add_input();
        inputs->add_input();
      }
    } else {
      r.skip(static_cast<size_t>(at - r.here()));
      size_t tree_at = r.offset();
      head.kind = r.u8();
      head.span = r.u32();
      if (r.failed()) return r.error();
      FL_TRY(on_span(head.span, tree_at + 1));
      switch (head.kind) {
        case KIND_IDENT: {
          head.byte = r.u8();
          size_t text_at = r.offset();
          head.text = r.str();
          if (r.failed()) return r.error();
          if (head.byte > 1) return error_at("raw flag", head.byte, tree_at + 5);
          if (!is_utf8(head.text)) return error_at("identifier is not UTF-8", text_at);
          if (!is_ident_text(head.text, head.byte != 0)) {
            return error_at("invalid identifier", text_at);
          }
          break;
        }
        case KIND_PUNCT:
          head.byte = r.u8();
          head.spacing = r.u8();
          if (r.failed()) return r.error();
          if (!is_punct_char(head.byte)) {
            return error_at("invalid punctuation character", head.byte, tree_at + 5);
          }
          if (head.spacing > 1) return error_at("invalid spacing", head.spacing, tree_at + 6);
          break;
        case KIND_LITERAL: {
          size_t text_at = r.offset();
          head.text = r.str();
          if (r.failed()) return r.error();
          if (head.text.empty()) return error_at("empty literal", text_at);
          if (!is_utf8(head.text)) return error_at("literal is not UTF-8", text_at);
          break;
        }
        case KIND_GROUP: {
          head.byte = r.u8();
          size_t open_at = r.offset();
          head.open = r.u32();
          head.close = r.u32();
          if (r.failed()) return r.error();
          if (head.byte > 3) return error_at("invalid delimiter", head.byte, tree_at + 5);
          FL_TRY(on_span(head.open, open_at));
          FL_TRY(on_span(head.close, open_at + 4));
          head.children = r.count(MIN_TREE_BYTES, "token trees");
          if (r.failed()) return r.error();
          break;
        }
        default:
          return error_at("unknown token kind", head.kind, tree_at);
      }
      at = r.here();
      if (inputs) next_id = static_cast<uint32_t>(inputs->size());
    }

    // Too deep is a fault of the user's code, not of the buffer: it gets the group's span.
    if (head.kind == KIND_GROUP && static_cast<size_t>(frame - stack) >= max_depth) {
      return SpannedError::at(Span{head.span}, "nesting too deep");
    }
    TokenTree& tree = frame->out->emplace_back();
    tree.span = Span{head.span};
    switch (head.kind) {
      case KIND_IDENT:
        tree.kind = TokenKind::Ident;
        tree.raw = head.byte != 0;
        tree.text = r.text(head.text);
        break;
      case KIND_PUNCT:
        tree.ch = static_cast<char>(head.byte);
        tree.spacing = head.spacing ? Spacing::Joint : Spacing::Alone;
        break;
      case KIND_LITERAL:
        tree.kind = TokenKind::Literal;
        tree.text = r.text(head.text);
        break;
      default:
        tree.kind = TokenKind::Group;
        tree.delimiter = static_cast<Delimiter>(head.byte);
        tree.span_open = Span{head.open};
        tree.span_close = Span{head.close};
        ++frame;
        frame->out = &tree.stream;
        frame->remaining = head.children;
        // The count is only a claim until the children are read: a forged buffer could claim
        // the rest of the input at every level, so only a bounded part is reserved up front.
        tree.stream.reserve(head.children < MAX_RESERVE ? head.children : MAX_RESERVE);
        break;
    }
  }
  r.skip(static_cast<size_t>(at - r.here()));
  if (r.remaining() != 0) {
    return wire_error(to_str(r.remaining()) + " trailing bytes" + at_byte(r.offset()));
  }
  return FL_MOVE(top);
}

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

/// Writes a count and the trees, each group followed by its children.
Status write_trees(Writer& w, const TokenStream& tokens, TreeWriting& how);

}  // namespace faultline::wire::codec
