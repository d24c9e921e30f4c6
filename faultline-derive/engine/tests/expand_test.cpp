#include "driver/expand.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gen/codegen.h"
#include "gen/fmt.h"
#include "model/ast.h"
#include "syntax/syntax.h"
#include "test_util.h"
#include "tokens/printer.h"

namespace faultline {
namespace {

using testing::canon;
using testing::lex_ok;
using testing::parse_ok;

// Joint spacing means something only before another punct, and for the `'` of a lifetime;
// elsewhere (a punct that stood before a template hole) it is cleared before comparing.
TokenStream normalized(TokenStream tokens) {
  // The parameter is a copy, so the trees can be edited in place without touching the caller's
  // stream.
  for (size_t i = 0; i < tokens.size(); ++i) {
    TokenTree& tree = tokens.trees()[i];
    // A group's contents are handled as a stream of their own, so its last token never counts what
    // follows the group as a neighbour.
    if (tree.is_group()) tree.stream = normalized(std::move(tree.stream));
    const bool before_punct = i + 1 < tokens.size() && tokens[i + 1].is_punct();
    // The first `:` of `::` stays joint because a punct follows it, while a `:` before an
    // identifier, or at the end of the stream, becomes Alone.
    if (tree.is_punct() && tree.ch != '\'' && !before_punct) tree.spacing = Spacing::Alone;
  }
  return tokens;
}

// Both sides are normalized and printed the same way, so the expected text can be written with
// ordinary Rust spacing. An empty expected string stands for an empty stream. Being a macro, it
// reports a failure at the line of the test that used it.
#define EXPECT_RUST(actual, expected_source) \
  EXPECT_EQ(to_string(normalized(actual)), to_string(normalized(lex_ok(expected_source))))

// Parses a type from its source text.
Type type_ok(const TokenStream& tokens) {
  Cursor cursor(tokens);
  auto ty = parse_type(cursor);
  EXPECT_TRUE(ty.ok()) << (ty.ok() ? "" : ty.error().message);
  // parse_type may stop early, so the whole stream must be used up; otherwise a valid prefix would
  // pass for the type in the row.
  EXPECT_TRUE(cursor.eof());
  // A failed parse is already recorded, and an empty Type lets the table loop go on to the next
  // row.
  return ty.ok() ? ty.take() : Type{};
}

// The fields of a struct as the model builds them.
struct ModelledStruct {
  // Members are destroyed in reverse order, so the fields go before the item and tokens they were
  // built from.
  TokenStream tokens;
  ParsedItem item;
  Vec<Field> fields;
};

void model_struct(std::string_view source, ModelledStruct& out) {
  out.tokens = lex_ok(source);
  out.item = parse_ok(out.tokens);
  auto input = Input::from_parsed(out.item, expand_shorthand);
  ASSERT_TRUE(input.ok()) << input.error().message;
  ASSERT_TRUE(input.value().struct_.has_value());
  out.fields = std::move(input.value().struct_->fields);
}

// Rows: item source, expected impl generics, ty generics and where clause ("" for nothing).
struct SplitCase {
  const char* item;
  const char* impl_generics;
  const char* ty_generics;
  const char* where_clause;
};

// Both `S` and `S<>` yield nothing, not an empty pair of angle brackets. Lifetimes keep their own
// written order when they move, and so do types and consts: `const N: u8, T, 'b, 'a` becomes `'b,
// 'a, N, T`. Each parameter takes its own comma along, which is why `T, 'a` ends as `'a, T, ` with
// a trailing one.
constexpr SplitCase SPLIT_CASES[] = {
    {"struct S;", "", "", ""},
    {"struct S<>;", "", "", ""},
    {"struct S<T>(T);", "<T>", "<T>", ""},
    {"struct S<'a, T, const N: usize>;", "<'a, T, const N: usize>", "<'a, T, N>", ""},
    // Lifetimes move to the front; the last lifetime had no comma, so one is inserted.
    {"struct S<T, 'a>;", "<'a, T, >", "<'a, T, >", ""},
    {"struct S<T, U, 'a, 'b>;", "<'a, 'b, T, U, >", "<'a, 'b, T, U, >", ""},
    {"struct S<const N: u8, T, 'b, 'a>;", "<'b, 'a, const N: u8, T, >", "<'b, 'a, N, T, >", ""},
    // Defaults are dropped, bounds kept.
    {"struct S<T: Clone = u8, 'a, const N: usize = 3>;", "<'a, T: Clone, const N: usize>",
     "<'a, T, N>", ""},
    {"struct S<T = String, U: ?Sized + Send = str>;", "<T, U: ?Sized + Send>", "<T, U>", ""},
    // Trailing commas are kept where they were written.
    {"struct S<'a: 'b, 'b, T: ?Sized + 'a,>;", "<'a: 'b, 'b, T: ?Sized + 'a, >", "<'a, 'b, T, >",
     ""},
    {"struct S<'b, 'a,>;", "<'b, 'a, >", "<'b, 'a, >", ""},
    // A colon without bounds says nothing and is left out.
    {"struct S<T:>;", "<T>", "<T>", ""},
    // Attributes stay on the impl's parameters; the type's arguments are bare names.
    {"struct S<#[cfg(x)] 'a, #[may_dangle] T: Default, #[cfg(y)] const N: u8>;",
     "< #[cfg(x)] 'a, #[may_dangle] T: Default, #[cfg(y)] const N: u8>", "<'a, T, N>", ""},
    {"struct S<T: Iterator<Item = u8>, F: Fn(u8) -> u8>;",
     "<T: Iterator<Item = u8>, F: Fn(u8) -> u8>", "<T, F>", ""},
    {"struct S<T> where T: Clone, u8: Into<T> { t: T }", "<T>", "<T>",
     "where T: Clone, u8: Into<T>"},
    {"struct S<T>(T) where T: Clone,;", "<T>", "<T>", "where T: Clone,"},
    {"struct S<T>(T) where;", "<T>", "<T>", ""},
    {"struct r#S<r#T, 'a>;", "<'a, r#T, >", "<'a, r#T, >", ""},
};

TEST(Expand, SplitForImplTable) {
  for (const SplitCase& c : SPLIT_CASES) {
    // Names the row in any failure below, since all rows share the same lines.
    SCOPED_TRACE(c.item);
    TokenStream tokens = lex_ok(c.item);
    ParsedItem item = parse_ok(tokens);
    // One call yields the three parts, which fit an impl as `impl<..> Trait for S<..> where ..`;
    // the first declares parameters, the second only names them.
    SplitGenerics split = split_for_impl(item.generics);
    EXPECT_RUST(split.impl_generics, c.impl_generics);
    EXPECT_RUST(split.ty_generics, c.ty_generics);
    EXPECT_RUST(split.where_clause, c.where_clause);
  }
}

TEST(Expand, SplitForImplKeepsTheUserSpans) {
  TokenStream tokens = lex_ok("struct S<T: Clone = u8, const N: usize>;");
  ParsedItem item = parse_ok(tokens);
  SplitGenerics split = split_for_impl(item.generics);
  // Input:  struct S < T : Clone = u8 , const N : usize > ;
  //         0      1 2 3 4 5     6 7  8 9     10 11 12   13
  // Output: < T : Clone , const N : usize >, every token from the input.
  const size_t from_input[] = {2, 3, 4, 5, 8, 9, 10, 11, 12, 13};
  // Input tokens 2 to 13 are twelve, and dropping `= u8` at 6 and 7 leaves ten. The size is
  // asserted first because the loop indexes by it.
  ASSERT_EQ(split.impl_generics.size(), std::size(from_input));
  for (size_t i = 0; i < std::size(from_input); ++i) {
    EXPECT_EQ(split.impl_generics[i].span, tokens[from_input[i]].span) << i;
  }
  // The five tokens are `<`, `T`, `,`, `N` and `>`, so `N` sits at index 3 and comes from input
  // token 10.
  ASSERT_EQ(split.ty_generics.size(), 5u);
  EXPECT_EQ(split.ty_generics[1].span, tokens[3].span);
  EXPECT_EQ(split.ty_generics[3].span, tokens[10].span);
}

TEST(Expand, PrivateMarkerIsOnePlainCallSiteIdent) {
  // This identifier appears in generated paths such as `::faultline::__private21::Backtrace`, so
  // it has to be a single token that can stand between two `::`.
  TokenTree marker = private_marker();
  EXPECT_TRUE(marker.is_ident());
  EXPECT_EQ(marker.text, "__private21");
  EXPECT_FALSE(marker.raw);
  EXPECT_EQ(marker.span, Span::call_site());
}

TEST(Expand, CallSiteIdentKeepsTextRawnessAndLocation) {
  for (const char* source : {"r#Type", "Plain", "r#match"}) {
    SCOPED_TRACE(source);
    TokenStream tokens = lex_ok(source);
    ASSERT_EQ(tokens.size(), 1u);
    const Ident written = tokens[0].as_ident();
    const Ident ident = call_site_ident(written);
    EXPECT_EQ(ident.text, written.text);
    EXPECT_EQ(ident.raw, written.raw);
    // The text is stored without `r#` and the prefix is kept as a flag; written() puts them
    // together again.
    EXPECT_EQ(ident.written(), source);
    const SpanInfo& info = current_spans().info(ident.span);
    EXPECT_EQ(info.kind, SpanInfo::Kind::LocatedAt);
    // In a LocatedAt span, `a` is the span that names resolve at and `b` the one that is shown.
    // The identifier therefore resolves at the call site while errors still point at the user's
    // token.
    EXPECT_EQ(info.a, Span::call_site().id);
    EXPECT_EQ(info.b, written.span.id);
    // The lookup follows the derived span to a real position, here the very start of the source.
    const SpanInfo location = current_spans().location(ident.span);
    EXPECT_EQ(location.line, 1u);
    EXPECT_EQ(location.column, 1u);
  }
}

// Rows: a type, and the printed type argument of the Option it is, or null when it is none.
struct OptionCase {
  const char* ty;
  const char* argument;
};

// Detection goes by syntax alone: the last path segment must be spelled `Option` and have exactly
// one argument in angle brackets, which is a type. That accepts `my::Option<E>` and rejects
// `Option<E>::Inner`, whose last segment is `Inner`. A lifetime, a const or an `Item = E` binding
// is not a type argument. References, parentheses and arrays around an Option are not looked
// through.
constexpr OptionCase OPTION_CASES[] = {
    {"Option<E>", "E"},
    {"std::option::Option<E>", "E"},
    {"::core::option::Option<E>", "E"},
    {"my::Option<E>", "E"},
    {"<X as Trait>::Option<E>", "E"},
    {"Option::<E>", "E"},
    {"Option<Box<dyn Error + Send>>", "Box<dyn Error + Send>"},
    {"Option<Option<u8>>", "Option<u8>"},
    {"Option<&'a str>", "&'a str"},
    {"Option<'a>", nullptr},
    {"Option<A, B>", nullptr},
    {"Option<>", nullptr},
    {"Option", nullptr},
    {"Option<Item = E>", nullptr},
    {"Option<N = 3>", nullptr},
    {"Option<3>", nullptr},
    {"Option(E)", nullptr},
    {"&Option<E>", nullptr},
    {"(Option<E>)", nullptr},
    {"[Option<E>; 1]", nullptr},
    {"r#Option<E>", nullptr},
    {"Option<E>::Inner", nullptr},
    {"option::Option<E>::Inner", nullptr},
    {"Maybe<E>", nullptr},
};

TEST(Expand, OptionDetectionTable) {
  for (const OptionCase& c : OPTION_CASES) {
    SCOPED_TRACE(c.ty);
    TokenStream tokens = lex_ok(c.ty);
    Type ty = type_ok(tokens);
    const Type* argument = type_parameter_of_option(ty);
    // The yes-or-no test, the argument lookup and unoptional_type must agree on each row.
    EXPECT_EQ(type_is_option(ty), c.argument != nullptr);
    if (c.argument) {
      // Fatal, because the next line dereferences the pointer.
      ASSERT_NE(argument, nullptr);
      EXPECT_RUST(argument->tokens, c.argument);
      EXPECT_RUST(unoptional_type(ty), c.argument);
    } else {
      EXPECT_EQ(argument, nullptr);
      // For a type that is no Option, unoptional_type gives the type back unchanged, so it can be
      // called without testing first.
      EXPECT_RUST(unoptional_type(ty), c.ty);
    }
  }
}

TEST(Expand, OptionIsSeenThroughInvisibleGroups) {
  // `$ty` with `Option<io::Error>`, and `Option<$ty>`.
  TokenStream whole;
  // The group has no visible delimiters, as when macro_rules substitutes a `$ty` fragment. Here it
  // holds the entire type; in the second stream only the argument is grouped.
  whole.push(testing::none_group("Option<io::Error>"));
  TokenStream argument = lex_ok("Option<");
  argument.push(testing::none_group("E"));
  argument.extend(lex_ok(">"));
  for (const TokenStream* tokens : {&whole, &argument}) {
    Type ty = type_ok(*tokens);
    EXPECT_TRUE(type_is_option(ty)) << to_string(*tokens);
  }
  EXPECT_RUST(unoptional_type(type_ok(whole)), "io::Error");
  // Looking inside the group does not loosen the name check. The temporary stream lives until the
  // end of this statement, longer than the type parsed from it.
  EXPECT_FALSE(type_is_option(type_ok(TokenStream().push(testing::none_group("Vec<E>")))));
}

TEST(Expand, UnoptionalTypeKeepsTheArgumentSpans) {
  TokenStream tokens = lex_ok("Option<io::Error>");
  Type ty = type_ok(tokens);
  TokenStream inner = unoptional_type(ty);
  // The input is `Option < io : : Error >`, seven tokens, and the argument is tokens 2 to 5.
  ASSERT_EQ(inner.size(), 4u);
  EXPECT_EQ(inner[0].span, tokens[2].span);
  EXPECT_EQ(inner[3].span, tokens[5].span);
}

// Rows: a struct, and the pattern that binds its fields.
struct PatCase {
  const char* item;
  const char* pat;
};

// Unit, empty brace and empty tuple structs share `{}`, since Rust accepts `S {}` as a pattern for
// all three. Tuple fields bind to `_0`, `_1` and so on because a bare number is no identifier.
// `r#` stays only where the name is a keyword: `r#type` keeps it, `r#ok` becomes `ok`.
constexpr PatCase PAT_CASES[] = {
    {"struct S;", "{}"},
    {"struct S {}", "{}"},
    {"struct S();", "{}"},
    {"struct S { a: u8, b: u16 }", "{ a, b }"},
    {"struct S { r#type: u8, r#ok: u8 }", "{ r#type, ok }"},
    {"struct S(u8);", "(_0)"},
    {"struct S(u8, u8, u8);", "(_0, _1, _2)"},
    {"struct S(#[source] E, pub(crate) u8,);", "(_0, _1)"},
};

TEST(Expand, FieldsPatTable) {
  for (const PatCase& c : PAT_CASES) {
    SCOPED_TRACE(c.item);
    ModelledStruct s;
    ASSERT_NO_FATAL_FAILURE(model_struct(c.item, s));
    EXPECT_RUST(fields_pat(s.fields), c.pat);
  }
}

TEST(Expand, FieldsPatGivesUnnamedBindingsTheMemberSpan) {
  ModelledStruct s;
  ASSERT_NO_FATAL_FAILURE(model_struct("struct S(u8, u8);", s));
  TokenStream pat = fields_pat(s.fields);
  ASSERT_EQ(pat.size(), 1u);
  ASSERT_TRUE(pat[0].is_group(Delimiter::Parenthesis));
  const TokenStream& inner = pat[0].stream;
  // The parentheses hold `_0`, `,` and `_1`, so the two bindings are at 0 and 2.
  ASSERT_EQ(inner.size(), 3u);
  // `_0` does not occur in the user's source; the member's span gives it a place to point to.
  EXPECT_EQ(inner[0].span, s.fields[0].member.span());
  EXPECT_EQ(inner[2].span, s.fields[1].member.span());
}

// Rows: a struct whose field 0 is converted from and whose field 1, if `with_backtrace`, is
// the backtrace to capture; the initializer expected.
struct FromCase {
  const char* item;
  bool with_backtrace;
  const char* initializer;
};

// The braced form with numeric names, `E { 0: source }`, also builds a tuple struct, so one shape
// serves both kinds. An Option field gets its value wrapped in `Some`. A plain backtrace field
// goes through `From::from`, while an optional one is wrapped directly.
constexpr FromCase FROM_CASES[] = {
    {"struct E { #[from] source: io::Error }", false, "{ source: source, }"},
    {"struct E(#[from] io::Error);", false, "{ 0: source, }"},
    {"struct E { #[from] cause: Option<io::Error> }", false,
     "{ cause: ::core::option::Option::Some(source), }"},
    {"struct E { #[from] cause: Option<io::Error>, backtrace: Backtrace }", true,
     "{ cause: ::core::option::Option::Some(source), backtrace: "
     "::core::convert::From::from(::faultline::__private21::Backtrace::capture()), }"},
    {"struct E { #[from] cause: io::Error, #[backtrace] trace: Option<Backtrace> }", true,
     "{ cause: source, trace: "
     "::core::option::Option::Some(::faultline::__private21::Backtrace::capture()), }"},
    {"struct E(#[from] io::Error, std::backtrace::Backtrace);", true,
     "{ 0: source, 1: ::core::convert::From::from(::faultline::__private21::Backtrace::capture()), "
     "}"},
    {"struct E { #[from] r#type: io::Error }", false, "{ r#type: source, }"},
};

TEST(Expand, FromInitializerTable) {
  for (const FromCase& c : FROM_CASES) {
    SCOPED_TRACE(c.item);
    ModelledStruct s;
    ASSERT_NO_FATAL_FAILURE(model_struct(c.item, s));
    // Ties the row's flag to its struct before fields[1] is used below.
    ASSERT_EQ(s.fields.size(), c.with_backtrace ? 2u : 1u);
    const Ident source_var{"source", false, Span::call_site()};
    TokenStream init =
        from_initializer(s.fields[0], c.with_backtrace ? &s.fields[1] : nullptr, source_var);
    EXPECT_RUST(init, c.initializer);
  }
}

// Rows: a struct whose field 0 is converted from, whose field 1 (with `with_backtrace`) is the
// backtrace and whose last field is the location; the initializer expected.
constexpr FromCase LOCATION_CASES[] = {
    {"struct E { #[from] cause: io::Error, #[location] at: &'static Location<'static> }", false,
     "{ cause: source, at: ::core::panic::Location::caller(), }"},
    {"struct E(#[from] Option<io::Error>, #[location] L);", false,
     "{ 0: ::core::option::Option::Some(source), 1: ::core::panic::Location::caller(), }"},
    {"struct E { #[from] cause: io::Error, trace: Backtrace, #[location] r#type: L }", true,
     "{ cause: source, trace: "
     "::core::convert::From::from(::faultline::__private21::Backtrace::capture()), "
     "r#type: ::core::panic::Location::caller(), }"},
};

TEST(Expand, FromInitializerFillsTheLocation) {
  for (const FromCase& c : LOCATION_CASES) {
    SCOPED_TRACE(c.item);
    ModelledStruct s;
    ASSERT_NO_FATAL_FAILURE(model_struct(c.item, s));
    // The location adds one field to the counts of the previous table: source and location, or
    // source, backtrace and location.
    ASSERT_EQ(s.fields.size(), c.with_backtrace ? 3u : 2u);
    const Ident source_var{"source", false, Span::call_site()};
    // The optional fourth argument is the location field. Its value is the same
    // `Location::caller()` for `&'static Location<'static>` and for `L`, so the written type plays
    // no part.
    TokenStream init = from_initializer(s.fields[0], c.with_backtrace ? &s.fields[1] : nullptr,
                                        source_var, &s.fields.back());
    EXPECT_RUST(init, c.initializer);
  }
}

TEST(Expand, FromInitializerUsesTheGivenSourceVariable) {
  ModelledStruct s;
  ASSERT_NO_FATAL_FAILURE(model_struct("struct E { #[from] cause: Option<io::Error> }", s));
  ASSERT_EQ(s.fields.size(), 1u);
  // Lexed apart from the struct, this span can be told from those of the struct and from the call
  // site, so finding it below shows that the given variable was used.
  const Span marked = lex_ok("x")[0].span;
  TokenStream init = from_initializer(s.fields[0], nullptr, Ident{"source", false, marked});
  ASSERT_EQ(init.size(), 1u);
  ASSERT_TRUE(init[0].is_group(Delimiter::Brace));
  EXPECT_EQ(init[0].span, Span::call_site());
  // cause : :: core :: option :: Option :: Some ( source ) ,
  const TokenStream& inner = init[0].stream;
  // Guards the unsigned subtraction that follows. The last tree is the trailing comma, so the one
  // before it is the argument list of `Some`.
  ASSERT_GE(inner.size(), 2u);
  const TokenTree& some_args = inner[inner.size() - 2];
  ASSERT_TRUE(some_args.is_group(Delimiter::Parenthesis));
  ASSERT_EQ(some_args.stream.size(), 1u);
  EXPECT_EQ(some_args.stream[0].span, marked);
}

TEST(Expand, UseAsDisplay) {
  // When no trait is needed there is no line at all, rather than an empty stream.
  EXPECT_FALSE(use_as_display(false).has_value());
  auto line = use_as_display(true);
  ASSERT_TRUE(line.has_value());
  // `as _` brings the trait's methods into scope without binding its name, so it cannot clash with
  // a user's type of that name.
  EXPECT_RUST(*line, "use ::faultline::__private21::AsDisplay as _;");
}

// --- spans of generated tokens ---

// A model built from source; the parsed item and tokens outlive it.
struct Modelled {
  TokenStream tokens;
  ParsedItem item;
  // model() moves both out of the input; a struct source fills this one and an enum source the
  // next.
  Opt<Struct> struct_;
  Opt<Enum> enum_;
};

void model(std::string_view source, Modelled& out) {
  out.tokens = lex_ok(source);
  out.item = parse_ok(out.tokens);
  auto input = Input::from_parsed(out.item, expand_shorthand);
  ASSERT_TRUE(input.ok()) << input.error().message;
  ASSERT_TRUE(input.value().validate().ok()) << input.value().validate().error().message;
  out.struct_ = std::move(input.value().struct_);
  out.enum_ = std::move(input.value().enum_);
}

// The first token tree (groups included, depth first) that is the identifier `text`.
const TokenTree* find_ident(const TokenStream& tokens, std::string_view text) {
  // The search visits a group's contents before the trees after it, so the result is the first
  // match in reading order. The pointer refers into `tokens`, which must outlive it; null means no
  // match.
  for (const TokenTree& tree : tokens) {
    if (tree.is_ident() && tree.text == text) return &tree;
    if (tree.is_group()) {
      if (const TokenTree* found = find_ident(tree.stream, text)) return found;
    }
  }
  return nullptr;
}

// Every token tree inside `tokens`, depth first, groups before their contents.
void flatten(const TokenStream& tokens, std::vector<const TokenTree*>& out) {
  for (const TokenTree& tree : tokens) {
    // A group takes one entry for itself and none for its closing delimiter, which matters to
    // tests that count positions in the list. The pointers stay valid only while the stream lives
    // unchanged.
    out.push_back(&tree);
    if (tree.is_group()) flatten(tree.stream, out);
  }
}

// The top-level trees from the `index`-th `impl` keyword's attributes (the two `#[...]` before
// it) to the impl's body, as a stream.
TokenStream nth_impl(const TokenStream& output, size_t index) {
  size_t seen = 0;
  for (size_t i = 0; i < output.size(); ++i) {
    // The counter moves only on an `impl` keyword, because the left side is tested first. Keywords
    // nested in a body are not top-level trees and are not counted.
    if (!output[i].is_keyword("impl") || seen++ != index) continue;
    TokenStream item;
    // The two attributes are four trees, `#` and `[..]` twice. The check on i keeps the unsigned
    // subtraction from wrapping.
    for (size_t j = i >= 4 ? i - 4 : 0; j < output.size(); ++j) {
      item.push(output[j]);
      // The first brace group after the keyword is the body and ends the item.
      if (j > i && output[j].is_group(Delimiter::Brace)) break;
    }
    return item;
  }
  // Asking for an impl that does not exist gives an empty stream, which lets a test check that
  // there are no more.
  return {};
}

// A generated token shown at a user token but resolving names at the call site.
bool at_user(Span span, Span user) {
  const SpanInfo& info = current_spans().info(span);
  // A token that merely carries the user's own span fails this check, so it tells generated tokens
  // from copied ones.
  return info.kind == SpanInfo::Kind::LocatedAt && info.a == Span::call_site().id &&
         info.b == user.id;
}

TEST(Expand, FromImplHeaderCarriesTheFromAttributeSpan) {
  Modelled m;
  ASSERT_NO_FATAL_FAILURE(model("#[error(\"x\")] struct E { #[from] cause: io::Error }", m));
  ASSERT_TRUE(m.struct_.has_value());
  const Span from_span = m.struct_->fields[0].attrs.from->span;
  ASSERT_NE(from_span, Span::call_site());
  const Span io_span = m.struct_->fields[0].ty->tokens[0].span;
  const TokenStream out = impl_struct(std::move(*m.struct_));
  const TokenStream from = nth_impl(out, 2);
  EXPECT_RUST(from,
              "#[allow(deprecated, unused_qualifications,)] #[automatically_derived] impl "
              "::core::convert::From<io::Error> for E { #[allow(clippy::redundant_field_names)] "
              "fn from(source: io::Error) -> Self { E { cause: source, } } }");
  // #[allow(..)] is call-site; `#`, `[automatically_derived]`, `::core::convert::From`, `<`,
  // `>` and `for` are shown at the attribute; `impl` and the body's braces carry the attribute's
  // own span, so a conflicting impl is reported as in the user's code; the types keep their
  // spans.
  // # [allow] # [automatically_derived] impl :: core :: convert :: From < io :: Error > for E {}
  // 0 1       2 3                       4    5 6 7    8 9 10      11 12 13 14 15 18    19 20 21 22
  ASSERT_EQ(from.size(), 23u);
  EXPECT_EQ(from[0].span, Span::call_site());
  EXPECT_EQ(from[1].span, Span::call_site());
  for (size_t i : {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 19, 20}) {
    EXPECT_TRUE(at_user(from[i].span, from_span)) << i << ": " << to_string(from[i]);
  }
  EXPECT_TRUE(at_user(from[3].stream[0].span, from_span));
  EXPECT_EQ(from[4].span, from_span);
  EXPECT_EQ(from[22].span, from_span);
  EXPECT_EQ(from[22].span_open, from_span);
  EXPECT_EQ(from[22].span_close, from_span);
  EXPECT_EQ(from[15].span, io_span);
  EXPECT_EQ(from[21].text, "E");
  EXPECT_EQ(current_spans().info(from[21].span).kind, SpanInfo::Kind::LocatedAt);
  // Inside the conversion function, only the parameter takes the attribute's span.
  std::vector<const TokenTree*> body;
  flatten(from[22].stream, body);
  for (const TokenTree* tree : body) {
    if (tree->is_ident() && tree->text == "source") {
      EXPECT_EQ(tree->span, from_span);
    } else if (tree->is_keyword("fn") || tree->is_keyword("Self") || tree->is_punct('#') ||
               tree->is_punct('-') || tree->is_punct(',')) {
      EXPECT_EQ(tree->span, Span::call_site()) << to_string(*tree);
    }
  }
}

// With a location field the conversion tracks its caller; the header is unchanged.
TEST(Expand, FromWithALocationTracksItsCaller) {
  const char* const cases[][2] = {
      {"#[error(\"x\")] struct E { #[from] cause: io::Error, #[location] at: L }",
       "#[allow(deprecated, unused_qualifications,)] #[automatically_derived] impl "
       "::core::convert::From<io::Error> for E { #[allow(clippy::redundant_field_names)] "
       "#[track_caller] fn from(source: io::Error) -> Self { E { cause: source, at: "
       "::core::panic::Location::caller(), } } }"},
      // A location without #[from] is an ordinary field: no conversion, nothing tracked.
      {"#[error(\"x\")] enum E { A(#[from] io::Error, #[location] L), B { #[location] at: L } }",
       "#[allow(deprecated, unused_qualifications,)] #[automatically_derived] impl "
       "::core::convert::From<io::Error> for E { #[allow(clippy::redundant_field_names)] "
       "#[track_caller] fn from(source: io::Error) -> Self { E::A { 0: source, 1: "
       "::core::panic::Location::caller(), } } }"},
  };
  for (const auto& [item, expected] : cases) {
    SCOPED_TRACE(item);
    Modelled m;
    ASSERT_NO_FATAL_FAILURE(model(item, m));
    // Each row fills just one of the two models, so the struct test also picks the right builder
    // for the enum row.
    const TokenStream out =
        m.struct_ ? impl_struct(std::move(*m.struct_)) : impl_enum(std::move(*m.enum_));
    // `#[track_caller]` makes `Location::caller()` report the place that called `from`, such as
    // the `?` that converted the error, and not a line inside the generated function.
    EXPECT_RUST(nth_impl(out, 2), expected);
    // No fourth impl follows, so variant `B`, with a location but no `#[from]`, adds none.
    EXPECT_TRUE(nth_impl(out, 3).empty());
  }
}

TEST(Expand, TransparentSourceCarriesTheKeywordSpan) {
  Modelled m;
  ASSERT_NO_FATAL_FAILURE(model("#[error(transparent)] struct W(io::Error);", m));
  ASSERT_TRUE(m.struct_.has_value());
  const Span keyword = m.struct_->attrs.transparent->span;
  const TokenStream out = impl_struct(std::move(*m.struct_));
  const TokenTree* source_fn = find_ident(out, "source");
  ASSERT_NE(source_fn, nullptr);
  EXPECT_EQ(source_fn->span, Span::call_site());  // `fn source`
  const TokenStream error_impl = nth_impl(out, 0);
  const TokenTree& body = error_impl[error_impl.size() - 1];
  // fn source ( .. ) -> .. { use ..; ::faultline::__private21::Error::source(self.0.as_dyn_error())
  // }
  const TokenTree& method_body = body.stream[body.stream.size() - 1];
  ASSERT_TRUE(method_body.is_group(Delimiter::Brace));
  std::vector<const TokenTree*> trees;
  flatten(method_body.stream, trees);
  bool after_use = false;
  for (const TokenTree* tree : trees) {
    if (tree->is_punct(';')) {
      after_use = true;
      continue;
    }
    if (!after_use) continue;
    if (tree->is_ident() && tree->text == "__private21") {
      EXPECT_EQ(tree->span, Span::call_site());
    } else if (tree->is_literal()) {
      EXPECT_EQ(tree->text, "0");
    } else if ((tree->is_ident() && tree->text == "as_dyn_error") ||
               (tree->is_group() && tree->stream.empty())) {
      // The call that fails for a field that is no error carries the keyword's own span.
      EXPECT_EQ(tree->span, keyword) << to_string(*tree);
    } else if (tree->is_punct('.')) {
      // `self.0` is shown at the keyword, `.as_dyn_error()` carries its span.
      EXPECT_TRUE(tree->span == keyword || at_user(tree->span, keyword));
    } else {
      EXPECT_TRUE(at_user(tree->span, keyword)) << to_string(*tree);
    }
  }
  EXPECT_TRUE(after_use);
}

TEST(Expand, OptionalSourceSpans) {
  Modelled m;
  ASSERT_NO_FATAL_FAILURE(
      model("#[error(\"x\")] struct E { #[source] src: Option<io::Error> }", m));
  ASSERT_TRUE(m.struct_.has_value());
  const Span source_span = m.struct_->fields[0].source_span();
  const Span member_span = m.struct_->fields[0].member.span();
  ASSERT_NE(source_span, member_span);
  const TokenStream out = impl_struct(std::move(*m.struct_));
  const TokenStream error_impl = nth_impl(out, 0);
  std::vector<const TokenTree*> trees;
  flatten(error_impl, trees);
  // ... Some ( self . src . as_ref ( ) ? . as_dyn_error ( ) )
  size_t some = 0;
  while (some < trees.size() && !(trees[some]->is_ident() && trees[some]->text == "Some")) ++some;
  ASSERT_LT(some + 11, trees.size());
  const char* expected[] = {"(",  "self", ".", "src",          ".", "as_ref",
                            "()", "?",    ".", "as_dyn_error", "()"};
  // Generated tokens are shown at the attribute or the field and resolve at the call site; the
  // field's name is the user's token, and so is the span of the `.as_dyn_error()` call.
  const Span spans[] = {Span::call_site(), source_span, source_span, member_span,
                        member_span,       member_span, member_span, member_span,
                        source_span,       source_span, source_span};
  const bool generated[] = {false, true, true, false, true, true, true, true, false, false, false};
  size_t at = some + 1;
  for (size_t i = 0; i < std::size(expected); ++i, ++at) {
    const TokenTree* tree = trees[at];
    std::string text = tree->is_group() ? (tree->delimiter == Delimiter::Parenthesis ? "(" : "?")
                                        : to_string(*tree);
    if (tree->is_group() && tree->stream.empty()) text = "()";
    EXPECT_EQ(text, expected[i]) << i;
    if (generated[i]) {
      EXPECT_TRUE(at_user(tree->span, spans[i])) << i << ": " << text;
    } else {
      EXPECT_EQ(tree->span, spans[i]) << i << ": " << text;
    }
  }
}

TEST(Expand, ProvideDelegationUsesTheMemberSpanAndACallSiteRequest) {
  Modelled m;
  ASSERT_NO_FATAL_FAILURE(
      model("#[error(\"x\")] struct E { #[source] src: io::Error, backtrace: Backtrace }", m));
  ASSERT_TRUE(m.struct_.has_value());
  const Span member_span = m.struct_->fields[0].member.span();
  const TokenStream out = impl_struct(std::move(*m.struct_));
  const TokenTree* provide = find_ident(out, "faultline_provide");
  ASSERT_NE(provide, nullptr);
  // The delegating call is shown at the field, so a complaint about that call points at the field
  // it concerns.
  EXPECT_TRUE(at_user(provide->span, member_span));
  std::vector<const TokenTree*> trees;
  flatten(out, trees);
  size_t requests = 0;
  for (const TokenTree* tree : trees) {
    if (tree->is_ident() && tree->text == "request") {
      // The parameter and its uses need the same hygiene, or the uses would not find the
      // parameter.
      EXPECT_EQ(tree->span, Span::call_site());
      ++requests;
    }
    if (tree->is_ident() && tree->text == "provide_ref") EXPECT_EQ(tree->span, Span::call_site());
  }
  EXPECT_EQ(requests, 3u);  // the parameter, the delegation, `request.provide_ref`
}

TEST(Expand, EnumSourceArmSpans) {
  Modelled m;
  ASSERT_NO_FATAL_FAILURE(model(
      "enum E { #[error(\"a\")] A(#[from] io::Error), #[error(transparent)] B(fmt::Error) }", m));
  ASSERT_TRUE(m.enum_.has_value());
  const Span from_span = m.enum_->variants[0].fields[0].attrs.from->span;
  const Span keyword = m.enum_->variants[1].attrs.transparent->span;
  const TokenStream out = impl_enum(std::move(*m.enum_));
  const TokenStream error_impl = nth_impl(out, 0);
  std::vector<const TokenTree*> trees;
  flatten(error_impl, trees);
  std::vector<Span> dyn_error_spans;
  std::vector<Span> transparent_spans;
  for (const TokenTree* tree : trees) {
    if (tree->is_ident() && tree->text == "as_dyn_error") dyn_error_spans.push_back(tree->span);
    if (tree->is_ident() && tree->text == "transparent") transparent_spans.push_back(tree->span);
  }
  ASSERT_EQ(dyn_error_spans.size(), 2u);
  EXPECT_EQ(dyn_error_spans[0], from_span);
  EXPECT_EQ(dyn_error_spans[1], keyword);
  // The pattern's binding is call-site, the use in the expression is shown at the keyword.
  ASSERT_EQ(transparent_spans.size(), 2u);
  EXPECT_EQ(transparent_spans[0], Span::call_site());
  EXPECT_TRUE(at_user(transparent_spans[1], keyword));
}
}  // namespace
}  // namespace faultline
