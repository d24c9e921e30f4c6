#include "gen/fallback.h"

#include "gen/codegen.h"
#include "model/attr.h"
#include "tokens/printer.h"
#include "tokens/quote.h"

namespace faultline::fallback {

namespace {

// Any identifier of `tokens`, inside groups too, that names a type parameter or `Self`. Wider
// than the walk that infers bounds (a parameter inside a tuple counts here): a stub that might
// overlap core's `impl<T> From<T> for T` is better left out.
bool mentions_any(const TokenStream& tokens, const StrIndex& names) {
  for (const TokenTree& tree : tokens) {
    if (tree.is_ident() && names.contains(tree.text)) return true;
    if (tree.is_group() && mentions_any(tree.stream, names)) return true;
  }
  return false;
}

// A field marked `#[from]` whose `From` impl the stubs stand in for: not the field whose
// attribute the error is about, and none whose type mentions a type parameter.
bool wants_from_stub(const ParsedField& field, const SpannedError& error,
                     const StrIndex& type_params) {
  bool marked = false;
  for (const Attribute& attribute : field.attrs) {
    if (!is_from_attribute(attribute)) continue;
    if (attribute.pound == error.start) return false;
    marked = true;
  }
  return marked && !mentions_any(field.ty.tokens, type_params);
}

void collect_from_types(const ParsedFields& fields, const SpannedError& error,
                        const StrIndex& type_params, StrIndex& seen, Vec<TokenStream>& types) {
  for (const ParsedField& field : fields.fields) {
    if (!wants_from_stub(field, error, type_params)) continue;
    TokenStream from_ty = unoptional_type(field.ty);
    bool added = false;
    seen.insert(to_string(from_ty), &added);
    if (added) types.push_back(FL_MOVE(from_ty));
  }
}

// `impl From<FieldTy> for Ty` for each distinct type of a field marked `#[from]`, so that a `?`
// elsewhere in the crate that relies on the conversion raises nothing more.
TokenStream from_stubs(const ParsedItem& item, const SpannedError& error, const Ident& ty,
                       const SplitGenerics& generics) {
  StrIndex type_params;
  type_params.insert("Self");
  for (const GenericParam& param : item.generics.params) {
    if (param.kind == GenericParam::Kind::Type) type_params.insert(param.ident.text);
  }
  StrIndex seen;
  Vec<TokenStream> types;
  if (item.kind == ParsedItem::Kind::Enum) {
    for (const ParsedVariant& variant : item.variants) {
      collect_from_types(variant.fields, error, type_params, seen, types);
    }
  } else {
    collect_from_types(item.fields, error, type_params, seen, types);
  }
  TokenStream out;
  for (const TokenStream& from_ty : types) {
    // The body never runs: the crate does not compile.
    out.extend(quote(R"rs(
        #[allow(deprecated, unused_qualifications)]
        #[automatically_derived]
        impl $impl_generics ::core::convert::From<$from_ty> for $ty $ty_generics $where_clause {
            fn from(_: $from_ty) -> Self {
                ::core::unreachable!()
            }
        }
    )rs",
                     {{"impl_generics", generics.impl_generics},
                      {"from_ty", from_ty},
                      {"ty", ty},
                      {"ty_generics", generics.ty_generics},
                      {"where_clause", generics.where_clause}}));
  }
  return out;
}

// The user's where predicates, every one followed by a comma so that a bound can come after
// them in the same clause.
TokenStream predicates_with_commas(const Generics& generics) {
  TokenStream predicates;
  if (!generics.where_clause) return predicates;
  for (const WherePredicate& predicate : generics.where_clause->predicates) {
    predicates.extend(predicate.tokens);
    if (predicate.comma) {
      predicates.push(*predicate.comma);
    } else {
      predicates.punct(",");
    }
  }
  return predicates;
}

}  // namespace

// The error, then impls of the error trait, Display and the `From` conversions whose bodies
// never run, so that the one real error is not buried under errors about missing impls. Built from
// the parsed item alone, which is all there is when the model failed.
//
// The error-trait stub needs `Self: Debug`, which may or may not hold; as a higher-ranked bound
// over an unused lifetime the compiler checks it only where the impl is used, not up front.
TokenStream expand(const ParsedItem& item, SpannedError error) {
  const Ident ty = call_site_ident(item.ident);
  SplitGenerics generics = split_for_impl(item.generics);

  TokenStream predicates = predicates_with_commas(item.generics);
  TokenStream out = to_compile_error(error, item.ident);
  TokenStream from = from_stubs(item, error, ty, generics);
  out.extend(quote(R"rs(
      #[allow(unused_qualifications)]
      #[automatically_derived]
      impl $impl_generics ::faultline::$private::Error for $ty $ty_generics
      where
          $predicates
          for<'workaround> $ty $ty_generics: ::core::fmt::Debug,
      {}

      #[allow(unused_qualifications)]
      #[automatically_derived]
      impl $impl_generics ::core::fmt::Display for $ty $ty_generics $where_clause {
          fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
              ::core::unreachable!()
          }
      }
  )rs",
                   {{"impl_generics", FL_MOVE(generics.impl_generics)},
                    {"private", private_marker()},
                    {"ty", ty},
                    {"ty_generics", FL_MOVE(generics.ty_generics)},
                    {"predicates", FL_MOVE(predicates)},
                    {"where_clause", FL_MOVE(generics.where_clause)}}));
  out.extend(FL_MOVE(from));
  return out;
}

}  // namespace faultline::fallback
