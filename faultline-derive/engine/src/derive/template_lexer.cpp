// The derive's build has no lexer: a template quote's scanner cannot read is a fault of the
// engine, answered with one compile error rather than lexed.
#include "lexer.h"

namespace faultline {

Result<TokenStream> lex_template(StrView, Span span) {
  return SpannedError::at(span,
                          "internal error in faultline-derive: a quote template is not readable "
                          "by its scanner");
}

}  // namespace faultline
