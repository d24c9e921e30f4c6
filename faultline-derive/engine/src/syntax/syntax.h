// The Rust syntax tree and parser for what a derive input holds.
//
// Every node keeps the tokens it was parsed from (`tokens`), so printing a node gives back what
// the user wrote, with its spans. Parse errors use the wording of the language's own parser:
// "expected ...", "unexpected end of input, expected ...", "expected one of: a, b, c",
// "unexpected token"; at the end of a group's contents they point at its closing delimiter.
#pragma once

#include "tokens/error.h"
#include "tokens/token.h"

namespace faultline {

struct Type;

/// A lifetime `'name`: `ident` holds the name without the apostrophe.
struct Lifetime {
  FL_MOVE_BUILT_MEMBERS(Lifetime);
  Span apostrophe;
  Ident ident;
  TokenStream tokens;
};

/// One generic argument inside `<...>`.
struct GenericArgument {
  FL_BUILT_MEMBERS(GenericArgument);
  enum class Kind : uint8_t {
    Lifetime,    // 'a
    Type,        // T
    Const,       // 3, { N + 1 }, -1
    AssocType,   // Item = T (also Item<'a> = T)
    AssocConst,  // N = 3
    Constraint,  // Item: Bound
  };
  Kind kind = Kind::Type;
  Lifetime lifetime;   // Lifetime
  Vec<Type> ty;        // Type: the type; AssocType: the bound type (one element)
  Ident ident;         // AssocType, AssocConst, Constraint: the name
  TokenStream tokens;  // the whole argument as written
};

/// One segment of a path: `ident`, `ident<args>`, `ident::<args>` or `ident(A, B) -> C`.
struct PathSegment {
  FL_BUILT_MEMBERS(PathSegment);
  enum class Arguments : uint8_t { None, AngleBracketed, Parenthesized };
  Ident ident;
  Arguments arguments = Arguments::None;
  bool turbofish = false;     // written `::<...>`
  Vec<GenericArgument> args;  // AngleBracketed
  Vec<Type> inputs;           // Parenthesized: the argument types
  Vec<Type> output;           // Parenthesized: the return type, if written (0 or 1)
  TokenStream tokens;
};

/// A path `a::b::<C>::d`, possibly with a leading `::`. In a qualified path `<Q as Trait>::x`
/// the segments are Trait's followed by `x`, and `tokens` holds the whole path from the `<`.
struct Path {
  FL_MOVE_BUILT_MEMBERS(Path);
  bool leading_colon = false;
  Vec<PathSegment> segments;
  TokenStream tokens;
};

/// The qualified-self part of `<Q as Trait>::rest` (or `<Q>::rest`): `ty` is Q, `position` the
/// number of segments of the path that belong to `Trait` (0 without `as`).
struct QSelf {
  FL_MOVE_BUILT_MEMBERS(QSelf);
  Vec<Type> ty;  // one element
  size_t position = 0;
};

/// A type of the language's full type grammar.
struct Type {
  FL_MOVE_BUILT_MEMBERS(Type);
  enum class Kind : uint8_t {
    Path,         // T, Vec<T>, <T as Trait>::Item
    Reference,    // &'a mut T
    Ptr,          // *const T, *mut T
    Slice,        // [T]
    Array,        // [T; N]
    Tuple,        // (), (T,), (A, B)
    Paren,        // (T)
    Never,        // !
    Infer,        // _
    BareFn,       // for<'a> unsafe extern "C" fn(A, ...) -> B
    TraitObject,  // dyn Trait + 'a, or a bare trait object
    ImplTrait,    // impl Trait
    Macro,        // m!(...)
    Group,        // an invisible group from a macro_rules fragment
  };
  Kind kind = Kind::Path;
  Opt<QSelf> qself;         // Path
  Path path;                // Path, Macro (the macro's path)
  Opt<Lifetime> lifetime;   // Reference: the explicit lifetime
  bool mutability = false;  // Reference, Ptr (`*mut`)
  Vec<Type> elems;          // Reference/Ptr/Slice/Array/Paren/Group: one; Tuple: all
  TokenStream len;          // Array: the length expression after the `;`
  TokenStream tokens;       // the whole type as written
};

/// The type an invisible group holds (through any number of them); `ty` itself otherwise.
const Type& strip_groups(const Type& ty);

/// An expression path `a::b`, `Vec::<u8>::new`, `<T as Trait>::f`.
struct ExprPath {
  FL_MOVE_BUILT_MEMBERS(ExprPath);
  Opt<QSelf> qself;
  Path path;
  TokenStream tokens;
};

/// An outer attribute `#[path]`, `#[path(args)]` or `#[path = value]`.
struct Attribute {
  FL_BUILT_MEMBERS(Attribute);
  enum class Meta : uint8_t { Path, List, NameValue };
  Span pound;    // the `#`
  Span bracket;  // the whole `[...]` group
  Path path;
  Meta meta = Meta::Path;
  // List: the delimited group after the path.
  Delimiter delimiter = Delimiter::Parenthesis;
  TokenStream args;  // the group's contents
  Span args_span, args_open, args_close;
  // NameValue: the `=` and the tokens after it.
  Span eq;
  TokenStream value;
  TokenStream tokens;  // `# [ ... ]` as written

