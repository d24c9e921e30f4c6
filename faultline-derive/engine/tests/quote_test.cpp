/*
 * Checks that quote() turns a template string into tokens, replacing each `$name` with the tokens
 * given for that name, and that the result has the right text, spacing and spans. The helpers that
 * list a template's holes and compare them with the given names are tested on their own. Mistaken
 * templates behave differently with and without NDEBUG, so one of two tests is compiled for them.
 */
#include "tokens/quote.h"

#include <gtest/gtest.h>

#include <vector>

#include "cli/quote_holes.h"
#include "test_util.h"

namespace faultline {
namespace {

using testing::dump;
using testing::lex_ok;

// Collects the spans of every token tree and delimiter, depth first.
void collect_spans(const TokenStream& ts, std::vector<uint32_t>& out) {
  for (const TokenTree& t : ts) {
    // A group adds its own span, its open delimiter, its contents and its close delimiter, so
    // `[z]` yields four ids.
    out.push_back(t.span.id);
    if (t.is_group()) {
      out.push_back(t.span_open.id);
      collect_spans(t.stream, out);
      out.push_back(t.span_close.id);
    }
  }
}

TEST(Quote, FillsHolesAtTopLevelAndInGroups) {
  TokenStream ty = lex_ok("Vec<T>");
  TokenStream body = lex_ok("self.0.fmt(f)");
  TokenStream out =
      quote("impl $ty { fn f(&self, f: &mut $ty) -> ::core::fmt::Result { $body } } $ty",
            {{"ty", ty}, {"body", body}});
  EXPECT_TOKENS(out,
                "impl Vec<T> { fn f(&self, f: &mut Vec<T>) -> ::core::fmt::Result "
                "{ self.0.fmt(f) } } Vec<T>");
}

// A group holding one hole alone takes the hole's stream rather than a copy: the output's
// tokens are still its own, whether the hole was lent, given, or given and used twice.
TEST(Quote, GroupHoldingOneHole) {
  TokenStream lent = lex_ok("a b");
  TokenStream out =
      quote("{ $lent } ( $given ) [ $given ]", {{"lent", lent}, {"given", lex_ok("c")}});
  EXPECT_TOKENS(out, "{ a b } ( c ) [ c ]");
  // Overwriting the output shows any sharing: `lent` would turn into `z b`, or the second use of
  // `given` into `y`.
  out.trees()[0].stream.trees()[0] = TokenTree::make_ident("z", false, Span{});
  out.trees()[1].stream.trees()[0] = TokenTree::make_ident("y", false, Span{});
  EXPECT_TOKENS(out, "{ z b } ( y ) [ c ]");
  EXPECT_TOKENS(lent, "a b");
}

// A hole takes a single token, an identifier or a stream; the empty stream for c leaves nothing
// behind.
TEST(Quote, HoleKinds) {
  Ident raw{"match", true, Span{}};
  TokenStream out = quote("$a $b $c $d", {{"a", TokenTree::make_literal("1u8", Span{})},
                                          {"b", raw},
                                          {"c", TokenStream{}},
                                          {"d", lex_ok("x y")}});
  EXPECT_EQ(dump(out), "L:1u8 I:r#match I:x I:y");
}

TEST(Quote, FixedTokensTakeTheGivenSpanHoleTokensKeepTheirs) {
  SpanTable table;
  SpanTableScope scope(table);
  Span fixed = table.add_input();
  TokenStream hole = lex_ok("a");
  Span hole_span = hole[0].span;
  // With equal spans the comparison below could not tell hole tokens from fixed ones.
  ASSERT_NE(hole_span, fixed);
  TokenStream out = quote_spanned(fixed, "x::y($h, [z])", {{"h", hole}});
  std::vector<uint32_t> spans;
  collect_spans(out, spans);
  // The length is copied from the result, so the dump at the end is what checks the number of
  // tokens.
  std::vector<uint32_t> expected(spans.size(), fixed.id);
  // x : : y ( open  a  , [ open z close ] close ): the hole token sits after the open paren.
  expected[6] = hole_span.id;
  EXPECT_EQ(spans, expected);
  EXPECT_EQ(dump(out), "I:x J:: P:: I:y (I:a P:, [I:z])");
}

TEST(Quote, CallSiteByDefault) {
  TokenStream out = quote("#[doc = \"x\"] fn f() {}");
  std::vector<uint32_t> spans;
  collect_spans(out, spans);
  for (uint32_t id : spans) EXPECT_EQ(id, 0u);
}

// In the dump J is a punct joined to the next token and P one standing alone: `+=` gives J:+ P:=,
// while the `&` before `'b` stays alone.
TEST(Quote, SpacingMatchesTheTemplate) {
  EXPECT_EQ(dump(quote("::core 'a &'b x+=1 ->")),
            "J:: P:: I:core J:' I:a P:& J:' I:b I:x J:+ P:= L:1 J:- P:>");
}

TEST(Quote, DollarNotBeforeAnIdentifierStays) {
  EXPECT_EQ(dump(quote("$ ($x) $", {{"x", lex_ok("1")}})), "P:$ (L:1) P:$");
}

TEST(Quote, TemplateHoles) {
  // Names are listed once each, in order of first use, including those inside groups.
  EXPECT_EQ(
      std::vector<std::string>(template_holes("impl $g X for $ty $g { fn f() { $body $ty } }")),
      (std::vector<std::string>{"g", "ty", "body"}));
  EXPECT_TRUE(template_holes("no holes, $ 1").empty());
  // A template that does not lex has no holes, rather than raising an error.
  EXPECT_TRUE(template_holes("(").empty());
}

TEST(Quote, CheckHoles) {
  EXPECT_EQ(check_holes("$a { $b }", {"a", "b"}), "");
  EXPECT_EQ(check_holes("$a { $b }", {"a"}), "missing hole `b`");
  EXPECT_EQ(check_holes("$a", {"a", "c"}), "unused hole `c`");
  EXPECT_EQ(check_holes("[$x]", {"y"}), "missing hole `x`, unused hole `y`");
}

#ifndef NDEBUG
// The checks are asserts, which exist only without NDEBUG.
TEST(QuoteDeathTest, MissingOrUnusedHoleAsserts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)quote("$a"), "hole that was not given");
  EXPECT_DEATH((void)quote("x", {{"a", TokenStream{}}}), "does not use");
  EXPECT_DEATH((void)quote("("), "does not lex");
}
#else
// Without asserts, a hole that was not given stays in the output as `$a`, an unused one is
// ignored, and a template that does not lex becomes a compile_error.
TEST(Quote, ReleaseBuildsKeepMistakesVisible) {
  EXPECT_EQ(dump(quote("$a x")), "P:$ I:a I:x");
  EXPECT_EQ(dump(quote("x", {{"unused", lex_ok("y")}})), "I:x");
  EXPECT_TOKENS(quote("("),
                testing::compile_error_source("\"this file contains an unclosed delimiter\""));
}
#endif

}  // namespace
}  // namespace faultline
