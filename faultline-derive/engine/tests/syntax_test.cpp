/*
 * Checks a parser for Rust types, expression paths, items and attributes by running source text
 * through the lexer, handing the tokens to a parse function and comparing the result with expected
 * text. Small dump functions turn a parsed tree into one compact line, and a render function does
 * the same for an error and its spans, so tables of source and expected strings drive much of the
 * work. Further tests look at what a dump leaves out: kept tokens, spans, invisible groups, the
 * cursor and the lookahead. The last ones bound nesting depth and check that parse time grows in
 * step with input size.
 */
#include "syntax/syntax.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "test_util.h"
#include "tokens/printer.h"

namespace faultline {
namespace {

using testing::canon;
using testing::lex_ok;

// ---- compact dumps of the tree -------------------------------------------------------------

std::string dump(const Type& ty);

// Joins the arguments with commas, so a trailing comma in the source leaves no trace: `Vec<T,>`
// dumps as `Vec<T>`. Associated constants and constraints are reduced to a marker, which makes `N
// = 3` and `N = { 1 }` dump alike as `N=const`; their contents are covered by the token comparison
// in TypeForms.
std::string dump_args(const Vec<GenericArgument>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    const GenericArgument& arg = args[i];
    switch (arg.kind) {
      case GenericArgument::Kind::Lifetime:
        // The identifier is stored without its apostrophe, so the dump has to put it back.
        out += "'" + arg.lifetime.ident.text;
        break;
      case GenericArgument::Kind::Type:
        out += dump(arg.ty.at(0));
        break;
      case GenericArgument::Kind::Const:
        // Constant arguments are kept as tokens and not as a tree. They print with to_string's
        // spacing, which is why `-1` appears in the tables as `const(- 1)`.
        out += "const(" + to_string(arg.tokens) + ")";
        break;
      case GenericArgument::Kind::AssocType:
        out += arg.ident.text + "=" + dump(arg.ty.at(0));
        break;
      case GenericArgument::Kind::AssocConst:
        out += arg.ident.text + "=const";
        break;
      case GenericArgument::Kind::Constraint:
        out += arg.ident.text + ":constraint";
        break;
    }
  }
  return out;
}

std::string dump_segment(const PathSegment& segment) {
  // written() keeps the `r#` of a raw identifier, as the `r#type` row expects, whereas
  // `ident.text` is used where the bare name is enough.
  std::string out = segment.ident.written();
  switch (segment.arguments) {
    case PathSegment::Arguments::None:
      break;
    case PathSegment::Arguments::AngleBracketed:
      // The turbofish flag is shown so that `Vec::<u8>` and `Vec<u8>` stay distinguishable. The
      // parenthesized branch does not show it: `Fn::(A) -> B` dumps as `Fn(A)->B`.
      out += (segment.turbofish ? "::<" : "<") + dump_args(segment.args) + ">";
      break;
    case PathSegment::Arguments::Parenthesized: {
      out += "(";
      for (size_t i = 0; i < segment.inputs.size(); ++i) {
        out += (i > 0 ? ", " : "") + dump(segment.inputs[i]);
      }
      out += ")";
      // The output list is empty when no `->` was written, so `Fn(A)` and `FnMut() -> Vec<u8>`
      // take different routes here without a separate flag.
      if (!segment.output.empty()) out += "->" + dump(segment.output[0]);
      break;
    }
  }
  return out;
}

// The trait's segments and the segments after the `>` share one list, and `qself->position` says
// where to split it. For `<T as a::Trait<U>>::Item::More` the position is 2: `a` and `Trait<U>`
// print inside the brackets, then `::Item::More` follows. Position 0 means there was no `as`,
// giving `<T>::Item`.
std::string dump_path(const Opt<QSelf>& qself, const Path& path) {
  std::string out;
  size_t i = 0;
  if (qself) {
    out += "<" + dump(qself->ty.at(0));
    if (qself->position > 0) out += " as ";
    for (; i < qself->position; ++i) out += (i > 0 ? "::" : "") + dump_segment(path.segments[i]);
    out += ">";
  } else if (path.leading_colon) {
    out += "::";
  }
  // The loop goes on from where the trait segments ended. With a self type even the first
  // remaining segment needs `::` after the `>`; without one, the first segment stands bare and
  // only later ones get a separator.
  for (size_t first = i; i < path.segments.size(); ++i) {
    out += (i > first || qself ? "::" : "") + dump_segment(path.segments[i]);
  }
  return out;
}

// Function pointers, trait objects and `impl` types collapse to a single word, so a matching dump
// says nothing about their bounds or parameters. TypeForms makes up for that by comparing the
// tokens and checking that the input was used up.
std::string dump(const Type& ty) {
  // Wrapped in a lambda so that the element is read only by the kinds that have one; `never` or
  // `infer` must not touch index 0 of the list.
  auto elem = [&] { return dump(ty.elems.at(0)); };
  switch (ty.kind) {
    case Type::Kind::Path:
      return dump_path(ty.qself, ty.path);
    case Type::Kind::Reference:
      return "ref(" + (ty.lifetime ? "'" + ty.lifetime->ident.text + " " : "") +
             (ty.mutability ? "mut " : "") + elem() + ")";
    case Type::Kind::Ptr:
      return std::string("ptr(") + (ty.mutability ? "mut " : "const ") + elem() + ")";
    case Type::Kind::Slice:
      return "slice(" + elem() + ")";
    case Type::Kind::Array:
      return "array(" + elem() + "; " + to_string(ty.len) + ")";
    case Type::Kind::Tuple: {
      std::string out = "tuple(";
      for (size_t i = 0; i < ty.elems.size(); ++i) out += (i > 0 ? ", " : "") + dump(ty.elems[i]);
      return out + ")";
    }
    case Type::Kind::Paren:
      return "paren(" + elem() + ")";
    case Type::Kind::Never:
      return "never";
    case Type::Kind::Infer:
      return "infer";
    case Type::Kind::BareFn:
      return "fn";
    case Type::Kind::TraitObject:
      return "object";
    case Type::Kind::ImplTrait:
      return "impl";
    case Type::Kind::Macro:
      // Shows the macro's path and drops its delimiter and body, so `m!()` and `m! { x }` both
      // dump as `macro(m)`.
      return "macro(" + dump_path(nullopt, ty.path) + ")";
    case Type::Kind::Group:
      return "group(" + elem() + ")";
  }
  // Follows a switch without a default case, so it is reached only for a kind that has no case
  // above. A new kind needs its own case, or its rows will compare against `?`.
  return "?";
}

// Where a span points, as `line:col-line:col`, or `call_site`.
std::string where(Span span) {
  // Tested before the location lookup because call_site is the span the parser reports when the
  // top-level input runs out, and the tables expect it by name. Other spans count columns from 1
  // with an exclusive end: a lone `<` at the start of the text is `1:1-1:2`.
  if (span == Span::call_site()) return "call_site";
  SpanInfo info = current_spans().location(span);
  return std::to_string(info.line) + ":" + std::to_string(info.column) + "-" +
         std::to_string(info.end_line) + ":" + std::to_string(info.end_column);
}

// An error as `message @ start-span[..end-span]`.
std::string render(const SpannedError& error) {
  std::string out = error.message + " @ " + where(error.start);
  // An error about one token has equal start and end and prints a single span. One about a stretch
  // prints both ends: for `struct S(dyn 'a);` that is `1:10-1:13 .. 1:15-1:16`, from `dyn` to the
  // name after the apostrophe.
  if (error.end != error.start) out += " .. " + where(error.end);
  return out;
}

// ---- types ---------------------------------------------------------------------------------

// Rows: a type as written, then the dump of what the parser made of it.
struct TypeCase {
  const char* source;
  // Expected text in the notation of the dump functions, not Rust: types print as nested calls
  // such as `ref('a mut T)`, and embedded token lists use to_string's spacing.
  const char* dump;
};

// The rows hold several pairs that look alike but must part ways. `(T)` is a parenthesized type,
// while `(Trait) + Send` and `(?Sized)` are trait objects, because a following `+` or a leading
// `?` turns the parentheses into part of a bound. `(T,)` is a tuple because of its comma. Closing
// brackets such as `>>>` must each end one list.
constexpr TypeCase TYPE_CASES[] = {
    // paths and generic arguments
    {"T", "T"},
    {"r#type", "r#type"},
    {"std::io::Error", "std::io::Error"},
    {"::core::fmt::Result", "::core::fmt::Result"},
    {"Vec<Vec<T>>", "Vec<Vec<T>>"},
    {"Vec::<u8>", "Vec::<u8>"},
    {"HashMap<String, Vec<(u8, u16)>>", "HashMap<String, Vec<tuple(u8, u16)>>"},
    {"Cow<'a, str>", "Cow<'a, str>"},
    {"Ref<'a + Send>", "Ref<object>"},
    {"Array<u8, 3>", "Array<u8, const(3)>"},
    {"Array<u8, -1>", "Array<u8, const(- 1)>"},
    {"Array<u8, { N + 1 }>", "Array<u8, const({ N + 1 })>"},
    {"Flag<true>", "Flag<const(true)>"},
    {"Lit<'c', \"s\">", "Lit<const('c'), const(\"s\")>"},
    {"Box<dyn Iterator<Item = u8>>", "Box<object>"},
    {"Iter<Item = u8>", "Iter<Item=u8>"},
    {"Iter<Item<'a> = &'a u8>", "Iter<Item=ref('a u8)>"},
    {"Shape<N = 3>", "Shape<N=const>"},
    {"Shape<N = { 1 }>", "Shape<N=const>"},
    {"Bounded<Item: Debug + 'static>", "Bounded<Item:constraint>"},
    {"Self", "Self"},
    {"Self::Err", "Self::Err"},
    {"self::a::B", "self::a::B"},
    {"super::B", "super::B"},
    {"crate::B<T>", "crate::B<T>"},
    {"Result<Vec<Vec<Box<T>>>, E>", "Result<Vec<Vec<Box<T>>>, E>"},
    {"Vec<>", "Vec<>"},
    {"Vec<T,>", "Vec<T>"},
    // qualified paths
    {"<T as Trait>::Item", "<T as Trait>::Item"},
    {"<T as a::Trait<U>>::Item::More", "<T as a::Trait<U>>::Item::More"},
    {"<T>::Item", "<T>::Item"},
    {"<Vec<T> as IntoIterator>::IntoIter", "<Vec<T> as IntoIterator>::IntoIter"},
    {"<<T as A>::B as C>::D", "<<T as A>::B as C>::D"},
    // parenthesized arguments
    {"Box<dyn Fn(u8, &str) -> bool>", "Box<object>"},
    {"Fn(A)", "Fn(A)"},
    {"FnMut() -> Vec<u8>", "FnMut()->Vec<u8>"},
    {"Fn::(A) -> B", "Fn(A)->B"},
    {"PhantomData<fn() -> T>", "PhantomData<fn>"},
    // references, pointers, slices, arrays
    {"&T", "ref(T)"},
    {"&'a mut T", "ref('a mut T)"},
    {"&&'static str", "ref(ref('static str))"},
    {"*const u8", "ptr(const u8)"},
    {"*mut *const u8", "ptr(mut ptr(const u8))"},
    {"[u8]", "slice(u8)"},
    {"[u8; 4]", "array(u8; 4)"},
    {"[[u8; N * 2]; { 3 }]", "array(array(u8; N * 2); { 3 })"},
    {"&'a [&'b mut T]", "ref('a slice(ref('b mut T)))"},
    // tuples and parentheses
    {"()", "tuple()"},
    {"(T,)", "tuple(T)"},
    {"(A, B)", "tuple(A, B)"},
    {"(A, B,)", "tuple(A, B)"},
    {"(T)", "paren(T)"},
    {"((T))", "paren(paren(T))"},
    {"(dyn Error + Send)", "paren(object)"},
    {"('a + Trait)", "paren(object)"},
    {"(Trait) + Send", "object"},
    {"(?Sized)", "object"},
    // never, infer, fn pointers
    {"!", "never"},
    {"_", "infer"},
    {"fn()", "fn"},
    {"fn(u8) -> u8", "fn"},
    {"fn(x: u8, _: u16) -> !", "fn"},
    {"unsafe extern \"C\" fn(*const u8, ...) -> i32", "fn"},
    {"extern fn()", "fn"},
    {"for<'a> fn(&'a u8) -> &'a u8", "fn"},
    {"fn(#[attr] u8, ...,)", "fn"},
    {"fn(args: ...)", "fn"},
    // trait objects and impl types
    {"dyn Error", "object"},
    {"dyn Error + Send + Sync + 'static", "object"},
    {"dyn for<'a> Fn(&'a u8)", "object"},
    {"dyn ?Sized + Trait", "object"},
    {"dyn ~const Trait", "object"},
    {"dyn ::a::b::Tr<u8> + self::M + super::N + Self::Tr<T>", "object"},
    {"dyn a::Fn::(u8) -> u8 + Send", "object"},
    {"impl Iterator<Item = u8> + 'a", "impl"},
    {"impl Fn() -> u8", "impl"},
    {"Error + Send", "object"},
    {"'a + Trait", "object"},
    {"for<'a> Trait<'a>", "object"},
    // macros in type position
    {"m!()", "macro(m)"},
    {"a::m![x, y]", "macro(a::m)"},
    {"m! { x }", "macro(m)"},
};

TEST(Syntax, TypeForms) {
  for (const TypeCase& c : TYPE_CASES) {
    TokenStream tokens = lex_ok(c.source);
    Cursor cursor(tokens);
    Result<Type> ty = parse_type(cursor);
    // ASSERT is needed because value() is read next. It leaves the test at the first row that
    // fails to parse, while the EXPECT lines below let the remaining rows run. The error is
    // rendered only on failure.
    ASSERT_TRUE(ty.ok()) << c.source << ": " << render(ty.error());
    // Without this check a parser that stopped early could pass the dump comparison: `dyn Error`
    // and `dyn Error + Send` both dump as `object`, and only the unread `+ Send` tells them apart.
    EXPECT_TRUE(cursor.eof()) << c.source;
    EXPECT_EQ(dump(ty.value()), c.dump) << c.source;
    // Compares the tokens kept on the type with the source in canon's spacing, which covers what
    // the dump hides, such as the parameters of `fn(u8) -> u8`.
    EXPECT_EQ(to_string(ty.value()), canon(c.source)) << c.source;
  }
}

TEST(Syntax, NestedNodesKeepTheirOwnTokens) {
  TokenStream tokens = lex_ok("<Vec<T> as a::Tr<'x>>::Out<Q>");
  Cursor cursor(tokens);
  Result<Type> ty = parse_type(cursor);
  ASSERT_TRUE(ty.ok());
  const Type& t = ty.value();
  ASSERT_TRUE(t.qself.has_value());
  // Counts the trait's segments, here `a` and `Tr<'x>`; the third segment, `Out<Q>`, lies after
  // the closing bracket.
  EXPECT_EQ(t.qself->position, 2u);
  EXPECT_EQ(to_string(t.qself->ty.at(0)), canon("Vec<T>"));
  ASSERT_EQ(t.path.segments.size(), 3u);
  EXPECT_FALSE(t.path.leading_colon);
  // A segment's own tokens include its argument list, and each argument in turn keeps its own
  // tokens, so any level of the tree can be printed back without its parent.
  EXPECT_EQ(to_string(t.path.segments[1].tokens), canon("Tr<'x>"));
  EXPECT_EQ(to_string(t.path.segments[1].args.at(0).tokens), canon("'x"));
  EXPECT_EQ(to_string(t.path.segments[2].args.at(0).ty.at(0).tokens), "Q");
  // The path's tokens cover the whole qualified form, including `<Vec<T> as`, although the self
  // type is not among its segments.
  EXPECT_EQ(to_string(t.path.tokens), canon("<Vec<T> as a::Tr<'x>>::Out<Q>"));

  // Without `as` the path behaves like one with a leading `::` and the position is 0.
  TokenStream plain = lex_ok("<T>::Assoc");
  Cursor plain_cursor(plain);
  Result<Type> plain_ty = parse_type(plain_cursor);
  ASSERT_TRUE(plain_ty.ok());
  EXPECT_EQ(plain_ty.value().qself->position, 0u);
  EXPECT_TRUE(plain_ty.value().path.leading_colon);

  // The spans are the input's own.
  TokenStream ref = lex_ok("&'a mut Box<u8>");
  Cursor ref_cursor(ref);
  Result<Type> ref_ty = parse_type(ref_cursor);
  ASSERT_TRUE(ref_ty.ok());
  // A lifetime is two tokens, an apostrophe and an identifier. The input is therefore `&` at 0,
  // `'` at 1, `a` at 2, `mut` at 3 and `Box` at 4, which the indexes below rely on.
  EXPECT_EQ(ref_ty.value().lifetime->apostrophe, ref[1].span);
  EXPECT_EQ(ref_ty.value().lifetime->ident.span, ref[2].span);
  EXPECT_EQ(ref_ty.value().elems.at(0).tokens[0].span, ref[4].span);
}

TEST(Syntax, TypeWithoutPlusStopsBeforePlus) {
  TokenStream tokens = lex_ok("dyn A + B");
  Cursor cursor(tokens);
  // The second argument forbids `+` in the bounds. The default accepts it, as the `dyn Error +
  // Send + Sync + 'static` row shows, so here the cursor must be left standing on the `+` for the
  // caller.
  Result<Type> ty = parse_type(cursor, false);
  ASSERT_TRUE(ty.ok());
  EXPECT_EQ(to_string(ty.value()), canon("dyn A"));
  EXPECT_TRUE(cursor.peek_punct("+"));
}

// ---- expression paths ----------------------------------------------------------------------

// Rows: an expression path as written, then its dump.
constexpr TypeCase EXPR_PATH_CASES[] = {
    {"f", "f"},
    {"my::fmt_fn", "my::fmt_fn"},
    {"::crate_name::f", "::crate_name::f"},
    {"Vec::<u8>::new", "Vec::<u8>::new"},
    {"f::<T, 3>", "f::<T, const(3)>"},
    {"<T as Trait>::f", "<T as Trait>::f"},
    {"<T>::f::<u8>", "<T>::f::<u8>"},
    {"<Vec<u8> as fmt::Display>::fmt", "<Vec<u8> as fmt::Display>::fmt"},
    {"Self::describe", "Self::describe"},
};

// Arguments on an expression path need the `::<` form, yet type syntax still applies inside a
// leading `<...>`: in `<Vec<u8> as fmt::Display>::fmt` the self type takes a plain `<u8>`.
TEST(Syntax, ExprPaths) {
  for (const TypeCase& c : EXPR_PATH_CASES) {
    TokenStream tokens = lex_ok(c.source);
    Cursor cursor(tokens);
    Result<ExprPath> path = parse_expr_path(cursor);
    ASSERT_TRUE(path.ok()) << c.source << ": " << render(path.error());
    EXPECT_TRUE(cursor.eof()) << c.source;
    EXPECT_EQ(dump_path(path.value().qself, path.value().path), c.dump) << c.source;
    EXPECT_EQ(to_string(path.value().tokens), canon(c.source)) << c.source;
  }
}

TEST(Syntax, ExprPathStopsAtComparisonAndArguments) {
  // In expression position `<` without `::` is not an argument list.
  for (const char* source : {"a < b", "f(x)", "a::b, rest"}) {
    TokenStream tokens = lex_ok(source);
    Cursor cursor(tokens);
    Result<ExprPath> path = parse_expr_path(cursor);
    ASSERT_TRUE(path.ok()) << source;
    EXPECT_FALSE(cursor.eof()) << source;
    // Matters most for `f(x)`: in a type, `Fn(A)` takes the parentheses as arguments of the
    // segment, but in an expression they belong to the call and must stay unread.
    EXPECT_EQ(path.value().path.segments.back().arguments, PathSegment::Arguments::None);
  }
}

// The two entry points differ in where they start: parse_turbofish requires the `::`, and
// parse_angle_bracketed_args begins at the `<`. Both return the same kind of argument list, so
// dump_args serves for either.
TEST(Syntax, TurbofishAndAngleBracketedArgs) {
  TokenStream turbofish = lex_ok("::<'a, T, 3, Item = u8>");
  Cursor cursor(turbofish);
  Result<Vec<GenericArgument>> args = parse_turbofish(cursor);
  ASSERT_TRUE(args.ok());
  EXPECT_TRUE(cursor.eof());
  EXPECT_EQ(dump_args(args.value()), "'a, T, const(3), Item=u8");

  // Three `>` stand in a row: two close the nested `Vec` types and the third closes the list
  // itself. The cursor must then rest on `tail`, neither one bracket short nor one too far.
  TokenStream angle = lex_ok("<Vec<Vec<u8>>> tail");
  Cursor angle_cursor(angle);
  Result<Vec<GenericArgument>> angle_args = parse_angle_bracketed_args(angle_cursor);
  ASSERT_TRUE(angle_args.ok());
  EXPECT_EQ(dump_args(angle_args.value()), "Vec<Vec<u8>>");
  EXPECT_TRUE(angle_cursor.peek_keyword("tail"));

  TokenStream missing = lex_ok("<u8>");
  Cursor missing_cursor(missing);
  Result<Vec<GenericArgument>> none = parse_turbofish(missing_cursor);
  ASSERT_FALSE(none.ok());
  // The error points at the `<` that stands where `::` should have been.
  EXPECT_EQ(render(none.error()), "expected `::` @ 1:1-1:2");
}

// ---- items ---------------------------------------------------------------------------------

std::string dump_generics(const Generics& generics) {
  std::string out;
  // The presence of the `<` token decides whether a list is printed, not the number of parameters,
  // so an item without generics adds nothing here.
  if (generics.lt) {
    out += "<";
    for (size_t i = 0; i < generics.params.size(); ++i) {
      const GenericParam& p = generics.params[i];
      if (i > 0) out += ", ";
      // A bare `#` records that the parameter has attributes without showing them;
      // GenericParamsKeepTheirPieces compares their tokens.
      if (!p.attrs.empty()) out += "#";
      switch (p.kind) {
        case GenericParam::Kind::Lifetime:
          out += "lt '" + p.ident.text;
          break;
        case GenericParam::Kind::Type:
          out += "ty " + p.ident.text;
          break;
        case GenericParam::Kind::Const:
          out += "const " + p.ident.text + ": " + to_string(p.const_ty);
          break;
      }
      // A colon with nothing after it is legal and has to be kept, so `T: ` dumps as `ty T []`
      // while a plain `T` has no brackets. Constants are excluded because their colon introduces
      // the type, which the switch has already printed.
      if (p.colon && p.kind != GenericParam::Kind::Const) out += " [" + to_string(p.bounds) + "]";
      if (!p.default_value.empty()) out += " = " + to_string(p.default_value);
    }
    out += ">";
  }
  // A clause without predicates still prints ` where`, which keeps `struct S where { }` apart from
  // `struct S { }`.
  if (generics.where_clause) {
    out += " where";
    for (const WherePredicate& predicate : generics.where_clause->predicates) {
      out += " [" + to_string(predicate.tokens) + "]";
    }
  }
  return out;
}

std::string dump_fields(const ParsedFields& fields) {
  std::string out;
  switch (fields.kind) {
    case ParsedFields::Kind::Unit:
      // Leaves before the closing delimiter is added, so a unit shape yields an empty string while
      // an empty named one yields `{}`.
      return "";
    case ParsedFields::Kind::Named:
      out = "{";
      break;
    case ParsedFields::Kind::Unnamed:
      out = "(";
      break;
  }
  for (size_t i = 0; i < fields.fields.size(); ++i) {
    const ParsedField& f = fields.fields[i];
    if (i > 0) out += ", ";
    // Shows only the attribute's path: `#[error("x")]` becomes `#error` and `#[doc = "d"]` becomes
    // `#doc`. The arguments are checked in AttributeForms.
    for (const Attribute& attr : f.attrs) out += "#" + to_string(attr.path_tokens) + " ";
    if (!f.vis.empty()) out += to_string(f.vis) + " ";
    // Tuple fields have no identifier, so just the type is printed for them.
    if (f.ident) out += f.ident->written() + ": ";
    out += dump(f.ty);
  }
  return out + (fields.kind == ParsedFields::Kind::Named ? "}" : ")");
}

// The where clause prints right after the generics wherever it was written.
std::string dump_item(const ParsedItem& item) {
  std::string out;
  for (const Attribute& attr : item.attrs) out += "#" + to_string(attr.path_tokens) + " ";
  if (!item.vis.empty()) out += to_string(item.vis) + " ";
  out += item.kind == ParsedItem::Kind::Struct ? "struct "
         : item.kind == ParsedItem::Kind::Enum ? "enum "
                                               : "union ";
  out += item.ident.written() + dump_generics(item.generics);
  if (item.kind == ParsedItem::Kind::Enum) {
    out += " {";
    for (size_t i = 0; i < item.variants.size(); ++i) {
      const ParsedVariant& v = item.variants[i];
      out += i > 0 ? ", " : "";
      for (const Attribute& attr : v.attrs) out += "#" + to_string(attr.path_tokens) + " ";
      // A visibility written on a variant is not shown: the row with `pub A(#[from] io::Error)`
      // expects `A(#from io::Error)`.
      out += v.ident.written() + dump_fields(v.fields);
      if (!v.discriminant.empty()) out += " = " + to_string(v.discriminant);
    }
    out += "}";
  } else {
    out += " " + dump_fields(item.fields);
    // dump_fields returns nothing for a unit struct, so the word is added to make the shape
    // visible: `struct S;` gives `struct S unit`.
    if (item.fields.kind == ParsedFields::Kind::Unit) out += "unit";
  }
  return out;
}

// Rows: an item as written, then its dump.
struct ItemCase {
  const char* source;
  // Visibilities, bounds, predicates and discriminants come from to_string and are spaced out, as
  // in `pub ( crate )`; field types go through dump and are compact.
  const char* dump;
};

// The visibility rows pin down when parentheses after `pub` belong to it. `pub(crate) String` has
// a restriction, but `pub (crate::A)` is a public field of parenthesized type, because `::`
// follows `crate`, and `pub (u8, u16)` is a public tuple. In the enum rows, the comma in `f(1, 2)`
// sits inside a group and so does not end the discriminant, whereas the one after it does.
constexpr ItemCase ITEM_CASES[] = {
    {"struct S;", "struct S unit"},
    {"pub struct S {}", "pub struct S {}"},
    {"struct S { a: u8, pub b: Vec<u8>, }", "struct S {a: u8, pub b: Vec<u8>}"},
    {"struct S(u8, pub(crate) String);", "struct S (u8, pub ( crate ) String)"},
    {"struct S(pub (u8, u16));", "struct S (pub tuple(u8, u16))"},
    {"struct S(pub (crate::A), pub(self) B, pub(super) C, pub(in a::b) D);",
     "struct S (pub paren(crate::A), pub ( self ) B, pub ( super ) C, pub ( in a :: b ) D)"},
    {"struct S<T>(T) where T: Clone;", "struct S<ty T> where [T : Clone] (T)"},
    {"struct S<T> where T: Clone;", "struct S<ty T> where [T : Clone] unit"},
    {"struct S<T> where T: Clone, { x: T }", "struct S<ty T> where [T : Clone] {x: T}"},
    {"struct S<'a, 'b: 'a, T: ?Sized + 'a = u8, const N: usize = 3> { x: &'a T }",
     "struct S<lt 'a, lt 'b ['a], ty T [? Sized + 'a] = u8, const N: usize = 3> "
     "{x: ref('a T)}"},
    {"struct S<T: for<'a> Fn(&'a u8) -> bool, U: Iterator<Item = u8>,>(T, U);",
     "struct S<ty T [for < 'a > Fn ( & 'a u8 ) -> bool], ty U [Iterator < Item = u8 >]> (T, U)"},
    {"struct S<#[cfg(x)] T: ~const Tr + (?Sized), const M: u8 = { 1 + 1 }, const K: i8 = -1>;",
     "struct S<#ty T [~ const Tr + ( ? Sized )], const M: u8 = { 1 + 1 }, const K: i8 = - 1> "
     "unit"},
    {"struct S<T: > where for<'a> &'a T: Debug, 'x: 'y + 'z, T::Err: Error + 'static, "
     "<T as Tr>::A: Clone { x: T }",
     "struct S<ty T []> where [for < 'a > & 'a T : Debug] ['x : 'y + 'z] "
     "[T :: Err : Error + 'static] [< T as Tr >:: A : Clone] {x: T}"},
    {"struct S where { }", "struct S where {}"},
    {"#[derive(Error)] #[error(\"x\")] pub(crate) struct E { #[source] #[doc = \"d\"] e: Io }",
     "#derive #error pub ( crate ) struct E {#source #doc e: Io}"},
    {"enum E {}", "enum E {}"},
    {"enum E { A, B(u8), C { x: u8 }, }", "enum E {A, B(u8), C{x: u8}}"},
    {"enum E<T> where T: X { #[error(\"a\")] A = 1, B = 1 << 2, C = { 3 } }",
     "enum E<ty T> where [T : X] {#error A = 1, B = 1 << 2, C = { 3 }}"},
    {"enum E { A = f(1, 2), B }", "enum E {A = f ( 1 , 2 ), B}"},
    {"enum E { pub A(#[from] io::Error) }", "enum E {A(#from io::Error)}"},
    {"union U { a: u8, b: f32 }", "union U {a: u8, b: f32}"},
    {"union U<T> where T: Copy { a: T }", "union U<ty T> where [T : Copy] {a: T}"},
    {"struct r#type { r#fn: u8 }", "struct r#type {r#fn: u8}"},
    {"struct S { f: fn(u8) -> u8, g: [u8; 3], h: dyn A + 'static }",
     "struct S {f: fn, g: array(u8; 3), h: object}"},
    {"struct S<T>(Option<T>, PhantomData<fn() -> T>);",
     "struct S<ty T> (Option<T>, PhantomData<fn>)"},
};

TEST(Syntax, Items) {
  for (const ItemCase& c : ITEM_CASES) {
    // No cursor is needed here: parse_item takes the whole stream and itself rejects leftovers, as
    // the `struct S; extra` row of the error table shows.
    Result<ParsedItem> item = parse_item(lex_ok(c.source));
    ASSERT_TRUE(item.ok()) << c.source << ": " << render(item.error());
    EXPECT_EQ(dump_item(item.value()), c.dump) << c.source;
  }
}

TEST(Syntax, FieldsAndVariantsKeepTheirSpansAndTokens) {
  TokenStream tokens = lex_ok(
      "#[a] pub enum E<T> {\n"
      "  #[error(\"x\")] A { #[source] x: Box<T>, y: u8 },\n"
      "  B(u8) = 3,\n"
      "  C,\n"
      "}");
  Result<ParsedItem> parsed = parse_item(tokens);
  ASSERT_TRUE(parsed.ok()) << render(parsed.error());
  const ParsedItem& item = parsed.value();
  // The item starts at the `#` of its first attribute, not at `pub` or `enum`.
  EXPECT_EQ(item.first, tokens[0].span);
  EXPECT_EQ(item.last, tokens[tokens.size() - 1].span);  // the whole brace group
  EXPECT_EQ(item.keyword.text, "enum");
  EXPECT_EQ(item.ident.text, "E");
  ASSERT_EQ(item.variants.size(), 3u);

  const ParsedVariant& a = item.variants[0];
  EXPECT_EQ(where(a.first), "2:3-2:4");   // the `#` of its attribute
  EXPECT_EQ(where(a.last), "2:19-2:49");  // its whole field group
  EXPECT_EQ(a.fields.kind, ParsedFields::Kind::Named);
  EXPECT_EQ(where(a.fields.span), "2:19-2:49");
  const ParsedField& x = a.fields.fields.at(0);
  EXPECT_EQ(where(x.first), "2:21-2:22");
  // The span stops before the separating comma, so an error drawn from first to last covers the
  // field alone.
  EXPECT_EQ(where(x.last), "2:39-2:40");  // the closing `>` of the type
  EXPECT_EQ(x.ident->text, "x");
  EXPECT_EQ(to_string(x.ty), canon("Box<T>"));
  ASSERT_EQ(x.attrs.size(), 1u);
  EXPECT_EQ(to_string(x.attrs[0].tokens), canon("#[source]"));
  const ParsedField& y = a.fields.fields.at(1);
  EXPECT_EQ(where(y.first), "2:42-2:43");
  EXPECT_EQ(where(y.last), "2:45-2:47");

  const ParsedVariant& b = item.variants[1];
  EXPECT_EQ(where(b.first), "3:3-3:4");
  EXPECT_EQ(where(b.last), "3:11-3:12");  // the discriminant's last token
  EXPECT_EQ(to_string(b.discriminant), "3");
  EXPECT_EQ(b.fields.kind, ParsedFields::Kind::Unnamed);
  EXPECT_FALSE(b.fields.fields.at(0).ident.has_value());
  // With neither attribute, visibility nor name, a tuple field starts at its type.
  EXPECT_EQ(where(b.fields.fields.at(0).first), "3:5-3:7");

  const ParsedVariant& c = item.variants[2];
  EXPECT_EQ(c.fields.kind, ParsedFields::Kind::Unit);
  // A unit variant has no delimiters to point at, so its field span falls back to call_site; a
  // message about such a variant has first and last to use instead.
  EXPECT_EQ(c.fields.span, Span::call_site());
  // `C` consists of one token, which is both its start and its end.
  EXPECT_EQ(c.first, c.last);
}

TEST(Syntax, GenericParamsKeepTheirPieces) {
  TokenStream tokens = lex_ok(
      "struct S<#[a] 'a: 'b + 'c, T: Clone = u8, const N: usize = 4> where T: A, 'a: 'b, "
      "{ x: T }");
  Result<ParsedItem> parsed = parse_item(tokens);
  ASSERT_TRUE(parsed.ok()) << render(parsed.error());
  const Generics& g = parsed.value().generics;
  EXPECT_TRUE(g.has_type_params());
  EXPECT_TRUE(g.has_lifetime_params());
  EXPECT_EQ(to_string(*g.lt), "<");
  EXPECT_EQ(to_string(*g.gt), ">");
  ASSERT_EQ(g.params.size(), 3u);

  const GenericParam& lt = g.params[0];
  EXPECT_EQ(lt.kind, GenericParam::Kind::Lifetime);
  EXPECT_EQ(to_string(lt.attrs), canon("#[a]"));
  // The name is stored without the apostrophe, while `lifetime` holds both tokens and can be
  // printed as it stands.
  EXPECT_EQ(lt.ident.text, "a");
  EXPECT_EQ(to_string(lt.lifetime), "'a");
  EXPECT_EQ(to_string(lt.bounds), canon("'b + 'c"));
  // A parameter's tokens run from its attributes to its bounds or default and leave out the comma,
  // which is kept separately. Code that puts parameters back together must therefore supply the
  // separators.
  EXPECT_EQ(to_string(lt.tokens), canon("#[a] 'a: 'b + 'c"));
  ASSERT_TRUE(lt.comma.has_value());
  EXPECT_EQ(lt.comma->ch, ',');

  const GenericParam& ty = g.params[1];
  EXPECT_EQ(ty.kind, GenericParam::Kind::Type);
  EXPECT_TRUE(ty.colon);
  EXPECT_EQ(to_string(ty.bounds), "Clone");
  EXPECT_EQ(to_string(ty.default_value), "u8");
  EXPECT_EQ(to_string(ty.tokens), canon("T: Clone = u8"));

  const GenericParam& cn = g.params[2];
  EXPECT_EQ(cn.kind, GenericParam::Kind::Const);
  EXPECT_EQ(to_string(cn.const_ty), "usize");
  EXPECT_EQ(to_string(cn.default_value), "4");
  // The last parameter has no comma in this source. A trailing one in the where clause is kept, as
  // the check on the second predicate shows, so the comma may be present or absent at the end of a
  // list.
  EXPECT_FALSE(cn.comma.has_value());

  ASSERT_TRUE(g.where_clause.has_value());
  const WhereClause& w = *g.where_clause;
  ASSERT_EQ(w.predicates.size(), 2u);
  EXPECT_TRUE(w.predicates[1].comma.has_value());
  EXPECT_EQ(to_string(w.to_tokens()), canon("where T: A, 'a: 'b,"));
  // The printed `where` carries the span of the one in the input, so diagnostics on the output can
  // lead back to the source.
  EXPECT_EQ(w.to_tokens()[0].span, w.where_token.span);

  // An empty where clause prints nothing; lifetime-only and const-only lists have no types.
  Result<ParsedItem> empty = parse_item(lex_ok("struct S<'a, const N: u8> where { x: u8 }"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value().generics.where_clause.has_value());
  EXPECT_TRUE(empty.value().generics.where_clause->to_tokens().empty());
  EXPECT_FALSE(empty.value().generics.has_type_params());
  EXPECT_TRUE(empty.value().generics.has_lifetime_params());

  Result<ParsedItem> none = parse_item(lex_ok("struct S { x: u8 }"));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().generics.lt.has_value());
  EXPECT_FALSE(none.value().generics.where_clause.has_value());
  EXPECT_FALSE(none.value().generics.has_type_params());
  EXPECT_FALSE(none.value().generics.has_lifetime_params());
}

// Feeds single predicates without a `where` keyword to the parser. The left side may be a
// lifetime, a type with arguments, `Self`, or a type after a `for<'a>` binder, and the tokens kept
// must cover all of it.
TEST(Syntax, WherePredicateParsesAlone) {
  for (const char* source : {"T: ::core::fmt::Debug + ::core::fmt::Display", "'a: 'b",
                             "for<'a> F: Fn(&'a u8)", "Vec<T>: Clone", "Self: Sized"}) {
    TokenStream tokens = lex_ok(source);
    Cursor cursor(tokens);
    Result<WherePredicate> predicate = parse_where_predicate(cursor);
    ASSERT_TRUE(predicate.ok()) << source << ": " << render(predicate.error());
    EXPECT_TRUE(cursor.eof()) << source;
    EXPECT_EQ(to_string(predicate.value().tokens), canon(source));
  }
}

// ---- attributes ----------------------------------------------------------------------------

TEST(Syntax, AttributeForms) {
  // Each bracketed attribute is two tokens, a `#` and a bracket group, so attribute i has its `#`
  // at index 2i and its group at 2i + 1. The `///` comment is the ninth attribute, and the line
  // break after it is needed so that `struct S;` is not read as part of the comment.
  TokenStream tokens = lex_ok(
      "#[source] #[error(\"x\", y)] #[error{transparent}] #[doc = \"d\" ] #[a::b] #[::c] "
      "#[r#source] #[serde[rename]] /// line\nstruct S;");
  Result<ParsedItem> parsed = parse_item(tokens);
  ASSERT_TRUE(parsed.ok()) << render(parsed.error());
  const Vec<Attribute>& attrs = parsed.value().attrs;
  ASSERT_EQ(attrs.size(), 9u);

  const Attribute& source = attrs[0];
  EXPECT_EQ(source.meta, Attribute::Meta::Path);
  // single_ident returns null for a path that is more than one plain identifier, as the checks on
  // `a::b` and `::c` below show, so it has to be tested before it is dereferenced.
  ASSERT_NE(source.single_ident(), nullptr);
  EXPECT_EQ(source.single_ident()->text, "source");
  EXPECT_EQ(source.pound, tokens[0].span);
  EXPECT_EQ(source.bracket, tokens[1].span);
  EXPECT_EQ(to_string(source.tokens), canon("#[source]"));

  const Attribute& error = attrs[1];
  EXPECT_EQ(error.meta, Attribute::Meta::List);
  EXPECT_EQ(error.delimiter, Delimiter::Parenthesis);
  EXPECT_EQ(to_string(error.args), canon("\"x\", y"));
  // Index 3 is the bracket group of the second attribute; in its stream, `error` is at 0 and the
  // parenthesized group at 1.
  const TokenTree& group = tokens[3].stream[1];
  EXPECT_EQ(error.args_span, group.span);
  EXPECT_EQ(error.args_open, group.span_open);
  EXPECT_EQ(error.args_close, group.span_close);
  EXPECT_EQ(error.single_ident()->text, "error");

  EXPECT_EQ(attrs[2].delimiter, Delimiter::Brace);
  EXPECT_EQ(to_string(attrs[2].args), "transparent");

  const Attribute& doc = attrs[3];
  EXPECT_EQ(doc.meta, Attribute::Meta::NameValue);
  EXPECT_EQ(to_string(doc.value), "\"d\"");
  // Index 7 is the bracket group of the fourth attribute, whose stream is `doc`, `=` and the
  // string, which puts the `=` at 1.
  EXPECT_EQ(doc.eq, tokens[7].stream[1].span);

  EXPECT_EQ(attrs[4].single_ident(), nullptr);  // two segments
  EXPECT_EQ(to_string(attrs[4].path_tokens), canon("a::b"));
  EXPECT_EQ(attrs[5].single_ident(), nullptr);  // leading `::`
  ASSERT_NE(attrs[6].single_ident(), nullptr);  // raw: the model compares it as written
  EXPECT_TRUE(attrs[6].single_ident()->raw);
  EXPECT_EQ(attrs[7].delimiter, Delimiter::Bracket);
  EXPECT_EQ(attrs[8].single_ident()->text, "doc");
  // The text of a line comment starts right after the three slashes, so its leading space is part
  // of the value.
  EXPECT_EQ(to_string(attrs[8].value), "\" line\"");
}

// ---- errors --------------------------------------------------------------------------------

// Rows: an input that is not a derivable item, then the error with its span(s).
struct ErrorCase {
  const char* source;
  // Compared with the full output of render, so both the wording and the position are fixed by the
  // row.
  const char* error;
};

// The position depends on where the input ran out. At the top level there is no token left and the
// error is at call_site, as for `struct S(u8)`. Inside a group it points at the closing delimiter:
// `struct S { a: }` fails at `1:15-1:16`, the brace. In `struct S<T: Tr<u8>;` the one `>` closes
// the inner list, so the complaint comes from the outer list and falls on the `;`.
constexpr ErrorCase ERROR_CASES[] = {
    // the item
    {"", "unexpected end of input, expected one of: `struct`, `enum`, `union` @ call_site"},
    {"fn f() {}", "expected one of: `struct`, `enum`, `union` @ 1:1-1:3"},
    {"pub(crate) trait T {}", "expected one of: `struct`, `enum`, `union` @ 1:12-1:17"},
    {"struct", "unexpected end of input, expected identifier @ call_site"},
    {"struct 1;", "expected identifier @ 1:8-1:9"},
    {"struct fn;", "expected identifier, found keyword `fn` @ 1:8-1:10"},
    {"struct S",
     "unexpected end of input, expected one of: `where`, parentheses, curly braces, "
     "`;` @ call_site"},
    {"struct S = 1;", "expected one of: `where`, parentheses, curly braces, `;` @ 1:10-1:11"},
    {"struct S where T: X [u8];", "expected curly braces or `;` @ 1:21-1:22"},
    {"struct S(u8)", "unexpected end of input, expected `where` or `;` @ call_site"},
    {"struct S(u8) where T: X", "unexpected end of input, expected `;` @ call_site"},
    {"struct S; extra", "unexpected token @ 1:11-1:16"},
    {"struct S {} (x)", "unexpected token @ 1:13-1:16"},
    {"enum E;", "expected curly braces @ 1:7-1:8"},
    {"union U(u8);", "expected curly braces @ 1:8-1:9"},
    // fields and variants
    {"struct S { a: u8 b: u8 }", "expected `,` @ 1:18-1:19"},
    {"struct S { a u8 }", "expected `:` @ 1:14-1:16"},
    {"struct S { a: }",
     "unexpected end of input, expected one of: `for`, parentheses, `fn`, "
     "`unsafe`, `extern`, identifier, `::`, `<`, `dyn`, square brackets, "
     "`*`, `&`, `!`, `impl`, `_`, lifetime @ 1:15-1:16"},
    {"struct S(u8 u16);", "expected `,` @ 1:13-1:16"},
    {"struct S(123);",
     "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, "
     "identifier, `::`, `<`, `dyn`, square brackets, `*`, `&`, `!`, `impl`, "
     "`_`, lifetime @ 1:10-1:13"},
    {"struct S { 1: u8 }", "expected identifier @ 1:12-1:13"},
    {"enum E { A B }", "expected `,` @ 1:12-1:13"},
    {"enum E { A = }", "unexpected end of input, expected an expression @ 1:14-1:15"},
    {"enum E { A = , B }", "expected an expression @ 1:14-1:15"},
    {"enum E { 3 }", "expected identifier @ 1:10-1:11"},
    {"enum E { A { x } }", "unexpected end of input, expected `:` @ 1:16-1:17"},
    {"enum E { A(u8 u16) }", "expected `,` @ 1:15-1:18"},
    // types
    {"struct S(Vec<u8);", "unexpected end of input, expected `,` @ 1:16-1:17"},
    {"struct S(Vec<u8 u16>);", "expected `,` @ 1:17-1:20"},
    {"struct S(*u8);", "expected `const` or `mut` @ 1:11-1:13"},
    {"struct S([u8; ]);", "unexpected end of input, expected an expression @ 1:15-1:16"},
    {"struct S([u8 4]);", "unexpected token @ 1:14-1:15"},
    {"struct S((u8 u16));", "unexpected token @ 1:14-1:17"},
    {"struct S(Ref<'a + 'b>);",
     "at least one trait is required for an object type @ "
     "1:14-1:15 .. 1:20-1:21"},
    {"struct S(dyn 'a);",
     "at least one trait is required for an object type @ 1:10-1:13 .. "
     "1:15-1:16"},
    {"struct S(impl 'a + 'b);", "at least one trait must be specified @ 1:10-1:14 .. 1:21-1:22"},
    {"struct S(for<'a> dyn X);",
     "expected one of: identifier, `fn`, `unsafe`, `extern`, `super`, "
     "`self`, `Self`, `crate` @ 1:18-1:21"},
    {"struct S(fn);", "unexpected end of input, expected parentheses @ 1:12-1:13"},
    {"struct S(extern \"C\" u8);", "expected `fn` @ 1:21-1:23"},
    {"struct S(m!);", "unexpected end of input, expected delimiter @ 1:12-1:13"},
    {"struct S(<T as X>);", "unexpected end of input, expected `::` @ 1:18-1:19"},
    {"struct S(<T X>::Y);", "expected `>` @ 1:13-1:14"},
    {"struct S(Fn(u8) -> );",
     "unexpected end of input, expected one of: `for`, parentheses, "
     "`fn`, `unsafe`, `extern`, identifier, `::`, `<`, `dyn`, square "
     "brackets, `*`, `&`, `!`, `impl`, `_`, lifetime @ 1:20-1:21"},
    {"struct S(a::);", "unexpected end of input, expected identifier @ 1:13-1:14"},
    {"struct S(a::fn);", "expected identifier, found keyword `fn` @ 1:13-1:15"},
    {"struct S(X<(u8>));", "unexpected token @ 1:15-1:16"},
    {"struct S(&'a);",
     "unexpected end of input, expected one of: `for`, parentheses, `fn`, "
     "`unsafe`, `extern`, identifier, `::`, `<`, `dyn`, square brackets, `*`, "
     "`&`, `!`, `impl`, `_`, lifetime @ 1:13-1:14"},
    // generics and where clauses
    {"struct S<1>;", "expected one of: lifetime, identifier, `const` @ 1:10-1:11"},
    {"struct S<T U>;", "expected `,` @ 1:12-1:13"},
    {"struct S<T", "unexpected end of input, expected `,` @ call_site"},
    {"struct S<T: 'a + 3>;", "expected identifier @ 1:18-1:19"},
    {"struct S<'a: T>;", "expected lifetime @ 1:14-1:15"},
    {"struct S<const N>;", "expected `:` @ 1:17-1:18"},
    {"struct S<const N: u8 = +>;", "unexpected token @ 1:24-1:25"},
    {"struct S<T = >;",
     "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, "
     "identifier, `::`, `<`, `dyn`, square brackets, `*`, `&`, `!`, `impl`, "
     "`_`, lifetime @ 1:14-1:15"},
    {"struct S where T { }", "expected `:` @ 1:18-1:19"},
    {"struct S where T: 'a + 3 { }", "expected identifier @ 1:24-1:25"},
    {"struct S where 'a: T { }", "expected lifetime @ 1:20-1:21"},
    {"struct S<T: Tr<X>(u8)>;", "expected `,` @ 1:18-1:19"},
    {"struct S<T: for<'a Tr>;", "expected `,` @ 1:20-1:22"},
    {"struct S(dyn a::fn);", "expected identifier, found keyword `fn` @ 1:17-1:19"},
    {"struct S(dyn a::);", "unexpected end of input, expected identifier @ 1:17-1:18"},
    {"struct S<T: a::r#b::3>;", "expected identifier @ 1:21-1:22"},
    {"struct S<T: Tr<u8>;", "expected `,` @ 1:19-1:20"},
    // attributes
    {"# struct S;", "expected square brackets @ 1:3-1:9"},
    {"#![inner] struct S;", "expected square brackets @ 1:2-1:3"},
    {"#[] struct S;", "unexpected end of input, expected nested attribute @ 1:3-1:4"},
    {"#[1] struct S;", "unexpected literal in nested attribute, expected ident @ 1:3-1:4"},
    {"#[+] struct S;", "unexpected token in nested attribute, expected ident @ 1:3-1:4"},
    {"#[a::] struct S;", "unexpected end of input, expected identifier @ 1:6-1:7"},
    {"#[a::b::2] struct S;", "expected identifier @ 1:9-1:10"},
    {"#[::a::+] struct S;", "expected identifier @ 1:8-1:9"},
    {"#[a b] struct S;", "unexpected token @ 1:5-1:6"},
    {"#[a(x) y] struct S;", "unexpected token @ 1:8-1:9"},
    {"#[a =] struct S;", "unexpected end of input, expected an expression @ 1:6-1:7"},
    {"struct S { #[x] }", "unexpected end of input, expected identifier @ 1:17-1:18"},
};

TEST(Syntax, Errors) {
  for (const ErrorCase& c : ERROR_CASES) {
    Result<ParsedItem> item = parse_item(lex_ok(c.source));
    // Must hold before error() is read. A row that unexpectedly parses ends the test here and
    // names its source.
    ASSERT_FALSE(item.ok()) << c.source;
    EXPECT_EQ(render(item.error()), c.error) << c.source;
  }
}

TEST(Syntax, ErrorAtAGroupPointsAtItsOpeningDelimiter) {
  // Expected-token errors point at the opening delimiter; a leftover group is reported whole.
  Result<ParsedItem> item = parse_item(lex_ok("struct S { a: u8 } [x]"));
  ASSERT_FALSE(item.ok());
  EXPECT_EQ(render(item.error()), "unexpected token @ 1:20-1:23");
  Result<ParsedItem> expected = parse_item(lex_ok("struct S { a: u8 [x] }"));
  ASSERT_FALSE(expected.ok());
  EXPECT_EQ(render(expected.error()), "expected `,` @ 1:18-1:19");
}

// ---- invisible groups from macro fragments --------------------------------------------------

using testing::none_group;

// `tree` inside one more invisible group.
TokenTree in_group(TokenTree tree) {
  // The group gets call_site spans because it stands nowhere in a source text. Taking the tree by
  // value lets calls be stacked: `in_group(none_group("a"))` is a token inside two groups.
  return TokenTree::make_group(Delimiter::None, TokenStream().push(std::move(tree)),
                               Span::call_site(), Span::call_site(), Span::call_site());
}

TEST(Syntax, InvisibleGroups) {
  // struct S { $vis x: $ty, y: Option<$ty> }  with $vis = pub(crate), $ty = Vec<u8>
  TokenStream fields;
  fields.push(none_group("pub(crate)"));
  fields.extend(lex_ok("x:"));
  fields.push(none_group("Vec<u8>"));
  fields.extend(lex_ok(", y: Option<"));
  fields.push(none_group("Vec<u8>"));
  fields.extend(lex_ok(">, "));
  // Models a visibility fragment that matched nothing. It still leaves an empty group in front of
  // `z`, which the field parser has to pass over to find the name.
  fields.push(none_group(""));
  fields.extend(lex_ok("z: u8"));
  TokenStream tokens;
  tokens.push(TokenTree::make_punct('#', Spacing::Alone, Span::call_site()));
  TokenStream meta;
  // The contents of the attribute come as one group, so the parser has to look inside it to find
  // the path and the argument list.
  meta.push(none_group("error(\"m\")"));
  tokens.group(Delimiter::Bracket, meta);
  tokens.extend(lex_ok("struct S"));
  tokens.group(Delimiter::Brace, fields);

  Result<ParsedItem> parsed = parse_item(tokens);
  ASSERT_TRUE(parsed.ok()) << render(parsed.error());
  const ParsedItem& item = parsed.value();
  ASSERT_EQ(item.attrs.size(), 1u);
  EXPECT_EQ(item.attrs[0].single_ident()->text, "error");
  EXPECT_EQ(item.attrs[0].meta, Attribute::Meta::List);
  ASSERT_EQ(item.fields.fields.size(), 3u);
  const ParsedField& x = item.fields.fields[0];
  EXPECT_EQ(to_string(x.vis), canon("pub(crate)"));
  // The group stays visible as a node of its own in the type tree, so code that wants the type
  // itself must look through it; strip_groups does that.
  EXPECT_EQ(dump(x.ty), "group(Vec<u8>)");
  EXPECT_EQ(dump(item.fields.fields[1].ty), "Option<group(Vec<u8>)>");
  EXPECT_EQ(item.fields.fields[2].ident->text, "z");

  // An invisible group holding more than one type is rejected at the leftover token.
  TokenStream bad;
  bad.push(none_group("u8 u16"));
  // Uses parse_type directly, because the error concerns the contents of the group and no item is
  // needed around it.
  Cursor cursor(bad);
  Result<Type> ty = parse_type(cursor);
  ASSERT_FALSE(ty.ok());
  EXPECT_EQ(ty.error().message, "unexpected token");

  // A bound from a `$path` fragment.
  TokenStream predicate = lex_ok("T:");
  predicate.push(none_group("::core::fmt::Debug"));
  Cursor predicate_cursor(predicate);
  EXPECT_TRUE(parse_where_predicate(predicate_cursor).ok());
  EXPECT_TRUE(predicate_cursor.eof());
}

TEST(Syntax, InvisibleGroupsAroundPathsAndSingleTokens) {
  // `fmt = $path`: the path is read inside the group, and the group is kept as its tokens.
  TokenStream tokens;
  // Two layers, as when one macro passes a fragment on to another; the path must be found through
  // both.
  tokens.push(in_group(none_group("m::f::<u8>")));
  Cursor cursor(tokens);
  Result<ExprPath> path = parse_expr_path(cursor);
  ASSERT_TRUE(path.ok()) << render(path.error());
  EXPECT_TRUE(cursor.eof());
  ASSERT_EQ(path.value().path.segments.size(), 2u);
  EXPECT_EQ(path.value().path.segments[1].ident.text, "f");
  // The segments come from inside the groups, but the kept tokens are the single outer group, so
  // the path can be handed on in the form in which it arrived.
  ASSERT_EQ(path.value().tokens.size(), 1u);
  EXPECT_TRUE(path.value().tokens[0].is_group(Delimiter::None));

  // A group that holds more than one path is rejected at the leftover token.
  TokenStream two;
  two.push(none_group("a b"));
  Cursor two_cursor(two);
  Result<ExprPath> bad = parse_expr_path(two_cursor);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "unexpected token");

