// The enum generator: impls of the error trait, Display and From for an enum, one match arm
// per variant.
#include "gen/codegen.h"
#include "gen/generators.h"
#include "gen/generics.h"
#include "model/attr.h"
#include "model/prop.h"
#include "tokens/quote.h"

namespace faultline {

namespace {

// What the arms of one match share, made once for it: the catch-all that follows the path of a
// variant without a source (or backtrace and location), the head of a source arm's value, and
// the heads of the messages' calls.
struct SharedArmTokens {
  TokenStream none_tail;
  TokenStream some_head;
  WriteCallHeads message_heads;
};

// Appends `Ty::V {member: transparent} => ..,`, `Ty::V {src: source, ..} => Some(..),` or
// `Ty::V {..} => None,`.
void append_source_arm(TokenStream& arms, const TokenTree& ty, const Variant& variant,
                       const SharedArmTokens& shared, InferredBounds& error_bounds) {
  append_variant_path(arms, ty, variant.ident);
  if (variant.attrs.transparent && !variant.fields.empty()) {
    const Field& only = variant.fields[0];
    if (only.mentions_type_param) error_bounds.insert(only.ty->tokens, error_transparent_bound());
    const Span transparent = variant.attrs.transparent->span;
    TokenStream expr = quote_spanned(
        at_user(transparent), "::faultline::$private::Error::source(transparent $as_dyn_error)",
        {private_hole(), {"as_dyn_error", as_dyn_error_call(transparent)}});
    arms.extend(quote("{$member: transparent} => $expr,",
                      {{"member", member_tokens(only)}, {"expr", FL_MOVE(expr)}}));
    return;
  }
  const Field* source = variant.source_field();
  if (!source) {
    arms.extend(shared.none_tail);
    return;
  }
  // {$member: source, ..} => ::core::option::Option::Some($dyn_error),
  TokenStream pattern;
  pattern.push(source->member.to_token()).punct(":");
  append_word(pattern, "source");
  pattern.punct(",").punct("..");
  arms.group(Delimiter::Brace, FL_MOVE(pattern)).extend(shared.some_head);
  arms.group(Delimiter::Parenthesis, source_dyn_error(*source, false, error_bounds)).punct(",");
}

// `Ty::V {bt: source, at: location, ..} => { .. }` for a backtrace field that is also the source:
// delegating to it is all there is to do. (Binding it twice, once as `backtrace` and once as
// `source`, would not compile.)
TokenStream backtrace_source_arm(TokenStream& path, const Field& backtrace, const Field& source,
                                 TokenStream& location_binding, TokenStream& body) {
  return quote(
      R"rs(
      $path {$backtrace: source, $location_binding ..} => {
          $body
          use ::faultline::$private::FaultlineProvide as _;
          $source_provide
      })rs",
      {{"path", FL_MOVE(path)},
       {"backtrace", member_tokens(backtrace)},
       {"location_binding", FL_MOVE(location_binding)},
       {"body", FL_MOVE(body)},
       private_hole(),
       {"source_provide", source_provide(source, backtrace.member.span(), quote("source"))}});
}

// `Ty::V {bt: backtrace, src: source, at: location, ..} => { .. }` for a backtrace captured
// beside a source: the source is asked first, then the variant's own backtrace is offered.
TokenStream backtrace_beside_source_arm(TokenStream& path, const Field& backtrace,
                                        const Field& source, TokenStream& location_binding,
                                        TokenStream& body) {
  return quote(
      R"rs(
      $path {$backtrace: backtrace, $source: source, $location_binding ..} => {
          $body
          use ::faultline::$private::FaultlineProvide as _;
          $source_provide
          $self_provide
      })rs",
      {{"path", FL_MOVE(path)},
       {"backtrace", member_tokens(backtrace)},
       {"source", member_tokens(source)},
       {"location_binding", FL_MOVE(location_binding)},
       {"body", FL_MOVE(body)},
       private_hole(),
       {"source_provide", source_provide(source, source.member.span(), quote("source"))},
       {"self_provide", self_provide(backtrace, quote("backtrace"))}});
}

