// Rust source text to tokens, for the tests, the CLI and the quote templates.
#pragma once

#include "error.h"
#include "token.h"

namespace faultline {

/// How the lexer gives spans to the tokens it makes.
enum class LexSpans : uint8_t {
  Source,  // each token gets a new Source span in current_spans(), with its line and column
  Fixed,   // every token gets the one span passed to lex()
};

/// Lexes Rust source text into token trees. Comments are dropped; doc comments become
/// `#[doc = "..."]` (outer) or `#![doc = "..."]` (inner) attributes. Errors (an unterminated
/// literal or block comment, an unbalanced delimiter, a stray character, nesting deeper than
/// the engine's bound) carry the span of the offending text.
Result<TokenStream> lex(StrView source, LexSpans spans = LexSpans::Source,
                        Span fixed = Span::call_site());

}  // namespace faultline
