// The output's token trees in wire form, the part of encoding that runs once per token: in the
// unit build.rs compiles optimised.

#include "wire/wire_codec.h"

namespace faultline::wire {

using namespace codec;

namespace {

// The wire's kind byte of each TokenKind, in the enum's order.
constexpr uint8_t KIND_BYTES[] = {KIND_IDENT, KIND_PUNCT, KIND_LITERAL, KIND_GROUP};
static_assert(static_cast<uint8_t>(TokenKind::Ident) == 0 &&
                  static_cast<uint8_t>(TokenKind::Punct) == 1 &&
                  static_cast<uint8_t>(TokenKind::Literal) == 2 &&
                  static_cast<uint8_t>(TokenKind::Group) == 3,
              "KIND_BYTES follows TokenKind");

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

// Kept out of line: optimised, both compilers would copy its messages into the writing loop,
// which costs the build more than the call costs the few tokens that are not plain.
#if defined(__GNUC__) || defined(__clang__)
#define FL_WIRE_OUT_OF_LINE [[gnu::noinline]]
#else
#define FL_WIRE_OUT_OF_LINE
#endif

FL_WIRE_OUT_OF_LINE Status check_output_tree(const TokenTree& tree);

// Whether `tree` is one of the plain tokens almost all output is made of, which
// check_output_tree accepts: a non-raw ASCII identifier, a known punct, a non-empty ASCII
// literal, a group. Anything else is left to check_output_tree.
FL_INLINE inline bool plain_output_tree(const TokenTree& tree) {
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

}  // namespace

// Writes a count and the trees, each group followed by its children, with an explicit stack.
// The tokens go through a cursor into spare room at the end of the buffer, refilled a chunk at
// a time: no call per byte written, which counts as the engine may be built unoptimised.
Status codec::write_trees(Writer& w, const TokenStream& tokens, TreeWriting& how) {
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

}  // namespace faultline::wire
