#include "wire/wire.h"

#include "wire/wire_codec.h"

namespace faultline::wire {

using namespace codec;

namespace {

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

}  // namespace faultline::wire
