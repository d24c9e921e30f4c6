// The pieces generated impls are built from, shared by the struct and enum generators and by the
// fallback stubs: the split generics of an impl header, the private marker, method and impl
// shells, inferred bounds, the `From` impl and field patterns.
#pragma once

#include "gen/generics.h"
#include "model/ast.h"
#include "model/attr.h"
#include "syntax/syntax.h"
#include "tokens/quote.h"
#include "tokens/token.h"

namespace faultline {

/// The three renderings of an item's generics for an impl header.
struct SplitGenerics {
  TokenStream impl_generics;
  TokenStream ty_generics;
  TokenStream where_clause;
};
/// `<params with bounds>`, `<param names>` and the where clause as written.
SplitGenerics split_for_impl(const Generics& generics);

/// The identifier with its own source location and call-site name resolution.
Ident call_site_ident(const Ident& ident);
/// A user span for generated paths such as `::core::convert::From`: errors point at the user's
/// tokens, but names resolve as at the call site.
Span at_user(Span location);
/// `.as_dyn_error()` with the user's span itself on its `.`, name and parentheses: a source that
/// is no error is then reported at the user's token, as in code the user wrote; the trait the
/// method comes from is imported at the call site.
TokenStream as_dyn_error_call(Span user);
/// An identifier of generated code (`source`, `request`) at the call site.
Ident local_ident(StrView name);

/// `self.$member` and patterns name a field by its token form: an identifier or an index.
TokenStream member_tokens(const Field& field);
/// The variable that `fields_pat` binds for a field: its local name, or `_N` for index N.
TokenTree field_binding(const Field& field);
/// `Ty::Variant`.
TokenStream variant_path(const Ident& ty, const Ident& variant);
/// Appends `Ty::Variant`; `ty` is the type's identifier as a token, made once for all the arms.
void append_variant_path(TokenStream& out, const TokenTree& ty, const Ident& variant);
/// The pattern that binds every field: `{}`, `{ a, b }` or `(_0, _1)`.
TokenStream fields_pat(const Vec<Field>& fields);
/// Appends that pattern.
void append_fields_pat(TokenStream& out, const Vec<Field>& fields);

/// `fn source(&self) -> Option<&(dyn Error + 'static)> { body }`.
TokenStream source_method(TokenStream body);
/// `fn provide<'_request>(&'_request self, request: &mut Request<'_request>) { body }`, inside the
/// runtime's `provide!`, which keeps it only where the standard `Request` API exists.
TokenStream provide_method(TokenStream body);
/// `impl<..> ::faultline::__private21::Error for Ty<..> where .. { body }`, with the item's name
/// as written (`item_ident`, its own span): a type that is not `Debug` is then reported at the
/// name as in the user's own code.
TokenStream error_impl(const SplitGenerics& generics, const Ident& item_ident,
                       TokenStream where_clause, TokenStream body);
/// `request.provide_ref::<Backtrace>(..)` for the backtrace bound to `place`.
TokenStream self_provide(const Field& backtrace_field, TokenStream place);

/// `request.provide_ref::<Location>($place);` for a `#[location]` field.
TokenStream location_provide(TokenStream place);

/// `$binding.faultline_provide(request);` for the source bound to `binding`, spanned at `span`;
/// inside `if let Some(source) = $binding` for an optional source.
TokenStream source_provide(const Field& source, Span span, TokenStream binding);

/// (Self, Debug) then (Self, Display) when the item has type parameters.
void insert_self_bounds(const Generics& generics, InferredBounds& error_bounds);
/// One Display bound per (field, trait) the message needs, for fields whose type is generic.
void insert_display_bounds(const FieldBounds& pairs, const Vec<Field>& fields,
                           InferredBounds& display_bounds);
/// What `source` answers for a source field, as a `&dyn Error`: `$place.as_dyn_error()`, with
/// `.as_ref()?` before it for an optional source, spanned at the user's source attribute or
/// field; `$place` is `self.field` (`on_self`) or the pattern's binding `source`. Inserts the
/// bound a generic source needs into `error_bounds`.
TokenStream source_dyn_error(const Field& source, bool on_self, InferredBounds& error_bounds);
/// `::faultline::__private21::Error + 'static`, the bound of a generic source.
TokenStream error_source_bound();
/// `::faultline::__private21::Error`, the bound of a generic transparent field.
TokenStream error_transparent_bound();

/// `impl From<FromTy> for Ty` (or for one variant when `variant` is given) from the `#[from]`
/// field, with a fresh backtrace and the caller's location where the fields ask for them.
TokenStream from_impl(const SplitGenerics& split, const Generics& generics, const Ident& ty,
                      const Ident* variant, const Field& from_field, const Field* backtrace_field,
                      const Field* location_field);
/// The brace group of a `From` body: the source, a fresh backtrace when `backtrace_field` is
/// given, the caller's location when `location_field` is given.
TokenStream from_initializer(const Field& from_field, const Field* backtrace_field,
                             const Ident& source_var, const Field* location_field = nullptr);

/// `use ::faultline::__private21::AsDisplay as _;` when `needed`.
Opt<TokenStream> use_as_display(bool needed);

/// The `T` of a type written `Option<T>` (a path whose last segment is `Option` with one type
/// argument, inside invisible groups too); null otherwise.
const Type* type_parameter_of_option(const Type& ty);
/// The type is written `Option<T>`, as above.
bool type_is_option(const Type& ty);
/// `T` for a type written `Option<T>`, the type itself otherwise.
TokenStream unoptional_type(const Type& ty);

}  // namespace faultline
