// Paths, generic arguments, bounds and the type grammar. The grammar and the messages follow the
// language's own parser, so a user who writes something the derive cannot read sees the wording
// they know.
#include "syntax/types.h"

#include "syntax/steps.h"
#include "tokens/printer.h"

namespace faultline {

FL_MOVE_BUILT_MEMBERS_DEFINE(Lifetime);
FL_BUILT_MEMBERS_DEFINE(GenericArgument);
FL_BUILT_MEMBERS_DEFINE(PathSegment);
FL_MOVE_BUILT_MEMBERS_DEFINE(Path);
FL_MOVE_BUILT_MEMBERS_DEFINE(QSelf);
FL_MOVE_BUILT_MEMBERS_DEFINE(Type);
FL_MOVE_BUILT_MEMBERS_DEFINE(ExprPath);

namespace parse {

// Segments hold generic arguments, arguments hold types and types hold paths, so these functions
// call each other in a ring; segment_at needs angle_args_at before its definition further down.
bool path_at(Cursor& c, Path& path, bool expr_style, size_t depth);
bool angle_args_at(Cursor& c, Vec<GenericArgument>& args, size_t depth);

// Keywords that start a path, start a bare fn type, or may follow `for<..>` in a type.

constexpr StrView PATH_START_KEYWORDS[] = {"super", "self", "Self", "crate"};

// One of these sends type_at to bare_fn_at, which then insists on `fn`, so `unsafe` followed by
// anything that does not lead to `fn` fails there.
constexpr StrView BARE_FN_KEYWORDS[] = {"fn", "unsafe", "extern"};

// type_at checks these, or a plain identifier, straight after `for<..>`. `&`, `dyn` and
// parentheses are absent, so `for<'a> &'a T` is refused at that point and never reaches the branch
// for references.
constexpr StrView AFTER_FOR_KEYWORDS[] = {"fn",   "unsafe", "extern", "super",
                                          "self", "Self",   "crate"};

// What may start a type, in the order the language's parser lists it.
constexpr StrView TYPE_EXPECTED =
    "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, "
    "`dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime";

// What bounds_at reports about a list whose bounds are themselves dropped. `last_lifetime` is set
// only once a lifetime bound has been read; `trailing_plus` tells whether the list ended on a `+`.
struct BoundsShape {
  size_t count = 0;
  bool trailing_plus = false;
  bool any_trait = false;
  Span last_lifetime;
};

// A type whose tree is not kept (bare fn arguments, bounded types of predicates, defaults).
bool skip_type_at(Cursor& c, bool allow_plus, size_t depth) {
  // type_at needs a freshly made Type, and going through it gives a dropped type the same checks
  // and messages as a kept one.
  Type scratch;
  return type_at(c, scratch, allow_plus, depth);
}

// lifetime: `'` ident
bool lifetime_at(Cursor& c, Lifetime& lifetime) {
  if (!c.peek_lifetime()) return fail(c, "expected lifetime");
  size_t from = c.pos();
  lifetime.apostrophe = c.next().span;
  take_ident(c, lifetime.ident);
  c.since_into(lifetime.tokens, from);
  return true;
}

// A lifetime whose record is not kept.
bool skip_lifetime_at(Cursor& c) {
  if (!c.peek_lifetime()) return fail(c, "expected lifetime");
  // A lifetime is two tokens, the apostrophe and the name.
  c.advance(2);
  return true;
}

// const_arg: literal | `-` literal | ident | block
bool const_arg_at(Cursor& c) {
  // The width counts tokens and is 0 when no literal is here, so a minus sign and its literal are
  // skipped together.
  if (size_t width = literal_width(c)) {
    c.advance(width);
  } else if (peek_ident(c) || group_at(c, 0, Delimiter::Brace)) {
    c.advance();
  } else {
    return fail(Lookahead(c), c);
  }
  return true;
}

// for_lifetimes: `for` `<` (generic_param `,`)* `>`
bool bound_lifetimes_at(Cursor& c) {
  c.advance();
  FL_PARSE_TRY(expect_punct(c, "<"));
  // Testing for `>` both here and after each parameter lets `for<>` and a trailing comma through,
  // while two parameters still need a comma between them.
  while (!punct_at(c, 0, '>')) {
    GenericParam scratch;
    FL_PARSE_TRY(generic_param_at(c, scratch));
    if (punct_at(c, 0, '>')) break;
    FL_PARSE_TRY(expect_punct(c, ","));
  }
  c.advance();
  return true;
}

// segment: `super` | `self` | `crate` | (ident | `Self`) (`::`? `<` args `>`)?
// In expression style the arguments need the `::`.
bool segment_at(Cursor& c, PathSegment& segment, bool expr_style, size_t depth) {
  size_t from = c.pos();
  const TokenTree* t = c.peek();
  // These keywords return before the search for `<`, so they take no arguments. `Self` is handled
  // apart below because it may have them.
  if (word_in(t, SEGMENT_KEYWORDS)) {
    take_ident(c, segment.ident);
    c.since_into(segment.tokens, from);
    return true;
  }
  if (c.peek_keyword("Self")) {
    take_ident(c, segment.ident);
  } else {
    FL_PARSE_TRY(ident_at(c, segment.ident));
  }
  // `::` is two punctuation tokens, so the `<` sits at offset 2. In `a::b` an identifier stands
  // there instead, and the `::` is left for the caller's segment loop.
  bool turbofish = c.peek_punct("::") && punct_at(c, 2, '<');
  // Outside expressions a bare `<` opens the arguments, unless it is the start of `<=`. In
  // expression style it is left unread, since `a < b` is a comparison there.
  if (turbofish || (!expr_style && punct_at(c, 0, '<') && !c.peek_punct("<="))) {
    if (turbofish) c.advance(2);
    segment.turbofish = turbofish;
    segment.arguments = PathSegment::Arguments::AngleBracketed;
    FL_PARSE_TRY(angle_args_at(c, segment.args, depth));
  }
  c.since_into(segment.tokens, from);
  return true;
}

// A path segment whose record is not kept (a trait bound's), read as segment_at reads one
// outside expressions; `has_args` learns whether it took `<...>`.
bool skip_segment_at(Cursor& c, size_t depth, bool& has_args) {
  has_args = false;
  if (word_in(c.peek(), SEGMENT_KEYWORDS)) {
    c.advance();
    return true;
  }
  if (c.peek_keyword("Self")) {
    c.advance();
  } else {
    FL_PARSE_TRY(skip_ident_at(c));
  }
  bool turbofish = c.peek_punct("::") && punct_at(c, 2, '<');
  if (turbofish || (punct_at(c, 0, '<') && !c.peek_punct("<="))) {
    if (turbofish) c.advance(2);
    has_args = true;
    Vec<GenericArgument> scratch;
    FL_PARSE_TRY(angle_args_at(c, scratch, depth));
  }
  return true;
}

// A path whose tree is not kept, read as path_at reads one outside expressions; `last_has_args`
// learns whether its last segment took `<...>`.
bool skip_path_at(Cursor& c, size_t depth, bool& last_has_args) {
  if (c.peek_punct("::")) c.advance(2);
  // Each segment overwrites `last_has_args`, so after `A<T>::B` it is false and trait_bound_at may
  // still accept parentheses behind `B`.
  FL_PARSE_TRY(skip_segment_at(c, depth, last_has_args));
  while (c.peek_punct("::") && !group_at(c, 2, Delimiter::Parenthesis)) {
    c.advance(2);
    FL_PARSE_TRY(skip_segment_at(c, depth, last_has_args));
  }
  return true;
}

// The `::segment` continuations of a path; a `::` before parentheses is left to the caller.
bool path_rest_at(Cursor& c, Path& path, bool expr_style, size_t depth) {
  while (c.peek_punct("::") && !group_at(c, 2, Delimiter::Parenthesis)) {
    c.advance(2);
    FL_PARSE_TRY(segment_at(c, path.segments.emplace_back(), expr_style, depth));
  }
  return true;
}

// path: `::`? segment (`::` segment)*
bool path_at(Cursor& c, Path& path, bool expr_style, size_t depth) {
  size_t from = c.pos();
  if (c.peek_punct("::")) {
    c.advance(2);
    path.leading_colon = true;
  }
  FL_PARSE_TRY(segment_at(c, path.segments.emplace_back(), expr_style, depth));
  FL_PARSE_TRY(path_rest_at(c, path, expr_style, depth));
  c.since_into(path.tokens, from);
  return true;
}

// qpath: `<` type (`as` path)? `>` `::` segment (`::` segment)* | path
bool qpath_at(Cursor& c, Opt<QSelf>& qself, Path& path, bool expr_style, size_t depth) {
  size_t from = c.pos();
  // Without a leading `<` this is an ordinary path and `qself` stays empty, which is how
  // path_type_at tells the two forms apart.
  if (!punct_at(c, 0, '<')) return path_at(c, path, expr_style, depth);
  c.advance();
  QSelf& q = qself.emplace();
  FL_PARSE_TRY(type_at(c, q.ty.emplace_back(), true, depth + 1));
  if (c.peek_keyword("as")) {
    c.advance();
    FL_PARSE_TRY(path_at(c, path, false, depth));
    // The position counts the segments that belong to the trait. `<T as a::B>::C` ends with the
    // segments a, B, C and position 2, so the split falls before C.
    q.position = path.segments.size();
  } else {
    // With no trait, the path proper begins at the `::` after `>`, as in `<T>::C`, so it is marked
    // as having a leading `::`. With `as`, the flag reflects how the trait path was written.
    path.leading_colon = true;
  }
  FL_PARSE_TRY(expect_punct(c, ">"));
  FL_PARSE_TRY(expect_punct(c, "::"));
  while (true) {
    FL_PARSE_TRY(segment_at(c, path.segments.emplace_back(), expr_style, depth));
    if (!c.peek_punct("::")) break;
    c.advance(2);
  }
  // The range starts at the opening `<`, so path.tokens covers the self type as well as the
  // segments.
  c.since_into(path.tokens, from);
  return true;
}

// generic_arg: lifetime | const_arg | type | ident args? `=` (type | const_arg)
//            | ident args? `:` bounds
bool generic_arg_at(Cursor& c, GenericArgument& arg, size_t depth) {
  size_t from = c.pos();
  // The lifetime takes offsets 0 and 1, so a `+` at offset 2 means `'a + Trait`, a bare trait
  // object that the type branch has to read.
  if (c.peek_lifetime() && !punct_at(c, 2, '+')) {
    arg.kind = GenericArgument::Kind::Lifetime;
    FL_PARSE_TRY(lifetime_at(c, arg.lifetime));
  } else if (literal_width(c) > 0 || group_at(c, 0, Delimiter::Brace)) {
    arg.kind = GenericArgument::Kind::Const;
    FL_PARSE_TRY(const_arg_at(c));
  } else {
    // The name in `Item = u32` or `Item: Bound` is first read as a type, and reinterpreted once
    // the token after it is seen. A lone `N` meant as a constant also stays a Type here, because
    // the tokens cannot tell them apart.
    arg.kind = GenericArgument::Kind::Type;
    Type& ty = arg.ty.emplace_back();
    FL_PARSE_TRY(type_at(c, ty, true, depth + 1));
    // Only one segment without a leading `::` or a self type can name an associated item.
    // `Item<'a>` qualifies too, but its arguments are then kept only in arg.tokens.
    bool named = ty.kind == Type::Kind::Path && !ty.qself && !ty.path.leading_colon &&
                 ty.path.segments.size() == 1 &&
                 ty.path.segments[0].arguments != PathSegment::Arguments::Parenthesized;
    if (named && punct_at(c, 0, '=')) {
      c.advance();
      arg.ident = ty.path.segments[0].ident;
      // `ty` refers into this vector, so the identifier is copied out first and `ty` must not be
      // touched after the clear.
      arg.ty.clear();
      if (literal_width(c) > 0 || group_at(c, 0, Delimiter::Brace)) {
        arg.kind = GenericArgument::Kind::AssocConst;
        FL_PARSE_TRY(const_arg_at(c));
      } else {
        arg.kind = GenericArgument::Kind::AssocType;
        FL_PARSE_TRY(type_at(c, arg.ty.emplace_back(), true, depth + 1));
      }
    } else if (named && punct_at(c, 0, ':')) {
      c.advance();
      arg.kind = GenericArgument::Kind::Constraint;
      arg.ident = ty.path.segments[0].ident;
      arg.ty.clear();
      // An empty list (`Item:`) and a trailing `+` are both accepted, as the end is tested before
      // each bound. If the tokens run out instead, bound_at is entered and fails.
      while (!punct_at(c, 0, ',') && !punct_at(c, 0, '>')) {
        FL_PARSE_TRY(bound_at(c, depth + 1, nullptr));
        if (!punct_at(c, 0, '+')) break;
        c.advance();
      }
    }
  }
  c.since_into(arg.tokens, from);
  return true;
}

// angle_args: `<` (generic_arg `,`)* generic_arg? `>`
bool angle_args_at(Cursor& c, Vec<GenericArgument>& args, size_t depth) {
  FL_PARSE_TRY(expect_punct(c, "<"));
  while (!punct_at(c, 0, '>')) {
    FL_PARSE_TRY(generic_arg_at(c, args.emplace_back(), depth));
    if (punct_at(c, 0, '>')) break;
    FL_PARSE_TRY(expect_punct(c, ","));
  }
  // Exactly one `>` is taken, so in `Vec<Vec<T>>` the inner list uses the first and leaves the
  // second to the outer list.
  c.advance();
  return true;
}

// paren_args: `(` (type `,`)* type? `)` (`->` type)?
bool paren_args_at(Cursor& c, PathSegment& segment, size_t depth) {
  // The caller must have checked that a parenthesis group is next. The group counts as one token,
  // so `c` now stands behind it while `inner` reads its contents.
  const TokenTree& group = c.next();
  Cursor inner(c, group);
  segment.arguments = PathSegment::Arguments::Parenthesized;
  while (!inner.eof()) {
    FL_PARSE_TRY(type_at(inner, segment.inputs.emplace_back(), true, depth + 1));
    if (inner.eof()) break;
    FL_PARSE_TRY(expect_punct(inner, ","));
  }
  if (c.peek_punct("->")) {
    c.advance(2);
    // The output may not take a `+`: in `Fn(A) -> B + Send` the `+ Send` is left for the list of
    // bounds around it.
    FL_PARSE_TRY(type_at(c, segment.output.emplace_back(), false, depth + 1));
  }
  return true;
}

// trait_bound: for_lifetimes? (`~`? `const`)? `?`? for_lifetimes? path paren_args?
bool trait_bound_at(Cursor& c, size_t depth) {
  bool has_for = false;
  if (c.peek_keyword("for")) {
    FL_PARSE_TRY(bound_lifetimes_at(c));
    has_for = true;
  }
  if (punct_at(c, 0, '~')) {
    c.advance();
    FL_PARSE_TRY(expect_keyword(c, "const"));
  } else if (c.peek_keyword("const")) {
    c.advance();
  }
  if (punct_at(c, 0, '?')) {
    c.advance();
    // `for<..>` may stand before or after the `?`, but not in both places; a second one is left
    // unread and fails as a path segment.
    if (!has_for && c.peek_keyword("for")) FL_PARSE_TRY(bound_lifetimes_at(c));
  }
  // A bound is checked, not kept: its path builds no records.
  bool last_has_args = false;
  FL_PARSE_TRY(skip_path_at(c, depth, last_has_args));
  // Parentheses are looked for only when the last segment took no `<...>`, so a bound has one form
  // of arguments or the other. The `::` case is `Fn::(A)`, where skip_path_at stopped on purpose.
  if (!last_has_args && (group_at(c, 0, Delimiter::Parenthesis) ||
                         (c.peek_punct("::") && group_at(c, 2, Delimiter::Parenthesis)))) {
    if (c.peek_punct("::")) c.advance(2);
    PathSegment scratch;
    FL_PARSE_TRY(paren_args_at(c, scratch, depth));
  }
  return true;
}

// bound: lifetime | `(` trait_bound `)` | trait_bound
// An invisible group (a macro fragment) holds one bound.
bool bound_at(Cursor& c, size_t depth, bool* is_lifetime) {
  // Nested invisible groups come back here with a larger depth, so this check bounds the
  // recursion.
  if (depth >= MAX_NESTING) return too_deep(c);
  if (is_lifetime != nullptr) *is_lifetime = false;
  if (c.peek_lifetime()) {
    if (is_lifetime != nullptr) *is_lifetime = true;
    c.advance(2);
    return true;
  }
  const TokenTree* t = c.peek();
  if (t != nullptr && (t->is_group(Delimiter::Parenthesis) || t->is_group(Delimiter::None))) {
    c.advance();
    Cursor inner(c, *t);
    // An invisible group may hold a lifetime or another group, so it recurses here. Parentheses
    // hold a trait bound only, so `('a)` is refused.
    if (t->is_group(Delimiter::None)) {
      FL_PARSE_TRY(bound_at(inner, depth + 1, is_lifetime));
    } else {
      FL_PARSE_TRY(trait_bound_at(inner, depth));
    }
    return end_at(inner);
  }
  return trait_bound_at(c, depth);
}

// What may follow a `+` and continue a list of bounds.
bool peek_bound_start(const Cursor& c) {
  return peek_any_ident(c) || c.peek_punct("::") || punct_at(c, 0, '?') || c.peek_lifetime() ||
         group_at(c, 0, Delimiter::Parenthesis) || punct_at(c, 0, '~');
}

// bounds: bound (`+` bound)* `+`?   (one bound only without allow_plus)
bool bounds_at(Cursor& c, bool allow_plus, size_t depth, BoundsShape& shape) {
  // At least one bound is required. With allow_plus, `A + 'a +` before a `>` gives count 2,
  // any_trait true and trailing_plus true; without it the loop stops after `A` and the first `+`
  // stays unread.
  while (true) {
    bool is_lifetime = false;
    FL_PARSE_TRY(bound_at(c, depth, &is_lifetime));
    ++shape.count;
    shape.trailing_plus = false;
    if (is_lifetime) {
      shape.last_lifetime = last_span(c);
    } else {
      shape.any_trait = true;
    }
    if (!(allow_plus && punct_at(c, 0, '+'))) break;
    c.advance();
    shape.trailing_plus = true;
    if (!peek_bound_start(c)) break;
  }
  return true;
}

// Call this after the last token of the type has been consumed: the tokens stored run from `from`
// up to the cursor.
void finish(Type& ty, Type::Kind kind, const Cursor& c, size_t from) {
  ty.kind = kind;
  c.since_into(ty.tokens, from);
}

// `dyn` bounds | `impl` bounds | lifetime bounds (a bare object led by a lifetime)
bool bounds_type_at(Cursor& c, Type& ty, bool allow_plus, size_t depth, Type::Kind kind) {
  size_t from = c.pos();
  // For `dyn` and `impl` this is the keyword; for an object led by a lifetime it is where that
  // lifetime begins. The error below is spread from here to the last lifetime.
  Span keyword = c.span();
  if (c.peek_keyword("dyn") || c.peek_keyword("impl")) c.advance();
  BoundsShape shape;
  FL_PARSE_TRY(bounds_at(c, allow_plus, depth, shape));
  // bounds_at has read at least one bound, so with no trait among them they were all lifetimes, as
  // in `dyn 'a + 'b`, and last_lifetime is set.
  if (!shape.any_trait) {
    return fail_with(c,
                     SpannedError::over(keyword, shape.last_lifetime,
                                        kind == Type::Kind::ImplTrait
                                            ? "at least one trait must be specified"
                                            : "at least one trait is required for an object type"));
  }
  finish(ty, kind, c, from);
  return true;
}

// A bare trait object continuing after its first bound: (`+` bound)*. With `check_next`, a `+`
// that no bound follows ends the list.
bool more_bounds_at(Cursor& c, size_t depth, bool check_next, size_t& count, bool& trailing) {
  // The caller has read the first bound and passes count as 1. With `check_next`, `A + B +` before
  // a `,` leaves count 2 and trailing true; without it, the last `+` makes bound_at fail.
  while (punct_at(c, 0, '+')) {
    c.advance();
    trailing = true;
    if (check_next && !peek_bound_start(c)) break;
    FL_PARSE_TRY(bound_at(c, depth, nullptr));
    ++count;
    trailing = false;
  }
  return true;
}

// paren_type: `(` `)` | `(` type `,` ... `)` | `(` type `)` | `(` bounds `)` `+` ...
bool paren_type_at(Cursor& c, Type& ty, bool allow_plus, size_t depth, bool* bare_single) {
  size_t from = c.pos();
  const TokenTree& group = c.next();
  Cursor inner(c, group);
  // `()` becomes a Tuple with no elements.
  if (inner.eof()) {
    finish(ty, Type::Kind::Tuple, c, from);
    return true;
  }
  if (inner.peek_lifetime()) {
    FL_PARSE_TRY(
        bounds_type_at(inner, ty.elems.emplace_back(), true, depth + 1, Type::Kind::TraitObject));
    FL_PARSE_TRY(end_at(inner));
    finish(ty, Type::Kind::Paren, c, from);
    return true;
  }
  // `?Sized` cannot be a type, so `(?Sized)` is at once the first bound of a bare trait object,
  // whether or not a `+` follows. No element is kept for it.
  if (punct_at(inner, 0, '?')) {
    FL_PARSE_TRY(trait_bound_at(inner, depth + 1));
    FL_PARSE_TRY(end_at(inner));
    size_t count = 1;
    bool trailing = false;
    FL_PARSE_TRY(more_bounds_at(c, depth + 1, false, count, trailing));
    finish(ty, Type::Kind::TraitObject, c, from);
    return true;
  }
  // Tells whether the parentheses hold an object of one bound, such as `for<'a> Fn(&'a T)`, which
  // may itself serve as the first bound of a longer list. `A + B` gives false.
  bool first_bare_single = false;
  Type& first = ty.elems.emplace_back();
  FL_PARSE_TRY(type_at(inner, first, true, depth + 1, &first_bare_single));
  // The comma decides: `(T,)` is a Tuple of one element, while `(T)` falls through and becomes a
  // Paren.
  if (punct_at(inner, 0, ',')) {
    inner.advance();
    while (!inner.eof()) {
      FL_PARSE_TRY(type_at(inner, ty.elems.emplace_back(), true, depth + 1));
      if (inner.eof()) break;
      FL_PARSE_TRY(expect_punct(inner, ","));
    }
    finish(ty, Type::Kind::Tuple, c, from);
    return true;
  }
  FL_PARSE_TRY(end_at(inner));
  bool plain_path = first.kind == Type::Kind::Path && !first.qself;
  // `(A) + B` is one trait object, with the parentheses around its first bound. After `(A + B)` a
  // `+` is not taken, because two bounds in parentheses are not a bound.
  if (allow_plus && punct_at(c, 0, '+') && (plain_path || first_bare_single)) {
    size_t count = 1;
    bool trailing = false;
    FL_PARSE_TRY(more_bounds_at(c, depth + 1, false, count, trailing));
    if (bare_single != nullptr) *bare_single = count == 1 && !trailing;
    // `first` refers into `elems`, so what was needed from it has been read before this clear.
    ty.elems.clear();
    finish(ty, Type::Kind::TraitObject, c, from);
    return true;
  }
  finish(ty, Type::Kind::Paren, c, from);
  return true;
}

// bare_fn: for_lifetimes? `unsafe`? (`extern` string?)? `fn` `(` args `)` (`->` type)?
// args: (attrs (name `:`)? (type | `...`) `,`)*
bool bare_fn_at(Cursor& c, Type& ty, size_t from, size_t depth) {
  if (c.peek_keyword("unsafe")) c.advance();
  if (c.peek_keyword("extern")) {
    c.advance();
    const TokenTree* abi = c.peek();
    // Only a string, plain or raw, is taken as the ABI. Another literal stays in place and fails
    // at the `fn` check.
    if (abi != nullptr && abi->is_literal() && !abi->text.empty() &&
        (abi->text[0] == '"' || abi->text[0] == 'r')) {
      c.advance();
    }
  }
  FL_PARSE_TRY(expect_keyword(c, "fn"));
  if (!group_at(c, 0, Delimiter::Parenthesis)) return fail(c, "expected parentheses");
  const TokenTree& group = c.next();
  Cursor inner(c, group);
  while (!inner.eof()) {
    Vec<Attribute> attrs;
    FL_PARSE_TRY(attrs_at(inner, attrs));
    const TokenTree* name = inner.peek();
    // A raw identifier counts even when its text is a keyword; `_` and `self` are the keywords
    // that may also name an argument.
    bool named =
        name != nullptr && name->is_ident() &&
        (name->raw || !is_keyword(name->text) || name->text == "_" || name->text == "self");
    // A colon joined to a second one is a path separator: `x: u8` drops the name and reads `u8`,
    // while `a::B` keeps `a` as the start of the type.
    if (named && punct_at(inner, 1, ':') &&
        !(inner.peek(1)->spacing == Spacing::Joint && punct_at(inner, 2, ':'))) {
      inner.advance(2);
    }
    // The `...` is three tokens and must come last, with at most one comma after it.
    if (inner.peek_punct("...")) {
      inner.advance(3);
      if (punct_at(inner, 0, ',')) inner.advance();
      FL_PARSE_TRY(end_at(inner));
      break;
    }
    FL_PARSE_TRY(skip_type_at(inner, true, depth + 1));
    if (inner.eof()) break;
    FL_PARSE_TRY(expect_punct(inner, ","));
  }
  if (c.peek_punct("->")) {
    c.advance(2);
    // As in paren_args_at, the return type leaves a `+` to whatever encloses the function type.
    FL_PARSE_TRY(skip_type_at(c, false, depth + 1));
  }
  finish(ty, Type::Kind::BareFn, c, from);
  return true;
}

// A type starting with a path: a path type, a macro `m!(...)`, or a bare trait object.
bool path_type_at(Cursor& c, Type& ty, size_t from, bool has_for, bool allow_plus, size_t depth,
                  bool* bare_single) {
  // `from` may lie before a `for<..>` that type_at has already read, while `path_from` marks the
  // path alone; the type's tokens and the path's tokens start at their own marks.
  size_t path_from = c.pos();
  Path& path = ty.path;
  FL_PARSE_TRY(qpath_at(c, ty.qself, path, false, depth));
  // `Fn(A) -> B`, and after it only an associated item when the output allows one.
  bool parenthesized = false;
  // paren_args_at marks the last segment Parenthesized, so another round happens only if
  // path_rest_at appended a segment without arguments, as in `Fn(A)::Output(B)`.
  while (path.segments.back().arguments == PathSegment::Arguments::None &&
         (group_at(c, 0, Delimiter::Parenthesis) ||
          (c.peek_punct("::") && group_at(c, 2, Delimiter::Parenthesis)))) {
    parenthesized = true;
    PathSegment& last = path.segments.back();
    // The cursor stands right behind the segment, so stepping back by its token count finds its
    // start: at position 5, a one-token `Fn` began at 4. Its tokens are then retaken to include
    // `(A) -> B`.
    size_t segment_from = c.pos() - last.tokens.size();
    if (c.peek_punct("::")) c.advance(2);
    FL_PARSE_TRY(paren_args_at(c, last, depth));
    c.since_into(last.tokens, segment_from);
    // An output such as `-> a::B` has already taken the `::` that follows it, so associated items
    // are read only after no output or a parenthesised one. Do not use `last` after path_rest_at,
    // which may grow the vector it refers into.
    bool allow_assoc = last.output.empty() || last.output[0].kind == Type::Kind::Paren;
    if (allow_assoc) FL_PARSE_TRY(path_rest_at(c, path, false, depth));
  }
  // qpath_at stored the tokens before the parentheses were read, so they are taken again over the
  // full path.
  if (parenthesized) c.since_into(path.tokens, path_from);
  // A path with a self type names a type and never a macro or a trait, so a `!` or `+` behind it
  // is left unread.
  if (ty.qself) {
    finish(ty, Type::Kind::Path, c, from);
    return true;
  }
  bool mod_style = true;
  for (const PathSegment& s : path.segments) {
    mod_style = mod_style && s.arguments == PathSegment::Arguments::None;
  }
  // A macro is named by a path without any arguments, so `a::m!(..)` qualifies and `a::m<T>!(..)`
  // does not. `!=` is left as an operator.
  if (punct_at(c, 0, '!') && !c.peek_punct("!=") && mod_style) {
    c.advance();
    const TokenTree* body = c.peek();
    // An invisible group does not count as the macro's delimiter; parentheses, brackets or braces
    // must be written.
    if (body == nullptr || !body->is_group() || body->is_group(Delimiter::None)) {
      return fail(c, "expected delimiter");
    }
    c.advance();
    finish(ty, Type::Kind::Macro, c, from);
    return true;
  }
  // `for<'a> Fn(&'a T)` is a trait object even with a single bound and even where `+` is not
  // allowed; in that last case a following `+` stays unread.
  if (has_for || (allow_plus && punct_at(c, 0, '+'))) {
    size_t count = 1;
    bool trailing = false;
    if (allow_plus) FL_PARSE_TRY(more_bounds_at(c, depth + 1, true, count, trailing));
    // `for<'a> A` gives true. `A +` gives false despite its one bound, because of the trailing
    // `+`.
    if (bare_single != nullptr) *bare_single = count == 1 && !trailing;
    // Not a path type after all: no path is kept.
    ty.path.leading_colon = false;
    ty.path.segments.clear();
    ty.path.tokens = TokenStream();
    finish(ty, Type::Kind::TraitObject, c, from);
    return true;
  }
  // A plain path is the whole type: its tokens serve both.
  ty.kind = Type::Kind::Path;
  if (from == path_from) {
    ty.tokens = path.tokens;
  } else {
    c.since_into(ty.tokens, from);
  }
  return true;
}

// array_or_slice: `[` type (`;` expr)? `]`
bool bracket_type_at(Cursor& c, Type& ty, size_t depth) {
  size_t from = c.pos();
  const TokenTree& group = c.next();
  Cursor inner(c, group);
  FL_PARSE_TRY(type_at(inner, ty.elems.emplace_back(), true, depth + 1));
  Type::Kind kind = Type::Kind::Slice;
  if (punct_at(inner, 0, ';')) {
    inner.advance();
    if (inner.eof()) return fail(inner, "expected an expression");
    size_t len_from = inner.pos();
    // The length is not parsed, only captured: jumping to the end of the group puts the rest into
    // `len`, so `[u8; N + 1]` has element `u8` and length `N + 1`. That also makes an end check
    // needless on this branch.
    inner.set_pos(group.stream.size());
    inner.since_into(ty.len, len_from);
    kind = Type::Kind::Array;
  } else {
    FL_PARSE_TRY(end_at(inner));
  }
  finish(ty, kind, c, from);
  return true;
}

// ptr: `*` (`const` | `mut`) type_no_plus
// reference: `&` lifetime? `mut`? type_no_plus
bool pointer_type_at(Cursor& c, Type& ty, size_t depth) {
  size_t from = c.pos();
  bool is_ptr = punct_at(c, 0, '*');
  c.advance();
  // A raw pointer must say `const` or `mut`, and the lookahead gathers both names for the message.
  // For a reference the lifetime and `mut` are optional.
  if (is_ptr) {
    Lookahead look(c);
    if (look.peek(c.peek_keyword("const"), "`const`")) {
      c.advance();
    } else if (look.peek(c.peek_keyword("mut"), "`mut`")) {
      c.advance();
      ty.mutability = true;
    } else {
      return fail(look, c);
    }
  } else {
    if (c.peek_lifetime()) FL_PARSE_TRY(lifetime_at(c, ty.lifetime.emplace()));
    if (c.peek_keyword("mut")) {
      c.advance();
      ty.mutability = true;
    }
  }
  // `+` is not allowed in the target, so `&dyn A + B` ends after `A`. `&&T` needs no case of its
  // own: the second `&` is read by the nested call as another reference.
  FL_PARSE_TRY(type_at(c, ty.elems.emplace_back(), false, depth + 1));
  finish(ty, is_ptr ? Type::Kind::Ptr : Type::Kind::Reference, c, from);
  return true;
}

// An invisible group from a macro fragment holds exactly one type.
bool group_type_at(Cursor& c, Type& ty, size_t depth) {
  size_t from = c.pos();
  const TokenTree& group = c.next();
  Cursor inner(c, group);
  // The group stays in the tree as a node with one element; strip_groups is what looks through it.
  FL_PARSE_TRY(type_at(inner, ty.elems.emplace_back(), true, depth + 1));
  FL_PARSE_TRY(end_at(inner));
  finish(ty, Type::Kind::Group, c, from);
  return true;
}

// The commonest type by far, a lone name (`u32`, `String`, `T`) that nothing after it extends:
// what follows is the end or one of `, > = ;`, so no arguments, `::`, `(...)`, `!` or `+` can
// belong to it. Its record is made here as path_type_at would make it, without the path steps.
bool plain_name_type_at(Cursor& c, Type& ty) {
  // A false result is not an error: nothing has been consumed and `ty` is untouched, so type_at
  // can go on with both.
  const TokenTree* t = c.peek();
  if (t == nullptr || !t->is_ident() || (!t->raw && is_keyword(t->text.view()))) return false;
  const TokenTree* next = c.peek(1);
  if (next != nullptr) {
    if (!next->is_punct()) return false;
    char ch = next->ch;
    if (ch != ',' && ch != '>' && ch != '=' && ch != ';') return false;
  }
  size_t from = c.pos();
  PathSegment& segment = ty.path.segments.emplace_back();
  take_ident(c, segment.ident);
  c.since_into(segment.tokens, from);
  ty.path.tokens = segment.tokens;
  ty.tokens = segment.tokens;
  ty.kind = Type::Kind::Path;
  return true;
}

// A raw identifier starts a path even if its text is a keyword, and a `<` starts a qualified path
// such as `<T as A>::B`.
bool peek_path_start(const Cursor& c) {
  const TokenTree* t = c.peek();
  if (t == nullptr) return false;
  if (t->is_ident()) {
    return t->raw || !is_keyword(t->text.view()) || word_in(t, PATH_START_KEYWORDS);
  }
  return c.peek_punct("::") || t->is_punct('<');
}

// type: paren_type | bare_fn | path_type | `dyn` bounds | array_or_slice | ptr | reference
//     | `!` | `impl` bounds | `_` | lifetime bounds | invisible group
// `ty` must be freshly made. `bare_single` learns whether the result is a bare trait object of
// exactly one bound.
bool type_at(Cursor& c, Type& ty, bool allow_plus, size_t depth, bool* bare_single) {
  // Nested types come back here with a larger depth, so hostile or runaway nesting ends in an
  // error before it exhausts the stack.
  if (depth >= MAX_NESTING) return too_deep(c);
  if (bare_single != nullptr) *bare_single = false;
  if (plain_name_type_at(c, ty)) return true;
  // Taken before any `for<..>` is read, so that the finished type's tokens include it.
  size_t from = c.pos();
  if (peek_path_start(c)) return path_type_at(c, ty, from, false, allow_plus, depth, bare_single);
  if (group_at(c, 0, Delimiter::None)) return group_type_at(c, ty, depth);
  bool has_for = false;
  if (c.peek_keyword("for")) {
    FL_PARSE_TRY(bound_lifetimes_at(c));
    has_for = true;
    bool fits = peek_ident(c) || word_in(c.peek(), AFTER_FOR_KEYWORDS);
    if (!fits) {
      return fail(c,
                  "expected one of: identifier, `fn`, `unsafe`, `extern`, `super`, `self`, `Self`, "
                  "`crate`");
    }
  }
  if (!has_for && group_at(c, 0, Delimiter::Parenthesis)) {
    return paren_type_at(c, ty, allow_plus, depth, bare_single);
  }
  if (word_in(c.peek(), BARE_FN_KEYWORDS)) {
    return bare_fn_at(c, ty, from, depth);
  }
  // This can succeed only after `for<..>`: otherwise the cursor has not moved since the same test
  // above, which would have returned.
  if (peek_path_start(c)) {
    return path_type_at(c, ty, from, has_for, allow_plus, depth, bare_single);
  }
  if (c.peek_keyword("dyn")) {
    return bounds_type_at(c, ty, allow_plus, depth, Type::Kind::TraitObject);
  }
  if (group_at(c, 0, Delimiter::Bracket)) return bracket_type_at(c, ty, depth);
  if (punct_at(c, 0, '*') || punct_at(c, 0, '&')) return pointer_type_at(c, ty, depth);
  if (punct_at(c, 0, '!')) {
    c.advance();
    finish(ty, Type::Kind::Never, c, from);
    return true;
  }
  if (c.peek_keyword("impl")) {
    return bounds_type_at(c, ty, allow_plus, depth, Type::Kind::ImplTrait);
  }
  if (c.peek_keyword("_")) {
    c.advance();
    finish(ty, Type::Kind::Infer, c, from);
    return true;
  }
  // A lifetime alone is not a type and needs a trait after a `+`, so `+` is allowed here whatever
  // the caller passed.
  if (c.peek_lifetime()) return bounds_type_at(c, ty, true, depth, Type::Kind::TraitObject);
  return fail(c, TYPE_EXPECTED);
}

// Paths are read in expression style, so `Vec::<u8>` is taken whole while `Vec<u8>` stops before
// the `<`.
bool expr_path_at(Cursor& c, ExprPath& path, size_t depth) {
  if (depth >= MAX_NESTING) return too_deep(c);
  size_t from = c.pos();
  // A `$path` or `$expr` fragment: the path inside, with the group kept around its tokens.
  if (const TokenTree* t = c.peek(); t != nullptr && t->is_group(Delimiter::None)) {
    Cursor inner(c, *t);
    FL_PARSE_TRY(expr_path_at(inner, path, depth + 1));
    FL_PARSE_TRY(end_at(inner));
    c.advance();
  } else {
    FL_PARSE_TRY(qpath_at(c, path.qself, path.path, true, 0));
  }
  // After a group this replaces the tokens the nested call stored, while path.path.tokens still
  // holds only the inside.
  c.since_into(path.tokens, from);
  return true;
}

}  // namespace parse

// The parse functions only return false on failure; the error itself is fetched from `call`. On
// success the cursor is left behind the type, and leftover tokens are the caller's concern.
Result<Type> parse_type(Cursor& cursor, bool allow_plus) {
  parse::ParseCall call(cursor);
  Type ty;
  if (!parse::type_at(cursor, ty, allow_plus, 0)) return call.error();
  return ty;
}

Result<ExprPath> parse_expr_path(Cursor& cursor) {
  parse::ParseCall call(cursor);
  ExprPath path;
  if (!parse::expr_path_at(cursor, path, 0)) return call.error();
  return path;
}

// The result refers into `ty`, so it lives no longer than its argument. Nested groups are peeled
// one by one until another kind appears.
const Type& strip_groups(const Type& ty) {
  const Type* inner = &ty;
  while (inner->kind == Type::Kind::Group && inner->elems.size() == 1) inner = &inner->elems[0];
  return *inner;
}

// Reads `::<A, B>`, with the `::` required; parse_angle_bracketed_args reads the same list without
// it.
Result<Vec<GenericArgument>> parse_turbofish(Cursor& cursor) {
  parse::ParseCall call(cursor);
  Vec<GenericArgument> args;
  if (!parse::expect_punct(cursor, "::") || !parse::angle_args_at(cursor, args, 0))
    return call.error();
  return args;
}

Result<Vec<GenericArgument>> parse_angle_bracketed_args(Cursor& cursor) {
  parse::ParseCall call(cursor);
  Vec<GenericArgument> args;
  if (!parse::angle_args_at(cursor, args, 0)) return call.error();
  return args;
}

Str to_string(const Type& ty) { return to_string(ty.tokens); }

// Goes by spelling alone: `Backtrace` and `a::b::Backtrace` both match on the last segment, while
// an alias under another name or `r#Backtrace` does not.
bool type_is_backtrace(const Type& written) {
  const Type& ty = strip_groups(written);
  if (ty.kind != Type::Kind::Path || ty.path.segments.empty()) return false;
  const PathSegment& last = ty.path.segments.back();
  if (last.ident.raw || last.ident.text != "Backtrace") return false;
  switch (last.arguments) {
    case PathSegment::Arguments::None:
      return true;
    case PathSegment::Arguments::AngleBracketed:
      // `Backtrace<>` counts like the bare name; any argument makes it a different type.
      return last.args.empty();
    case PathSegment::Arguments::Parenthesized:
      return false;
  }
  return false;
}

}  // namespace faultline
