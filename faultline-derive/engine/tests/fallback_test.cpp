#include "fallback.h"

#include <gtest/gtest.h>

#include <string>

#include "lib.h"
#include "syntax.h"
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
  const char* impl_generics;
  const char* ty;
  const char* ty_generics;
  const char* predicates;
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
                  testing::compile_error_source("\"some error\"") +
                      stubs(c.impl_generics, c.ty, c.ty_generics, c.predicates, c.where_clause))
        << c.item;
  }
}

TEST(Fallback, ErrorComesFirstAtItsSpans) {
  ParsedItem item = parse_ok("struct S { x: u8 }");
  const TokenStream out = fallback::expand(item, SpannedError::over(item.first, item.last, "bad"));
  ASSERT_GT(out.size(), testing::COMPILE_ERROR_TREES);
  testing::ErrorInvocation invocation = testing::error_invocation(out);
  ASSERT_NE(invocation.name, nullptr);
  EXPECT_EQ(invocation.name->span, item.first);
  EXPECT_EQ(invocation.braces->span, item.last);
  EXPECT_TRUE(out[testing::COMPILE_ERROR_TREES].is_punct('#'));
}

// Finds the first identifier `text` at the top level of `tokens`, from `from` on.
size_t find_ident(const TokenStream& tokens, std::string_view text, size_t from = 0) {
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
  EXPECT_TOKENS(out, testing::compile_error_source("\"union as errors are not supported\"") +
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
  EXPECT_TOKENS(
      out, testing::compile_error_source("\"missing #[error(\\\"...\\\")] display attribute\"") +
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
