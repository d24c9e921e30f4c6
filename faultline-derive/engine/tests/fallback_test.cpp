#include "gen/fallback.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/lib.h"
#include "syntax/syntax.h"
#include "test_util.h"

namespace faultline {
namespace {

using testing::canon;
using testing::lex_ok;
using testing::parse_ok;

// The stubs for a type named `ty` with parameters `impl_generics`/`ty_generics`, the user's
// predicates (each with its comma) and the Display stub's where clause.
std::string stubs(const std::string& impl_generics, const std::string& ty,
                  const std::string& ty_generics, const std::string& predicates,
                  const std::string& where_clause) {
  // Empty pieces leave double spaces, so the result suits a comparison by tokens, not by
  // characters. The `for<'workaround>` makes the Debug bound higher-ranked: Rust then puts off
  // checking it, where a plain bound that is false for a concrete type would be a second error at
  // the impl.
  return "#[allow(unused_qualifications)] #[automatically_derived] impl " + impl_generics +
         " ::faultline::__private21::Error for " + ty + " " + ty_generics + " where " + predicates +
         " for<'workaround> " + ty + " " + ty_generics +
         " : ::core::fmt::Debug, {} "
         "#[allow(unused_qualifications)] #[automatically_derived] impl " +
         impl_generics + " ::core::fmt::Display for " + ty + " " + ty_generics + " " +
         where_clause +
         " { fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result { "
         "::core::unreachable!() } }";
}

// Rows: the item, then the pieces of the expected stubs.
struct FallbackCase {
  const char* item;
  // Keeps bounds and const types but drops defaults; ty_generics keeps just the names. `<T: Clone
  // = u8>` gives `<T: Clone>` here and `<T>` there.
  const char* impl_generics;
  const char* ty;
  const char* ty_generics;
  // The last predicate gets a comma even if the source has none, because the Debug bound follows
  // it in the Error stub.
  const char* predicates;
  // The user's clause with its own trailing comma or lack of one; a bare `where` with no
  // predicates gives nothing.
  const char* where_clause;
};

constexpr FallbackCase FALLBACK_CASES[] = {
    {"#[error(\"u\")] union U { a: u8, b: f32 }", "", "U", "", "", ""},
    {"struct Plain;", "", "Plain", "", "", ""},
    {"enum E<T> where T: Trait { A(T) }", "<T>", "E", "<T>", "T: Trait,", "where T: Trait"},
    {"enum E<T> where T: Trait, { A(T) }", "<T>", "E", "<T>", "T: Trait,", "where T: Trait,"},
    {"struct S<T, U>(T, U) where T: Clone, U: Copy;", "<T, U>", "S", "<T, U>", "T: Clone, U: Copy,",
     "where T: Clone, U: Copy"},
    {"struct S<T>(T) where;", "<T>", "S", "<T>", "", ""},
    {"enum E<T> { A(T) }", "<T>", "E", "<T>", "", ""},
    {"struct r#Type { x: u8 }", "", "r#Type", "", "", ""},
    {"struct S<'a, T: Clone = u8, const N: usize = 3>(&'a [T; N]);",
     "<'a, T: Clone, const N: usize>", "S", "<'a, T, N>", "", ""},
};

TEST(Fallback, StubsTable) {
  for (const FallbackCase& c : FALLBACK_CASES) {
    ParsedItem item = parse_ok(c.item);
    const TokenStream out =
        fallback::expand(item, SpannedError::over(item.first, item.last, "some error"));
    EXPECT_TOKENS(out,
                  testing::compile_error_source(c.ty, "\"some error\"") +
                      stubs(c.impl_generics, c.ty, c.ty_generics, c.predicates, c.where_clause))
        << c.item;
  }
}

TEST(Fallback, ErrorComesFirstAtItsSpans) {
  ParsedItem item = parse_ok("struct S { x: u8 }");
  const TokenStream out = fallback::expand(item, SpannedError::over(item.first, item.last, "bad"));
  ASSERT_GT(out.size(), testing::COMPILE_ERROR_ITEM_TREES);
  testing::ErrorInvocation invocation = testing::error_invocation(out);
  ASSERT_NE(invocation.name, nullptr);
  EXPECT_EQ(invocation.name->span, item.first);
  EXPECT_EQ(invocation.braces->span, item.last);
  EXPECT_TRUE(out[testing::COMPILE_ERROR_ITEM_TREES].is_punct('#'));
}

// Finds the first identifier `text` at the top level of `tokens`, from `from` on.
size_t find_ident(const TokenStream& tokens, std::string_view text, size_t from = 0) {
  // Doesn't look inside groups and ignores rawness, so "Type" also finds `r#Type`. Without a match
  // it returns the size, which callers must rule out before indexing.
  for (size_t i = from; i < tokens.size(); ++i) {
    if (tokens[i].is_ident() && tokens[i].text == text) return i;
  }
  return tokens.size();
}

TEST(Fallback, SpansOfNameGenericsAndFixedTokens) {
  ParsedItem item = parse_ok("enum r#Type<T> where T: Trait { A(T) }");
  ASSERT_TRUE(item.generics.where_clause.has_value());
  const TokenStream out = fallback::expand(item, SpannedError::at(item.ident.span, "bad"));

  // The name keeps its source location and rawness, with call-site resolution.
  const size_t name = find_ident(out, "Type");
  ASSERT_LT(name, out.size());
  EXPECT_TRUE(out[name].raw);
  const SpanInfo& info = current_spans().info(out[name].span);
  // In a LocatedAt span, `a` says where the name resolves and `b` where it is located.
  EXPECT_EQ(info.kind, SpanInfo::Kind::LocatedAt);
  EXPECT_EQ(info.a, Span::call_site().id);
  EXPECT_EQ(info.b, item.ident.span.id);

  // Fixed tokens are call-site; the user's generics and predicates keep their spans.
  const size_t impl = find_ident(out, "impl");
  ASSERT_LT(impl + 1, out.size());
  EXPECT_EQ(out[impl].span, Span::call_site());
  EXPECT_EQ(out[impl + 1].span, item.generics.lt->span);
  const size_t where = find_ident(out, "where");
  ASSERT_LT(where + 1, out.size());
  EXPECT_EQ(out[where].span, Span::call_site());
  EXPECT_EQ(out[where + 1].span, item.generics.where_clause->predicates[0].tokens[0].span);
  const size_t workaround = find_ident(out, "workaround");
  ASSERT_LT(workaround, out.size());
  EXPECT_EQ(out[workaround].span, Span::call_site());

  // The Display stub repeats the user's where clause, keyword included.
  const size_t display_where = find_ident(out, "where", where + 1);
  ASSERT_LT(display_where, out.size());
  EXPECT_EQ(out[display_where].span, item.generics.where_clause->where_token.span);
}

// The types of the `From` stubs in an expansion, each printed canonically, in order.
std::vector<std::string> from_stub_types(const TokenStream& out) {
  std::vector<std::string> types;
  for (size_t i = 0; i + 2 < out.size(); ++i) {
    if (!out[i].is_keyword("From") || !out[i + 1].is_punct('<')) continue;
    TokenStream ty;
    size_t depth = 0;
    for (size_t j = i + 2; j < out.size(); ++j) {
      if (out[j].is_punct('<')) ++depth;
      if (out[j].is_punct('>') && depth-- == 0) break;
      ty.push(out[j]);
    }
    types.push_back(std::string(to_string(ty)));
  }
  return types;
}

// Rows: the item, the index of the field (counted over the whole item) whose first attribute
// the error is spanned over (-1: the error is at the item), then the types the `From` stubs
// convert from, as Rust source.
struct FromStubCase {
  const char* item;
  int error_field;
  std::vector<std::string> types;
};

TEST(Fallback, FromStubsOnePerDistinctTypeOfAFromField) {
  const FromStubCase cases[] = {
      {"enum E { A(#[from] io::Error), B(#[from] io::Error), C { #[from] p: ParseIntError }, "
       "D(#[from] Option<fmt::Error>), E(#[source] Other), F }",
       -1,
       {"io::Error", "ParseIntError", "fmt::Error"}},
      {"struct S { #[from] cause: io::Error }", -1, {"io::Error"}},
      // Not a conversion: someone else's attribute, a source, no attribute.
      {"struct S(#[from(x)] A, #[from = 1] B, #[source] C, D);", -1, {}},
      // A type mentioning a type parameter could overlap `impl<T> From<T> for T`.
      {"enum E<'a, T, const N: usize> { A(#[from] Box<T>), B(#[from] Vec<(u8, T)>), "
       "C(#[from] &'a [u8; N]), D(#[from] T::Err), E(#[from] Box<Self>) }",
       -1,
       {"&'a [u8; N]"}},
      // The field whose attribute is in error gets none; the others keep theirs.
      {"enum E { A(#[from] #[from] io::Error), B(#[from] u8) }", 0, {"u8"}},
      {"struct S { #[from] a: A, #[from] b: B }", 1, {"A"}},
  };
  for (const FromStubCase& c : cases) {
    ParsedItem item = parse_ok(c.item);
    std::vector<const ParsedField*> fields;
    for (const ParsedField& field : item.fields.fields) fields.push_back(&field);
    for (const ParsedVariant& variant : item.variants) {
      for (const ParsedField& field : variant.fields.fields) fields.push_back(&field);
    }
    SpannedError error = SpannedError::over(item.first, item.last, "bad");
    if (c.error_field >= 0) {
      // As validation reports a bad `#[from]`: over the field's (here the last) from attribute.
      const Attribute& attribute = fields[static_cast<size_t>(c.error_field)]->attrs.back();
      error = SpannedError::over(attribute.pound, attribute.bracket, "bad");
    }
    const TokenStream out = fallback::expand(item, FL_MOVE(error));
    std::vector<std::string> expected;
    for (const std::string& ty : c.types) expected.push_back(canon(ty));
    EXPECT_EQ(from_stub_types(out), expected) << c.item;
  }
}

TEST(Fallback, FromStubKeepsTheItemsGenericsAndNeverRuns) {
  ParsedItem item = parse_ok("enum E<'a, T> where T: Clone { A(#[from] &'a str, T) }");
  const TokenStream out = fallback::expand(item, SpannedError::at(item.ident.span, "bad"));
  EXPECT_TOKENS(out, testing::compile_error_source("E", "\"bad\"") +
                         stubs("<'a, T>", "E", "<'a, T>", "T: Clone,", "where T: Clone") +
                         "#[allow(deprecated, unused_qualifications)] #[automatically_derived] "
                         "impl<'a, T> ::core::convert::From<&'a str> for E<'a, T> where T: Clone "
                         "{ fn from(_: &'a str) -> Self { ::core::unreachable!() } }");
}

TEST(DeriveError, ParseErrorStandsAlone) {
  for (const char* source : {"fn f() {}", "struct", "struct S { x: }", "enum E { A B }"}) {
    const TokenStream tokens = lex_ok(source);
    auto parsed = parse_item(tokens);
    ASSERT_FALSE(parsed.ok()) << source;
    const TokenStream out = derive_error(tokens);
    EXPECT_EQ(to_string(out), to_string(to_compile_error(parsed.error()))) << source;
    EXPECT_EQ(out.size(), testing::COMPILE_ERROR_TREES) << source;
  }
}

TEST(DeriveError, UnionGetsTheErrorAndBothStubs) {
  const TokenStream tokens = lex_ok("#[error(\"u {a}\")] union U { a: u8, b: f32 }");
  const TokenStream out = derive_error(tokens);
  EXPECT_TOKENS(out, testing::compile_error_source("U", "\"union as errors are not supported\"") +
                         stubs("", "U", "", "", ""));
  // The error covers the whole item: it starts at `#` and ends at the body's braces.
  testing::ErrorInvocation invocation = testing::error_invocation(out);
  ASSERT_NE(invocation.name, nullptr);
  EXPECT_EQ(invocation.name->span, tokens[0].span);
  EXPECT_EQ(invocation.braces->span, tokens[tokens.size() - 1].span);
}

TEST(DeriveError, ValidationErrorGetsTheStubsForTheEnum) {
  const TokenStream tokens = lex_ok("enum E<T> { #[error(\"a\")] A(T), B }");
  const TokenStream out = derive_error(tokens);
  EXPECT_TOKENS(out, testing::compile_error_source(
                         "E", "\"missing #[error(\\\"...\\\")] display attribute\"") +
                         stubs("<T>", "E", "<T>", "", ""));
  // Spanned over the variant `B`.
  const TokenTree& body = tokens[tokens.size() - 1];
  const TokenTree& b = body.stream[body.stream.size() - 1];
  ASSERT_TRUE(b.is_ident());
  testing::ErrorInvocation invocation = testing::error_invocation(out);
  ASSERT_NE(invocation.name, nullptr);
  EXPECT_EQ(invocation.name->span, b.span);
  EXPECT_EQ(invocation.braces->span, b.span);
}

}  // namespace
}  // namespace faultline
