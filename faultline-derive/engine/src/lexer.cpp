/*
 * Accepts any input and reports success with an empty stream.
 */
#include "lexer.h"

namespace faultline {

Result<TokenStream> lex(std::string_view, LexSpans, Span) { return TokenStream{}; }

}  // namespace faultline
