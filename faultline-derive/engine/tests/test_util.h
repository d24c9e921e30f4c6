// Helpers shared by the engine tests: lexing fixtures and comparing tokens canonically.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "error.h"
#include "lexer.h"
#include "printer.h"
#include "token.h"

namespace faultline::testing {

/// Lexes a fixture with source spans; a lex error fails the test.
inline TokenStream lex_ok(std::string_view source) {
  auto result = lex(source);
  EXPECT_TRUE(result.ok()) << "lex error: " << (result.ok() ? "" : result.error().message);
  return result.ok() ? result.take() : TokenStream{};
}

/// The canonical text of Rust source, for comparing emitted tokens with expected Rust.
inline std::string canon(std::string_view source) { return to_string(lex_ok(source)); }

}  // namespace faultline::testing

/// Compares emitted tokens with expected Rust source, token by token (both printed canonically).
#define EXPECT_TOKENS(actual, expected_source) \
  EXPECT_EQ(::faultline::to_string(actual), ::faultline::testing::canon(expected_source))