// `Ty::V {..} => { .. }` for a variant with a backtrace or a location field (or both).
TokenStream provide_arm(TokenStream& path, const Variant& variant, const Field* backtrace,
                        const Field* location) {
  // The location is offered first, so that an error delegating to its source still answers
  // with its own.
  TokenStream location_binding;
  TokenStream body;
  if (location) {
    location_binding = quote("$member: location,", {{"member", member_tokens(*location)}});
    body = location_provide(quote("*location"));
  }
  if (!backtrace) {
    return quote("$path {$location_binding ..} => { $body }",
                 {{"path", FL_MOVE(path)},
                  {"location_binding", FL_MOVE(location_binding)},
                  {"body", FL_MOVE(body)}});
  }
  const Field* source = variant.source_field();
  if (source && source->member == backtrace->member) {
    return backtrace_source_arm(path, *backtrace, *source, location_binding, body);
  }
  if (source && !backtrace->attrs.backtrace) {
    return backtrace_beside_source_arm(path, *backtrace, *source, location_binding, body);
  }
  body.extend(self_provide(*backtrace, quote("backtrace")));
  return quote("$path {$backtrace: backtrace, $location_binding ..} => { $body }",
               {{"path", FL_MOVE(path)},
                {"backtrace", member_tokens(*backtrace)},
                {"location_binding", FL_MOVE(location_binding)},
                {"body", FL_MOVE(body)}});
}

// Appends the provide arm of one variant: what the variant offers, or the shared catch-all.
void append_provide_arm(TokenStream& arms, const TokenTree& ty, const Variant& variant,
                        const SharedArmTokens& shared) {
  const Field* backtrace = variant.backtrace_field();
  const Field* location = variant.location_field();
  if (!backtrace && !location) {
    append_variant_path(arms, ty, variant.ident);
    arms.extend(shared.none_tail);
    return;
  }
  TokenStream path;
  append_variant_path(path, ty, variant.ident);
  arms.extend(provide_arm(path, variant, backtrace, location));
}

// Appends `Ty::V pat => body,`, adding the bounds the body needs: built directly into the
// match, one arm per variant.
void append_display_arm(TokenStream& arms, const TokenTree& ty, const Variant& variant,
                        const WriteCallHeads& heads, InferredBounds& display_bounds) {
  append_variant_path(arms, ty, variant.ident);
  append_fields_pat(arms, variant.fields);
  arms.punct("=>");
  // The message's own pairs are read where they are; only the one-field form makes its own.
  FieldBounds own_pairs;
  const FieldBounds* display_pairs = &own_pairs;
  if (variant.attrs.display) {
    const Display& display = *variant.attrs.display;
    display_pairs = &display.field_bounds;
    if (display.self_recursive) {
      // The recursion guard is an item and a match arm takes only an expression: a block holds
      // both, and the guard still warns at the user's format string.
      TokenStream block;
      display.append_to(block, heads);
      arms.group(Delimiter::Brace, FL_MOVE(block));
    } else {
      display.append_to(arms, heads);
    }
  } else if (variant.attrs.fmt) {
    TokenStream args;
    for (const Field& field : variant.fields) args.push(field_binding(field)).punct(",");
    append_word(args, "__formatter");
    arms.extend(variant.attrs.fmt->path).group(Delimiter::Parenthesis, FL_MOVE(args));
  } else if (!variant.fields.empty()) {
    own_pairs.insert(0, Trait::Display);
    arms.extend(quote("::core::fmt::Display::fmt($binding, __formatter)",
                      {{"binding", field_binding(variant.fields[0])}}));
  } else {
    // Validation admits no such variant; an unreachable arm keeps the match exhaustive anyway.
    arms.extend(quote("::core::unreachable!()"));
  }
  arms.punct(",");
  insert_display_bounds(*display_pairs, variant.fields, display_bounds);
}

enum class ArmKind { Source, Provide, Display };

