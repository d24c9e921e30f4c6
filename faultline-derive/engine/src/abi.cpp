// The C ABI entry: wire buffer in, wire buffer out. Nothing throws here (the engine is built
// without exceptions), and every answer, a malformed input included, is a well-formed buffer.

#include "error.h"
#include "faultline/engine.h"
#include "lib.h"
#include "token.h"
#include "wire.h"

namespace {

// Copies the encoded output into a malloc'd block, which faultline_buffer_free releases.
faultline_buffer to_buffer(const faultline::Vec<uint8_t>& bytes) {
  faultline_buffer buffer{nullptr, 0};
  // malloc(0) may return null; one spare byte keeps "no output" distinguishable.
  void* data = std::malloc(bytes.size() + 1);
  if (data == nullptr) return buffer;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  buffer.data = static_cast<uint8_t*>(data);
  buffer.len = bytes.size();
  return buffer;
}

// Answers a malformed input with one error at the call site. The spans the decoder registered
// before it stopped are left out, so the output names no input span.
int malformed(faultline::StrView problem, faultline_buffer* output) {
  faultline::SpanTable spans;
  faultline::TokenStream error = faultline::to_compile_error(faultline::SpannedError::at(
      faultline::Span::call_site(), "faultline engine: malformed input (" + problem + ")"));
  *output = to_buffer(faultline::wire::encode_output(error, spans));
  return output->data == nullptr ? 3 : 1;
}

}  // namespace

extern "C" int faultline_derive_expand(const uint8_t* input, size_t input_len,
                                       faultline_buffer* output) {
  if (output == nullptr) return 2;
  *output = faultline_buffer{nullptr, 0};

  faultline::SpanTable spans;
  faultline::SpanTableScope scope(spans);
  if (input != nullptr || input_len == 0) {
    auto decoded = faultline::wire::decode_input(input, input_len, spans);
    if (decoded.ok()) {
      *output = to_buffer(
          faultline::wire::encode_output(faultline::derive_error(decoded.value()), spans));
      return output->data == nullptr ? 3 : 0;
    }
    // An error at an input span is about the user's code (nesting too deep): it is answered
    // like any other compile error, at that span.
    if (decoded.error().start != faultline::Span::call_site()) {
      *output = to_buffer(
          faultline::wire::encode_output(faultline::to_compile_error(decoded.error()), spans));
      return output->data == nullptr ? 3 : 0;
    }
    return malformed(decoded.error().message, output);
  }
  return malformed("no input buffer", output);
}

extern "C" void faultline_buffer_free(faultline_buffer buffer) { std::free(buffer.data); }
