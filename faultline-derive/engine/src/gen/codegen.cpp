#include "gen/codegen.h"

#include "gen/generics.h"
#include "model/attr.h"
#include "tokens/quote.h"

namespace faultline {

namespace {

// The comma that separates the lifetimes from the other parameters when the last lifetime was
// written without one.
TokenTree call_site_comma() {
  return TokenTree::make_punct(',', Spacing::Alone, Span::call_site());
}

// A written punct moved next to other tokens: its spacing described what followed it before.
TokenTree alone(TokenTree punct) {
  punct.spacing = Spacing::Alone;
  return punct;
}

// The tokens of `param.tokens` from `from` on, `count` of them, when they are all there.
bool copy_written(const GenericParam& param, size_t from, size_t count, TokenStream& out) {
  if (param.tokens.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i) out.push(param.tokens[i]);
  return true;
}

// `'a: 'b` keeps its colon (with the user's span) and its bounds.
void push_impl_lifetime(const GenericParam& param, TokenStream& out) {
  out.extend(param.attrs);
  out.extend(param.lifetime);
  if (!param.colon) return;
  const size_t colon_at = param.attrs.size() + param.lifetime.size();
  if (!copy_written(param, colon_at, 1, out)) out.punct(":");
  out.extend(param.bounds);
}

// `T: Bounds` with the written colon where there is one; the default is dropped.
void push_impl_type_param(const GenericParam& param, TokenStream& out) {
  out.extend(param.attrs);
  out.ident(param.ident);
  if (param.bounds.empty()) return;
  TokenStream colon;
  if (param.colon && copy_written(param, param.attrs.size() + 1, 1, colon) &&
      colon[0].is_punct(':')) {
    out.extend(FL_MOVE(colon));
  } else {
    out.punct(":");
  }
  out.extend(param.bounds);
}

// `const NAME: Ty`, with the user's spans when the written tokens have the shape `const NAME :`;
// the default is dropped.
void push_impl_const_param(const GenericParam& param, TokenStream& out) {
  out.extend(param.attrs);
  TokenStream head;
  if (copy_written(param, param.attrs.size(), 3, head) && head[0].is_keyword("const") &&
      head[2].is_punct(':')) {
    head.trees()[1] = TokenTree::make_ident(param.ident);
    out.extend(FL_MOVE(head));
  } else {
    out.ident("const").ident(param.ident).punct(":");
  }
  out.extend(param.const_ty);
}

// One parameter as the impl header declares it: bounds kept, defaults dropped.
void push_impl_param(const GenericParam& param, TokenStream& out) {
  switch (param.kind) {
    case GenericParam::Kind::Lifetime:
      push_impl_lifetime(param, out);
      break;
    case GenericParam::Kind::Type:
      push_impl_type_param(param, out);
      break;
    case GenericParam::Kind::Const:
      push_impl_const_param(param, out);
      break;
  }
}

// One parameter as the type's argument list names it.
void push_ty_param(const GenericParam& param, TokenStream& out) {
  if (param.kind == GenericParam::Kind::Lifetime) {
    out.extend(param.lifetime);
  } else {
    out.ident(param.ident);
  }
}

}  // namespace

SplitGenerics split_for_impl(const Generics& generics) {
  SplitGenerics split;
  if (generics.where_clause) split.where_clause = generics.where_clause->to_tokens();
  if (generics.params.empty()) return split;

  const size_t count = generics.params.size();
  size_t lifetimes = 0;
  for (const GenericParam& param : generics.params) {
    if (param.kind == GenericParam::Kind::Lifetime) ++lifetimes;
  }

  // The lifetimes first, then the rest, each in written order: two passes, no list of them.
  TokenStream impl_params;
  TokenStream ty_params;
  size_t i = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const GenericParam& param : generics.params) {
      if ((param.kind == GenericParam::Kind::Lifetime) != (pass == 0)) continue;
      push_impl_param(param, impl_params);
      push_ty_param(param, ty_params);
      if (param.comma) {
        impl_params.push(alone(*param.comma));
        ty_params.push(alone(*param.comma));
      } else if (i + 1 == lifetimes && lifetimes < count) {
        impl_params.push(call_site_comma());
        ty_params.push(call_site_comma());
      }
      ++i;
    }
  }

  const TokenTree lt = generics.lt ? alone(*generics.lt)
                                   : TokenTree::make_punct('<', Spacing::Alone, Span::call_site());
  // `>` written before `;` or `=` was joint; in the impl header it must not glue to what follows.
  const TokenTree gt = generics.gt ? alone(*generics.gt)
                                   : TokenTree::make_punct('>', Spacing::Alone, Span::call_site());
  split.impl_generics.push(lt).extend(FL_MOVE(impl_params)).push(gt);
  split.ty_generics.push(lt).extend(FL_MOVE(ty_params)).push(gt);
  return split;
}

