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

FL_INLINE inline const uint8_t* text_bytes(const TokenTree& tree) {
  return reinterpret_cast<const uint8_t*>(tree.text.data());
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
  // Read once: as far as the compiler knows, the bytes written through `at` could change them.
  const bool checked_ids = how.ids == SpanIds::Checked;
  const uint32_t id_limit = how.limit;
  const bool check = how.check;
  const size_t max_depth = how.max_depth;
  for (;;) {
    if (next == end) {
      if (stack.empty()) break;
      next = stack.back().next;
      end = stack.back().end;
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = *next++;
    // The output's own ids, checked inline: nearly every token is written this way. Every
    // token is checked (check_output_tree) before its span is: the plain ones, which the checks
    // pass, while they are written.
    uint32_t id = tree.span.id;
    if (!(checked_ids && id < id_limit)) {
      if (check) FL_TRY(check_output_tree(tree));
      if (!tree_span_id(how, tree.span, id)) return unknown_span(tree.span);
    }
    const TokenKind kind = tree.kind;
    const bool has_text = kind == TokenKind::Ident || kind == TokenKind::Literal;
    const size_t text = has_text ? tree.text.size() : 0;
    if (text > UINT32_MAX) {
      w.overflow();
      continue;
    }
    // The longest record: a group's kind, span, delimiter, open and close spans and count.
    size_t need = 18 + text;
    if (static_cast<size_t>(limit - at) < need) at = w.refill(at, need, limit);
    at[0] = KIND_BYTES[static_cast<uint8_t>(kind)];
    put_u32(at + 1, id);
    switch (kind) {
      case TokenKind::Ident:
        if (check && (tree.raw || !is_plain_ident(text_bytes(tree), text))) {
          FL_TRY(check_output_tree(tree));
        }
        at[5] = tree.raw ? 1 : 0;
        put_u32(at + 6, static_cast<uint32_t>(text));
        if (text != 0) std::memcpy(at + 10, tree.text.data(), text);
        at += 10 + text;
        break;
      case TokenKind::Literal:
        if (check && !is_plain_text(text_bytes(tree), text)) FL_TRY(check_output_tree(tree));
        put_u32(at + 5, static_cast<uint32_t>(text));
        if (text != 0) std::memcpy(at + 9, tree.text.data(), text);
        at += 9 + text;
        break;
      case TokenKind::Punct: {
        uint8_t ch = static_cast<uint8_t>(tree.ch);
        if (check && !PUNCT_TABLE.is_punct[ch]) FL_TRY(check_output_tree(tree));
        uint8_t joint = tree.spacing == Spacing::Joint ? 1 : 0;
        at[5] = ch;
        at[6] = joint;
        at += 7;
        break;
      }
      case TokenKind::Group: {
        uint32_t open = 0, close = 0;
        if (!tree_span_id(how, tree.span_open, open)) return unknown_span(tree.span_open);
        if (!tree_span_id(how, tree.span_close, close)) return unknown_span(tree.span_close);
        if (tree.stream.size() > UINT32_MAX) return wire_error("too many token trees");
        at[5] = static_cast<uint8_t>(tree.delimiter);
        put_u32(at + 6, open);
        put_u32(at + 10, close);
        put_u32(at + 14, static_cast<uint32_t>(tree.stream.size()));
        at += 18;
        if (stack.size() >= max_depth) {
          return wire_error("groups nest deeper than " + to_str(max_depth));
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
