// Rust source text to tokens, for the tests and the CLI (and quote, for templates its scanner
// cannot read).
//
// The derive never lexes source text (the compiler hands it tokens), so its build leaves the
// lexer out: src/cli/ holds what only the CLI and the tests use, and src/derive/ the stand-ins
// the derive is built with instead (same file names).
#pragma once

#include "tokens/error.h"
#include "tokens/token.h"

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