Ident call_site_ident(const Ident& ident) {
  return Ident{ident.text, ident.raw, current_spans().located_at(Span::call_site(), ident.span)};
}

// A user span for generated paths such as `::core::convert::From`: errors point at the user's
// tokens, but names resolve as at the call site. A user span alone would also carry the user's
// edition, and 2015 code reads `::core` as a path from its own crate root.
Span at_user(Span location) { return current_spans().located_at(Span::call_site(), location); }

TokenStream as_dyn_error_call(Span user) {
  TokenStream call;
  call.punct(".", user).ident("as_dyn_error", user);
  return FL_MOVE(call.group(Delimiter::Parenthesis, TokenStream(), user));
}

// `self.$member` and patterns name a field by its token form: an identifier or an index.
TokenStream member_tokens(const Field& field) {
  TokenStream tokens;
  tokens.push(field.member.to_token());
  return tokens;
}

// The variable that `fields_pat` binds for a field: its local name, or `_N` for index N.
TokenTree field_binding(const Field& field) {
  if (field.member.is_named()) return field.member.to_token();
  char buffer[12];
  return TokenTree::make_ident(unnamed_binding(field.member.index(), buffer), false,
                               field.member.span());
}

Ident local_ident(StrView name) { return Ident{Str(name), false, Span::call_site()}; }

TokenStream variant_path(const Ident& ty, const Ident& variant) {
  TokenStream path;
  path.reserve(4);
  append_variant_path(path, TokenTree::make_ident(ty), variant);
  return path;
}

// Built directly: the same tokens as `$ty::$variant`, made once per variant and arm.
void append_variant_path(TokenStream& out, const TokenTree& ty, const Ident& variant) {
  out.push(ty).punct("::").ident(variant);
}

TokenStream source_method(TokenStream body) {
  return quote(R"rs(
      fn source(&self) -> ::core::option::Option<&(dyn ::faultline::$private::Error + 'static)> {
          use ::faultline::$private::AsDynError as _;
          $body
      })rs",
               {private_hole(), {"body", FL_MOVE(body)}});
}

// The runtime's `provide!` keeps the method where its build found `error_generic_member_access`
// and drops it elsewhere, so a backtrace field compiles on stable while the derive itself stays
// free of configuration. It passes the tokens through untouched: spans, hygiene and the user's
// edition are the method's own.
TokenStream provide_method(TokenStream body) {
  return quote(R"rs(
      ::faultline::$private::provide! {
          fn provide<'_request>(&'_request self, request: &mut ::core::error::Request<'_request>) {
              $body
          }
      })rs",
               {private_hole(), {"body", FL_MOVE(body)}});
}

// The name resolves the same at its own span as at the call site: it is an item of the
// user's scope, found by a one-word path in any edition.
TokenStream error_impl(const SplitGenerics& generics, const Ident& item_ident,
                       TokenStream where_clause, TokenStream body) {
  return quote(R"rs(
      #[allow(unused_qualifications)]
      #[automatically_derived]
      impl $impl_generics ::faultline::$private::Error for $ty $ty_generics $where_clause {
          $body
      })rs",
               {{"impl_generics", generics.impl_generics},
                {"ty", item_ident},
                {"ty_generics", generics.ty_generics},
                {"where_clause", FL_MOVE(where_clause)},
                private_hole(),
                {"body", FL_MOVE(body)}});
}

// (Self, Debug) then (Self, Display): a generic type is an error only where it can be printed.
void insert_self_bounds(const Generics& generics, InferredBounds& error_bounds) {
  if (!generics.has_type_params()) return;
  const TokenStream self_ty = quote("Self");
  error_bounds.insert(self_ty, to_tokens(Trait::Debug));
  error_bounds.insert(self_ty, to_tokens(Trait::Display));
}

// One Display bound per (field, trait) the message needs, for fields whose type is generic.
void insert_display_bounds(const FieldBounds& pairs, const Vec<Field>& fields,
                           InferredBounds& display_bounds) {
  for (const auto& [index, trait] : pairs) {
    if (index >= fields.size()) continue;
    const Field& field = fields[index];
    if (field.mentions_type_param) display_bounds.insert(field.ty->tokens, to_tokens(trait));
  }
}

