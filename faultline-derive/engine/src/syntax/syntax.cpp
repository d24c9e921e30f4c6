// Recursive descent over token trees. The grammar and the messages follow the language's own
// parser, so a user who writes something the derive cannot read sees the wording they know.
//
// Recursion only ever goes through types (and invisible groups around bounds), and every such
// step counts one level of `depth`; past MAX_NESTING the parser answers "nesting too deep"
// instead of growing the stack.
#include "syntax/syntax.h"

#include "tokens/printer.h"

namespace faultline {

FL_MOVE_BUILT_MEMBERS_DEFINE(Lifetime);
FL_BUILT_MEMBERS_DEFINE(GenericArgument);
FL_BUILT_MEMBERS_DEFINE(PathSegment);
FL_MOVE_BUILT_MEMBERS_DEFINE(Path);
FL_MOVE_BUILT_MEMBERS_DEFINE(QSelf);
FL_MOVE_BUILT_MEMBERS_DEFINE(Type);
FL_MOVE_BUILT_MEMBERS_DEFINE(ExprPath);
FL_BUILT_MEMBERS_DEFINE(Attribute);
FL_BUILT_MEMBERS_DEFINE(GenericParam);
FL_MOVE_BUILT_MEMBERS_DEFINE(WherePredicate);
FL_MOVE_BUILT_MEMBERS_DEFINE(WhereClause);
FL_MOVE_MEMBERS_DEFINE(Generics);
FL_BUILT_MEMBERS_DEFINE(ParsedField);
FL_MOVE_MEMBERS_DEFINE(ParsedFields);
FL_BUILT_MEMBERS_DEFINE(ParsedVariant);
FL_MOVE_MEMBERS_DEFINE(ParsedItem);
namespace {

// Words that are identifiers only when written raw, by first letter. Every identifier is
// checked, so the test must be cheap: the tables are constant (their sizes computed once),
// and one loop compares against them instead of a comparison expanded per word.
constexpr StrView KEYWORDS_UPPER_S[] = {"Self"};
constexpr StrView KEYWORDS_A[] = {"as", "abstract", "async", "await"};
constexpr StrView KEYWORDS_B[] = {"box", "break", "become"};
constexpr StrView KEYWORDS_C[] = {"const", "crate", "continue"};
constexpr StrView KEYWORDS_D[] = {"do", "dyn"};
constexpr StrView KEYWORDS_E[] = {"else", "enum", "extern"};
constexpr StrView KEYWORDS_F[] = {"fn", "for", "false", "final"};
constexpr StrView KEYWORDS_I[] = {"if", "in", "impl"};
constexpr StrView KEYWORDS_L[] = {"let", "loop"};
constexpr StrView KEYWORDS_M[] = {"mod", "mut", "move", "macro", "match"};
constexpr StrView KEYWORDS_O[] = {"override"};
constexpr StrView KEYWORDS_P[] = {"pub", "priv"};
constexpr StrView KEYWORDS_R[] = {"ref", "return"};
constexpr StrView KEYWORDS_S[] = {"self", "static", "struct", "super"};
constexpr StrView KEYWORDS_T[] = {"true", "try", "type", "trait", "typeof"};
constexpr StrView KEYWORDS_U[] = {"use", "unsafe", "unsized"};
constexpr StrView KEYWORDS_V[] = {"virtual"};
constexpr StrView KEYWORDS_W[] = {"where", "while"};
constexpr StrView KEYWORDS_Y[] = {"yield"};

#define FL_WORDS(list) \
  { list, sizeof(list) / sizeof(list[0]) }
// The tables by first letter, from 'S' to 'y'; a letter without keywords has none.
constexpr Slice<StrView> KEYWORDS_BY_LETTER['y' - 'S' + 1] = {
    FL_WORDS(KEYWORDS_UPPER_S),
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    FL_WORDS(KEYWORDS_A),
    FL_WORDS(KEYWORDS_B),
    FL_WORDS(KEYWORDS_C),
    FL_WORDS(KEYWORDS_D),
    FL_WORDS(KEYWORDS_E),
    FL_WORDS(KEYWORDS_F),
    {},
    {},
    FL_WORDS(KEYWORDS_I),
    {},
    {},
    FL_WORDS(KEYWORDS_L),
    FL_WORDS(KEYWORDS_M),
    {},
    FL_WORDS(KEYWORDS_O),
    FL_WORDS(KEYWORDS_P),
    {},
    FL_WORDS(KEYWORDS_R),
    FL_WORDS(KEYWORDS_S),
    FL_WORDS(KEYWORDS_T),
    FL_WORDS(KEYWORDS_U),
    FL_WORDS(KEYWORDS_V),
    FL_WORDS(KEYWORDS_W),
    {},
    FL_WORDS(KEYWORDS_Y),
};
#undef FL_WORDS

constexpr bool keywords_in_place() {
  for (size_t i = 0; i < sizeof(KEYWORDS_BY_LETTER) / sizeof(KEYWORDS_BY_LETTER[0]); ++i) {
    for (const StrView& word : KEYWORDS_BY_LETTER[i]) {
      if (word[0] != static_cast<char>('S' + i)) return false;
    }
  }
  return true;
}
static_assert(keywords_in_place(), "each table sits at its letter");

}  // namespace

bool is_keyword(StrView w) {
  if (w.size() < 2) return w == "_";
  if (w[0] < 'S' || w[0] > 'y') return false;
  for (const StrView& word : KEYWORDS_BY_LETTER[w[0] - 'S']) {
    if (w == word) return true;
  }
  return false;
}

// `gen` is reserved from edition 2024 on: the parser takes it as a name (it cannot know the
// edition), and a name made from it is written raw, which is the same name in every edition.
bool is_reserved_word(StrView w) { return is_keyword(w) || w == "gen"; }

namespace {

// Keywords that name a path segment, start a path, start a bare fn type, or may follow `for<..>`
// in a type.
constexpr StrView SEGMENT_KEYWORDS[] = {"super", "self", "crate"};
constexpr StrView PATH_START_KEYWORDS[] = {"super", "self", "Self", "crate"};
constexpr StrView BARE_FN_KEYWORDS[] = {"fn", "unsafe", "extern"};
constexpr StrView AFTER_FOR_KEYWORDS[] = {"fn",   "unsafe", "extern", "super",
                                          "self", "Self",   "crate"};

// `t` is a non-raw identifier spelling one of `words`; one call where a test per word was two.
bool word_in(const TokenTree* t, const StrView* words, size_t n) {
  if (t == nullptr || !t->is_ident() || t->raw) return false;
  for (size_t i = 0; i < n; ++i) {
    if (t->text == words[i]) return true;
  }
  return false;
}

template <size_t N>
FL_INLINE inline bool word_in(const TokenTree* t, const StrView (&words)[N]) {
  return word_in(t, words, N);
}

// What may start a type, in the order the language's parser lists it.
constexpr StrView TYPE_EXPECTED =
    "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, "
    "`dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime";

bool punct_at(const Cursor& c, size_t n, char ch) {
  const TokenTree* t = c.peek(n);
  return t != nullptr && t->is_punct(ch);
}

bool group_at(const Cursor& c, size_t n, Delimiter d) {
  const TokenTree* t = c.peek(n);
  return t != nullptr && t->is_group(d);
}

// An identifier usable as a name: raw, or not a keyword.
bool peek_ident(const Cursor& c) {
  const TokenTree* t = c.peek();
  return t != nullptr && t->is_ident() && (t->raw || !is_keyword(t->text));
}

bool peek_any_ident(const Cursor& c) {
  const TokenTree* t = c.peek();
  return t != nullptr && t->is_ident();
}

// How many tokens a literal takes at the cursor: a literal token, `true`/`false`, or `-` before
// a numeric literal; 0 when none is there.
size_t literal_width(const Cursor& c) {
  const TokenTree* t = c.peek();
  if (t == nullptr) return 0;
  if (t->is_literal() || t->is_keyword("true") || t->is_keyword("false")) return 1;
  const TokenTree* next = c.peek(1);
  if (t->is_punct('-') && next != nullptr && next->is_literal() && !next->text.empty() &&
      next->text[0] >= '0' && next->text[0] <= '9') {
    return 2;
  }
  return 0;
}

// How many comma-separated entries a group's contents hold at most: commas inside `<...>` count
// too, so this over-estimates, which is all a reservation needs.
size_t entries_at_most(const TokenStream& stream) {
  size_t commas = 0;
  for (const TokenTree& t : stream) commas += t.is_punct(',') ? 1 : 0;
  return commas + 1;
}

// The span of the token that ends the node just parsed (the cursor is past it).
Span last_span(const Cursor& c) { return c.stream()[c.pos() - 1].span; }

// The parse steps answer true, or false with their error left in the cursor's error slot, and
// pass a failure on with FL_PARSE_TRY: unoptimised, a bool is tested and returned in a few
// instructions, where a Status was constructed, moved into the caller's and destroyed at each
// of the ~120 sites. The errors are made out of line, here.
#define FL_PARSE_TRY(expr)     \
  do {                         \
    if (!(expr)) return false; \
  } while (0)

bool fail_with(const Cursor& c, SpannedError&& error) {
  *c.error_slot() = FL_MOVE(error);
  return false;
}
bool fail(const Cursor& c, StrView message) { return fail_with(c, c.error(message)); }
bool fail(const Cursor& c, const char* message) { return fail(c, StrView(message)); }
bool fail(const Lookahead& look, const Cursor& c) { return fail_with(c, look.error()); }
bool too_deep(const Cursor& c) {
  return fail_with(c, SpannedError::at(c.span(), "nesting too deep"));
}

// "expected `what`".
bool fail_expected(const Cursor& c, StrView what) {
  Str message("expected `");
  message += what;
  message += '`';
  return fail(c, message);
}

bool expect_punct(Cursor& c, const char* op) {
  if (!c.peek_punct(op)) return fail_expected(c, op);
  c.advance(std::strlen(op));
  return true;
}

bool expect_keyword(Cursor& c, const char* word) {
  if (!c.peek_keyword(word)) return fail_expected(c, word);
  c.advance();
  return true;
}

// The first token of `stream` from `from` on that is not an empty invisible group, looking into
// invisible groups; null when there is none.
const TokenTree* first_unexpected(const TokenStream& stream, size_t from, size_t depth) {
  for (size_t i = from; i < stream.size(); ++i) {
    const TokenTree& t = stream[i];
    if (!t.is_group(Delimiter::None)) return &t;
    if (depth >= MAX_NESTING) return &t;
    if (const TokenTree* inner = first_unexpected(t.stream, 0, depth + 1)) return inner;
  }
  return nullptr;
}

// Nothing but empty invisible groups is left at the cursor.
bool at_end(const Cursor& c) { return first_unexpected(c.stream(), c.pos(), 0) == nullptr; }

// at_end, or "unexpected token" at the first token left.
bool end_at(const Cursor& c) {
  if (const TokenTree* t = first_unexpected(c.stream(), c.pos(), 0)) {
    return fail_with(c, SpannedError::at(t->span, "unexpected token"));
  }
  return true;
}

struct BoundsShape {
  size_t count = 0;
  bool trailing_plus = false;
  bool any_trait = false;
  Span last_lifetime;
};

bool type_at(Cursor& c, Type& ty, bool allow_plus, size_t depth, bool* bare_single = nullptr);
bool path_at(Cursor& c, Path& path, bool expr_style, size_t depth);
bool angle_args_at(Cursor& c, Vec<GenericArgument>& args, size_t depth);
bool bound_at(Cursor& c, size_t depth, bool* is_lifetime);
bool generic_param_at(Cursor& c, GenericParam& param);
bool attrs_at(Cursor& c, Vec<Attribute>& attrs);
bool ident_at(Cursor& c, Ident& ident);
bool where_clause_at(Cursor& c, Opt<WhereClause>& clause);

// A type whose tree is not kept (bare fn arguments, bounded types of predicates, defaults).
bool skip_type_at(Cursor& c, bool allow_plus, size_t depth) {
  Type scratch;
  return type_at(c, scratch, allow_plus, depth);
}

// lifetime: `'` ident
bool lifetime_at(Cursor& c, Lifetime& lifetime) {
  if (!c.peek_lifetime()) return fail(c, "expected lifetime");
  size_t from = c.pos();
  lifetime.apostrophe = c.next().span;
  lifetime.ident = c.next().as_ident();
  c.since_into(lifetime.tokens, from);
  return true;
}

// A lifetime whose record is not kept.
bool skip_lifetime_at(Cursor& c) {
  if (!c.peek_lifetime()) return fail(c, "expected lifetime");
  c.advance(2);
  return true;
}

// const_arg: literal | `-` literal | ident | block
bool const_arg_at(Cursor& c) {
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
  if (word_in(t, SEGMENT_KEYWORDS)) {
    segment.ident = c.next().as_ident();
    c.since_into(segment.tokens, from);
    return true;
  }
  if (t != nullptr && t->is_keyword("Self")) {
    segment.ident = c.next().as_ident();
  } else {
    FL_PARSE_TRY(ident_at(c, segment.ident));
  }
  bool turbofish = c.peek_punct("::") && punct_at(c, 2, '<');
  if (turbofish || (!expr_style && punct_at(c, 0, '<') && !c.peek_punct("<="))) {
    if (turbofish) c.advance(2);
    segment.turbofish = turbofish;
    segment.arguments = PathSegment::Arguments::AngleBracketed;
    FL_PARSE_TRY(angle_args_at(c, segment.args, depth));
  }
  c.since_into(segment.tokens, from);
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
  if (!punct_at(c, 0, '<')) return path_at(c, path, expr_style, depth);
  c.advance();
  QSelf& q = qself.emplace();
  FL_PARSE_TRY(type_at(c, q.ty.emplace_back(), true, depth + 1));
  if (c.peek_keyword("as")) {
    c.advance();
    FL_PARSE_TRY(path_at(c, path, false, depth));
    q.position = path.segments.size();
  } else {
    path.leading_colon = true;
  }
  FL_PARSE_TRY(expect_punct(c, ">"));
  FL_PARSE_TRY(expect_punct(c, "::"));
  while (true) {
    FL_PARSE_TRY(segment_at(c, path.segments.emplace_back(), expr_style, depth));
    if (!c.peek_punct("::")) break;
    c.advance(2);
  }
  c.since_into(path.tokens, from);
  return true;
}

// generic_arg: lifetime | const_arg | type | ident args? `=` (type | const_arg)
//            | ident args? `:` bounds
bool generic_arg_at(Cursor& c, GenericArgument& arg, size_t depth) {
  size_t from = c.pos();
  if (c.peek_lifetime() && !punct_at(c, 2, '+')) {
    arg.kind = GenericArgument::Kind::Lifetime;
    FL_PARSE_TRY(lifetime_at(c, arg.lifetime));
  } else if (literal_width(c) > 0 || group_at(c, 0, Delimiter::Brace)) {
    arg.kind = GenericArgument::Kind::Const;
    FL_PARSE_TRY(const_arg_at(c));
  } else {
    arg.kind = GenericArgument::Kind::Type;
    Type& ty = arg.ty.emplace_back();
    FL_PARSE_TRY(type_at(c, ty, true, depth + 1));
    bool named = ty.kind == Type::Kind::Path && !ty.qself && !ty.path.leading_colon &&
                 ty.path.segments.size() == 1 &&
                 ty.path.segments[0].arguments != PathSegment::Arguments::Parenthesized;
    if (named && punct_at(c, 0, '=')) {
      c.advance();
      arg.ident = ty.path.segments[0].ident;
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
  c.advance();
  return true;
}

// paren_args: `(` (type `,`)* type? `)` (`->` type)?
bool paren_args_at(Cursor& c, PathSegment& segment, size_t depth) {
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
    if (!has_for && c.peek_keyword("for")) FL_PARSE_TRY(bound_lifetimes_at(c));
  }
  Path path;
  FL_PARSE_TRY(path_at(c, path, false, depth));
  if (path.segments.back().arguments == PathSegment::Arguments::None &&
      (group_at(c, 0, Delimiter::Parenthesis) ||
       (c.peek_punct("::") && group_at(c, 2, Delimiter::Parenthesis)))) {
    if (c.peek_punct("::")) c.advance(2);
    FL_PARSE_TRY(paren_args_at(c, path.segments.back(), depth));
  }
  return true;
}

// bound: lifetime | `(` trait_bound `)` | trait_bound
// An invisible group (a macro fragment) holds one bound.
bool bound_at(Cursor& c, size_t depth, bool* is_lifetime) {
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

void finish(Type& ty, Type::Kind kind, const Cursor& c, size_t from) {
  ty.kind = kind;
  c.since_into(ty.tokens, from);
}

// `dyn` bounds | `impl` bounds | lifetime bounds (a bare object led by a lifetime)
bool bounds_type_at(Cursor& c, Type& ty, bool allow_plus, size_t depth, Type::Kind kind) {
  size_t from = c.pos();
  Span keyword = c.span();
  if (c.peek_keyword("dyn") || c.peek_keyword("impl")) c.advance();
  BoundsShape shape;
  FL_PARSE_TRY(bounds_at(c, allow_plus, depth, shape));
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
  if (punct_at(inner, 0, '?')) {
    FL_PARSE_TRY(trait_bound_at(inner, depth + 1));
    FL_PARSE_TRY(end_at(inner));
    size_t count = 1;
    bool trailing = false;
    FL_PARSE_TRY(more_bounds_at(c, depth + 1, false, count, trailing));
    finish(ty, Type::Kind::TraitObject, c, from);
    return true;
  }
  bool first_bare_single = false;
  Type& first = ty.elems.emplace_back();
  FL_PARSE_TRY(type_at(inner, first, true, depth + 1, &first_bare_single));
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
  if (allow_plus && punct_at(c, 0, '+') && (plain_path || first_bare_single)) {
    size_t count = 1;
    bool trailing = false;
    FL_PARSE_TRY(more_bounds_at(c, depth + 1, false, count, trailing));
    if (bare_single != nullptr) *bare_single = count == 1 && !trailing;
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
    bool named =
        name != nullptr && name->is_ident() &&
        (name->raw || !is_keyword(name->text) || name->text == "_" || name->text == "self");
    if (named && punct_at(inner, 1, ':') &&
        !(inner.peek(1)->spacing == Spacing::Joint && punct_at(inner, 2, ':'))) {
      inner.advance(2);
    }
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
    FL_PARSE_TRY(skip_type_at(c, false, depth + 1));
  }
  finish(ty, Type::Kind::BareFn, c, from);
  return true;
}

// A type starting with a path: a path type, a macro `m!(...)`, or a bare trait object.
bool path_type_at(Cursor& c, Type& ty, size_t from, bool has_for, bool allow_plus, size_t depth,
                  bool* bare_single) {
  size_t path_from = c.pos();
  Path& path = ty.path;
  FL_PARSE_TRY(qpath_at(c, ty.qself, path, false, depth));
  // `Fn(A) -> B`, and after it only an associated item when the output allows one.
  bool parenthesized = false;
  while (path.segments.back().arguments == PathSegment::Arguments::None &&
         (group_at(c, 0, Delimiter::Parenthesis) ||
          (c.peek_punct("::") && group_at(c, 2, Delimiter::Parenthesis)))) {
    parenthesized = true;
    PathSegment& last = path.segments.back();
    size_t segment_from = c.pos() - last.tokens.size();
    if (c.peek_punct("::")) c.advance(2);
    FL_PARSE_TRY(paren_args_at(c, last, depth));
    c.since_into(last.tokens, segment_from);
    bool allow_assoc = last.output.empty() || last.output[0].kind == Type::Kind::Paren;
    if (allow_assoc) FL_PARSE_TRY(path_rest_at(c, path, false, depth));
  }
  if (parenthesized) c.since_into(path.tokens, path_from);
  if (ty.qself) {
    finish(ty, Type::Kind::Path, c, from);
    return true;
  }
  bool mod_style = true;
  for (const PathSegment& s : path.segments) {
    mod_style = mod_style && s.arguments == PathSegment::Arguments::None;
  }
  if (punct_at(c, 0, '!') && !c.peek_punct("!=") && mod_style) {
    c.advance();
    const TokenTree* body = c.peek();
    if (body == nullptr || !body->is_group() || body->is_group(Delimiter::None)) {
      return fail(c, "expected delimiter");
    }
    c.advance();
    finish(ty, Type::Kind::Macro, c, from);
    return true;
  }
  if (has_for || (allow_plus && punct_at(c, 0, '+'))) {
    size_t count = 1;
    bool trailing = false;
    if (allow_plus) FL_PARSE_TRY(more_bounds_at(c, depth + 1, true, count, trailing));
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
  FL_PARSE_TRY(type_at(c, ty.elems.emplace_back(), false, depth + 1));
  finish(ty, is_ptr ? Type::Kind::Ptr : Type::Kind::Reference, c, from);
  return true;
}

// An invisible group from a macro fragment holds exactly one type.
bool group_type_at(Cursor& c, Type& ty, size_t depth) {
  size_t from = c.pos();
  const TokenTree& group = c.next();
  Cursor inner(c, group);
  FL_PARSE_TRY(type_at(inner, ty.elems.emplace_back(), true, depth + 1));
  FL_PARSE_TRY(end_at(inner));
  finish(ty, Type::Kind::Group, c, from);
  return true;
}

bool peek_path_start(const Cursor& c) {
  const TokenTree* t = c.peek();
  if (t == nullptr) return false;
  if (t->is_ident()) {
    return t->raw || !is_keyword(t->text) || word_in(t, PATH_START_KEYWORDS);
  }
  return c.peek_punct("::") || t->is_punct('<');
}

// type: paren_type | bare_fn | path_type | `dyn` bounds | array_or_slice | ptr | reference
//     | `!` | `impl` bounds | `_` | lifetime bounds | invisible group
// `ty` must be freshly made. `bare_single` learns whether the result is a bare trait object of
// exactly one bound.
bool type_at(Cursor& c, Type& ty, bool allow_plus, size_t depth, bool* bare_single) {
  if (depth >= MAX_NESTING) return too_deep(c);
  if (bare_single != nullptr) *bare_single = false;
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
  if (c.peek_lifetime()) return bounds_type_at(c, ty, true, depth, Type::Kind::TraitObject);
  return fail(c, TYPE_EXPECTED);
}

// Bounds of a parameter or predicate up to one of the stop tokens: (bound `+`)* bound?
bool param_bounds_at(Cursor& c, bool stop_at_eq, bool where_style) {
  while (true) {
    if (c.eof() || punct_at(c, 0, ',') || (stop_at_eq && punct_at(c, 0, '='))) break;
    if (where_style) {
      if (group_at(c, 0, Delimiter::Brace) || punct_at(c, 0, ';') ||
          (punct_at(c, 0, ':') && !c.peek_punct("::"))) {
        break;
      }
    } else if (punct_at(c, 0, '>')) {
      break;
    }
    FL_PARSE_TRY(bound_at(c, 0, nullptr));
    if (!punct_at(c, 0, '+')) break;
    c.advance();
  }
  return true;
}

// lifetime bounds: (lifetime `+`)* lifetime?, up to `,` or `>` (or a where clause's end)
bool lifetime_bounds_at(Cursor& c, bool where_style) {
  while (true) {
    if (punct_at(c, 0, ',')) break;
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

// generic_param: attrs (lifetime (`:` lifetime_bounds)?
//                      | ident (`:` bounds)? (`=` type)?
//                      | `const` ident `:` type (`=` const_arg)?)
bool generic_param_at(Cursor& c, GenericParam& param) {
  size_t from = c.pos();
  Vec<Attribute> attrs;
  FL_PARSE_TRY(attrs_at(c, attrs));
  c.since_into(param.attrs, from);
  Lookahead look(c);
  if (look.peek(c.peek_lifetime(), "lifetime")) {
    param.kind = GenericParam::Kind::Lifetime;
    size_t lifetime_from = c.pos();
    c.advance();
    param.ident = c.next().as_ident();
    c.since_into(param.lifetime, lifetime_from);
    if (punct_at(c, 0, ':')) {
      c.advance();
      param.colon = true;
      size_t bounds_from = c.pos();
      FL_PARSE_TRY(lifetime_bounds_at(c, false));
      c.since_into(param.bounds, bounds_from);
    }
  } else if (look.peek(peek_ident(c), "identifier") || c.peek_keyword("_")) {
    param.kind = GenericParam::Kind::Type;
    param.ident = c.next().as_ident();
    if (punct_at(c, 0, ':')) {
      c.advance();
      param.colon = true;
      size_t bounds_from = c.pos();
      FL_PARSE_TRY(param_bounds_at(c, true, false));
      c.since_into(param.bounds, bounds_from);
    }
    if (punct_at(c, 0, '=')) {
      c.advance();
      size_t default_from = c.pos();
      FL_PARSE_TRY(skip_type_at(c, true, 0));
      c.since_into(param.default_value, default_from);
    }
  } else if (look.peek(c.peek_keyword("const"), "`const`")) {
    param.kind = GenericParam::Kind::Const;
    c.advance();
    FL_PARSE_TRY(ident_at(c, param.ident));
    FL_PARSE_TRY(expect_punct(c, ":"));
    param.colon = true;
    size_t ty_from = c.pos();
    FL_PARSE_TRY(skip_type_at(c, true, 0));
    c.since_into(param.const_ty, ty_from);
    if (punct_at(c, 0, '=')) {
      c.advance();
      size_t default_from = c.pos();
      FL_PARSE_TRY(const_arg_at(c));
      c.since_into(param.default_value, default_from);
    }
  } else {
    return fail(look, c);
  }
  c.since_into(param.tokens, from);
  return true;
}

// A field's or variant's visibility is only kept as tokens; an invisible group around it comes
// from a `$vis` fragment.
// `vis` must be empty.
bool visibility_at(Cursor& c, TokenStream& vis) {
  size_t from = c.pos();
  const TokenTree* t = c.peek();
  if (t != nullptr && t->is_group(Delimiter::None)) {
    Cursor inner(c, *t);
    if (inner.eof()) {
      c.advance();
      c.since_into(vis, from);
      return true;
    }
    if (inner.peek_keyword("pub")) {
      TokenStream scratch;
      FL_PARSE_TRY(visibility_at(inner, scratch));
      if (at_end(inner)) {
        c.advance();
        c.since_into(vis, from);
      }
    }
    return true;
  }
  if (!c.peek_keyword("pub")) return true;
  c.advance();
  const TokenTree* group = c.peek();
  if (group != nullptr && group->is_group(Delimiter::Parenthesis)) {
    Cursor inner(c, *group);
    if (word_in(inner.peek(), SEGMENT_KEYWORDS) && group->stream.size() == 1) {
      c.advance();
    } else if (inner.peek_keyword("in")) {
      c.advance();
      inner.advance();
      // pub(in path): a module path, plain identifiers only.
      if (inner.peek_punct("::")) inner.advance(2);
      while (true) {
        const TokenTree* segment = inner.peek();
        if (segment == nullptr || !segment->is_ident()) return fail(inner, "expected identifier");
        inner.advance();
        if (!inner.peek_punct("::")) break;
        inner.advance(2);
      }
      FL_PARSE_TRY(end_at(inner));
    }
  }
  c.since_into(vis, from);
  return true;
}

// field: attrs vis (ident `:`)? type
bool field_at(Cursor& c, ParsedField& field, bool named) {
  size_t from = c.pos();
  FL_PARSE_TRY(attrs_at(c, field.attrs));
  FL_PARSE_TRY(visibility_at(c, field.vis));
  if (named) {
    FL_PARSE_TRY(ident_at(c, field.ident.emplace()));
    FL_PARSE_TRY(expect_punct(c, ":"));
  }
  FL_PARSE_TRY(type_at(c, field.ty, true, 0));
  field.first = c.stream()[from].span;
  field.last = last_span(c);
  return true;
}

// fields: `{` (field `,`)* field? `}` | `(` (field `,`)* field? `)`
bool fields_at(Cursor& c, ParsedFields& fields) {
  const TokenTree& group = c.next();
  bool named = group.is_group(Delimiter::Brace);
  fields.kind = named ? ParsedFields::Kind::Named : ParsedFields::Kind::Unnamed;
  fields.span = group.span;
  Cursor inner(c, group);
  fields.fields.reserve(entries_at_most(group.stream));
  while (!inner.eof()) {
    FL_PARSE_TRY(field_at(inner, fields.fields.emplace_back(), named));
    if (inner.eof()) break;
    FL_PARSE_TRY(expect_punct(inner, ","));
  }
  return true;
}

// variant: attrs vis ident fields? (`=` expr)?
bool variant_at(Cursor& c, ParsedVariant& variant) {
  size_t from = c.pos();
  FL_PARSE_TRY(attrs_at(c, variant.attrs));
  TokenStream vis;
  FL_PARSE_TRY(visibility_at(c, vis));
  FL_PARSE_TRY(ident_at(c, variant.ident));
  variant.fields.span = Span::call_site();
  if (group_at(c, 0, Delimiter::Brace) || group_at(c, 0, Delimiter::Parenthesis)) {
    FL_PARSE_TRY(fields_at(c, variant.fields));
  }
  if (punct_at(c, 0, '=')) {
    c.advance();
    size_t expr_from = c.pos();
    while (!c.eof() && !punct_at(c, 0, ',')) c.advance();
    if (c.pos() == expr_from) return fail(c, "expected an expression");
    c.since_into(variant.discriminant, expr_from);
  }
  variant.first = c.stream()[from].span;
  variant.last = last_span(c);
  return true;
}

// The body of a struct: where? `{` fields `}` | `(` fields `)` where? `;` | where? `;`
bool struct_body_at(Cursor& c, ParsedItem& item) {
  Lookahead look(c);
  if (look.peek(c.peek_keyword("where"), "`where`")) {
    FL_PARSE_TRY(where_clause_at(c, item.generics.where_clause));
    look = Lookahead(c);
  }
  if (!item.generics.where_clause &&
      look.peek(group_at(c, 0, Delimiter::Parenthesis), "parentheses")) {
    FL_PARSE_TRY(fields_at(c, item.fields));
    look = Lookahead(c);
    if (look.peek(c.peek_keyword("where"), "`where`")) {
      FL_PARSE_TRY(where_clause_at(c, item.generics.where_clause));
      look = Lookahead(c);
    }
    if (!look.peek(punct_at(c, 0, ';'), "`;`")) return fail(look, c);
    c.advance();
  } else if (look.peek(group_at(c, 0, Delimiter::Brace), "curly braces")) {
    FL_PARSE_TRY(fields_at(c, item.fields));
  } else if (look.peek(punct_at(c, 0, ';'), "`;`")) {
    c.advance();
    item.fields.kind = ParsedFields::Kind::Unit;
    item.fields.span = Span::call_site();
  } else {
    return fail(look, c);
  }
  return true;
}

// The body of an enum: where? `{` (variant `,`)* variant? `}`
bool enum_body_at(Cursor& c, ParsedItem& item) {
  FL_PARSE_TRY(where_clause_at(c, item.generics.where_clause));
  if (!group_at(c, 0, Delimiter::Brace)) return fail(c, "expected curly braces");
  const TokenTree& group = c.next();
  Cursor inner(c, group);
  item.variants.reserve(entries_at_most(group.stream));
  while (!inner.eof()) {
    FL_PARSE_TRY(variant_at(inner, item.variants.emplace_back()));
    if (inner.eof()) break;
    FL_PARSE_TRY(expect_punct(inner, ","));
  }
  return true;
}

// The body of a union: where? `{` fields `}`
bool union_body_at(Cursor& c, ParsedItem& item) {
  FL_PARSE_TRY(where_clause_at(c, item.generics.where_clause));
  if (!group_at(c, 0, Delimiter::Brace)) return fail(c, "expected curly braces");
  FL_PARSE_TRY(fields_at(c, item.fields));
  return true;
}

// meta: path (`(` tokens `)` | `[` tokens `]` | `{` tokens `}` | `=` tokens)?
bool meta_at(Cursor& c, Attribute& attr) {
  size_t from = c.pos();
  if (c.peek_punct("::")) {
    c.advance(2);
    attr.path.leading_colon = true;
  }
  const TokenTree* first = c.peek();
  if (first == nullptr) return fail(c, "expected nested attribute");
  if (!first->is_ident()) {
    return fail(c, first->is_literal() ? "unexpected literal in nested attribute, expected ident"
                                       : "unexpected token in nested attribute, expected ident");
  }
  while (true) {
    const TokenTree* t = c.peek();
    if (t == nullptr || !t->is_ident()) return fail(c, "expected identifier");
    size_t segment_from = c.pos();
    PathSegment& segment = attr.path.segments.emplace_back();
    segment.ident = c.next().as_ident();
    c.since_into(segment.tokens, segment_from);
    if (!c.peek_punct("::")) break;
    c.advance(2);
  }
  c.since_into(attr.path.tokens, from);
  const TokenTree* t = c.peek();
  if (t != nullptr && t->is_group() && !t->is_group(Delimiter::None)) {
    attr.meta = Attribute::Meta::List;
    attr.delimiter = t->delimiter;
    attr.args = t->stream;
    attr.args_span = t->span;
    attr.args_open = t->span_open;
    attr.args_close = t->span_close;
    c.advance();
  } else if (punct_at(c, 0, '=')) {
    attr.meta = Attribute::Meta::NameValue;
    attr.eq = c.next().span;
    if (c.eof()) return fail(c, "expected an expression");
    size_t value_from = c.pos();
    c.set_pos(c.stream().size());
    c.since_into(attr.value, value_from);
  }
  return end_at(c);
}

// The parse steps fill a record the caller owns and answer with a bool: one shape for all of
// them, where a result per record type would be constructed, checked, moved from and
// destroyed at every call.
bool ident_at(Cursor& c, Ident& ident) {
  const TokenTree* t = c.peek();
  if (t != nullptr && t->is_ident()) {
    if (t->raw || !is_keyword(t->text)) {
      ident = c.next().as_ident();
      return true;
    }
    Str message("expected identifier, found keyword `");
    message += t->text.view();
    message += '`';
    return fail(c, message);
  }
  return fail(c, "expected identifier");
}

// generics: (`<` (generic_param `,`)* generic_param? `>`)?
bool generics_at(Cursor& c, Generics& generics) {
  if (!punct_at(c, 0, '<')) return true;
  generics.lt = c.next();
  while (!punct_at(c, 0, '>')) {
    FL_PARSE_TRY(generic_param_at(c, generics.params.emplace_back()));
    if (punct_at(c, 0, '>')) break;
    FL_PARSE_TRY(expect_punct(c, ","));
    generics.params.back().comma = c.stream()[c.pos() - 1];
  }
  generics.gt = c.next();
  return true;
}

// predicate: lifetime `:` lifetime_bounds | for_lifetimes? type `:` bounds
bool predicate_at(Cursor& c, WherePredicate& predicate) {
  size_t from = c.pos();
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
  if (!c.peek_keyword("where")) return true;
  WhereClause& clause = clause_out.emplace();
  clause.where_token = c.next();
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

// attrs: (`#` `[` meta `]`)*
bool attrs_at(Cursor& c, Vec<Attribute>& attrs) {
  while (punct_at(c, 0, '#')) {
    size_t from = c.pos();
    // Built in place: an attribute record is large, and on an error the list is dropped anyway.
    Attribute& attr = attrs.emplace_back();
    attr.pound = c.next().span;
    if (!group_at(c, 0, Delimiter::Bracket)) return fail(c, "expected square brackets");
    const TokenTree& bracket = c.next();
    attr.bracket = bracket.span;
    // A `$meta` fragment arrives as one invisible group inside the brackets.
    bool fragment = bracket.stream.size() == 1 && bracket.stream[0].is_group(Delimiter::None);
    Cursor meta(c, fragment ? bracket.stream[0] : bracket);
    FL_PARSE_TRY(meta_at(meta, attr));
    c.since_into(attr.tokens, from);
  }
  return true;
}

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
  c.since_into(path.tokens, from);
  return true;
}

// item: attrs vis (`struct` | `enum` | `union`) ident generics body
bool item_at(Cursor& c, ParsedItem& item) {
  FL_PARSE_TRY(attrs_at(c, item.attrs));
  FL_PARSE_TRY(visibility_at(c, item.vis));
  Lookahead look(c);
  if (look.peek(c.peek_keyword("struct"), "`struct`")) {
    item.kind = ParsedItem::Kind::Struct;
  } else if (look.peek(c.peek_keyword("enum"), "`enum`")) {
    item.kind = ParsedItem::Kind::Enum;
  } else if (look.peek(c.peek_keyword("union"), "`union`")) {
    item.kind = ParsedItem::Kind::Union;
  } else {
    return fail(look, c);
  }
  item.keyword = c.next();
  FL_PARSE_TRY(ident_at(c, item.ident));
  FL_PARSE_TRY(generics_at(c, item.generics));
  switch (item.kind) {
    case ParsedItem::Kind::Struct:
      FL_PARSE_TRY(struct_body_at(c, item));
      break;
    case ParsedItem::Kind::Enum:
      FL_PARSE_TRY(enum_body_at(c, item));
      break;
    case ParsedItem::Kind::Union:
      FL_PARSE_TRY(union_body_at(c, item));
      break;
  }
  FL_PARSE_TRY(end_at(c));
  item.first = c.stream()[0].span;
  item.last = last_span(c);
  return true;
}

// One public parse call: the error slot of its steps, set in the caller's cursor while it runs
// (a call made from inside another parse keeps its own slot, and the outer one is restored).
class ParseCall {
 public:
  explicit ParseCall(Cursor& c) : cursor_(c), outer_(c.error_slot()) { c.set_error_slot(&error_); }
  ~ParseCall() { cursor_.set_error_slot(outer_); }
  ParseCall(const ParseCall&) = delete;
  ParseCall& operator=(const ParseCall&) = delete;

  SpannedError&& error() { return FL_MOVE(error_); }

 private:
  Cursor& cursor_;
  SpannedError* outer_;
  SpannedError error_;
};

}  // namespace

const Ident* Attribute::single_ident() const {
  if (path.leading_colon || path.segments.size() != 1) return nullptr;
  if (path.segments[0].arguments != PathSegment::Arguments::None) return nullptr;
  return &path.segments[0].ident;
}

TokenStream WhereClause::to_tokens() const {
  TokenStream out;
  if (predicates.empty()) return out;
  out.push(where_token);
  for (const WherePredicate& predicate : predicates) {
    out.extend(predicate.tokens);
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

Cursor::Cursor(const Cursor& outer, const TokenTree& group)
    : tokens_(&group.stream),
      trees_(group.stream.begin()),
      size_(group.stream.size()),
      end_span_(group.span_close),
      pos_(0),
      error_slot_(outer.error_slot_) {}

const TokenTree* Cursor::peek(size_t n) const {
  return pos_ + n < size_ ? trees_ + pos_ + n : nullptr;
}

const TokenTree& Cursor::next() { return trees_[pos_++]; }

Span Cursor::span() const { return eof() ? end_span_ : trees_[pos_].span; }

bool Cursor::peek_punct(StrView op) const {
  for (size_t i = 0; i < op.size(); ++i) {
    const TokenTree* t = peek(i);
    if (t == nullptr || !t->is_punct(op[i])) return false;
    if (i + 1 < op.size() && t->spacing != Spacing::Joint) return false;
  }
  return true;
}

bool Cursor::peek_keyword(StrView word) const {
  const TokenTree* t = peek();
  return t != nullptr && t->is_keyword(word);
}

bool Cursor::peek_keyword(const char* word) const { return peek_keyword(StrView(word)); }

bool Cursor::peek_lifetime() const {
  const TokenTree* apostrophe = peek();
  const TokenTree* name = peek(1);
  return apostrophe != nullptr && apostrophe->is_punct('\'') &&
         apostrophe->spacing == Spacing::Joint && name != nullptr && name->is_ident();
}

SpannedError Cursor::error(StrView message) const {
  if (eof()) {
    Str text("unexpected end of input, ");
    text += message;
    return SpannedError::at(end_span_, FL_MOVE(text));
  }
  const TokenTree& t = trees_[pos_];
  return SpannedError::at(t.is_group() ? t.span_open : t.span, Str(message));
}

TokenStream Cursor::since(size_t from) const { return tokens_->slice(from, pos_); }

void Cursor::since_into(TokenStream& out, size_t from) const { out = tokens_->slice(from, pos_); }

bool Lookahead::peek(bool matches, StrView display) {
  if (!matches) expected_.emplace_back(display);
  return matches;
}

SpannedError Lookahead::error() const {
  switch (expected_.size()) {
    case 0:
      if (cursor_->eof()) return SpannedError::at(cursor_->end_span(), "unexpected end of input");
      return SpannedError::at(cursor_->span(), "unexpected token");
    default: {
      // "expected a", "expected a or b", "expected one of: a, b, c"
      bool list = expected_.size() > 2;
      Str message(list ? "expected one of: " : "expected ");
      for (size_t i = 0; i < expected_.size(); ++i) {
        if (i > 0) message += list ? ", " : " or ";
        message += expected_[i];
      }
      return cursor_->error(message);
    }
  }
}

Status expect_end(const Cursor& cursor) {
  if (const TokenTree* t = first_unexpected(cursor.stream(), cursor.pos(), 0)) {
    return SpannedError::at(t->span, "unexpected token");
  }
  return {};
}

// The public entry points: each runs one step with an error slot of its own.

Result<Ident> parse_ident(Cursor& cursor) {
  ParseCall call(cursor);
  Ident ident;
  if (!ident_at(cursor, ident)) return call.error();
  return ident;
}

Result<Lifetime> parse_lifetime(Cursor& cursor) {
  ParseCall call(cursor);
  Lifetime lifetime;
  if (!lifetime_at(cursor, lifetime)) return call.error();
  return lifetime;
}

Result<Path> parse_path(Cursor& cursor) {
  ParseCall call(cursor);
  Path path;
  if (!path_at(cursor, path, false, 0)) return call.error();
  return path;
}

Result<TokenStream> parse_visibility(Cursor& cursor) {
  ParseCall call(cursor);
  TokenStream vis;
  if (!visibility_at(cursor, vis)) return call.error();
  return vis;
}

Result<Generics> parse_generics(Cursor& cursor) {
  ParseCall call(cursor);
  Generics generics;
  if (!generics_at(cursor, generics)) return call.error();
  return generics;
}

Result<Opt<WhereClause>> parse_where_clause(Cursor& cursor) {
  ParseCall call(cursor);
  Opt<WhereClause> clause;
  if (!where_clause_at(cursor, clause)) return call.error();
  return clause;
}

Result<WherePredicate> parse_where_predicate(Cursor& cursor) {
  ParseCall call(cursor);
  WherePredicate predicate;
  if (!predicate_at(cursor, predicate)) return call.error();
  return predicate;
}

Result<Vec<Attribute>> parse_outer_attrs(Cursor& cursor) {
  ParseCall call(cursor);
  Vec<Attribute> attrs;
  if (!attrs_at(cursor, attrs)) return call.error();
  return attrs;
}

Result<Type> parse_type(Cursor& cursor, bool allow_plus) {
  ParseCall call(cursor);
  Type ty;
  if (!type_at(cursor, ty, allow_plus, 0)) return call.error();
  return ty;
}

Result<ExprPath> parse_expr_path(Cursor& cursor) {
  ParseCall call(cursor);
  ExprPath path;
  if (!expr_path_at(cursor, path, 0)) return call.error();
  return path;
}

const Type& strip_groups(const Type& ty) {
  const Type* inner = &ty;
  while (inner->kind == Type::Kind::Group && inner->elems.size() == 1) inner = &inner->elems[0];
  return *inner;
}

const TokenTree& strip_invisible(const TokenTree& tree) {
  const TokenTree* inner = &tree;
  while (inner->is_group(Delimiter::None) && inner->stream.size() == 1) inner = &inner->stream[0];
  return *inner;
}

Result<Vec<GenericArgument>> parse_turbofish(Cursor& cursor) {
  ParseCall call(cursor);
  Vec<GenericArgument> args;
  if (!expect_punct(cursor, "::") || !angle_args_at(cursor, args, 0)) return call.error();
  return args;
}

Result<Vec<GenericArgument>> parse_angle_bracketed_args(Cursor& cursor) {
  ParseCall call(cursor);
  Vec<GenericArgument> args;
  if (!angle_args_at(cursor, args, 0)) return call.error();
  return args;
}

Result<ParsedItem> parse_item(const TokenStream& tokens) {
  Cursor cursor(tokens);
  ParseCall call(cursor);
  ParsedItem item;
  if (!item_at(cursor, item)) return call.error();
  return item;
}

Str to_string(const Type& ty) { return to_string(ty.tokens); }

bool type_is_backtrace(const Type& written) {
  const Type& ty = strip_groups(written);
  if (ty.kind != Type::Kind::Path || ty.path.segments.empty()) return false;
  const PathSegment& last = ty.path.segments.back();
  if (last.ident.raw || last.ident.text != "Backtrace") return false;
  switch (last.arguments) {
    case PathSegment::Arguments::None:
      return true;
    case PathSegment::Arguments::AngleBracketed:
      return last.args.empty();
    case PathSegment::Arguments::Parenthesized:
      return false;
  }
  return false;
}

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

}  // namespace faultline

#undef FL_PARSE_TRY
