// The derive's build has no lexer: a template quote's scanner cannot read is a fault of the
// engine, answered with one compile error rather than lexed.
#include <cassert>

#include "tokens/error.h"
#include "tokens/quote.h"

namespace faultline {

TokenStream quote_unscanned(Span span, StrView, std::initializer_list<Hole>) {
  assert(false && "quote: the template does not lex");
  return to_compile_error(SpannedError::at(
      span, "internal error in faultline-derive: a quote template is not readable by its scanner"));
}

}  // namespace faultline
