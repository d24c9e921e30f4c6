// Quote templates the scanner cannot read, through the lexer (the CLI's and the tests' build).
#include "lexer.h"

namespace faultline {

Result<TokenStream> lex_template(StrView tmpl, Span span) {
  return lex(tmpl, LexSpans::Fixed, span);
}

}  // namespace faultline
