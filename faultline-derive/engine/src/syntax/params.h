// Generics and where clauses: an item's parameter list and predicates as written, their
// parser, and the question which types mention a type parameter.
#pragma once

#include "syntax/types.h"

namespace faultline {

/// A generic parameter of an item.
struct GenericParam {
  FL_BUILT_MEMBERS(GenericParam);
  enum class Kind : uint8_t { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  TokenStream attrs;          // outer attributes as written
  Ident ident;                // the name (a lifetime's without the apostrophe)
  TokenStream lifetime;       // Lifetime: the `'a` tokens
  bool colon = false;         // a `:` was written after the name
  TokenStream bounds;         // the bounds after `:` (Lifetime, Type), without the `:`
  TokenStream const_ty;       // Const: the type after `:`
  TokenStream default_value;  // the default after `=`, without the `=`
  Opt<TokenTree> comma;       // the `,` written after the parameter
  TokenStream tokens;         // the parameter as written, without its comma
};

/// One where-clause predicate with the comma written after it, if any.
struct WherePredicate {
  FL_MOVE_BUILT_MEMBERS(WherePredicate);
  TokenStream tokens;
  Opt<TokenTree> comma;
};

/// `where` and its predicates as written.
struct WhereClause {
  FL_MOVE_BUILT_MEMBERS(WhereClause);
  TokenTree where_token;
  Vec<WherePredicate> predicates;

  /// `where` and the predicates with their commas; nothing when there are no predicates.
  TokenStream to_tokens() const;
};

/// The parameter list of an item and its where clause (wherever the item wrote it).
struct Generics {
  FL_MOVE_MEMBERS(Generics);
  Opt<TokenTree> lt;  // `<`, absent when no parameter list was written
  Opt<TokenTree> gt;  // `>`
  Vec<GenericParam> params;
  Opt<WhereClause> where_clause;

  /// A type parameter is declared (not counting lifetimes and consts).
  bool has_type_params() const;
  /// A lifetime parameter is declared.
  bool has_lifetime_params() const;
};

/// One where-clause predicate (`T: A + B`, `for<'a> F: Fn(&'a u8)`, `'a: 'b`), without a comma.
Result<WherePredicate> parse_where_predicate(Cursor& cursor);

/// The identifiers of an item's type parameters (not lifetimes, not consts).
class ParamsInScope {
 public:
  /// Collects the type parameters of `generics`.
  explicit ParamsInScope(const Generics& generics);
  /// The type mentions one of the parameters (as crawl decides).
  bool intersects(const Type& ty) const;
  /// Sets `found` when the walk meets a parameter; never clears it.
  void crawl(const Type& ty, bool& found) const;

 private:
  StrIndex param_names_;
};

}  // namespace faultline
