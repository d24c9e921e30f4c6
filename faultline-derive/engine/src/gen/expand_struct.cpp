// The struct generator: impls of the error trait, Display and From for a struct.
#include "gen/codegen.h"
#include "gen/generators.h"
#include "gen/generics.h"
#include "model/attr.h"
#include "model/prop.h"
#include "tokens/quote.h"

namespace faultline {

namespace {

// The body of `source`, inserting the bound the source expression needs.
Opt<TokenStream> struct_source_body(const Struct& input, InferredBounds& error_bounds) {
  if (input.attrs.transparent) {
    if (input.fields.empty()) return nullopt;
    const Field& only = input.fields[0];
    if (only.mentions_type_param) error_bounds.insert(only.ty->tokens, error_transparent_bound());
    const Span transparent = input.attrs.transparent->span;
    return quote_spanned(at_user(transparent),
                         "::faultline::$private::Error::source(self.$member $as_dyn_error)",
                         {private_hole(),
                          {"member", member_tokens(only)},
                          {"as_dyn_error", as_dyn_error_call(transparent)}});
  }
  const Field* source = input.source_field();
  if (!source) return nullopt;
  TokenStream dyn_error = source_dyn_error(*source, true, error_bounds);
  return quote("::core::option::Option::Some($dyn_error)", {{"dyn_error", FL_MOVE(dyn_error)}});
}

Opt<TokenStream> struct_provide_body(const Struct& input) {
  const Field* backtrace = input.backtrace_field();
  if (!backtrace) return nullopt;
  const TokenStream backtrace_place =
      quote("&self.$member", {{"member", member_tokens(*backtrace)}});
  TokenStream body;
  if (const Field* location = input.location_field()) {
    body = location_provide(quote("self.$member", {{"member", member_tokens(*location)}}));
  }
  const Field* source = input.source_field();
  if (!source) {
    body.extend(self_provide(*backtrace, backtrace_place));
    return body;
  }

  // The source is asked first: a backtrace it captured deeper down is the more useful one.
  const Span span = source->member.span();
  body.extend(quote("use ::faultline::$private::FaultlineProvide as _;", {private_hole()}));
  // `&self.src` to match an optional source against, `self.src` to call a plain one on.
  const char* place = type_is_option(*source->ty) ? "&self.$source" : "self.$source";
  body.extend(source_provide(
      *source, span, quote_spanned(at_user(span), place, {{"source", member_tokens(*source)}})));
  if (source->member != backtrace->member) body.extend(self_provide(*backtrace, backtrace_place));
  return body;
}

// The body of `fmt`, with the (field, trait) pairs its bounds come from in `display_pairs`: the
// one field's own for a transparent struct, the message's otherwise; none without either.
Opt<TokenStream> struct_display_body(const Struct& input, FieldBounds& display_pairs) {
  if (input.attrs.transparent && !input.fields.empty()) {
    display_pairs.insert(0, Trait::Display);
    return quote("::core::fmt::Display::fmt(&self.$member, __formatter)",
                 {{"member", member_tokens(input.fields[0])}});
  }
  if (!input.attrs.display) return nullopt;
  const Display& display = *input.attrs.display;
  display_pairs = display.field_bounds;
  TokenStream body = use_as_display(display.needs_as_display).value_or(TokenStream());
  body.extend(quote(R"rs(
      #[allow(unused_variables, deprecated)]
      let Self $pat = self;
      $display)rs",
                    {{"pat", fields_pat(input.fields)}, {"display", display.to_tokens()}}));
  return body;
}

// `impl Display for Ty` when the struct has a message or is transparent.
TokenStream display_impl(const Struct& input, const Ident& ty, const SplitGenerics& split) {
  FieldBounds display_pairs;
  Opt<TokenStream> body = struct_display_body(input, display_pairs);
  if (!body) return TokenStream();
  InferredBounds display_bounds;
  insert_display_bounds(display_pairs, input.fields, display_bounds);
  return quote(R"rs(
      #[allow(unused_qualifications)]
      #[automatically_derived]
      impl $impl_generics ::core::fmt::Display for $ty $ty_generics $where_clause {
          #[allow(clippy::used_underscore_binding)]
          fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
              $body
          }
      })rs",
               {{"impl_generics", split.impl_generics},
                {"ty", ty},
                {"ty_generics", split.ty_generics},
                {"where_clause", display_bounds.augment_where_clause(*input.generics)},
                {"body", FL_MOVE(*body)}});
}

}  // namespace

TokenStream impl_struct(const Struct& input) {
  const Generics& generics = *input.generics;
  const Ident ty = call_site_ident(input.ident);
  const SplitGenerics split = split_for_impl(generics);
  InferredBounds error_bounds;

  TokenStream methods;
  if (auto source_body = struct_source_body(input, error_bounds)) {
    methods.extend(source_method(FL_MOVE(*source_body)));
  }
  if (auto provide_body = struct_provide_body(input)) {
    methods.extend(provide_method(FL_MOVE(*provide_body)));
  }
  TokenStream display = display_impl(input, ty, split);
  TokenStream from;
  if (const Field* from_field = input.from_field()) {
    from = from_impl(split, generics, ty, nullptr, *from_field, input.distinct_backtrace_field(),
                     input.location_field());
  }

  insert_self_bounds(generics, error_bounds);
  TokenStream out =
      error_impl(split, input.ident, error_bounds.augment_where_clause(generics), FL_MOVE(methods));
  out.extend(FL_MOVE(display));
  out.extend(FL_MOVE(from));
  return out;
}

}  // namespace faultline
