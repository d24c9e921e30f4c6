#include "error.h"

#include "literal.h"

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

// `const _: () = { use ::core::compile_error as __faultline_compile_error;
//                  __faultline_compile_error! { "message" } };`
//
// The compiler reports `compile_error!` at its invocation, and adds a note about the derive to
// any error whose span comes from the expansion. So the invocation is written with the user's
// own spans: its name and `!` at the start span, the braces and the message at the end span.
// A one-word name resolves the same in every edition; the path that brings it in, `::core`,
// must resolve as at the call site (2015 code reads `::core` from its own crate root), so the
// import and the item around it carry the call-site resolution, shown at the start. The name
// is not `compile_error` itself, which a `macro_rules!` of the user's could shadow.
TokenStream to_compile_error(const SpannedError& error) {
  const Span start = error.start;
  const Span end = error.end;
  const Span wrapper =
      start == Span::call_site() ? start : current_spans().located_at(Span::call_site(), start);
  TokenStream message;
  message.literal(quote_string(error.message), end);
  TokenStream block;
  block.ident("use", wrapper).punct("::", wrapper).ident("core", wrapper).punct("::", wrapper);
  block.ident("compile_error", wrapper).ident("as", wrapper).ident(COMPILE_ERROR_ALIAS, wrapper);
  block.punct(";", wrapper);
  block.ident(COMPILE_ERROR_ALIAS, start).punct("!", start);
  block.group(Delimiter::Brace, FL_MOVE(message), end);
  TokenStream out;
  out.ident("const", wrapper).ident("_", wrapper).punct(":", wrapper);
  out.group(Delimiter::Parenthesis, TokenStream(), wrapper).punct("=", wrapper);
  out.group(Delimiter::Brace, FL_MOVE(block), wrapper).punct(";", wrapper);
  return out;
}

}  // namespace faultline
