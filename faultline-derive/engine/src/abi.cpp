// The C ABI entry: wire buffer in, wire buffer out. Nothing throws here (the engine is built
// without exceptions), and every answer, a malformed input included, is a well-formed buffer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "error.h"
#include "faultline/engine.h"
#include "lib.h"
#include "token.h"
#include "wire.h"

namespace {

// Copies the encoded output into a malloc'd block, which faultline_buffer_free releases.
faultline_buffer to_buffer(const std::vector<uint8_t>& bytes) {
  faultline_buffer buffer{nullptr, 0};
  // malloc(0) may return null; one spare byte keeps "no output" distinguishable.
  void* data = std::malloc(bytes.size() + 1);
  if (data == nullptr) return buffer;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  buffer.data = static_cast<uint8_t*>(data);
  buffer.len = bytes.size();
  return buffer;
}

}  // namespace

extern "C" int faultline_derive_expand(const uint8_t* input, size_t input_len,
                                       faultline_buffer* output) {
  if (output == nullptr) return 2;
  *output = faultline_buffer{nullptr, 0};

  faultline::SpanTable spans;
  faultline::SpanTableScope scope(spans);
  int status = 0;
  faultline::TokenStream tokens;
  if (input == nullptr && input_len != 0) {
    tokens = faultline::to_compile_error(faultline::SpannedError::at(
        faultline::Span::call_site(), "faultline engine: malformed input (no input buffer)"));
    status = 1;
  } else {
    auto decoded = faultline::wire::decode_input(input, input_len, spans);
    if (decoded.ok()) {
      tokens = faultline::derive_error(decoded.value());
    } else {
      tokens = faultline::to_compile_error(faultline::SpannedError::at(
          faultline::Span::call_site(),
          "faultline engine: malformed input (" + decoded.error().message + ")"));
      status = 1;
    }
  }
  *output = to_buffer(faultline::wire::encode_output(tokens, spans));
  if (output->data == nullptr) return 3;
  return status;
}

extern "C" void faultline_buffer_free(faultline_buffer buffer) { std::free(buffer.data); }
