// The expansion driver and the generators of the struct and enum impls.
#pragma once

#include "ast.h"
#include "error.h"
#include "syntax.h"
#include "token.h"

namespace faultline {

/// The three renderings of an item's generics for an impl header.
struct SplitGenerics {
  TokenStream impl_generics;
  TokenStream ty_generics;
  TokenStream where_clause;
};
SplitGenerics split_for_impl(const Generics& generics);

/// The `private` marker: the identifier "__private21" with the call-site span.
TokenTree private_marker();

/// The identifier with its own source location and call-site name resolution.
Ident call_site_ident(const Ident& ident);

/// try_expand, or on failure the error followed by the fallback stubs.
TokenStream derive(const ParsedItem& item);
Result<TokenStream> try_expand(const ParsedItem& item);

TokenStream impl_struct(Struct input);
TokenStream impl_enum(Enum input);

/// `use ::faultline::__private21::AsDisplay as _;` when `needed`.
Opt<TokenStream> use_as_display(bool needed);

// Shared builders of the generators.
const Type* type_parameter_of_option(const Type& ty);
bool type_is_option(const Type& ty);
TokenStream unoptional_type(const Type& ty);
TokenStream fields_pat(const Vec<Field>& fields);
/// The brace group of a `From` body: the source, a fresh backtrace when `backtrace_field` is
/// given, the caller's location when `location_field` is given.
TokenStream from_initializer(const Field& from_field, const Field* backtrace_field,
                             const Ident& source_var, const Field* location_field = nullptr);

}  // namespace faultline
