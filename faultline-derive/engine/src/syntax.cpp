/*
 * Reads a token stream by position and builds errors at the current place. Cursor's peek, next and
 * span all work from pos_, and the type, path and generic-argument parsers answer with an error at
 * that position without moving the cursor.
 */
#include "syntax.h"

#include "printer.h"

namespace faultline {

const Ident* Attribute::single_ident() const { return nullptr; }
TokenStream WhereClause::to_tokens() const { return {}; }
bool Generics::has_type_params() const { return false; }
bool Generics::has_lifetime_params() const { return false; }

// Null past the end: with three tokens and pos_ at 2, peek(0) is the last token and peek(1) is
// null.
const TokenTree* Cursor::peek(size_t n) const {
  return pos_ + n < tokens_->size() ? &(*tokens_)[pos_ + n] : nullptr;
}
// No bounds check, so a token must be left before the call.
const TokenTree& Cursor::next() { return (*tokens_)[pos_++]; }
// At the end no token can supply a span, so end_span_ stands in.
Span Cursor::span() const { return eof() ? end_span_ : (*tokens_)[pos_].span; }
bool Cursor::peek_punct(std::string_view) const { return false; }
bool Cursor::peek_keyword(std::string_view) const { return false; }
bool Cursor::peek_lifetime() const { return false; }
SpannedError Cursor::error(std::string_view message) const {
  return SpannedError::at(span(), std::string(message));
}
TokenStream Cursor::since(size_t) const { return {}; }

bool Lookahead::peek(bool matches, std::string_view) { return matches; }
SpannedError Lookahead::error() const { return cursor_->error("unexpected token"); }

Result<ParsedItem> parse_item(const TokenStream&) {
  return SpannedError::at(Span::call_site(), "unimplemented");
}
Result<std::vector<Attribute>> parse_outer_attrs(Cursor&) { return std::vector<Attribute>{}; }
Result<Type> parse_type(Cursor& cursor, bool) { return cursor.error("unimplemented"); }
Result<ExprPath> parse_expr_path(Cursor& cursor) { return cursor.error("unimplemented"); }
Result<std::vector<GenericArgument>> parse_turbofish(Cursor& cursor) {
  return cursor.error("unimplemented");
}
Result<std::vector<GenericArgument>> parse_angle_bracketed_args(Cursor& cursor) {
  return cursor.error("unimplemented");
}
std::string to_string(const Type& ty) { return to_string(ty.tokens); }

}  // namespace faultline