// The arms of a match, one per variant, in variant order, appended to one stream: a switch
// rather than a template taking a lambda per kind (each its own functions unoptimised). The
// first arm sizes the whole list, so a long list does not move its trees over and over while it
// grows. A display arm that needs `AsDisplay` sets `needs_as_display`.
TokenStream arms_for(const Vec<Variant>& variants, ArmKind kind, const Ident& ty,
                     InferredBounds& bounds, bool& needs_as_display) {
  SharedArmTokens shared;
  if (kind == ArmKind::Source) {
    shared.none_tail = quote("{..} => ::core::option::Option::None,");
    shared.some_head = quote("=> ::core::option::Option::Some");
  } else if (kind == ArmKind::Provide) {
    shared.none_tail = quote("{..} => {}");
  } else {
    shared.message_heads = write_call_heads();
  }
  const TokenTree ty_token = TokenTree::make_ident(ty);
  TokenStream arms;
  for (size_t i = 0; i < variants.size(); ++i) {
    const Variant& variant = variants[i];
    switch (kind) {
      case ArmKind::Source:
        append_source_arm(arms, ty_token, variant, shared, bounds);
        break;
      case ArmKind::Provide:
        append_provide_arm(arms, ty_token, variant, shared);
        break;
      case ArmKind::Display:
        if (variant.attrs.display && variant.attrs.display->needs_as_display) {
          needs_as_display = true;
        }
        append_display_arm(arms, ty_token, variant, shared.message_heads, bounds);
        break;
    }
    if (i == 0) arms.reserve(variants.size() * (arms.size() + arms.size() / 2));
  }
  return arms;
}

// `source` and `provide` of the error trait, each one match over the variants, when any
// variant has a source or a backtrace.
TokenStream error_methods(const Enum& input, const Ident& ty, InferredBounds& error_bounds) {
  TokenStream methods;
  bool unused_as_display = false;
  if (input.has_source()) {
    TokenStream arms =
        arms_for(input.variants, ArmKind::Source, ty, error_bounds, unused_as_display);
    methods.extend(source_method(
        quote("#[allow(deprecated)] match self { $arms }", {{"arms", FL_MOVE(arms)}})));
  }
  if (input.has_backtrace()) {
    TokenStream arms =
        arms_for(input.variants, ArmKind::Provide, ty, error_bounds, unused_as_display);
    methods.extend(provide_method(
        quote("#[allow(deprecated)] match self { $arms }", {{"arms", FL_MOVE(arms)}})));
  }
  return methods;
}

// `impl Display for Ty`, a match with one arm per variant, when the enum has messages.
TokenStream display_impl(const Enum& input, const Ident& ty, const SplitGenerics& split) {
  if (!input.has_display()) return TokenStream();
  InferredBounds display_bounds;
  bool needs_as_display = false;
  TokenStream arms =
      arms_for(input.variants, ArmKind::Display, ty, display_bounds, needs_as_display);
  // Matching `*self` lets a match without arms type-check for an enum without variants.
  TokenStream void_deref;
  if (input.variants.empty()) void_deref.punct("*");
  return quote(R"rs(
      #[allow(unused_qualifications)]
      #[automatically_derived]
      impl $impl_generics ::core::fmt::Display for $ty $ty_generics $where_clause {
          fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
              $use_as_display
              #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
              match $void_deref self { $arms }
          }
      })rs",
               {{"impl_generics", split.impl_generics},
                {"ty", ty},
                {"ty_generics", split.ty_generics},
                {"where_clause", display_bounds.augment_where_clause(*input.generics)},
                {"use_as_display", use_as_display(needs_as_display).value_or(TokenStream())},
                {"void_deref", FL_MOVE(void_deref)},
                {"arms", FL_MOVE(arms)}});
}

// `impl From<FieldTy> for Ty` for each variant with a `#[from]` field.
TokenStream from_impls(const Enum& input, const Ident& ty, const SplitGenerics& split) {
  TokenStream impls;
  for (const Variant& variant : input.variants) {
    if (const Field* from_field = variant.from_field()) {
      impls.extend(from_impl(split, *input.generics, ty, &variant.ident, *from_field,
                             variant.distinct_backtrace_field(), variant.location_field()));
    }
  }
  return impls;
}

}  // namespace

TokenStream impl_enum(const Enum& input) {
  const Generics& generics = *input.generics;
  const Ident ty = call_site_ident(input.ident);
  const SplitGenerics split = split_for_impl(generics);
  InferredBounds error_bounds;
  TokenStream methods = error_methods(input, ty, error_bounds);
  TokenStream display = display_impl(input, ty, split);
  TokenStream from = from_impls(input, ty, split);

  insert_self_bounds(generics, error_bounds);
  TokenStream out =
      error_impl(split, input.ident, error_bounds.augment_where_clause(generics), FL_MOVE(methods));
  out.extend(FL_MOVE(display));
  out.extend(FL_MOVE(from));
  return out;
}

}  // namespace faultline