  /// The path when it is one plain identifier without leading `::` and without arguments.
  const Ident* single_ident() const;
};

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

/// A field of a struct, union or variant.
struct ParsedField {
  FL_BUILT_MEMBERS(ParsedField);
  Vec<Attribute> attrs;
  TokenStream vis;
  Opt<Ident> ident;  // named fields
  Type ty;
  Span first, last;  // first and last token of the field (attributes included)
};

/// The body of a struct, union or variant.
struct ParsedFields {
  FL_MOVE_MEMBERS(ParsedFields);
  enum class Kind : uint8_t { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  Vec<ParsedField> fields;
  Span span;  // the braces or parentheses; call-site for Unit
};

/// One variant of an enum; a `pub` written before it is accepted and dropped.
struct ParsedVariant {
  FL_BUILT_MEMBERS(ParsedVariant);
  Vec<Attribute> attrs;
  Ident ident;
  ParsedFields fields;
  TokenStream discriminant;  // the expression after `=`, empty when none
  Span first, last;          // first and last token (attributes included)
};

/// A struct, enum or union declaration: the parsed item.
struct ParsedItem {
  FL_MOVE_MEMBERS(ParsedItem);
  enum class Kind : uint8_t { Struct, Enum, Union };
  Vec<Attribute> attrs;
  TokenStream vis;
  Kind kind = Kind::Struct;
  TokenTree keyword;
  Ident ident;
  Generics generics;
  ParsedFields fields;          // Struct, Union
  Vec<ParsedVariant> variants;  // Enum
  Span first, last;             // first and last token of the whole item
};

/// A position in a token stream, with the span that "unexpected end of input" errors point at
/// (the closing delimiter of the group being parsed, or call-site at the top level).
class Cursor {
 public:
  Cursor(const TokenStream& tokens, Span end_span = Span::call_site(), size_t pos = 0)
      : tokens_(&tokens),
        trees_(tokens.begin()),
        size_(tokens.size()),
        end_span_(end_span),
        pos_(pos) {}
  /// The contents of `group` (a group tree of `outer`'s), sharing `outer`'s error slot.
  Cursor(const Cursor& outer, const TokenTree& group);

  bool eof() const { return pos_ >= size_; }
  /// The token `n` ahead of the position, or null past the end.
  const TokenTree* peek(size_t n = 0) const;
  /// Returns the current token and moves past it (call only when not at eof).
  const TokenTree& next();
  void advance(size_t n = 1) { pos_ += n; }
  size_t pos() const { return pos_; }
  void set_pos(size_t pos) { pos_ = pos; }
  const TokenStream& stream() const { return *tokens_; }
  Span end_span() const { return end_span_; }
  /// The span of the current token, or the end span at eof.
  Span span() const;

  /// The puncts at the position spell `op`, joint between characters (the last may be alone).
  bool peek_punct(StrView op) const;
  bool peek_punct(const char* op) const { return peek_punct(StrView(op)); }
  /// The current token is the non-raw identifier `word`.
  bool peek_keyword(StrView word) const;
  // For a literal word: measured inside, not at every call (each is a call unoptimised).
  bool peek_keyword(const char* word) const;
  /// A lifetime (`'` joint, then an identifier) is at the position.
  bool peek_lifetime() const;

  /// An error at the current token (a group's opening delimiter), or "unexpected end of input, "
  /// + message at the end span.
  SpannedError error(StrView message) const;
  /// The tokens from `from` up to the current position: a slice of the stream, not a copy.
  TokenStream since(size_t from) const;
  /// Sets `out` to since(from), without a temporary at the caller.
  void since_into(TokenStream& out, size_t from) const;