  // One token in (nested) groups is that token; anything else stays the group.
  const TokenTree literal = in_group(none_group("\"m\""));
  EXPECT_TRUE(strip_invisible(literal).is_literal());
  // Holds several tokens, `m::f::<u8>`, under its two layers, so it is not replaced by any one of
  // them.
  EXPECT_TRUE(strip_invisible(tokens[0]).is_group(Delimiter::None));
  const TokenTree pair = none_group("a b");
  // Comparing addresses shows that the tree itself comes back, not a copy. The result is a
  // reference, so the tree passed in has to outlive its use.
  EXPECT_EQ(&strip_invisible(pair), &pair);
  const TokenTree empty = none_group("");
  EXPECT_EQ(&strip_invisible(empty), &empty);

  // A type in groups is what they hold.
  TokenStream grouped;
  grouped.push(in_group(none_group("Vec<u8>")));
  Cursor type_cursor(grouped);
  Result<Type> ty = parse_type(type_cursor);
  ASSERT_TRUE(ty.ok()) << render(ty.error());
  EXPECT_EQ(ty.value().kind, Type::Kind::Group);
  EXPECT_EQ(strip_groups(ty.value()).kind, Type::Kind::Path);
  EXPECT_EQ(to_string(strip_groups(ty.value()).tokens), canon("Vec<u8>"));
}

