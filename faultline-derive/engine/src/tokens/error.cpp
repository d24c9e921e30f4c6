#include "tokens/error.h"

#include "tokens/literal.h"

namespace faultline {

SpannedError SpannedError::at(Span span, const char* message) {
  return SpannedError{Str(message), span, span};
}

SpannedError SpannedError::over(Span first, Span last, const char* message) {
  return SpannedError{Str(message), first, last};
}

SpannedError error_over(const TokenStream& tokens, const char* message) {
  return error_over(tokens, Str(message));
}

SpannedError error_over(const TokenStream& tokens, Str message) {
  if (tokens.empty()) return SpannedError::at(Span::call_site(), FL_MOVE(message));
  // A group token's `span` is its whole span, so a group at either end is covered entirely.
  return SpannedError::over(tokens[0].span, tokens[tokens.size() - 1].span, FL_MOVE(message));
}

TokenStream to_compile_error(const SpannedError& error) {
  // Shown at the user's tokens but resolving as at the call site: with the user's spans alone
  // the path would follow the user's edition, and 2015 code reads `::core` from its own crate
  // root. Start and end share that resolution, or the compiler could not show the range.
  auto at_call_site = [](Span span) {
    return span == Span::call_site() ? span : current_spans().located_at(Span::call_site(), span);
  };
  const Span start = at_call_site(error.start);
  const Span end = error.end == error.start ? start : at_call_site(error.end);
  TokenStream message;
  message.literal(quote_string(error.message), end);
  TokenStream out;
  out.punct("::", start);
  out.ident("core", start);
  out.punct("::", start);
  out.ident("compile_error", start);
  out.punct("!", start);
  out.group(Delimiter::Brace, FL_MOVE(message), end);
  return out;
}

}  // namespace faultline
