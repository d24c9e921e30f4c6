/*
 * Gathers trait bounds per type, then prints them as one where clause after the user's own
 * predicates. Types and bounds are compared by printed text, and each insert overload ends in the
 * token-stream one. Printing reads only what has been inserted so far, so bounds must go in first.
 */
#include "gen/generics.h"

#include "model/attr.h"
#include "tokens/printer.h"

namespace faultline {

void InferredBounds::insert(const TokenStream& ty, const TokenStream& bound) {
  bool added = false;
  uint32_t index = types_.insert(to_string(ty), &added);
  // A new type's number must equal its position in entries_, so both grow together here.
  if (added) entries_.emplace_back().ty = ty;
  Entry& entry = entries_[index];
  entry.printed.insert(to_string(bound), &added);
  // T with Display, Debug, then Display again stays `Display + Debug`.
  if (!added) return;
  if (!entry.bounds.empty()) entry.bounds.punct("+");
  entry.bounds.extend(bound);
}

void InferredBounds::insert(const TokenStream& ty, Trait bound) { insert(ty, to_tokens(bound)); }

void InferredBounds::insert(const Type& ty, const TokenStream& bound) { insert(ty.tokens, bound); }

void InferredBounds::insert(const Type& ty, Trait bound) { insert(ty.tokens, to_tokens(bound)); }

void InferredBounds::insert_self(Trait bound) {
  TokenStream self_ty;
  self_ty.ident("Self");
  insert(self_ty, to_tokens(bound));
}

// where clause: `where` user-predicates (with their commas) inferred-predicates, one
// `ty: bound + bound` per inserted type. The user's predicates are left alone, even when they
// bound the same type as an inferred predicate.
TokenStream InferredBounds::augment_where_clause(const Generics& generics) const {
  const WhereClause* user = generics.where_clause ? &*generics.where_clause : nullptr;
  const bool has_user_predicates = user != nullptr && !user->predicates.empty();
  TokenStream out;
  // A user's bare `where` is dropped here too, but its token is reused once something was
  // inferred.
  if (!has_user_predicates && entries_.empty()) return out;

  if (user != nullptr) {
    out.push(user->where_token);
  } else {
    out.ident("where");
  }
  bool needs_comma = false;
  if (user != nullptr) {
    for (const WherePredicate& predicate : user->predicates) {
      if (needs_comma) out.punct(",");
      out.extend(predicate.tokens);
      if (predicate.comma) out.push(*predicate.comma);
      // After `T: Copy,` no separator is due; after `T: Copy` the next predicate must add one.
      needs_comma = !predicate.comma.has_value();
    }
  }
  for (const Entry& entry : entries_) {
    if (needs_comma) out.punct(",");
    out.extend(entry.ty);
    out.punct(":");
    out.extend(entry.bounds);
    needs_comma = true;
  }
  return out;
}

}  // namespace faultline