// ---- cursor and lookahead ------------------------------------------------------------------

TEST(Syntax, CursorPeeks) {
  // Positions used below: the joined `::` is 0 and 1, `a` is 2, the two separate colons are 3 and
  // 4, `b` is 5, `'x` is 6 and 7, `->` is 8 and 9, `r#struct` is 10 and `struct` is 11.
  // Multi-character punctuation counts one position per character, which explains the sizes of the
  // advances.
  TokenStream tokens = lex_ok("::a : :b 'x -> r#struct struct");
  Cursor c(tokens);
  EXPECT_TRUE(c.peek_punct("::"));
  // A shorter operator also matches at the start of a longer one, so code that has to tell `:`
  // from `::` must ask for `::` first.
  EXPECT_TRUE(c.peek_punct(":"));
  c.advance(3);
  EXPECT_FALSE(c.peek_punct("::"));  // `: :` is two colons, not a path separator
  EXPECT_TRUE(c.peek_punct(":"));
  c.advance(3);
  EXPECT_TRUE(c.peek_lifetime());
  c.advance(2);
  EXPECT_TRUE(c.peek_punct("->"));
  EXPECT_FALSE(c.peek_punct("->>"));
  c.advance(2);
  EXPECT_FALSE(c.peek_keyword("struct"));  // raw
  Result<Ident> raw = parse_ident(c);
  ASSERT_TRUE(raw.ok());
  EXPECT_TRUE(raw.value().raw);
  EXPECT_TRUE(c.peek_keyword("struct"));
  // The cursor is on the last token, and looking one further gives null instead of reading past
  // the end.
  EXPECT_EQ(c.peek(1), nullptr);
  c.advance();
  EXPECT_TRUE(c.eof());
  // A cursor built from tokens alone has no closing delimiter to point at, so at the end its span
  // is call_site.
  EXPECT_EQ(c.span(), Span::call_site());
  // Returns the tokens from position 2 up to the current one, which is the end here; taking it
  // from the current position gives an empty stream.
  EXPECT_EQ(to_string(c.since(2)), canon("a : :b 'x -> r#struct struct"));
  EXPECT_TRUE(c.since(c.pos()).empty());
}

