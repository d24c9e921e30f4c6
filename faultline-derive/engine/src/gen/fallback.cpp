#include "gen/fallback.h"

#include "gen/codegen.h"
#include "tokens/quote.h"

namespace faultline::fallback {

// The error, then impls of the error trait and Display whose bodies never run, so that the one
// real error is not buried under errors about missing impls. Built from the parsed item alone,
// which is all there is when the model failed.
//
// The error-trait stub needs `Self: Debug`, which may or may not hold; as a higher-ranked bound
// over an unused lifetime the compiler checks it only where the impl is used, not up front.
TokenStream expand(const ParsedItem& item, SpannedError error) {
  const Ident ty = call_site_ident(item.ident);
  SplitGenerics generics = split_for_impl(item.generics);

  // The user's predicates, every one followed by a comma so the bound below can come after them
  // in the same clause.
  TokenStream predicates;
  if (item.generics.where_clause) {
    for (const WherePredicate& predicate : item.generics.where_clause->predicates) {
      predicates.extend(predicate.tokens);
      if (predicate.comma) {
        predicates.push(*predicate.comma);
      } else {
        predicates.punct(",");
      }
    }
  }

  TokenStream out = to_compile_error(error);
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
  return out;
}

}  // namespace faultline::fallback
