/*
 * Runs the lexer over tables of Rust source and compares the outcome with each row: a text dump of
 * the tokens on success, or a message and position on failure. Spans are handles that need a table
 * to be read, so tests that look at positions put a SpanTable in scope before lexing and query the
 * same table afterwards. The remaining tests pin the nesting limit, the mode that puts one fixed
 * span on every token, and survival of odd bytes.
 */
#include "cli/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/syntax.h"
#include "test_util.h"

namespace faultline {
namespace {

using testing::dump;
using testing::lex_ok;

// Rows: Rust source, then the dump of the tokens the compiler hands a macro for it.
struct LexCase {
  const char* source;
  const char* dump;
};

constexpr LexCase IDENTIFIER_CASES[] = {
    {"foo _ _x x1 Self", "I:foo I:_ I:_x I:x1 I:Self"},
    {"r#type r#fn r#foo", "I:r#type I:r#fn I:r#foo"},
    {"r #x", "I:r P:# I:x"},
    {"\xC3\xA9t\xC3\xA9 \xE5\x90\x8D\xE5\x89\x8D",
     "I:\xC3\xA9t\xC3\xA9 I:\xE5\x90\x8D\xE5\x89\x8D"},
    {"b c cr br", "I:b I:c I:cr I:br"},
};

// A closing quote right after one character decides the case: `'a'` is a single literal, while
// `'a` becomes a Joint apostrophe and an identifier. The apostrophe does not make the punct before
// it Joint, so `&` in `&'a` stays Alone.
constexpr LexCase LIFETIME_AND_CHAR_CASES[] = {
    {"'a 'static '_", "J:' I:a J:' I:static J:' I:_"},
    {"'r#fn", "J:' I:r#fn"},
    {"&'a T", "P:& J:' I:a I:T"},
    {"<'a, 'b>", "P:< J:' I:a P:, J:' I:b P:>"},
    {"'outer: loop", "J:' I:outer P:: I:loop"},
    {"'a' 'Z' '0'", "L:'a' L:'Z' L:'0'"},
    {R"('\'' '\\' '\n' '"' '\x41' '\u{1F600}')",
     R"(L:'\'' L:'\\' L:'\n' L:'"' L:'\x41' L:'\u{1F600}')"},
    {"'\xC3\xA9' '\xF0\x9F\xA6\x80' ' '", "L:'\xC3\xA9' L:'\xF0\x9F\xA6\x80' L:' '"},
    {"b'x' b'\\'' b'\\x7f'", "L:b'x' L:b'\\'' L:b'\\x7f'"},
    {"='a'", "P:= L:'a'"},
    {"'a'suffix", "L:'a'suffix"},
};

// What follows a dot decides whether it belongs to the number. In `1..2` and `1.foo()` the literal
// ends at `1`, but `1.` before a space or a parenthesis keeps its dot. `x.0.1` yields the single
// literal `0.1`, so nested tuple fields arrive joined.
constexpr LexCase NUMBER_CASES[] = {
    {"0 7 1_000 1_000_", "L:0 L:7 L:1_000 L:1_000_"},
    {"0x1F 0xFFu8 0xffi32 0x1f32 0o17 0b1010_1010i64",
     "L:0x1F L:0xFFu8 L:0xffi32 L:0x1f32 L:0o17 L:0b1010_1010i64"},
    {"1usize 1_u8 1f32", "L:1usize L:1_u8 L:1f32"},
    {"1.5 1e10 1E-5 1.5e+3f64 2.0f32 1_000.000_1",
     "L:1.5 L:1e10 L:1E-5 L:1.5e+3f64 L:2.0f32 L:1_000.000_1"},
    {"1. ", "L:1."},
    {"(1.)", "(L:1.)"},
    {"1..2", "L:1 J:. P:. L:2"},
    {"1..=2", "L:1 J:. J:. P:= L:2"},
    {"1.foo()", "L:1 P:. I:foo ()"},
    {"1._x", "L:1 P:. I:_x"},
    {"x.0.1", "I:x P:. L:0.1"},
    {"x.0 .1", "I:x P:. L:0 P:. L:1"},
    {"1.0.max", "L:1.0 P:. I:max"},
    {"0.1.2", "L:0.1 P:. L:2"},
    {"-1", "P:- L:1"},
};

// A raw string ends only at a quote followed by as many hashes as opened it: in `r##"a"#b"##` the
// inner quote has one hash too few. Comment markers inside a string are ordinary text.
constexpr LexCase STRING_CASES[] = {
    {R"("" "a" "a\"b" "\\" "\n\t")", R"(L:"" L:"a" L:"a\"b" L:"\\" L:"\n\t")"},
    {"\"multi\nline\"", "L:\"multi\nline\""},
    {"\"x\"suffix \"y\"_s", "L:\"x\"suffix L:\"y\"_s"},
    {R"(r"a\b" r#"a"b"# r##"a"#b"## r###""###)",
     R"(L:r"a\b" L:r#"a"b"# L:r##"a"#b"## L:r###""###)"},
    {R"(b"x\n" br"x" br#"x"y"#)", R"(L:b"x\n" L:br"x" L:br#"x"y"#)"},
    {R"(c"x" cr"x" cr#"x"#)", R"(L:c"x" L:cr"x" L:cr#"x"#)"},
    {"\"//not a comment\" \"/*nor this*/\"", "L:\"//not a comment\" L:\"/*nor this*/\""},
    {"\"\xC3\xA9\"", "L:\"\xC3\xA9\""},
};

constexpr LexCase PUNCT_CASES[] = {
    {"+= -> => :: ..= ...", "J:+ P:= J:- P:> J:= P:> J:: P:: J:. J:. P:= J:. J:. P:."},
    {"<< >>= && || ! ? @ # $ ~ ^ % ; ,",
     "J:< P:< J:> J:> P:= J:& P:& J:| P:| P:! P:? P:@ P:# P:$ P:~ P:^ P:% P:; P:,"},
    {"a::<b>=>c", "I:a J:: J:: P:< I:b J:> J:= P:> I:c"},
    {"a+ +b", "I:a P:+ P:+ I:b"},
    {"+// c\n=", "P:+ P:="},
    {"+/* c */=", "P:+ P:="},
    {"-/=", "J:- J:/ P:="},
    {"!(x)", "P:! (I:x)"},
    {"#[a]", "P:# [I:a]"},
};

constexpr LexCase GROUP_CASES[] = {
    {"() [] {}", "() [] {}"},
    {"(a [b {c}] d)", "(I:a [I:b {I:c}] I:d)"},
    {"f(x, (y))", "I:f (I:x P:, (I:y))"},
};

constexpr LexCase COMMENT_CASES[] = {
    {"a // x\nb", "I:a I:b"},
    {"a /* x /* y */ z */ b", "I:a I:b"},
    {"a /**/ b /***/ c //// d\ne", "I:a I:b I:c I:e"},
    {"a // unterminated at end", "I:a"},
    {"/// x", R"(P:# [I:doc P:= L:" x"])"},
    {"///", R"(P:# [I:doc P:= L:""])"},
    {"//! x", R"(P:# P:! [I:doc P:= L:" x"])"},
    {"/** x */", R"(P:# [I:doc P:= L:" x "])"},
    {"/*! x */", R"(P:# P:! [I:doc P:= L:" x "])"},
    {"/*!*/", R"(P:# P:! [I:doc P:= L:""])"},
    {"/** a /* b */ c */", R"(P:# [I:doc P:= L:" a /* b */ c "])"},
    {"/// say \"hi\" \\ 'x'\t.", R"(P:# [I:doc P:= L:" say \"hi\" \\ \'x\'\t."])"},
    {"/** one\n two */", R"(P:# [I:doc P:= L:" one\n two "])"},
    {"/** a\r\nb\x01 */", R"(P:# [I:doc P:= L:" a\nb\u{1} "])"},
    {"/// crlf\r\nx", R"(P:# [I:doc P:= L:" crlf"] I:x)"},
    {"+/// x\n", R"(P:+ P:# [I:doc P:= L:" x"])"},
};

// Some sources are split into adjacent literals because a C++ hex escape swallows every hex digit
// after it: written together, `\x0C` and `e` would form one escape.
constexpr LexCase WHITESPACE_CASES[] = {
    {"a\tb\r\nc\x0B"
     "d\x0C"
     "e",
     "I:a I:b I:c I:d I:e"},
    {"a\xE2\x80\xA8"
     "b\xC2\x85"
     "c",
     "I:a I:b I:c"},
    {"\xEF\xBB\xBF"
     "a",
     "I:a"},
    {"", ""},
};

// ASSERT_TRUE returns from this helper, so a row that fails to lex ends its table before value()
// is read on an error. A wrong dump only records a failure and later rows still run.
void check_cases(const char* table, const LexCase* begin, const LexCase* end) {
  for (const LexCase* c = begin; c != end; ++c) {
    auto result = lex(c->source);
    ASSERT_TRUE(result.ok()) << table << ": " << c->source << ": " << result.error().message;
    EXPECT_EQ(dump(result.value()), c->dump) << table << ": " << c->source;
  }
}

// A macro, because `#t` supplies the table's name for failure messages. It needs the array itself,
// as std::begin does not accept a pointer.
#define CHECK_TABLE(t) check_cases(#t, std::begin(t), std::end(t))

TEST(Lexer, Identifiers) { CHECK_TABLE(IDENTIFIER_CASES); }
TEST(Lexer, LifetimesAndCharacters) { CHECK_TABLE(LIFETIME_AND_CHAR_CASES); }
TEST(Lexer, Numbers) { CHECK_TABLE(NUMBER_CASES); }
TEST(Lexer, Strings) { CHECK_TABLE(STRING_CASES); }
TEST(Lexer, PunctSpacing) { CHECK_TABLE(PUNCT_CASES); }
TEST(Lexer, Groups) { CHECK_TABLE(GROUP_CASES); }
TEST(Lexer, CommentsAndDocComments) { CHECK_TABLE(COMMENT_CASES); }
TEST(Lexer, Whitespace) { CHECK_TABLE(WHITESPACE_CASES); }

// Rows: source, then the expected error message and its span (line, column, end line, end column).
struct ErrorCase {
  const char* source;
  const char* message;
  // Lines and columns count from 1 and the end column is exclusive. In `x "abc` the quote is in
  // column 3 and the last letter in column 6, so the span runs from 3 to 7.
  uint32_t line, column, end_line, end_column;
};

// An unclosed delimiter is reported at the inner opener, so `{ (` points at the parenthesis.
// Broken UTF-8 is an error even inside comments and strings, one column wide. In `1else` the `e`
// is taken as an exponent, so the span covers just `1e`.
constexpr ErrorCase ERROR_CASES[] = {
    {"x \"abc", "unterminated double quote string", 1, 3, 1, 7},
    {"a\n  /* x /* */", "unterminated block comment", 2, 3, 2, 13},
    {"r#\"x\"", "unterminated raw string", 1, 1, 1, 6},
    {"r##\"x\"#", "unterminated raw string", 1, 1, 1, 8},
    {"b\"x", "unterminated double quote byte string", 1, 1, 1, 4},
    {"c\"x", "unterminated C string", 1, 1, 1, 4},
    {"'", "unterminated character literal", 1, 1, 1, 2},
    {"' x", "unterminated character literal", 1, 1, 1, 4},
    {"'\\", "unterminated character literal", 1, 1, 1, 3},
    {"b'", "unterminated byte literal", 1, 1, 1, 3},
    {"'ab'", "character literal may only contain one codepoint", 1, 1, 1, 5},
    {"'1a", "lifetimes cannot start with a number", 1, 2, 1, 4},
    {"(]", "mismatched closing delimiter: `]`", 1, 2, 1, 3},
    {"a\n  )", "unexpected closing delimiter: `)`", 2, 3, 2, 4},
    {"{ (\n", "this file contains an unclosed delimiter", 1, 3, 1, 4},
    {"x \\", "unknown start of token: \\", 1, 3, 1, 4},
    {"a ` b", "unknown start of token: `", 1, 3, 1, 4},
    {"\x01", "unknown start of token: \\u{1}", 1, 1, 1, 2},
    {"\xC2\xA0", "unknown start of token: \xC2\xA0", 1, 1, 1, 2},
    {"x \xE2\x86\x92", "unknown start of token: \xE2\x86\x92", 1, 3, 1, 4},
    {"\xFF", "invalid UTF-8 in source", 1, 1, 1, 2},
    {"\xC3", "invalid UTF-8 in source", 1, 1, 1, 2},
    {"a\n \"\xC3\xA9\xFF\"", "invalid UTF-8 in source", 2, 4, 2, 5},
    {"// \xED\xA0\x80", "invalid UTF-8 in source", 1, 4, 1, 5},
    {"/* \xC0\x80 */ x", "invalid UTF-8 in source", 1, 4, 1, 5},
    {"b'\xE9'", "invalid UTF-8 in source", 1, 3, 1, 4},
    {"\"\xF4\x90\x80\x80\"", "invalid UTF-8 in source", 1, 2, 1, 3},
    {"(\"\xE2\x82\"", "invalid UTF-8 in source", 1, 3, 1, 4},
    {"0x", "no valid digits found for number", 1, 1, 1, 3},
    {"0b_", "no valid digits found for number", 1, 1, 1, 4},
    {"1e", "expected at least one digit in exponent", 1, 1, 1, 3},
    {"1else", "expected at least one digit in exponent", 1, 1, 1, 3},
    {"r#crate", "`crate` cannot be a raw identifier", 1, 1, 1, 8},
    {"r#_", "`_` cannot be a raw identifier", 1, 1, 1, 4},
    {"'r#_", "`_` cannot be a raw lifetime", 1, 1, 1, 5},
    {"x 'r#self y", "`self` cannot be a raw lifetime", 1, 3, 1, 10},
    {"r#(", "found invalid character; only `#` is allowed in raw string delimitation", 1, 3, 1, 4},
    {"r##x", "found invalid character; only `#` is allowed in raw string delimitation", 1, 4, 1, 5},
    {"\xC3\xA9 \"", "unterminated double quote string", 1, 3, 1, 4},
};

TEST(Lexer, ErrorsPointAtTheOffendingText) {
  for (const ErrorCase& c : ERROR_CASES) {
    // A fresh table for each row, which has to stay alive until the error's span is looked up
    // below.
    SpanTable table;
    SpanTableScope scope(table);
    auto result = lex(c.source);
    ASSERT_FALSE(result.ok()) << c.source;
    const SpannedError& error = result.error();
    EXPECT_EQ(error.message, c.message) << c.source;
    SpanInfo start = table.location(error.start);
    EXPECT_EQ(start.kind, SpanInfo::Kind::Source) << c.source;
    EXPECT_EQ(std::vector<uint32_t>({start.line, start.column, start.end_line, start.end_column}),
              std::vector<uint32_t>({c.line, c.column, c.end_line, c.end_column}))
        << c.source;
    EXPECT_EQ(error.start, error.end) << c.source;
  }
}

TEST(Lexer, TooManyRawStringHashes) {
  std::string hashes(256, '#');
  auto result = lex("r" + hashes + "\"x\"" + hashes);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message,
            "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  std::string fine(255, '#');
  EXPECT_TRUE(lex("r" + fine + "\"x\"" + fine).ok());
}

TEST(Lexer, DeepNestingIsAnErrorNotACrash) {
  for (const char* pair : {"()", "[]", "{}"}) {
    std::string deep = std::string(100000, pair[0]) + std::string(100000, pair[1]);
    SpanTable table;
    SpanTableScope scope(table);
    auto result = lex(deep);
    ASSERT_FALSE(result.ok()) << pair;
    EXPECT_EQ(result.error().message, "nesting too deep");
    SpanInfo at = table.location(result.error().start);
    EXPECT_EQ(at.line, 1u);
    // Everything sits on one line and each opener is one column wide, so column equals depth. With
    // a bound of 3, the openers in columns 1 to 3 would pass and the one in column 4 would be
    // reported.
    EXPECT_EQ(at.column, MAX_NESTING + 1);
  }
  // Unclosed as well as balanced input stops at the bound.
  EXPECT_FALSE(lex(std::string(100000, '(')).ok());
}

TEST(Lexer, NestingUpToTheBoundIsAccepted) {
  std::string deep = std::string(MAX_NESTING, '(') + "x" + std::string(MAX_NESTING, ')');
  auto result = lex(deep);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const TokenStream* level = &result.value();
  size_t depth = 0;
  // Steps inward while a level holds exactly one group and stops at `x`. The pointer refers into
  // result, so nothing is copied.
  while (level->size() == 1 && (*level)[0].is_group()) {
    level = &(*level)[0].stream;
    ++depth;
  }
  EXPECT_EQ(depth, MAX_NESTING);
  EXPECT_EQ(dump(*level), "I:x");
  // One more pair exceeds the bound by one, which pins the limit from both sides.
  EXPECT_FALSE(lex("(" + deep + ")").ok());
}

// Returns the numbers in the order the Pos literals use. A span that is not from source text
// records a failure but still returns, since ASSERT_EQ cannot be used in a function that returns a
// value.
std::vector<uint32_t> position(const SpanTable& table, Span span) {
  SpanInfo info = table.info(span);
  EXPECT_EQ(info.kind, SpanInfo::Kind::Source);
  return {info.line, info.column, info.end_line, info.end_column};
}

using Pos = std::vector<uint32_t>;

TEST(Lexer, SourceSpansGiveLineAndColumn) {
  SpanTable table;
  SpanTableScope scope(table);
  TokenStream ts = lex_ok("fn f(x)\n  'a \"s\n t\" \xC3\xA9 y");
  ASSERT_EQ(ts.size(), 8u);
  EXPECT_EQ(position(table, ts[0].span), Pos({1, 1, 1, 3}));
  EXPECT_EQ(position(table, ts[1].span), Pos({1, 4, 1, 5}));
  const TokenTree& group = ts[2];
  EXPECT_EQ(position(table, group.span_open), Pos({1, 5, 1, 6}));
  EXPECT_EQ(position(table, group.stream[0].span), Pos({1, 6, 1, 7}));
  EXPECT_EQ(position(table, group.span_close), Pos({1, 7, 1, 8}));
  EXPECT_EQ(position(table, group.span), Pos({1, 5, 1, 8}));
  // The lifetime's apostrophe and name are spanned separately.
  EXPECT_EQ(position(table, ts[3].span), Pos({2, 3, 2, 4}));
  EXPECT_EQ(position(table, ts[4].span), Pos({2, 4, 2, 5}));
  // A literal spanning lines, then a column count in characters, not bytes.
  EXPECT_EQ(position(table, ts[5].span), Pos({2, 6, 3, 4}));
  EXPECT_EQ(position(table, ts[6].span), Pos({3, 5, 3, 6}));
  // `é` takes two bytes but one column, so `y` starts in column 7; counting bytes would give 8.
  EXPECT_EQ(position(table, ts[7].span), Pos({3, 7, 3, 8}));
}

TEST(Lexer, GroupSpanRunsAcrossLines) {
  SpanTable table;
  SpanTableScope scope(table);
  TokenStream ts = lex_ok("struct S {\n    a: u8,\n}");
  ASSERT_EQ(ts.size(), 3u);
  EXPECT_EQ(position(table, ts[2].span), Pos({1, 10, 3, 2}));
  EXPECT_EQ(position(table, ts[2].span_close), Pos({3, 1, 3, 2}));
}

TEST(Lexer, DocCommentTokensShareTheCommentSpan) {
  SpanTable table;
  SpanTableScope scope(table);
  TokenStream ts = lex_ok("x\n  /// hi\ny");
  ASSERT_EQ(ts.size(), 4u);
  Span doc = ts[1].span;
  EXPECT_EQ(position(table, doc), Pos({2, 3, 2, 9}));
  const TokenTree& attr = ts[2];
  // The attribute's tokens have no text of their own in the source, so the group, both its
  // delimiters and its contents point back at the comment.
  EXPECT_EQ(attr.span, doc);
  EXPECT_EQ(attr.span_open, doc);
  EXPECT_EQ(attr.span_close, doc);
  for (const TokenTree& t : attr.stream) EXPECT_EQ(t.span, doc);
}

TEST(Lexer, FixedSpansGoOnEveryToken) {
  SpanTable table;
  SpanTableScope scope(table);
  Span fixed = table.add_input();
  // Measured after add_input, so that any growth seen below can only come from lexing.
  size_t before = table.size();
  auto result = lex("a::b('x, [\"s\"]) /// d", LexSpans::Fixed, fixed);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(table.size(), before) << "fixed spans add nothing to the table";
  std::vector<const TokenStream*> todo = {&result.value()};
  size_t seen = 0;
  while (!todo.empty()) {
    const TokenStream* ts = todo.back();
    todo.pop_back();
    for (const TokenTree& t : *ts) {
      ++seen;
      EXPECT_EQ(t.span, fixed);
      if (t.is_group()) {
        EXPECT_EQ(t.span_open, fixed);
        EXPECT_EQ(t.span_close, fixed);
        todo.push_back(&t.stream);
      }
    }
  }
  // The source gives 15 tokens, groups included: seven at the top level, four in the parentheses,
  // one in the brackets and three in the doc attribute. Reaching 12 proves that the walk entered
  // nested groups.
  EXPECT_GE(seen, 12u);
}

TEST(Lexer, FixedModeErrorsCarryTheFixedSpan) {
  SpanTable table;
  SpanTableScope scope(table);
  Span fixed = table.add_input();
  auto result = lex("(", LexSpans::Fixed, fixed);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().start, fixed);
}

TEST(Lexer, ArbitraryBytesNeverCrash) {
  // Every single byte and every pair of interesting bytes, after a few prefixes that put the
  // lexer into each kind of token.
  const char* prefixes[] = {"", "'", "b'", "\"", "r#", "r#\"", "0x", "1.", "/*", "//", "'\\u{"};
  for (const char* prefix : prefixes) {
    for (int b = 0; b < 256; ++b) {
      std::string text = prefix;
      text += static_cast<char>(b);
      (void)lex(text);
      // The added apostrophe can close a character or byte literal and so take the lexer further
      // than the first run. Nothing is asserted: returning from lex is the whole test.
      text += '\'';
      (void)lex(text);
    }
  }
}

}  // namespace
}  // namespace faultline
