/*
 * Checks how a `SpannedError` is built, passed on and shown. One group of tests turns errors into
 * `compile_error!` tokens and looks at the text and at the span of the tokens, another covers
 * `error_over` and the macros that return early on failure, and the last renders errors as text
 * with a source line and carets. Where spans must be looked up, a `SpanTable` is put in scope
 * before anything is lexed or derived, because spans are only ids into the current table.
 */
#include "tokens/error.h"

#include <gtest/gtest.h>

#include "cli/render_error.h"
#include "test_util.h"
#include "tokens/literal.h"

namespace faultline {
namespace {

using testing::dump;
using testing::lex_ok;

TEST(Error, CompileErrorTokensAndSpans) {
  SpanTable table;
  SpanTableScope scope(table);
  Span start = table.located_at(Span::call_site(), Span::call_site());  // two distinct spans
  Span end = table.located_at(Span::call_site(), Span::call_site());
  TokenStream out = to_compile_error(SpannedError::over(start, end, "bad \"thing\""));
  EXPECT_TOKENS(out, testing::compile_error_source(R"("bad \"thing\"")"));
  ASSERT_EQ(out.size(), testing::COMPILE_ERROR_TREES);
  // The invocation carries the user's spans as they are: its name and `!` the start, the braces
  // and the literal the end.
  testing::ErrorInvocation invocation = testing::error_invocation(out);
  ASSERT_NE(invocation.name, nullptr) << to_string(out);
  // rustc underlines an invocation from its first to its last token, so giving the name the start
  // and the braces the end makes the message cover the whole range.
  EXPECT_EQ(invocation.name->span, start);
  EXPECT_EQ(invocation.bang->span, start);
  EXPECT_EQ(invocation.braces->span, end);
  EXPECT_EQ(invocation.braces->span_open, end);
  EXPECT_EQ(invocation.braces->span_close, end);
  ASSERT_EQ(invocation.braces->stream.size(), 1u);
  EXPECT_EQ(invocation.braces->stream[0].span, end);
  auto message = parse_lit_str(invocation.braces->stream[0]);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->value, "bad \"thing\"");
  // Everything else, the import of `::core` included, resolves as at the call site, shown at the
  // start.
  for (const TokenTree& tree : out) EXPECT_TRUE(testing::at_call_site(tree.span, start));
  const TokenStream& block = out[5].stream;
  for (const TokenTree& tree : block) {
    // `invocation` points into `out`, so comparing addresses finds the name. From there on the
    // tokens carry the user's spans and the check no longer applies.
    if (&tree == invocation.name) break;
    EXPECT_TRUE(testing::at_call_site(tree.span, start)) << tree.text;
  }
}

TEST(Error, ModuleLevelFormIsNamedForTheItem) {
  SpanTable table;
  SpanTableScope scope(table);
  TokenStream item = lex_ok("r#Type x");
  const Span start = item[0].span;
  const Span end = item[1].span;
  // The text holds no `r#`; the separate flag marks the identifier as raw, and the expected source
  // spells it `r#Type`.
  const Ident raw{Str("Type"), true, start};
  TokenStream out = to_compile_error(SpannedError::over(start, end, "m"), raw);
  EXPECT_TOKENS(out, testing::compile_error_source("r#Type", "\"m\""));
  testing::ErrorInvocation invocation = testing::error_invocation(out);
  ASSERT_NE(invocation.name, nullptr);
  EXPECT_EQ(invocation.name->span, start);
  EXPECT_EQ(invocation.braces->span, end);
  for (const TokenTree& tree : out) {
    if (&tree == invocation.name) break;
    EXPECT_TRUE(testing::at_call_site(tree.span, start)) << tree.text;
  }
  // A name that makes no identifier when appended stands in its own block.
  const Ident dollar{Str("$crate"), false, end};
  EXPECT_TOKENS(to_compile_error(SpannedError::at(end, "m"), dollar),
                testing::compile_error_source("\"m\""));
}

// For an error at the call site no derived span is made: the tokens checked must equal
// `Span::call_site()` itself.
TEST(Error, CompileErrorAtTheCallSiteKeepsItsSpan) {
  TokenStream out = to_compile_error(SpannedError::at(Span::call_site(), "m"));
  ASSERT_EQ(out.size(), testing::COMPILE_ERROR_TREES);
  for (const TokenTree& tree : out) EXPECT_EQ(tree.span, Span::call_site());
  for (const TokenTree& tree : out[5].stream) EXPECT_EQ(tree.span, Span::call_site());
}

TEST(Error, MessagesWithAnyTextStayOneLiteral) {
  std::string message = "line\nbreak \\ \"q\" {} \x01";
  TokenStream out = to_compile_error(SpannedError::at(Span{}, message));
  // The tokens go through text and back. Printing has to escape the newline, backslash, quotes and
  // control character so that the literal reads back to the same message.
  auto lexed = lex(to_string(out));
  ASSERT_TRUE(lexed.ok());
  testing::ErrorInvocation invocation = testing::error_invocation(lexed.value());
  ASSERT_NE(invocation.braces, nullptr);
  auto back = parse_lit_str(invocation.braces->stream[0]);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->value, message);
}

TEST(Error, ErrorOverUsesFirstAndLastToken) {
  SpanTable table;
  SpanTableScope scope(table);
  TokenStream ts = lex_ok("(a) b [c d]");
  SpannedError over = error_over(ts, "m");
  EXPECT_EQ(over.message, "m");
  EXPECT_EQ(over.start, ts[0].span);
  EXPECT_EQ(over.end, ts[2].span);
  EXPECT_NE(over.start, ts[0].span_open) << "a group counts by its whole span";

  TokenStream one = lex_ok("x");
  SpannedError single = error_over(one, "m");
  EXPECT_EQ(single.start, one[0].span);
  EXPECT_EQ(single.end, one[0].span);

  // There is no first or last token here, so both ends fall back to the call site.
  SpannedError empty = error_over(TokenStream{}, "m");
  EXPECT_EQ(empty.start, Span::call_site());
  EXPECT_EQ(empty.end, Span::call_site());
}

TEST(Error, ResultAndTryMacros) {
  auto fails = []() -> Result<int> { return SpannedError::at(Span{4}, "no"); };
  auto works = []() -> Result<int> { return 7; };
  auto chain = [&](bool fail) -> Result<int> {
    // The first macro argument may declare a variable or name an existing one. On an error the
    // macro returns it from the enclosing lambda, so `chain(true)` never reaches `a + 1`, while
    // `chain(false)` gives 7 + 1 = 8.
    FL_TRY_ASSIGN(int a, works());
    if (fail) {
      FL_TRY_ASSIGN(a, fails());
    }
    return a + 1;
  };
  EXPECT_EQ(chain(false).value(), 8);
  Result<int> failed = chain(true);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "no");
  EXPECT_EQ(failed.error().start, Span{4});
  auto status = [&]() -> Status {
    // The error passes from a `Result<int>` into a `Status`, so the two value types need not
    // match.
    FL_TRY(fails());
    return {};
  };
  EXPECT_FALSE(status().ok());
}

