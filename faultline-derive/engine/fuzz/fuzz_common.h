// Checks shared by the fuzz targets: what every answer of the engine must satisfy.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/wire_cli.h"
#include "tokens/token.h"
#include "wire/wire.h"

namespace faultline::fuzz {

/// Stops the run with a message: libFuzzer records the input that led here as a crash.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

/// Whether the output is the compile error naming the engine itself, which replaces the whole
/// output when the engine has made tokens it cannot send: a bug, whatever the input. The
/// invocation stands at the top level or in the block of `const _: () = { .. };`.
inline bool names_engine_failure(const TokenStream& tokens, bool in_block = false) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!in_block && tokens[i].is_keyword("const") && i + 5 < tokens.size() &&
        tokens[i + 5].is_group(Delimiter::Brace) &&
        names_engine_failure(tokens[i + 5].stream, true)) {
      return true;
    }
    if (i + 1 >= tokens.size() || !tokens[i].is_punct('!') ||
        !tokens[i + 1].is_group(Delimiter::Brace)) {
      continue;
    }
    const TokenStream& inner = tokens[i + 1].stream;
    if (inner.size() == 1 && inner[0].is_literal() &&
        std::string_view(inner[0].text).starts_with("\"faultline engine: internal")) {
      return true;
    }
  }
  return false;
}

/// Decodes an output buffer as the Rust side does; an output the Rust side refuses is a bug.
inline wire::Output checked_output(const std::vector<uint8_t>& bytes) {
  auto decoded = wire::decode_output(bytes.data(), bytes.size());
  if (!decoded.ok()) fail("the output buffer does not decode");
  return decoded.take();
}

}  // namespace faultline::fuzz