TEST(Syntax, LookaheadMessages) {
  TokenStream tokens = lex_ok("x");
  Cursor c(tokens);
  // With no alternative tried yet there is nothing to list, so the message has no expected part.
  Lookahead none(c);
  EXPECT_EQ(none.error().message, "unexpected token");
  Lookahead one(c);
  EXPECT_FALSE(one.peek(false, "`a`"));
  EXPECT_EQ(one.error().message, "expected `a`");
  Lookahead two(c);
  // A failed peek records its description, and the message lists the descriptions in the order
  // they were tried. The form depends on how many there are: one stands alone, two are joined with
  // `or`, and three or more follow `one of:`.
  two.peek(false, "`a`");
  two.peek(false, "`b`");
  EXPECT_EQ(two.error().message, "expected `a` or `b`");
  Lookahead three(c);
  three.peek(false, "string literal");
  three.peek(false, "`transparent`");
  // A peek that succeeds returns true and is left out of the message, so `unused` does not appear
  // in the list below.
  EXPECT_TRUE(three.peek(true, "unused"));
  three.peek(false, "`fmt`");
  EXPECT_EQ(three.error().message, "expected one of: string literal, `transparent`, `fmt`");
  EXPECT_EQ(three.error().start, tokens[0].span);

  // At the end of a group's contents the error points at its closing delimiter.
  TokenStream group = lex_ok("()");
  // The second argument is the span to report once the contents are exhausted; this is how errors
  // inside a group come to point at its closing delimiter.
  Cursor inner(group[0].stream, group[0].span_close);
  Lookahead at_end(inner);
  at_end.peek(false, "`a`");
  EXPECT_EQ(at_end.error().message, "unexpected end of input, expected `a`");
  EXPECT_EQ(at_end.error().start, group[0].span_close);
  EXPECT_EQ(Lookahead(inner).error().message, "unexpected end of input");
  EXPECT_EQ(Lookahead(inner).error().start, group[0].span_close);
}

