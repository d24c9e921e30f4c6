/*
 * Answers every query about type parameters with false and every where clause with an empty
 * stream, keeping nothing it is given.
 */
#include "generics.h"

namespace faultline {

ParamsInScope::ParamsInScope(const Generics&) {}
bool ParamsInScope::intersects(const Type&) const { return false; }
void ParamsInScope::crawl(const Type&, bool&) const {}

void InferredBounds::insert(const TokenStream&, const TokenStream&) {}
TokenStream InferredBounds::augment_where_clause(const Generics&) const { return {}; }

}  // namespace faultline
