// Type parameters in scope and the where-clause bounds that generated impls infer.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "syntax.h"
#include "token.h"

namespace faultline {

/// The identifiers of an item's type parameters (not lifetimes, not consts).
class ParamsInScope {
 public:
  explicit ParamsInScope(const Generics& generics);
  /// The type mentions one of the parameters (as crawl decides).
  bool intersects(const Type& ty) const;
  void crawl(const Type& ty, bool& found) const;

 private:
  std::set<std::string> param_names_;
};

/// (type, bound) pairs merged by printed text, in first-insertion order.
class InferredBounds {
 public:
  InferredBounds() = default;
  void insert(const TokenStream& ty, const TokenStream& bound);
  /// The item's where clause, then one predicate per inserted type; prints nothing when empty.
  TokenStream augment_where_clause(const Generics& generics) const;

 private:
  struct Entry {
    std::set<std::string> printed;
    TokenStream bounds;
  };
  std::vector<TokenStream> types_in_order_;
  std::map<std::string, Entry> bounds_by_type_;
};

}  // namespace faultline
