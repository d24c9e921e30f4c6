#include "attr.h"

namespace faultline {

TokenStream to_tokens(Trait) { return {}; }

TokenStream Display::to_tokens() const { return {}; }

Result<Attrs> get(const std::vector<Attribute>&) { return Attrs{}; }

Status parse_error_attribute(Attrs&, const Attribute&) { return {}; }

Result<TokenStream> parse_token_expr(Cursor&, bool) { return TokenStream{}; }

bool follows_hyphen(const std::vector<TokenTree>&) { return false; }

bool follows_path_sep(const std::vector<TokenTree>&) { return false; }

SpannedError error_over(const Attribute& attribute, std::string message) {
  return SpannedError::over(attribute.pound, attribute.bracket, std::move(message));
}

}  // namespace faultline
