// The halves of the wire format that only tests, the fuzz target and the CLI use: encoding an
// input buffer as the Rust side does and decoding an output buffer with its checks.
#include "cli/wire_cli.h"

#include "wire/wire_codec.h"

namespace faultline::wire {

using namespace codec;

Vec<uint8_t> encode_input(const TokenStream& tokens) {
  Writer w;
  write_header(w, INPUT_MAGIC);
  // Without a depth bound: tests encode deep streams to see the decoder refuse them.
  TreeWriting how;
  Status status = write_trees(w, tokens, how);
  if (!status.ok()) return {};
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
