#include "wire/wire.h"

#include "wire/wire_codec.h"

namespace faultline::wire {

using namespace codec;

namespace {

// The number of input spans at the head of the table: the call site and the Input entries after
// it. Every later entry was made during the expansion. decode_input registers the inputs into a
// fresh table before anything else, so the Input entries are exactly ids 1 to n - 1, and the
// first later one is found by halving.
uint32_t input_span_count(const SpanTable& spans) {
  // Ids below `low` are the call site and inputs; ids from `high` on are not inputs.
  size_t low = 1, high = spans.size();
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    if (spans.info(Span{static_cast<uint32_t>(mid)}).kind == SpanInfo::Kind::Input) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return static_cast<uint32_t>(low);
}

// The output header and its inputs and derived counts.
constexpr size_t OUTPUT_HEAD_BYTES = 16;
// The longest derived span entry: a join's id, kind and three spans.
constexpr size_t MAX_ENTRY_BYTES = 17;
// The output's room, made once: its head, its entries and, for the trees, what nearly every
// derive needs (a few kilobytes of impls around a few dozen bytes per input span).
size_t output_room(uint32_t inputs, uint32_t derived) {
  return OUTPUT_HEAD_BYTES + MAX_ENTRY_BYTES * size_t{derived} + 4096 + 48 * size_t{inputs};
}

// Writes the output header with the span counts, through a cursor, and returns past it.
uint8_t* put_output_head(uint8_t* at, uint32_t inputs, uint32_t derived) {
  std::memcpy(at, OUTPUT_MAGIC, 4);
  at[4] = static_cast<uint8_t>(VERSION);
  at[5] = static_cast<uint8_t>(VERSION >> 8);
  at[6] = at[7] = 0;
  put_u32(at + 8, inputs);
  put_u32(at + 12, derived);
  return at + OUTPUT_HEAD_BYTES;
}

Result<Vec<uint8_t>> try_encode_output(const TokenStream& tokens, const SpanTable& spans,
                                       uint32_t inputs) {
  if (spans.size() > UINT32_MAX) return wire_error("span table overflow");
  auto total = static_cast<uint32_t>(spans.size());
  Writer w;
  w.reserve(output_room(inputs, total - inputs));
  uint8_t* limit = nullptr;
  uint8_t* at = w.refill(nullptr, OUTPUT_HEAD_BYTES + MAX_ENTRY_BYTES * (total - inputs), limit);
  at = put_output_head(at, inputs, total - inputs);
  for (uint32_t id = inputs; id < total; ++id) {
    const SpanInfo& info = spans.info(Span{id});
    put_u32(at, id);
    switch (info.kind) {
      case SpanInfo::Kind::LocatedAt:
        if (info.a >= id || info.b >= id) {
          return wire_error("span " + to_str(id) + " names a later span");
        }
        at[4] = ENTRY_LOCATED_AT;
        put_u32(at + 5, info.a);
        put_u32(at + 9, info.b);
        at += 13;
        break;
      case SpanInfo::Kind::Join:
        if (info.a >= id || info.b >= id || info.c >= id) {
          return wire_error("span " + to_str(id) + " names a later span");
        }
        at[4] = ENTRY_JOIN;
        put_u32(at + 5, info.a);
        put_u32(at + 9, info.b);
        put_u32(at + 13, info.c);
        at += 17;
        break;
      case SpanInfo::Kind::CallSite:
      case SpanInfo::Kind::Input:
      case SpanInfo::Kind::Source:
        // Lexed text has no compiler span: the call site stands in for it.
        at[4] = ENTRY_LOCATED_AT;
        put_u32(at + 5, 0);
        put_u32(at + 9, 0);
        at += 13;
        break;
    }
  }
  w.finish(at);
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
