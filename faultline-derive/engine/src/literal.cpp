/*
 * Puts a string value between double quotes and wraps the result as a literal token carrying the
 * value's span; the parsing functions here report no match for any input.
 */
#include "literal.h"

namespace faultline {

TokenTree LitStr::to_token() const { return TokenTree::make_literal(quote_string(value), span); }

std::optional<LitStr> parse_lit_str(const TokenTree&) { return std::nullopt; }

std::string quote_string(std::string_view value) {
  std::string out = "\"";
  out += value;
  out += '"';
  return out;
}

std::optional<LitInt> parse_lit_int(const TokenTree&) { return std::nullopt; }

std::optional<uint32_t> parse_u32(std::string_view) { return std::nullopt; }

bool is_float_literal(const TokenTree&) { return false; }

}  // namespace faultline
