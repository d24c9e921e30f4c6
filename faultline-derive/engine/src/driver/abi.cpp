// The C ABI entry: wire buffer in, wire buffer out. Nothing throws here (the engine is built
// without exceptions), and every answer, a malformed input included, is a well-formed buffer.

#include "driver/lib.h"
#include "faultline/engine.h"
#include "tokens/error.h"
#include "tokens/token.h"
#include "wire/wire.h"

namespace {

// Hands the encoded output's malloc'd block over as it is; faultline_buffer_free releases it.
faultline_buffer to_buffer(faultline::Vec<uint8_t>&& bytes) {
  size_t len = bytes.size();
  uint8_t* data = bytes.release();
  // An empty array owns no block; one spare byte keeps "no output" distinguishable.
  if (data == nullptr) data = static_cast<uint8_t*>(std::malloc(1));
  if (data == nullptr) return faultline_buffer{nullptr, 0};
  return faultline_buffer{data, len};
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
    // The caller's buffer stays put until this call returns: the tokens may point into it.
    auto decoded = faultline::wire::decode_input(input, input_len, spans,
                                                 faultline::wire::InputText::Borrowed);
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