// Rows: source, the (1-based) indices of the first and last top-level tokens the error covers,
// then the rendered text.
struct RenderCase {
  const char* source;
  // Subscripts the lexed stream directly: in `struct S { x: u8 }`, 0 is `struct`, 1 is `S` and 2
  // the whole brace group.
  size_t first;
  size_t last;
  const char* rendered;
};

// Columns count characters, not bytes: `x` after two accented letters and a space is at 4. The
// caret line repeats tabs from the source so that the carets line up, and a range over several
// lines is underlined only on its first.
constexpr RenderCase RENDER_CASES[] = {
    {"struct S { x: u8 }", 1, 1, "f.rs:1:8: error: m\nstruct S { x: u8 }\n       ^\n"},
    {"struct S { x: u8 }", 0, 2, "f.rs:1:1: error: m\nstruct S { x: u8 }\n^^^^^^^^^^^^^^^^^^\n"},
    {"a\n  bcd efg", 1, 2, "f.rs:2:3: error: m\n  bcd efg\n  ^^^^^^^\n"},
    {"\tx\tyy", 1, 1, "f.rs:1:4: error: m\n\tx\tyy\n\t \t^^\n"},
    {"\xC3\xA9\xC3\xA9 x", 1, 1, "f.rs:1:4: error: m\n\xC3\xA9\xC3\xA9 x\n   ^\n"},
    {"x {\n y\n}", 1, 1, "f.rs:1:3: error: m\nx {\n  ^\n"},
    {"x\r\ny", 1, 1, "f.rs:2:1: error: m\ny\n^\n"},
    {"a b\nc", 1, 2, "f.rs:1:3: error: m\na b\n  ^\n"},
};

TEST(Error, RenderError) {
  for (const RenderCase& c : RENDER_CASES) {
    SpanTable table;
    SpanTableScope scope(table);
    TokenStream ts = lex_ok(c.source);
    SpannedError error = SpannedError::over(ts[c.first].span, ts[c.last].span, "m");
    EXPECT_EQ(render_error(error, "f.rs", c.source), c.rendered) << c.source;
  }
}

TEST(Error, RenderLexError) {
  SpanTable table;
  SpanTableScope scope(table);
  const char* source = "struct S {\n    x: \"open\n";
  auto result = lex(source);
  ASSERT_FALSE(result.ok());
  // The open string starts at column 8, and its underline stops at the end of that line: five
  // carets for `"open`.
  EXPECT_EQ(render_error(result.error(), "src/lib.rs", source),
            "src/lib.rs:2:8: error: unterminated double quote string\n"
            "    x: \"open\n"
            "       ^^^^^\n");
}

TEST(Error, RenderDerivedSpans) {
  SpanTable table;
  SpanTableScope scope(table);
  TokenStream ts = lex_ok("a bb");
  Span located = table.located_at(Span::call_site(), ts[1].span);
  // A join is shown at its third argument, so only `a` is underlined although `bb` is part of it.
  Span joined = table.join(ts[0].span, ts[1].span, ts[0].span);
  EXPECT_EQ(render_error(SpannedError::at(located, "m"), "f", "a bb"),
            "f:1:3: error: m\na bb\n  ^^\n");
  EXPECT_EQ(render_error(SpannedError::at(joined, "m"), "f", "a bb"), "f:1:1: error: m\na bb\n^\n");
  EXPECT_EQ(render_error(SpannedError::at(Span::call_site(), "m"), "f", "a bb"), "f: error: m\n");
  // An id that this table never issued is treated like the call site: no position and no source
  // line, just the file name and message.
  EXPECT_EQ(render_error(SpannedError::at(Span{500}, "m"), "f", "a bb"), "f: error: m\n");
}

}  // namespace
}  // namespace faultline