TokenStream source_dyn_error(const Field& source, bool on_self, InferredBounds& error_bounds) {
  if (source.mentions_type_param) {
    error_bounds.insert(unoptional_type(*source.ty), error_source_bound());
  }
  TokenStream asref;
  if (type_is_option(*source.ty)) {
    asref = quote_spanned(at_user(source.member.span()), ".as_ref()?");
  }
  const Span source_span = source.source_span();
  const Span user = at_user(source_span);
  if (on_self) {
    return quote_spanned(user, "self.$member $asref $as_dyn_error",
                         {{"member", member_tokens(source)},
                          {"asref", FL_MOVE(asref)},
                          {"as_dyn_error", as_dyn_error_call(source_span)}});
  }
  // `source $asref $as_dyn_error`, built directly (one per variant with a source): the binding
  // is the pattern's, at the call site, and no token of this form takes `user`.
  TokenStream place;
  append_word(place, "source");
  place.extend(FL_MOVE(asref)).extend(as_dyn_error_call(source_span));
  return place;
}

TokenStream error_source_bound() {
  return quote("::faultline::$private::Error + 'static", {private_hole()});
}

TokenStream error_transparent_bound() {
  return quote("::faultline::$private::Error", {private_hole()});
}

//   #[allow(deprecated, unused_qualifications, <lifetime lints>)]
//   #[automatically_derived]
//   impl<..> ::core::convert::From<FromTy> for Ty<..> where .. {
//       #[allow(clippy::redundant_field_names)]
//       [#[track_caller]]
//       fn from(source: FromTy) -> Self { Ty[::Variant] { .. } }
//   }
// The header carries the `#[from]` attribute's span, so type errors in the conversion point
// at the attribute. With a location field, `from` tracks its caller: `?` passes its own
// location through, so the field records where the conversion happened.
TokenStream from_impl(const SplitGenerics& split, const Generics& generics, const Ident& ty,
                      const Ident* variant, const Field& from_field, const Field* backtrace_field,
                      const Field* location_field) {
  const Span from_span = from_field.attrs.from ? from_field.attrs.from->span : Span::call_site();
  const TokenStream from_ty = unoptional_type(*from_field.ty);
  const Ident source_var{"source", false, from_span};
  TokenStream path = variant ? variant_path(ty, *variant) : TokenStream().ident(ty);
  TokenStream track_caller;
  if (location_field) track_caller = quote("#[track_caller]");
  TokenStream conversion = quote(
      R"rs(
      #[allow(clippy::redundant_field_names)]
      $track_caller
      fn from($source: $from_ty) -> Self { $path $from_body })rs",
      {{"track_caller", FL_MOVE(track_caller)},
       {"source", source_var},
       {"from_ty", from_ty},
       {"path", FL_MOVE(path)},
       {"from_body", from_initializer(from_field, backtrace_field, source_var, location_field)}});
  TokenStream lifetime_lints;
  if (generics.has_lifetime_params()) {
    lifetime_lints = quote("clippy::elidable_lifetime_names, clippy::needless_lifetimes,");
  }
  TokenStream out = quote("#[allow(deprecated, unused_qualifications, $lifetime_lints)]",
                          {{"lifetime_lints", FL_MOVE(lifetime_lints)}});
  // The compiler reports a conflicting impl over its first and last tokens: with `impl` and the
  // braces at the attribute's own span, it shows the error as one in the user's code.
  out.extend(quote_spanned(at_user(from_span), "#[automatically_derived]"));
  out.ident("impl", from_span);
  out.extend(quote_spanned(
      at_user(from_span),
      "$impl_generics ::core::convert::From<$from_ty> for $ty $ty_generics $where_clause",
      {{"impl_generics", split.impl_generics},
       {"from_ty", from_ty},
       {"ty", ty},
       {"ty_generics", split.ty_generics},
       {"where_clause", split.where_clause}}));
  out.group(Delimiter::Brace, FL_MOVE(conversion), from_span);
  return out;
}

// `request.provide_ref::<Backtrace>(..)` for the backtrace bound to `place` (`&self.bt` or a
// pattern binding); an optional backtrace is offered only when it is `Some`.
TokenStream self_provide(const Field& backtrace_field, TokenStream place) {
  if (type_is_option(*backtrace_field.ty)) {
    return quote(R"rs(
        if let ::core::option::Option::Some(backtrace) = $place {
            request.provide_ref::<::faultline::$private::Backtrace>(backtrace);
        })rs",
                 {{"place", FL_MOVE(place)}, private_hole()});
  }
  return quote("request.provide_ref::<::faultline::$private::Backtrace>($place);",
               {{"place", FL_MOVE(place)}, private_hole()});
}

