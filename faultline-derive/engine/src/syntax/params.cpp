// Generic parameters, generics and where clauses; which types mention a type parameter.
#include "syntax/params.h"

#include "syntax/steps.h"

namespace faultline {

// Reads generic parameter lists and where clauses, and decides which types mention a type
// parameter. A list step loops over a step for one entry, and the entry steps share a pattern:
// note the position, move the cursor across a production, then keep the tokens between as a slice.
// The steps share the cursor's position and its error slot, so after a false answer the record may
// be half filled and must not be used. ParamsInScope works on the finished records: it gathers
// names from a Generics and searches parsed types for them.
FL_BUILT_MEMBERS_DEFINE(GenericParam);
FL_MOVE_BUILT_MEMBERS_DEFINE(WherePredicate);
FL_MOVE_BUILT_MEMBERS_DEFINE(WhereClause);
FL_MOVE_MEMBERS_DEFINE(Generics);

namespace parse {

// Bounds of a parameter or predicate up to one of the stop tokens: (bound `+`)* bound?
bool param_bounds_at(Cursor& c, bool stop_at_eq, bool where_style) {
  // The stop tokens are tested before each bound, so an empty list (`T:`) and a trailing plus (`T:
  // A +`) are both accepted.
  while (true) {
    if (c.eof() || punct_at(c, 0, ',') || (stop_at_eq && punct_at(c, 0, '='))) break;
    if (where_style) {
      // A lone `:` ends the list, but `::` may open a bound such as `::std::fmt::Debug`, so the
      // two have to be told apart here.
      if (group_at(c, 0, Delimiter::Brace) || punct_at(c, 0, ';') ||
          (punct_at(c, 0, ':') && !c.peek_punct("::"))) {
        break;
      }
    } else if (punct_at(c, 0, '>')) {
      break;
    }
    FL_PARSE_TRY(bound_at(c, 0, nullptr));
    // Without a `+` the list is over. In `A B` the cursor stays at `B`, and the caller decides
    // whether that token may follow.
    if (!punct_at(c, 0, '+')) break;
    c.advance();
  }
  return true;
}

// lifetime bounds: (lifetime `+`)* lifetime?, up to `,` or `>` (or a where clause's end)
bool lifetime_bounds_at(Cursor& c, bool where_style) {
  while (true) {
    if (punct_at(c, 0, ',')) break;
    // Only the where style stops at the end of input. Inside `<...>` a `>` is still due, so
    // running out of tokens is left to skip_lifetime_at.
    if (where_style) {
      if (c.eof() || group_at(c, 0, Delimiter::Brace) || punct_at(c, 0, ';') ||
          punct_at(c, 0, ':') || punct_at(c, 0, '=')) {
        break;
      }
    } else if (punct_at(c, 0, '>')) {
      break;
    }
    FL_PARSE_TRY(skip_lifetime_at(c));
    if (!punct_at(c, 0, '+')) break;
    c.advance();
  }
  return true;
}

// lifetime_param: lifetime (`:` lifetime_bounds)?   (the cursor is at the lifetime)
bool lifetime_param_at(Cursor& c, GenericParam& param) {
  param.kind = GenericParam::Kind::Lifetime;
  // Taken before the apostrophe. For `'a: 'b + 'c` the lifetime slice is `'a`, the ident is `a`
  // and the bounds are `'b + 'c`.
  size_t lifetime_from = c.pos();
  c.advance();
  take_ident(c, param.ident);
  c.since_into(param.lifetime, lifetime_from);
  if (punct_at(c, 0, ':')) {
    c.advance();
    // Kept apart from the bounds because `T:` and `T` both have empty ones; the flag is what tells
    // them apart.
    param.colon = true;
    size_t bounds_from = c.pos();
    FL_PARSE_TRY(lifetime_bounds_at(c, false));
    c.since_into(param.bounds, bounds_from);
  }
  return true;
}

// type_param: ident (`:` bounds)? (`=` type)?   (the cursor is at the name)
bool type_param_at(Cursor& c, GenericParam& param) {
  param.kind = GenericParam::Kind::Type;
  take_ident(c, param.ident);
  if (punct_at(c, 0, ':')) {
    c.advance();
    param.colon = true;
    size_t bounds_from = c.pos();
    // Stopping at `=` leaves the default for the next step: in `T: Clone = u8` the bounds are
    // `Clone` and the default is `u8`.
    FL_PARSE_TRY(param_bounds_at(c, true, false));
    c.since_into(param.bounds, bounds_from);
  }
  if (punct_at(c, 0, '=')) {
    c.advance();
    size_t default_from = c.pos();
    FL_PARSE_TRY(skip_type_at(c, true, 0));
    c.since_into(param.default_value, default_from);
  }
  return true;
}

// const_param: `const` ident `:` type (`=` const_arg)?   (the cursor is at `const`)
bool const_param_at(Cursor& c, GenericParam& param) {
  param.kind = GenericParam::Kind::Const;
  c.advance();
  // The lookahead has only seen `const`, so the name is still to be checked; a type parameter's
  // name was tested before its step ran and is simply taken.
  FL_PARSE_TRY(ident_at(c, param.ident));
  FL_PARSE_TRY(expect_punct(c, ":"));
  param.colon = true;
  size_t ty_from = c.pos();
  FL_PARSE_TRY(skip_type_at(c, true, 0));
  c.since_into(param.const_ty, ty_from);
  if (punct_at(c, 0, '=')) {
    c.advance();
    size_t default_from = c.pos();
    // The default of a const parameter is a value and not a type, hence a different step from the
    // one for type defaults.
    FL_PARSE_TRY(const_arg_at(c));
    c.since_into(param.default_value, default_from);
  }
  return true;
}

// generic_param: attrs (lifetime_param | type_param | const_param)
bool generic_param_at(Cursor& c, GenericParam& param) {
  size_t from = c.pos();
  // Parsed to check the attributes and move past them; the records are dropped and only the tokens
  // are kept.
  Vec<Attribute> attrs;
  FL_PARSE_TRY(attrs_at(c, attrs));
  c.since_into(param.attrs, from);
  Lookahead look(c);
  if (look.peek(c.peek_lifetime(), "lifetime")) {
    FL_PARSE_TRY(lifetime_param_at(c, param));
  } else if (look.peek(peek_ident(c), "identifier") || c.peek_keyword("_")) {
    FL_PARSE_TRY(type_param_at(c, param));
  } else if (look.peek(c.peek_keyword("const"), "`const`")) {
    FL_PARSE_TRY(const_param_at(c, param));
  } else {
    return fail(look, c);
  }
  c.since_into(param.tokens, from);
  return true;
}

// generics: (`<` (generic_param `,`)* generic_param? `>`)?
bool generics_at(Cursor& c, Generics& generics) {
  if (!punct_at(c, 0, '<')) return true;
  generics.lt = c.next();
  // Testing for `>` at the top accepts `<>` and a trailing comma, as in `<T,>`.
  while (!punct_at(c, 0, '>')) {
    FL_PARSE_TRY(generic_param_at(c, generics.params.emplace_back()));
    if (punct_at(c, 0, '>')) break;
    FL_PARSE_TRY(expect_punct(c, ","));
    // expect_punct does not hand back the token it passed, so the comma is fetched from just
    // behind the cursor.
    generics.params.back().comma = c.stream()[c.pos() - 1];
  }
  generics.gt = c.next();
  return true;
}

// predicate: lifetime `:` lifetime_bounds | for_lifetimes? type `:` bounds
bool predicate_at(Cursor& c, WherePredicate& predicate) {
  size_t from = c.pos();
  // A lifetime is two tokens, so in `'a: 'b` the colon is at index 2 and the bounds start at index
  // 3.
  if (c.peek_lifetime() && punct_at(c, 2, ':')) {
    c.advance(3);
    FL_PARSE_TRY(lifetime_bounds_at(c, true));
  } else {
    if (c.peek_keyword("for")) FL_PARSE_TRY(bound_lifetimes_at(c));
    FL_PARSE_TRY(skip_type_at(c, true, 0));
    FL_PARSE_TRY(expect_punct(c, ":"));
    FL_PARSE_TRY(param_bounds_at(c, true, true));
  }
  c.since_into(predicate.tokens, from);
  return true;
}

// where_clause: `where` (predicate `,`)* predicate?   (`clause` is left empty without `where`)
bool where_clause_at(Cursor& c, Opt<WhereClause>& clause_out) {
  // Returning before emplace matters: it leaves the caller's clause untouched, whereas emplace
  // would replace one already stored.
  if (!c.peek_keyword("where")) return true;
  WhereClause& clause = clause_out.emplace();
  clause.where_token = c.next();
  // The stop tokens are tested before each predicate, which allows a bare `where` and a comma
  // after the last predicate.
  while (!(c.eof() || group_at(c, 0, Delimiter::Brace) || punct_at(c, 0, ',') ||
           punct_at(c, 0, ';') || (punct_at(c, 0, ':') && !c.peek_punct("::")) ||
           punct_at(c, 0, '='))) {
    WherePredicate& predicate = clause.predicates.emplace_back();
    FL_PARSE_TRY(predicate_at(c, predicate));
    bool comma = punct_at(c, 0, ',');
    if (comma) predicate.comma = c.next();
    if (!comma) break;
  }
  return true;
}

}  // namespace parse

TokenStream WhereClause::to_tokens() const {
  TokenStream out;
  if (predicates.empty()) return out;
  out.push(where_token);
  for (const WherePredicate& predicate : predicates) {
    out.extend(predicate.tokens);
    // A last predicate written without a comma stays without one, so code that appends predicates
    // to this stream must supply the separator.
    if (predicate.comma) out.push(*predicate.comma);
  }
  return out;
}

bool Generics::has_type_params() const {
  for (const GenericParam& p : params) {
    if (p.kind == GenericParam::Kind::Type) return true;
  }
  return false;
}

bool Generics::has_lifetime_params() const {
  for (const GenericParam& p : params) {
    if (p.kind == GenericParam::Kind::Lifetime) return true;
  }
  return false;
}

Result<WherePredicate> parse_where_predicate(Cursor& cursor) {
  // Must exist before the step runs, since it provides the slot a failure is written to; its
  // destructor restores the caller's slot on either return. Tokens after the predicate are left at
  // the cursor for the caller.
  parse::ParseCall call(cursor);
  WherePredicate predicate;
  if (!parse::predicate_at(cursor, predicate)) return call.error();
  return predicate;
}

ParamsInScope::ParamsInScope(const Generics& generics) {
  for (const GenericParam& param : generics.params) {
    if (param.kind == GenericParam::Kind::Type) param_names_.insert(param.ident.text);
  }
}

bool ParamsInScope::intersects(const Type& ty) const {
  if (param_names_.size() == 0) return false;
  // Has to start false, because crawl only ever sets it.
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
  // In `<T as Trait>::Out` the parameter can be in the self type, so that is walked and the first
  // path segment, which belongs to the trait, is not compared.
  if (ty.qself) {
    if (!ty.qself->ty.empty()) crawl(ty.qself->ty.front(), found);
  } else if (!ty.path.segments.empty()) {
    // A parameter can only be the first segment: `T` and `T::Item` match, while `m::T` does not.
    const PathSegment& front = ty.path.segments.front();
    if (front.arguments == PathSegment::Arguments::None &&
        param_names_.contains(front.ident.text)) {
      found = true;
    }
  }
  // Arguments are searched on every segment, whatever the first one was. For `Vec<Option<T>>` the
  // walk goes from `Vec` to `Option` to `T`, which sets the flag.
  for (const PathSegment& segment : ty.path.segments) {
    if (segment.arguments != PathSegment::Arguments::AngleBracketed) continue;
    for (const GenericArgument& arg : segment.args) {
      if (arg.kind == GenericArgument::Kind::Type && !arg.ty.empty()) crawl(arg.ty.front(), found);
    }
  }
}

}  // namespace faultline
