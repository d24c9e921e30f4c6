/*
 * Checks the code that reads and writes literal tokens: decoding string literals, quoting values
 * back into source text, splitting integers into digits and suffix, and telling floats from
 * integers. Tokens are mostly built by hand through lit rather than lexed, so malformed text can
 * reach the parsers too. Round trips then tie the two directions together, and a few tests run the
 * real lexer to confirm that both sides agree.
 */
#include "tokens/literal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_util.h"

namespace faultline {
namespace {

// Wraps the text as it stands, without lexing it. The span value 3 is arbitrary; tests look for it
// afterwards to see that a token's span is carried over.
TokenTree lit(std::string_view text) { return TokenTree::make_literal(std::string(text), Span{3}); }

// Rows: a string literal's source text, then its value (nullptr when it is not a plain or raw
// string literal without suffix, or is malformed).
struct StrCase {
  const char* text;
  // An optional keeps a rejected literal apart from one whose value is empty, and std::string can
  // hold the NUL that `\0` decodes to.
  std::optional<std::string> value;
};

const StrCase STR_CASES[] = {
    {R"("")", ""},
    {R"("abc")", "abc"},
    {R"("a\nb\rc\td")", "a\nb\rc\td"},
    {R"("\\ \" \' \0")", std::string("\\ \" ' \0", 7)},
    {R"("\x41\x7F\x7f")", "A\x7F\x7F"},
    {R"("\u{41}\u{e9}\u{1F600}\u{1_F600}\u{10FFFF}")",
     "A\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
    {"\"line \\\n     continued\"", "line continued"},
    {"\"line \\\r\n  continued\"", "line continued"},
    {"\"crlf\r\nkept\"", "crlf\nkept"},
    {"\"multi\nline\"", "multi\nline"},
    {"\"tab\there\x7F\"", "tab\there\x7F"},
    {R"("\"")", "\""},
    {"\"\xC3\xA9t\xC3\xA9\"", "\xC3\xA9t\xC3\xA9"},
    {R"(r"a\nb")", "a\\nb"},
    {R"(r#"say "hi""#)", "say \"hi\""},
    {R"(r##"a"#b"##)", "a\"#b"},
    {R"(r"")", ""},
    // Not string literals, or with a suffix, or malformed escapes.
    {R"("x"suffix)", std::nullopt},
    {R"(r"x"s)", std::nullopt},
    {R"(r#"x"#s)", std::nullopt},
    {R"(b"x")", std::nullopt},
    {R"(br"x")", std::nullopt},
    {R"(c"x")", std::nullopt},
    {"'a'", std::nullopt},
    {"1", std::nullopt},
    {R"("\x80")", std::nullopt},
    {R"("\xZZ")", std::nullopt},
    {R"("\x4")", std::nullopt},
    {R"("\u{D800}")", std::nullopt},
    {R"("\u{110000}")", std::nullopt},
    {R"("\u{}")", std::nullopt},
    {R"("\u{1234567}")", std::nullopt},
    {R"("\u{_1}")", std::nullopt},
    {R"("\u41")", std::nullopt},
    {R"("\q")", std::nullopt},
    {R"("unterminated)", std::nullopt},
    {R"("a" "b")", std::nullopt},
    {R"("a"")", std::nullopt},
    {R"("a\")", std::nullopt},
    {R"(")", std::nullopt},
    {R"(r#"x")", std::nullopt},
    {R"(r#"x"#")", std::nullopt},
    {R"(r#"a"#b"#)", std::nullopt},
    {"r", std::nullopt},
    {"", std::nullopt},
};

TEST(Literal, ParseLitStr) {
  for (const StrCase& c : STR_CASES) {
    auto parsed = parse_lit_str(lit(c.text));
    if (!c.value) {
      EXPECT_FALSE(parsed.has_value()) << c.text << " gave " << (parsed ? parsed->value : "");
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->span, Span{3});
    EXPECT_EQ(parsed->value, *c.value) << c.text;
  }
}

TEST(Literal, ParseLitStrRejectsOtherTokens) {
  EXPECT_FALSE(parse_lit_str(TokenTree::make_ident("x", false, Span{})).has_value());
  // The token's kind counts, not just its characters: a punct holding a double quote is still
  // refused.
  EXPECT_FALSE(parse_lit_str(TokenTree::make_punct('"', Spacing::Alone, Span{})).has_value());
}

// Rows: a value, then the literal text quote_string writes for it.
const std::pair<std::string, const char*> QUOTE_CASES[] = {
    {"plain", R"("plain")"},
    {"a\"b\\c", R"("a\"b\\c")"},
    {"\n\r\t", R"("\n\r\t")"},
    {std::string("\0", 1), R"("\0")"},
    {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
    {"it's {x}", R"("it's {x}")"},
    {"\xC3\xA9", "\"\xC3\xA9\""},
};

TEST(Literal, QuoteString) {
  for (const auto& [value, text] : QUOTE_CASES) {
    EXPECT_EQ(quote_string(value), text);
    // What it writes reads back as the same value and lexes as one literal.
    auto back = parse_lit_str(lit(quote_string(value)));
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->value, value);
    auto lexed = lex(quote_string(value));
    ASSERT_TRUE(lexed.ok()) << text;
    ASSERT_EQ(lexed.value().size(), 1u);
    EXPECT_EQ(lexed.value()[0].text, text);
  }
}

TEST(Literal, QuoteStringRoundTripsEveryByte) {
  std::string all;
  // Stops at 127 because each ASCII byte is a whole UTF-8 character, while a lone byte from 128 up
  // is not.
  for (int b = 0; b < 128; ++b) all += static_cast<char>(b);
  auto back = parse_lit_str(lit(quote_string(all)));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->value, all);
}

TEST(Literal, LitStrToToken) {
  LitStr s{"a\"b", Span{9}};
  TokenTree t = s.to_token();
  EXPECT_TRUE(t.is_literal());
  EXPECT_EQ(t.text, R"("a\"b")");
  EXPECT_EQ(t.span, Span{9});
  // Short values without escapes take a way of their own: every value writes what
  // quote_string does, at the length where that way ends too.
  std::vector<std::string> values;
  for (const auto& [value, text] : QUOTE_CASES) values.push_back(value);
  // Quoting adds two characters, so sizes 253, 254 and 255 give tokens of 255, 256 and 257
  // characters, and 400 lies well beyond.
  for (size_t size : {253, 254, 255, 400}) {
    values.push_back(std::string(size, 'm'));
    // Same length, but the last character needs an escape, so a scan for escapes has to reach the
    // very end.
    values.push_back(std::string(size - 1, 'm') + "\"");
  }
  for (const std::string& value : values) {
    TokenTree token = LitStr{value, Span{3}}.to_token();
    EXPECT_EQ(token.text, quote_string(value)) << value;
    EXPECT_EQ(token.span, Span{3});
  }
}

// Rows: an integer literal's text, then its digits and suffix (digits nullptr: not an integer).
struct IntCase {
  const char* text;
  const char* digits;
  const char* suffix;
};

// Digits keep their radix prefix and underscores, so `1_i64` splits into `1_` and `i64`. In
// `0xffi32` the suffix starts at `i`, the first character that is not a hex digit; in `0x1f32`
// every character after the prefix is one, which leaves no suffix. An unknown suffix such as `foo`
// is accepted, but `1f32` counts as a float and is refused.
constexpr IntCase INT_CASES[] = {
    {"0", "0", ""},
    {"42", "42", ""},
    {"1_000", "1_000", ""},
    {"1u8", "1", "u8"},
    {"1_i64", "1_", "i64"},
    {"7usize", "7", "usize"},
    {"0x1Fu8", "0x1F", "u8"},
    {"0xffi32", "0xff", "i32"},
    {"0x1f32", "0x1f32", ""},
    {"0o17", "0o17", ""},
    {"0b1010_1010u16", "0b1010_1010", "u16"},
    {"1foo", "1", "foo"},
    {"1.5", nullptr, nullptr},
    {"1.", nullptr, nullptr},
    {"1e3", nullptr, nullptr},
    {"1f32", nullptr, nullptr},
    {"1f64", nullptr, nullptr},
    {"0b12", nullptr, nullptr},
    {"0o8", nullptr, nullptr},
    {"0x", nullptr, nullptr},
    {"0x_", nullptr, nullptr},
    {"\"1\"", nullptr, nullptr},
    {"'1'", nullptr, nullptr},
    {"-1", nullptr, nullptr},
    {"1u8!", nullptr, nullptr},
    {"", nullptr, nullptr},
};

TEST(Literal, ParseLitInt) {
  for (const IntCase& c : INT_CASES) {
    auto parsed = parse_lit_int(lit(c.text));
    if (c.digits == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->digits, c.digits) << c.text;
    EXPECT_EQ(parsed->suffix, c.suffix) << c.text;
  }
  EXPECT_FALSE(parse_lit_int(TokenTree::make_ident("x", false, Span{})).has_value());
}

TEST(Literal, ParseU32) {
  // Decimal only. Underscores are skipped except in front, and 4294967295 is the largest uint32_t,
  // so the next value gives nothing instead of wrapping to 0.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"0", 0u},
      {"42", 42u},
      {"007", 7u},
      {"4_2", 42u},
      {"1_", 1u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"_1", std::nullopt},
      {"0x1", std::nullopt},
      {"1a", std::nullopt},
      {"-1", std::nullopt},
      {"1.0", std::nullopt},
  };
  for (const auto& [digits, expected] : cases)
    EXPECT_EQ(std::optional<uint32_t>(parse_u32(digits)), expected) << digits;
}

TEST(Literal, IsFloatLiteral) {
  for (const char* text : {"1.5", "1.", "1e3", "1E-3", "0.1f32", "1f32", "2f64", "1_0.0"}) {
    EXPECT_TRUE(is_float_literal(lit(text))) << text;
  }
  // `0x1f32` looks like a float suffix but is a hex integer, and quotes around `1.5` make it a
  // string.
  for (const char* text : {"1", "1u8", "0x1f32", "0b1", "0o7", "\"1.5\"", "'1'", "1foo", ""}) {
    EXPECT_FALSE(is_float_literal(lit(text))) << text;
  }
  EXPECT_FALSE(is_float_literal(TokenTree::make_ident("f32", false, Span{})));
}

TEST(Literal, LexedNumbersClassify) {
  // The lexer and the codec agree on which literal is which.
  TokenStream ts = testing::lex_ok("x.0.1 0x1F 1..2 1.0e5 3usize");
  std::string kinds;
  for (const TokenTree& t : ts) {
    if (!t.is_literal()) continue;
    kinds += is_float_literal(t) ? 'f' : parse_lit_int(t) ? 'i' : '?';
  }
  // In order: `0.1` is a float, `0x1F`, `1` and `2` are integers, `1.0e5` is a float and `3usize`
  // an integer. A `?` would mean that neither function claimed the literal.
  EXPECT_EQ(kinds, "fiiifi");
}

}  // namespace
}  // namespace faultline