// `request.provide_ref::<Location>(..)` for the location bound to `place` (`self.at` or
// `*at`): offered before the source is asked, so each error in a chain answers with its own.
TokenStream location_provide(TokenStream place) {
  return quote("request.provide_ref::<::core::panic::Location<'static>>($place);",
               {{"place", FL_MOVE(place)}});
}

// `$binding.faultline_provide(request);` for the source bound to `binding` (`self.src` or a
// pattern binding), spanned at `span`; an optional source is asked only when it is `Some`.
TokenStream source_provide(const Field& source, Span span, TokenStream binding) {
  if (type_is_option(*source.ty)) {
    return quote_spanned(at_user(span), R"rs(
        if let ::core::option::Option::Some(source) = $binding {
            source.faultline_provide($request);
        })rs",
                         {{"binding", FL_MOVE(binding)}, {"request", local_ident("request")}});
  }
  return quote_spanned(at_user(span), "$binding.faultline_provide($request);",
                       {{"binding", FL_MOVE(binding)}, {"request", local_ident("request")}});
}

// --- struct ---

Opt<TokenStream> use_as_display(bool needed) {
  if (!needed) return nullopt;
  return quote("use ::faultline::$private::AsDisplay as _;", {private_hole()});
}

// Option<T> (inside invisible groups too) as a path type whose last segment is exactly `Option`
// with one type argument; what comes before the last segment is not looked at.
const Type* type_parameter_of_option(const Type& written) {
  const Type& ty = strip_groups(written);
  if (ty.kind != Type::Kind::Path || ty.path.segments.empty()) return nullptr;
  const PathSegment& last = ty.path.segments.back();
  if (last.ident.raw || last.ident.text != "Option") return nullptr;
  if (last.arguments != PathSegment::Arguments::AngleBracketed || last.args.size() != 1) {
    return nullptr;
  }
  const GenericArgument& arg = last.args[0];
  if (arg.kind != GenericArgument::Kind::Type || arg.ty.size() != 1) return nullptr;
  return &arg.ty[0];
}

bool type_is_option(const Type& ty) { return type_parameter_of_option(ty) != nullptr; }

TokenStream unoptional_type(const Type& ty) {
  const Type* inner = type_parameter_of_option(ty);
  return inner ? inner->tokens : ty.tokens;
}

TokenStream fields_pat(const Vec<Field>& fields) {
  TokenStream pat;
  append_fields_pat(pat, fields);
  return pat;
}

// `{}`, `{ a, b }` or `(_0, _1)`.
void append_fields_pat(TokenStream& out, const Vec<Field>& fields) {
  TokenStream inner;
  const bool named = fields.empty() || fields[0].member.is_named();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) inner.punct(",");
    inner.push(field_binding(fields[i]));
  }
  out.group(named ? Delimiter::Brace : Delimiter::Parenthesis, FL_MOVE(inner));
}

// `{ from: source, backtrace: From::from(Backtrace::capture()), location: Location::caller(), }`,
// with `Some(..)` around values that go into an optional field.
TokenStream from_initializer(const Field& from_field, const Field* backtrace_field,
                             const Ident& source_var, const Field* location_field) {
  TokenStream some_source;
  if (type_is_option(*from_field.ty)) {
    some_source = quote("::core::option::Option::Some($source)", {{"source", source_var}});
  } else {
    some_source.ident(source_var);
  }
  TokenStream inner = quote("$member: $some_source,", {{"member", member_tokens(from_field)},
                                                       {"some_source", FL_MOVE(some_source)}});
  if (backtrace_field) {
    const char* tmpl =
        type_is_option(*backtrace_field->ty)
            ? "$member: ::core::option::Option::Some(::faultline::$private::Backtrace::capture()),"
            : "$member: ::core::convert::From::from(::faultline::$private::Backtrace::capture()),";
    inner.extend(quote(tmpl, {{"member", member_tokens(*backtrace_field)}, private_hole()}));
  }
  if (location_field) {
    inner.extend(quote("$member: ::core::panic::Location::caller(),",
                       {{"member", member_tokens(*location_field)}}));
  }
  return TokenStream().group(Delimiter::Brace, FL_MOVE(inner));
}

}  // namespace faultline
