/*
 * Checks how token streams are turned back into text. The text is canonical: source spacing is
 * forgotten and tokens are set apart by single spaces, except where joint puncts or an empty
 * group's delimiters belong together. What matters is that this text lexes back to the same
 * tokens, which is tested with fixed sources and with random runs of fragments. Streams built by
 * hand cover shapes such as invisible groups and very deep nesting.
 */
#include "tokens/printer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "test_util.h"

namespace faultline {
namespace {

using testing::lex_ok;

// Rows: Rust source, then its canonical text.
struct PrintCase {
  const char* source;
  const char* printed;
};

// Spacing follows the Joint flag: in `a::b::<C>` the second `::` is Joint with `<` and prints as
// `::<`, while the first ends in an Alone colon and gets a space. A group with contents has spaces
// inside its delimiters, an empty one has none.
constexpr PrintCase PRINT_CASES[] = {
    {"a::b::<C>", "a :: b ::< C >"},
    {"::core::x", ":: core :: x"},
    {"&'a T", "& 'a T"},
    {"impl<'a, T: 'a>", "impl < 'a , T : 'a >"},
    {"f()", "f ()"},
    {"(a, b)", "( a , b )"},
    {"Vec<Vec<u8>>", "Vec < Vec < u8 >>"},
    {"x += 1; y -> z => w", "x += 1 ; y -> z => w"},
    {"r#type r#fn", "r#type r#fn"},
    {"1u8 1.5e3 'c' b'x' \"s\\n\" r#\"q\"#", "1u8 1.5e3 'c' b'x' \"s\\n\" r#\"q\"#"},
    {"/// x", "# [ doc = \" x\" ]"},
    {"{ [ ] }", "{ [] }"},
    {"  spaced\n\n  out  ", "spaced out"},
    {"a..=b", "a ..= b"},
    {"x.0.1", "x . 0.1"},
    {"", ""},
};

TEST(Printer, CanonicalText) {
  for (const PrintCase& c : PRINT_CASES) {
    EXPECT_EQ(to_string(lex_ok(c.source)), c.printed) << c.source;
  }
}

// Pairs of sources whose tokens differ only in a way printing must keep apart.
constexpr const char* DISTINCT_PAIRS[][2] = {
    {"a += b", "a + = b"}, {"a::b", "a: :b"}, {"()", "[]"},       {"{}", "()"},
    {"r#a", "a"},          {"'a", "' a'"},    {"(a b)", "(a) b"}, {"a(b c)", "a(b) c"},
    {"a>>b", "a> >b"},     {"\"a\"", "'a'"},  {"1.0", "1. 0"},    {"x.0.1", "x.0 .1"},
};

TEST(Printer, DifferentTokensPrintDifferently) {
  for (const auto& pair : DISTINCT_PAIRS) {
    auto first = lex(pair[0]);
    auto second = lex(pair[1]);
    if (!first.ok() || !second.ok()) continue;  // e.g. "' a'" is not a token pair at all
    EXPECT_NE(to_string(first.value()), to_string(second.value())) << pair[0] << " vs " << pair[1];
  }
}

TEST(Printer, SpansNeverChangeTheText) {
  const char* source = "impl<T> X for Y<T> where T: 'static { fn f(&self) -> u8 { 0 } }";
  // The other stream is lexed with default spans, so equal text shows that the printer ignores
  // them.
  auto fixed = lex(source, LexSpans::Fixed, Span{7});
  ASSERT_TRUE(fixed.ok());
  EXPECT_EQ(to_string(lex_ok(source)), to_string(fixed.value()));
}

// Every source is printed, lexed again and printed again: the text must not move.
constexpr const char* ROUND_TRIP_SOURCES[] = {
    "#[derive(Error)] #[error(\"cannot open {path:?}\")] struct OpenError { path: String }",
    "enum E<'a, T: ?Sized + 'a> where T: Debug { A(&'a T), B { x: [u8; 4] }, C = 1 << 3 }",
    "fn f() -> impl Fn(&mut dyn Write) -> Result<(), Box<dyn Error + Send>> { || {} }",
    "x.0.1 .. 1..=2 a::<b>() 'l: loop { break 'l; } b'\\'' c\"z\" br##\"q\"##",
    "/// docs\n//! inner\n/** block */ struct S;",
    "match x { A | B if y >= 1 => {}, _ => !z, }",
    "<T as Trait>::Item &&x ||y -=1 *=2 %=3 ^=4 <<=5 >>=6 @ $ ~ ? #",
};

TEST(Printer, RoundTripIsStable) {
  for (const char* source : ROUND_TRIP_SOURCES) {
    // The first print removes the source's own layout and doc comment syntax, so the second is
    // compared with that text and not with the source.
    std::string once = to_string(lex_ok(source));
    EXPECT_EQ(to_string(lex_ok(once)), once) << source;
  }
}

// Token-for-token equality, spacing included (spans aside).
bool same_tokens(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const TokenTree& x = a[i];
    const TokenTree& y = b[i];
    // Each field is compared whatever the kind, so a lost raw flag or a change from Joint to Alone
    // counts as a difference even when the characters agree.
    if (x.kind != y.kind || x.text != y.text || x.raw != y.raw || x.ch != y.ch ||
        x.spacing != y.spacing || x.delimiter != y.delimiter) {
      return false;
    }
    if (x.is_group() && !same_tokens(x.stream, y.stream)) return false;
  }
  return true;
}

TEST(Printer, PrintedTextLexesBackToTheSameTokens) {
  // Random runs of fragments chosen to sit awkwardly next to each other: whatever lexes must
  // print to text that lexes back to the very same tokens.
  const char* fragments[] = {
      "a",  "_",        "r#x", "r#",  "1",     "1.", "1.5", ".",        "..",   "0x1F",   "1e3",
      "e",  "'",        "'a",  "'a'", "\"s\"", "\"", "#",   "r#\"q\"#", "b'x'", "b\"y\"", "c\"z\"",
      "(",  ")",        "[",   "]",   "{",     "}",  "+",   "=",        ">",    "<",      ":",
      "::", "/",        "*",   "//",  "/*",    "*/", "///", "//!",      "/**",  "!",      "\n",
      " ",  "\xC3\xA9", "u8",  "-",   "$",     "?",  ",",   ";",        "&",    "|",      "0"};
  // A fixed seed makes each run try the same sources, so a failure can be repeated.
  std::mt19937 rng(7);
  size_t lexed = 0;
  for (int iteration = 0; iteration < 20000; ++iteration) {
    std::string source;
    // The count is drawn once, giving 0 to 11 fragments; about a third are followed by a space,
    // which mixes touching and separated neighbours.
    for (unsigned i = rng() % 12; i > 0; --i) {
      source += fragments[rng() % std::size(fragments)];
      if (rng() % 3 == 0) source += ' ';
    }
    auto first = lex(source);
    if (!first.ok()) continue;
    ++lexed;
    std::string printed = to_string(first.value());
    auto second = lex(printed);
    ASSERT_TRUE(second.ok()) << source << " printed as " << printed;
    EXPECT_TRUE(same_tokens(first.value(), second.value())) << source << " printed as " << printed;
  }
  // Sources that do not lex are skipped, so this guards against a loop that tests almost nothing:
  // over a quarter of the 20000 must have lexed.
  EXPECT_GT(lexed, 5000u);
}

TEST(Printer, InvisibleGroupsPrintTheirContents) {
  TokenStream inner;
  inner.ident("Vec").punct("<").ident("T").punct(">");
  TokenStream ts;
  ts.ident("x").punct(":").group(Delimiter::None, inner).punct(",");
  EXPECT_EQ(to_string(ts), "x : Vec < T > ,");
  TokenStream empty;
  // An empty invisible group leaves no trace, not even a second space.
  empty.ident("a").group(Delimiter::None, TokenStream{}).ident("b");
  EXPECT_EQ(to_string(empty), "a b");
}

TEST(Printer, JointPunctsGlueOnlyWhereJoiningMeansSomething) {
  TokenStream ts;
  // A Joint apostrophe attaches to the identifier after it, so the hand-built pair prints as `'b`,
  // just as lifetime prints `'a`.
  ts.punct("::").ident("core").lifetime("a").punct_joint("'").ident("b");
  EXPECT_EQ(to_string(ts), ":: core 'a 'b");
  // A joint punct before an identifier, group, literal or lifetime joins nothing.
  TokenStream loose;
  loose.punct_joint("::").ident("x").punct_joint(",").group(Delimiter::Parenthesis, {});
  loose.punct_joint("<").lifetime("a").punct_joint("=").literal("1").punct_joint(",");
  EXPECT_EQ(to_string(loose), ":: x , () < 'a = 1 ,");
  // Compares text and not tokens, because the unused Joint flags are lost in printing and come
  // back as Alone.
  EXPECT_EQ(to_string(loose), to_string(lex_ok(to_string(loose))));
  // An alone apostrophe is not a lifetime and prints apart from its name.
  TokenStream apart;
  apart.punct("'").ident("a");
  EXPECT_EQ(to_string(apart), "' a");
  // Joint spacing is seen through invisible groups.
  TokenStream inner;
  inner.punct(":");
  TokenStream through;
  // The two colons are separated by an empty invisible group, and the second sits inside another.
  // The printer has to look past both to find that a punct follows.
  through.punct_joint(":").group(Delimiter::None, TokenStream{}).group(Delimiter::None, inner);
  EXPECT_EQ(to_string(through), "::");
}

TEST(Printer, SingleTree) {
  TokenStream ts = lex_ok("(a, [b])");
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(to_string(ts[0]), "( a , [ b ] )");
  EXPECT_EQ(to_string(TokenTree::make_ident("r", true, Span{})), "r#r");
  // A Joint punct with nothing after it prints by itself, without a trailing space.
  EXPECT_EQ(to_string(TokenTree::make_punct('+', Spacing::Joint, Span{})), "+");
}

TEST(Printer, DeepStreamsDoNotUseTheNativeStack) {
  // Deeper than the lexer allows: built by hand, as a decoder might.
  TokenStream ts;
  ts.ident("x");
  for (int i = 0; i < 5000; ++i) {
    TokenStream outer;
    // Moving hands the nested stream over at each round; copying would repeat the whole nest built
    // so far.
    outer.group(Delimiter::Bracket, std::move(ts));
    ts = std::move(outer);
  }
  std::string text = to_string(ts);
  // Each level adds `[ ` in front and ` ]` behind, four characters, and the innermost `x` adds
  // one: 20001 in all.
  EXPECT_EQ(text.size(), 5000 * 4 + 1u);
  EXPECT_EQ(text.substr(0, 4), "[ [ ");
}

}  // namespace
}  // namespace faultline