  /// Where the parser's steps leave the error that makes them answer false: one slot per
  /// public parse call, shared with the cursors of the groups inside (null outside a parse).
  SpannedError* error_slot() const { return error_slot_; }
  void set_error_slot(SpannedError* slot) { error_slot_ = slot; }

 private:
  // The stream, and its trees as a plain run: the parser reads them without a call per token
  // when built unoptimised. The stream does not change while a cursor reads it.
  const TokenStream* tokens_;
  const TokenTree* trees_;
  size_t size_;
  Span end_span_;
  size_t pos_;
  SpannedError* error_slot_ = nullptr;
};

/// Collects what may come next and reports "expected a" (one alternative), "expected a or b"
/// (two) or "expected one of: a, b, c" (more) when none matched; with nothing recorded it reports
/// "unexpected token", or "unexpected end of input" at the end span.
class Lookahead {
 public:
  explicit Lookahead(const Cursor& cursor) : cursor_(&cursor) {}
  /// Records `display` as expected and returns whether `matches`.
  bool peek(bool matches, StrView display);
  bool peek(bool matches, const char* display) { return peek(matches, StrView(display)); }
  SpannedError error() const;

 private:
  const Cursor* cursor_;
  Vec<Str> expected_;
};

/// item: attrs vis (struct | enum | union) ident generics body
/// Parses the whole stream as one item; leftover tokens are an error.
Result<ParsedItem> parse_item(const TokenStream& tokens);
/// Outer attributes `#[...]` at the cursor (none is fine).
Result<Vec<Attribute>> parse_outer_attrs(Cursor& cursor);
/// A type; with `allow_plus` false, a top-level `dyn A + B` stops before the `+`.
Result<Type> parse_type(Cursor& cursor, bool allow_plus = true);
/// A path in expression position (turbofish generics, optional `<Q as Trait>::` qualification).
/// An invisible group that holds exactly such a path is read as the path; its tokens are then
/// the group itself.
Result<ExprPath> parse_expr_path(Cursor& cursor);
/// `::<args>` at the cursor, with the args parsed as generic arguments.
Result<Vec<GenericArgument>> parse_turbofish(Cursor& cursor);
/// Generic arguments between `<` and `>` (the cursor is at the `<`).
Result<Vec<GenericArgument>> parse_angle_bracketed_args(Cursor& cursor);

/// Whether `word` is a keyword (or `_`): a plain identifier of that text is refused where a
/// name is expected; written raw it is a name. The one table of the language's keywords.
bool is_keyword(StrView word);
/// Whether a name of that text must be written raw in generated code: the keywords and `gen`.
bool is_reserved_word(StrView word);

/// An identifier that is not a keyword (raw identifiers always are): "expected identifier", or
/// "expected identifier, found keyword `k`".
Result<Ident> parse_ident(Cursor& cursor);
/// A lifetime `'a`: "expected lifetime" otherwise.
Result<Lifetime> parse_lifetime(Cursor& cursor);
/// A path in type position: `a::b<C>`, `::a`, `Self::X` (no parenthesized arguments).
Result<Path> parse_path(Cursor& cursor);
/// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)` or nothing, as tokens.
Result<TokenStream> parse_visibility(Cursor& cursor);
/// `<params>` at the cursor, or empty generics when no `<` follows (no where clause).
Result<Generics> parse_generics(Cursor& cursor);
/// A where clause at the cursor, or none when no `where` follows.
Result<Opt<WhereClause>> parse_where_clause(Cursor& cursor);
/// One where-clause predicate (`T: A + B`, `for<'a> F: Fn(&'a u8)`, `'a: 'b`), without a comma.
Result<WherePredicate> parse_where_predicate(Cursor& cursor);
/// Success at the end of the stream; otherwise "unexpected token" at the first token left
/// (empty invisible groups do not count).
Status expect_end(const Cursor& cursor);

/// The token that an invisible group holding exactly one token tree stands for (looking through
/// nested ones); `tree` itself otherwise.
const TokenTree& strip_invisible(const TokenTree& tree);

/// The type is a path whose last segment is `Backtrace` without generic arguments.
bool type_is_backtrace(const Type& ty);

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

/// The printed text of a type, e.g. for tests.
Str to_string(const Type& ty);

}  // namespace faultline
