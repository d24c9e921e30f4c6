#include "quote.h"

namespace faultline {

TokenStream quote(std::string_view, std::initializer_list<Hole>) { return {}; }
TokenStream quote_spanned(Span, std::string_view, std::initializer_list<Hole>) { return {}; }

}  // namespace faultline
