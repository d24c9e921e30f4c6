#include "wire.h"

namespace faultline::wire {

Result<TokenStream> decode_input(const uint8_t*, size_t, SpanTable&) { return TokenStream{}; }

std::vector<uint8_t> encode_input(const TokenStream&) { return {}; }

std::vector<uint8_t> encode_output(const TokenStream&, const SpanTable&) { return {}; }

Result<Output> decode_output(const uint8_t*, size_t) { return Output{}; }

}  // namespace faultline::wire
