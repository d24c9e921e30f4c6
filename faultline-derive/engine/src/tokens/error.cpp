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

namespace {

// `use ::core::compile_error as ALIAS; ALIAS! { "message" }`.
//
// The compiler reports `compile_error!` at its invocation, and adds a note about the derive to
// any error whose span comes from the expansion. So the invocation is written with the user's
// own spans: its name and `!` at the start span, the braces and the message at the end span.
// A one-word name resolves the same in every edition; the path that brings it in, `::core`,
// must resolve as at the call site (2015 code reads `::core` from its own crate root), so the
// import carries the call-site resolution, shown at the start. The name is not `compile_error`
// itself, which a `macro_rules!` of the user's could shadow.
TokenStream import_and_invoke(const SpannedError& error, StrView alias, Span wrapper) {
  TokenStream message;
  message.literal(quote_string(error.message), error.end);
  TokenStream out;
  out.ident("use", wrapper).punct("::", wrapper).ident("core", wrapper).punct("::", wrapper);
  out.ident("compile_error", wrapper).ident("as", wrapper).ident(alias, wrapper);
  out.punct(";", wrapper);
  out.ident(alias, error.start).punct("!", error.start);
  out.group(Delimiter::Brace, FL_MOVE(message), error.end);
  return out;
}

Span wrapper_span(const SpannedError& error) {
  return error.start == Span::call_site()
             ? error.start
             : current_spans().located_at(Span::call_site(), error.start);
}

}  // namespace

// `const _: () = { use ::core::compile_error as __faultline_compile_error;
//                  __faultline_compile_error! { "message" } };`: the block keeps the name to
// itself, so any number of such errors can stand in one module.
TokenStream to_compile_error(const SpannedError& error) {
  const Span wrapper = wrapper_span(error);
  TokenStream out;
  out.ident("const", wrapper).ident("_", wrapper).punct(":", wrapper);
  out.group(Delimiter::Parenthesis, TokenStream(), wrapper).punct("=", wrapper);
  out.group(Delimiter::Brace, import_and_invoke(error, COMPILE_ERROR_ALIAS, wrapper), wrapper);
  out.punct(";", wrapper);
  return out;
}

// At the module's own level, as an item macro that fails: the compiler then also leaves out
// errors about paths of that module it cannot resolve, which the stubs after the error could
// otherwise add (`::faultline` under a renamed dependency). The name is the item's, so two
// failed derives in one module import under different names.
TokenStream to_compile_error(const SpannedError& error, const Ident& item_name) {
  // `$crate` makes no identifier when appended; no item is so named outside a fuzzer's input.
  if (item_name.text.view().starts_with('$')) return to_compile_error(error);
  Str alias(COMPILE_ERROR_ALIAS);
  alias += "_";
  alias += item_name.text;
  return import_and_invoke(error, alias, wrapper_span(error));
}

}  // namespace faultline
