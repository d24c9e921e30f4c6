// The where-clause bounds that generated impls infer.
#pragma once

#include "syntax/syntax.h"
#include "tokens/token.h"

namespace faultline {

enum class Trait : uint8_t;

/// (type, bound) pairs merged by printed text, in first-insertion order.
class InferredBounds {
 public:
  InferredBounds() = default;
  /// Records `bound` for `ty`; a type or bound that prints like an earlier one is merged.
  void insert(const TokenStream& ty, const TokenStream& bound);
  /// Records `::core::fmt::$Trait` for `ty`.
  void insert(const TokenStream& ty, Trait bound);
  /// Records `bound` for the type as written.
  void insert(const Type& ty, const TokenStream& bound);
  /// Records `::core::fmt::$Trait` for the type as written.
  void insert(const Type& ty, Trait bound);
  /// Records `::core::fmt::$Trait` for `Self` (call-site span).
  void insert_self(Trait bound);
  /// The item's where clause, then one predicate per inserted type; prints nothing when empty.
  TokenStream augment_where_clause(const Generics& generics) const;

 private:
  // One per type, in insertion order, numbered as in types_.
  struct Entry {
    TokenStream ty;
    StrIndex printed;
    TokenStream bounds;
  };
  StrIndex types_;
  Vec<Entry> entries_;
};

}  // namespace faultline
