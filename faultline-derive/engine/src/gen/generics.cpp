#include "gen/generics.h"

#include "model/attr.h"
#include "tokens/printer.h"

namespace faultline {

ParamsInScope::ParamsInScope(const Generics& generics) {
  for (const GenericParam& param : generics.params) {
    if (param.kind == GenericParam::Kind::Type) param_names_.insert(param.ident.text);
  }
}

bool ParamsInScope::intersects(const Type& ty) const {
  if (param_names_.size() == 0) return false;
  bool found = false;
  crawl(ty, found);
  return found;
}

// Only type paths are walked: a parameter behind a reference, inside a tuple, array, fn pointer,
// trait object or parenthesized `Fn(A) -> B` arguments does not count. The depth of the walk is
// bounded by the parser's nesting limit.
void ParamsInScope::crawl(const Type& written, bool& found) const {
  const Type& ty = strip_groups(written);
  if (ty.kind != Type::Kind::Path) return;
  if (ty.qself) {
    if (!ty.qself->ty.empty()) crawl(ty.qself->ty.front(), found);
  } else if (!ty.path.segments.empty()) {
    const PathSegment& front = ty.path.segments.front();
    if (front.arguments == PathSegment::Arguments::None &&
        param_names_.contains(front.ident.text)) {
      found = true;
    }
  }
  for (const PathSegment& segment : ty.path.segments) {
    if (segment.arguments != PathSegment::Arguments::AngleBracketed) continue;
    for (const GenericArgument& arg : segment.args) {
      if (arg.kind == GenericArgument::Kind::Type && !arg.ty.empty()) crawl(arg.ty.front(), found);
    }
  }
}

void InferredBounds::insert(const TokenStream& ty, const TokenStream& bound) {
  bool added = false;
  uint32_t index = types_.insert(to_string(ty), &added);
  if (added) entries_.emplace_back().ty = ty;
  Entry& entry = entries_[index];
  entry.printed.insert(to_string(bound), &added);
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
