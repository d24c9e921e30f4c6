// libFuzzer target over Rust source text: lexed as the CLI lexes a file, then expanded with the
// derive entry the CLI calls, the whole token stream taken as one item.
//
// Text that does not lex is answered with a lex error; anything that lexes must expand to tokens
// the wire format can carry back, never to an engine failure, and whose printed text (what the
// CLI shows) lexes back to the same tokens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/lexer.h"
#include "cli/wire_cli.h"
#include "driver/lib.h"
#include "fuzz_common.h"
#include "tokens/printer.h"
#include "tokens/token.h"
#include "wire/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  faultline::SpanTable spans;
  faultline::SpanTableScope scope(spans);
  std::string_view source(reinterpret_cast<const char*>(data), size);
  auto lexed = faultline::lex(source);
  if (!lexed.ok()) return 0;
  faultline::TokenStream output = faultline::derive_error(lexed.value());
  faultline::wire::Output sent =
      faultline::fuzz::checked_output(faultline::wire::encode_output(output, spans));
  if (faultline::fuzz::names_engine_failure(sent.tokens)) {
    faultline::fuzz::fail("engine failure on lexed input");
  }
  std::string printed = faultline::to_string(output);
  auto relexed = faultline::lex(printed, faultline::LexSpans::Fixed);
  if (!relexed.ok()) faultline::fuzz::fail("the printed expansion does not lex");
  if (faultline::to_string(relexed.value()) != printed) {
    faultline::fuzz::fail("the printed expansion lexes to other tokens");
  }
  return 0;
}
