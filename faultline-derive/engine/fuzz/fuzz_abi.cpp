// libFuzzer target over the C entry: whole wire buffers, malformed ones included.
//
// Every answer must be an output buffer the Rust side accepts; a well-formed input must be
// answered with return code 0, the same bytes on a second run, and never with an engine failure;
// and a buffer the decoder accepts must be exactly the encoding of what it decoded (there is one
// way to write each token stream, so nothing malformed slips through as something else).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/wire_cli.h"
#include "faultline/engine.h"
#include "fuzz_common.h"
#include "tokens/token.h"
#include "wire/wire.h"

namespace {

std::vector<uint8_t> expand(const uint8_t* data, size_t size, int& rc) {
  faultline_buffer out{nullptr, 0};
  rc = faultline_derive_expand(data, size, &out);
  if (out.data == nullptr) faultline::fuzz::fail("no output buffer");
  std::vector<uint8_t> bytes(out.data, out.data + out.len);
  faultline_buffer_free(out);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using faultline::fuzz::fail;
  int rc = 0;
  std::vector<uint8_t> first = expand(data, size, rc);
  faultline::wire::Output output = faultline::fuzz::checked_output(first);
  if (rc != 0) {
    if (rc != 1) fail("a malformed input got a return code other than 1");
    if (output.inputs != 1) fail("the answer to a malformed input names input spans");
    return 0;
  }
  if (faultline::fuzz::names_engine_failure(output.tokens)) fail("engine failure on valid input");
  {
    faultline::SpanTable spans;
    faultline::SpanTableScope scope(spans);
    auto decoded = faultline::wire::decode_input(data, size, spans);
    if (!decoded.ok()) fail("the entry accepted a buffer the decoder refuses");
    std::vector<uint8_t> again = faultline::wire::encode_input(decoded.value());
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) {
      fail("an accepted buffer is not the encoding of what it decoded");
    }
  }
  int rc2 = 0;
  std::vector<uint8_t> second = expand(data, size, rc2);
  if (rc2 != rc || second != first) fail("two expansions of one input differ");
  return 0;
}
