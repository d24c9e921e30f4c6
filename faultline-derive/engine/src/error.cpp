#include "error.h"

#include "literal.h"

namespace faultline {

namespace {

// The span that stands for a whole token: a group's whole span, else the token's own.
Span token_span(const TokenTree& tree) { return tree.span; }

}  // namespace

SpannedError error_over(const TokenStream& tokens, std::string message) {
  if (tokens.empty()) return SpannedError::at(Span::call_site(), std::move(message));
  return SpannedError::over(token_span(tokens[0]), token_span(tokens[tokens.size() - 1]),
                            std::move(message));
}

TokenStream to_compile_error(const SpannedError& error) {
  TokenStream inner;
  inner.literal(quote_string(error.message), error.end);
  TokenStream out;
  out.punct("::", error.start);
  out.ident("core", error.start);
  out.punct("::", error.start);
  out.ident("compile_error", error.start);
  out.punct("!", error.start);
  out.group(Delimiter::Brace, std::move(inner), error.end);
  return out;
}

}  // namespace faultline
