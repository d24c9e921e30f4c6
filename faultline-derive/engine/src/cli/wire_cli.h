// The halves of the wire format that only tests, the fuzz targets and the CLI use: the input
// buffer encoded as the Rust side encodes it, and the output buffer decoded as it decodes it.
#pragma once

#include "wire/wire.h"

namespace faultline::wire {

/// Encodes tokens as an input buffer, numbering their spans in input order as the Rust side
/// does (the spans the tokens carry are ignored).
Vec<uint8_t> encode_input(const TokenStream& tokens);

/// What an output buffer holds, as the Rust side reads it.
struct Output {
  /// Number of input spans, call site included.
  uint32_t inputs = 0;
  /// The derived spans in id order (kind LocatedAt with a, b or Join with a, b, c).
  Vec<SpanInfo> derived;
  TokenStream tokens;
};

/// Decodes an output buffer with the checks the Rust side makes; errors as for decode_input.
Result<Output> decode_output(const uint8_t* data, size_t len);

}  // namespace faultline::wire