TEST(Syntax, ExpectEndSkipsEmptyInvisibleGroups) {
  TokenStream tokens;
  tokens.push(none_group(""));
  Cursor c(tokens);
  EXPECT_TRUE(expect_end(c).ok());
  tokens.push(none_group("x"));
  Cursor d(tokens);
  Status leftover = expect_end(d);
  ASSERT_FALSE(leftover.ok());
  EXPECT_EQ(leftover.error().message, "unexpected token");
  // The error goes to the token inside the invisible group, since the group itself has no visible
  // text to point at.
  EXPECT_EQ(leftover.error().start, tokens[1].stream[0].span);
}

// ---- nesting and size ----------------------------------------------------------------------

std::string repeat(std::string_view piece, size_t n) {
  // Reserves the full length first, because the callers below ask for up to 100,000 copies. A
  // count of zero gives an empty string.
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(Syntax, DeepNestingIsAnError) {
  // Flat token sequences that would nest the parser far past the bound: three at 100,000
  // levels, the other forms at 5,000.
  const size_t big = 100000;
  const size_t n = 5000;
  // None of these nests delimiters, so the lexer accepts them and the depth arises only in the
  // parser. Between them they recurse through type arguments, references, pointers, return types,
  // bounds, trait objects, self types and where predicates. In the seventh, each ` as A>::B`
  // closes one of the opening `<`.
  const std::string sources[] = {
      "struct S(" + repeat("Box<", big) + "u8" + repeat(">", big) + ");",
      "struct S(" + repeat("&", big) + "u8);",
      "struct S<T: " + repeat("A<", big) + "u8" + repeat(">", big) + ">;",
      "struct S(" + repeat("*const ", n) + "u8);",
      "struct S(" + repeat("fn() -> ", n) + "u8);",
      "struct S(" + repeat("dyn A<", n) + "u8" + repeat(">", n) + ");",
      "struct S(" + repeat("<", n) + "T" + repeat(" as A>::B", n) + ");",
      "struct S where " + repeat("Box<", n) + "T" + repeat(">", n) + ": A;",
  };
  for (const std::string& source : sources) {
    TokenStream tokens = lex_ok(source);
    Result<ParsedItem> item = parse_item(tokens);
    // The text is cut to 40 characters because the longest sources run to hundreds of thousands,
    // and the start is enough to tell the forms apart.
    ASSERT_FALSE(item.ok()) << source.substr(0, 40);
    EXPECT_EQ(item.error().message, "nesting too deep") << source.substr(0, 40);
    // The error has to point at a real token of the input, even though parsing was given up
    // partway.
    EXPECT_NE(item.error().start, Span::call_site());
  }

  // Nesting within the bound still parses.
  Result<ParsedItem> fits =
      parse_item(lex_ok("struct S(" + repeat("Box<", 200) + "u8" + repeat(">", 200) + ");"));
  // Guards against lowering the bound too far: 200 levels have to parse, while 5,000 have to fail.
  EXPECT_TRUE(fits.ok());
}

TEST(Syntax, DeepGroupsAreAnError) {
  // Groups nested deeper than the lexer allows, as another token source could hand them over.
  for (Delimiter delimiter : {Delimiter::Parenthesis, Delimiter::Bracket, Delimiter::None}) {
    TokenStream inner = lex_ok("u8");
    // Builds from the inside out: each round wraps the current stream in one more group, so `u8`
    // ends up under 2,000 of them. Only `u8` goes through the lexer.
    for (size_t i = 0; i < 2000; ++i) {
      TokenStream outer;
      outer.group(delimiter, std::move(inner));
      // The moved-from stream is given a new value before the next round uses it.
      inner = std::move(outer);
    }
    Cursor cursor(inner);
    Result<Type> ty = parse_type(cursor);
    ASSERT_FALSE(ty.ok());
    EXPECT_EQ(ty.error().message, "nesting too deep");
  }
}

// Milliseconds of user CPU time, where the platform tells it apart, else of CPU time: the kernel's
// time (page faults of fresh memory, whose cost varies from machine to machine and over a
// machine's uptime) and other work on the machine are not the parser's growth.
double user_cpu_ms() {
#if defined(__unix__) || defined(__APPLE__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The time comes as whole seconds plus microseconds: 1 s and 500,000 µs make 1000 + 500 = 1500
  // ms. It covers the whole process since its start, so only the difference between two calls is
  // meaningful.
  return 1000.0 * static_cast<double>(usage.ru_utime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec) / 1000.0;
#else
  return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// User CPU milliseconds to parse an enum of `n` variants shaped `#[error("..")] V<i>(u8,
// Box<T>)` `times` times over: the best of three rounds. The clock may count in ticks of a few
// milliseconds, so each round does enough work to span several.
double enum_parse_ms(int n, int times) {
  std::string source = "enum E {";
  for (int i = 0; i < n; ++i) {
    // Numbering the variants gives each a distinct name and message: `#[error("v0")] V0(u8,
    // Box<T>),` and so on.
    source += " #[error(\"v" + std::to_string(i) + "\")] V" + std::to_string(i) + "(u8, Box<T>),";
  }
  source += " }";
  // Lexing happens once, before the clock is read, so that the figure covers parsing alone. The
  // same tokens are then parsed again in each repetition.
  TokenStream tokens = lex_ok(source);
  double best = 0;
  for (int round = 0; round < 3; ++round) {
    double start = user_cpu_ms();
    for (int i = 0; i < times; ++i) {
      Result<ParsedItem> item = parse_item(tokens);
      EXPECT_TRUE(item.ok());
      // The size is read only if parsing succeeded, so a failed parse is reported as a count of 0
      // and value() is not called on an error.
      EXPECT_EQ(item.ok() ? item.value().variants.size() : 0, static_cast<size_t>(n));
    }
    double elapsed = user_cpu_ms() - start;
    // The first round has to set the value, because the initial 0 would otherwise beat any
    // measurement. Taking the minimum drops rounds slowed by interference, which can only add
    // time.
    if (round == 0 || elapsed < best) best = elapsed;
  }
  return best;
}

TEST(Syntax, ParseTimeGrowsLinearly) {
  // The same number of variants in all, ten enums of n or one of 10 n: a linear parser takes
  // about as long for both (a large enum's records outgrow the caches, hence the room), a
  // quadratic one ten times as long.
  double small = enum_parse_ms(2000, 10);
  double large = enum_parse_ms(20000, 1);
  // If the small case takes 20 ms, the limit is 70 ms: a linear parser needs about 20 and a
  // quadratic one about 200. The fixed 10 ms matter when the small case is so quick that a coarse
  // clock reports close to 0, where a pure factor would leave no room.
  EXPECT_LT(large, 3 * small + 10) << small << " ms, then " << large << " ms";
}

}  // namespace
}  // namespace faultline
