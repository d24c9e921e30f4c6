/*
 * Tests the scanner that finds where one Rust expression ends without building a syntax tree, and
 * the splitting of format arguments that rests on it. scan_expr() moves a Cursor through a table
 * of states, each with an ordered list of rules, until it meets a comma or the end of input.
 * explicit_named_args() uses such scans to collect the names in `name = value` arguments and the
 * first positional argument, and has a looser fallback for input that does not scan. The tests
 * check the table itself, then single scans, then the splitting, and end with a sweep over short
 * token sequences.
 */
#include "gen/scan_expr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_util.h"
#include "tokens/printer.h"

namespace faultline {
namespace {

using testing::canon;
using testing::lex_ok;

// Joins the names with commas, so two names give "name,other" and no names give an empty string.
std::string names_of(const FmtArguments& args) {
  // In sorted order, so that a row does not depend on the order of the arguments.
  std::vector<std::string> names(args.explicit_names.keys().begin(),
                                 args.explicit_names.keys().end());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ",";
    out += name;
  }
  return out;
}

TEST(ScanExpr, StatesHaveTheirRuleCounts) {
  // Rows: state, number of rules.
  struct Case {
    ScanState state;
    size_t rules;
  };
  const Case cases[] = {
      {ScanState::INIT, 28},       {ScanState::POSTFIX, 10},
      {ScanState::PATTERN, 15},    {ScanState::RANGE, 6},
      {ScanState::CLOSURE, 6},     {ScanState::PATH, 4},
      {ScanState::ASYNC, 3},       {ScanState::DOT, 3},
      {ScanState::RAW, 3},         {ScanState::REFERENCE, 3},
      {ScanState::BREAK_VALUE, 3}, {ScanState::IF_THEN, 2},
      {ScanState::IF_ELSE, 2},     {ScanState::CONST, 2},
      {ScanState::BREAK_LABEL, 2}, {ScanState::CONTINUE, 2},
      {ScanState::RETURN, 2},      {ScanState::CLOSURE_ARGS, 2},
      {ScanState::CLOSURE_RET, 2}, {ScanState::FOR, 2},
      {ScanState::BLOCK, 1},       {ScanState::METHOD, 1},
      {ScanState::ATTRIBUTE, 1},   {ScanState::LABEL, 1},
      {ScanState::CAST, 1},        {ScanState::CLOSURE_RET_TYPE, 1},
  };
  // Ties the table to the number of states, so a newly added state fails here until it has a row.
  ASSERT_EQ(std::size(cases), SCAN_STATE_COUNT);
  for (const Case& c : cases) {
    EXPECT_EQ(scan_rules(c.state).size(), c.rules) << static_cast<int>(c.state);
  }
}

// Rules are tried in order and the first match wins. If `=` stood before `==`, the input `==`
// would be taken as `=` and the longer rule could not be reached.
TEST(ScanExpr, LongerOperatorsComeBeforeTheirPrefixes) {
  // Within each state a punct rule must not be shadowed by an earlier rule that is its prefix.
  for (size_t s = 0; s < SCAN_STATE_COUNT; ++s) {
    auto rules = scan_rules(static_cast<ScanState>(s));
    for (size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].test.kind != ScanTest::Kind::MatchPunct) continue;
      // Only later rules are compared, since a longer operator placed first does no harm. A text
      // is also a prefix of itself, so a punct listed twice in one state fails too.
      for (size_t j = i + 1; j < rules.size(); ++j) {
        if (rules[j].test.kind != ScanTest::Kind::MatchPunct) continue;
        EXPECT_FALSE(rules[j].test.text.starts_with(rules[i].test.text))
            << "state " << s << ": " << rules[j].test.text << " shadowed by " << rules[i].test.text;
      }
    }
  }
}

// Follows two scans over one cursor, with the states visited recorded in order. The comma between
// the closure's parameters must not end the first scan, while the one after `a + b` must.
TEST(ScanExpr, ClosureArgumentWalksTheStates) {
  TokenStream tokens = lex_ok("|a, b| a + b, n = x.len()");
  Cursor input(tokens);
  Vec<ScanState> trace;
  ASSERT_TRUE(scan_expr(input, &trace).ok());
  using S = ScanState;
  // The four CLOSURE_ARGS entries read `a`, `,`, `b` and the closing `|`. CLOSURE_RET finds no
  // `->` and goes back to INIT for the body, where `+` leads from POSTFIX to INIT once more for
  // the second operand.
  const Vec<ScanState> expected = {
      S::INIT, S::CLOSURE_ARGS, S::CLOSURE_ARGS, S::CLOSURE_ARGS, S::CLOSURE_ARGS, S::CLOSURE_RET,
      S::INIT, S::PATH,         S::POSTFIX,      S::INIT,         S::PATH,         S::POSTFIX,
  };
  EXPECT_EQ(trace, expected);
  ASSERT_NE(input.peek(), nullptr);
  EXPECT_TRUE(input.peek()->is_punct(','));
  // The first scan took `|`, `a`, `,`, `b`, `|`, `a`, `+`, `b`, which are positions 0 to 7. The
  // boundary comma itself is left unread.
  EXPECT_EQ(input.pos(), 8u);

  // The named argument's value, scanned to the end of input.
  input.advance(3);
  // Emptied so that the comparison below sees the second scan alone.
  trace.clear();
  ASSERT_TRUE(scan_expr(input, &trace).ok());
  // After `len`, the first POSTFIX reads the `()` group and the last one finds the end of input.
  const Vec<ScanState> method_call = {S::INIT,   S::PATH,    S::POSTFIX, S::DOT,
                                      S::METHOD, S::POSTFIX, S::POSTFIX};
  EXPECT_EQ(trace, method_call);
  EXPECT_TRUE(input.eof());
}

// A comma inside brackets or braces is hidden in a group, which is one token tree. Angle brackets
// are not groups, so `f::<A, B>(c)` works only because the generic arguments are read as a unit.
// The rows also show that braces after `if a` are the body while those after `S` are a struct
// literal, and that an `if`/`else` can go on with `+ 3`.
TEST(ScanExpr, StopsAtTheArgumentBoundary) {
  // Rows: input, expected text of what one scan consumes (the rest starts at `,` or is empty).
  struct Case {
    const char* input;
    const char* consumed;
  };
  const Case cases[] = {
      {"a + b, c", "a + b"},
      {"a += 1, c", "a += 1"},
      {"x <= y && z != 0, c", "x <= y && z != 0"},
      {"a << 2 >> 3, c", "a << 2 >> 3"},
      {"x as u8 + 1, c", "x as u8 + 1"},
      {"x as Box<dyn A + B>, c", "x as Box<dyn A + B>"},
      {"f::<A, B>(c), d = 1", "f::<A, B>(c)"},
      {"<T as Trait>::f(), c", "<T as Trait>::f()"},
      {"::std::mem::take(&mut v), c", "::std::mem::take(&mut v)"},
      {"v.iter().map(|x| x * 2).sum::<i32>(), c", "v.iter().map(|x| x * 2).sum::<i32>()"},
      {"x.0.1, c", "x.0.1"},
      {"x.await?, c", "x.await?"},
      {"-1, c", "-1"},
      {"-x, c", "-x"},
      {"!done, c", "!done"},
      {"*p, c", "*p"},
      {"&mut v[0], c", "&mut v[0]"},
      {"&raw const x, c", "&raw const x"},
      {"&&x, c", "&&x"},
      {"a..b, c", "a..b"},
      {"a..=b, c", "a..=b"},
      {"..=b, c", "..=b"},
      {"a.., c", "a.."},
      {"..", ".."},
      {"(a, b).0, c", "(a, b).0"},
      {"[1, 2][0], c", "[1, 2][0]"},
      {"true, c", "true"},
      {"\"s\".len(), c", "\"s\".len()"},
      {"S { a: 1, b: 2 }, c", "S { a: 1, b: 2 }"},
      {"if a { b } else { c }, d", "if a { b } else { c }"},
      {"if a { b } else if c { d } else { e }, f", "if a { b } else if c { d } else { e }"},
      {"if a == b { 1 } else { 2 } + 3, c", "if a == b { 1 } else { 2 } + 3"},
      {"match x { _ => 1 }, c", "match x { _ => 1 }"},
      {"while x { }, c", "while x { }"},
      {"loop { }, c", "loop { }"},
      {"unsafe { f() }, c", "unsafe { f() }"},
      {"async move { 1 }, c", "async move { 1 }"},
      {"const { 1 }, c", "const { 1 }"},
      {"|x| x, y = 2", "|x| x"},
      {"move |x| x, c", "move |x| x"},
      {"|x| -> i32 { x }, c", "|x| -> i32 { x }"},
      {"for<'a> |x: &'a u8| x, c", "for<'a> |x: &'a u8| x"},
      {"for x in y { }, c", "for x in y { }"},
      {"let Some(x) = y, c", "let Some(x) = y"},
      {"'a: loop { break 'a 1 }, c", "'a: loop { break 'a 1 }"},
      {"return, c", "return"},
      {"return x, c", "return x"},
      {"break, c", "break"},
      {"continue 'a, c", "continue 'a"},
      {"#[attr] x, c", "#[attr] x"},
      {"vec![1, 2], c", "vec![1, 2]"},
      {"x = y, c", "x = y"},
      {"_, c", "_"},
  };
  for (const Case& c : cases) {
    TokenStream tokens = lex_ok(c.input);
    Cursor input(tokens);
    // Copying the cursor marks the start, so that between() can later cut out exactly what the
    // scan consumed.
    Cursor start = input;
    Status status = scan_expr(input);
    ASSERT_TRUE(status.ok()) << c.input << ": " << status.error().message;
    // Both sides are printed from tokens, so a row's own spacing does not affect the comparison.
    EXPECT_EQ(to_string(between(start, input)), canon(c.consumed)) << c.input;
    EXPECT_TRUE(input.eof() || input.peek()->is_punct(',')) << c.input;
  }
}

// A token that can neither continue nor end the expression is an error, not an early stop: in `a
// b` the scan does not return after `a`.
TEST(ScanExpr, UnreadableExpressionsFail) {
  // Rows: input, expected message.
  struct Case {
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      {"a b", "unsupported expression"},
      {"if a", "unsupported expression"},     // the condition never gets its block
      {"match x", "unsupported expression"},  // likewise at depth 1
      {"a . . b", "unsupported expression"},  // spaced dots are not a range
      {"x.match", "unsupported expression"},  // a reserved word is no method name
      {"async x", "unsupported expression"},
      {"|x| -> i32 x", "unsupported expression"},  // a return type needs a block
  };
  for (const Case& c : cases) {
    TokenStream tokens = lex_ok(c.input);
    Cursor input(tokens);
    Status status = scan_expr(input);
    ASSERT_FALSE(status.ok()) << c.input;
    EXPECT_EQ(status.error().message, c.message) << c.input;
  }
}

TEST(ScanExpr, UnsupportedExpressionPointsAtTheToken) {
  TokenStream tokens = lex_ok("a b");
  Cursor input(tokens);
  Status status = scan_expr(input);
  ASSERT_FALSE(status.ok());
  // The error starts at `b`, the token that did not fit, not at the `a` where the expression
  // began.
  EXPECT_EQ(status.error().start, tokens[1].span);
}

TEST(ScanExpr, ParserBackedTestsReportTheParsersError) {
  // `+` cannot start a path; `as` needs a type; each fails with the parser's message, not the
  // scanner's own.
  for (const char* text : {"+", "x as", "x.f::<"}) {
    TokenStream tokens = lex_ok(text);
    Cursor input(tokens);
    Status status = scan_expr(input);
    ASSERT_FALSE(status.ok()) << text;
    // Only the difference is checked, so the parser's wording may change without breaking this
    // test.
    EXPECT_NE(status.error().message, "unsupported expression") << text;
  }
}

// The input is what follows the format string, so a well-formed list starts with a comma. Named
// arguments are passed over when looking for the positional one: `, n = 1, a.b, c` gives the name
// n and `a.b`. Only a single `=` right after an identifier makes a name, so `x == y` is positional
// and `x = y = z` names only x. A repeated name is kept once, and `r#type` is stored as `type`.
TEST(ScanExpr, ExplicitNamedArgs) {
  // Rows: the explicit arguments, the names found (sorted, comma-separated), the first
  // positional argument's text (nullptr: none).
  struct Case {
    const char* args;
    const char* names;
    const char* first_positional;
  };
  const Case cases[] = {
      {"", "", nullptr},
      {", a, b", "", "a"},
      {", name = value, other = 1", "name,other", nullptr},
      {", x == y", "", "x == y"},
      {", r#type = 1", "type", nullptr},
      {", a,", "", "a"},
      {", f::<A, B>(c), d = 1", "d", "f::<A, B>(c)"},
      {", if a { b } else { c }", "", "if a { b } else { c }"},
      {", match x { _ => 1 }", "", "match x { _ => 1 }"},
      {", |x| x, y = 2", "y", "|x| x"},
      {", |a, b| a + b, n = x.len()", "n", "|a, b| a + b"},
      {", S { a: 1 }", "", "S { a: 1 }"},
      {", n = 1, a.b, c", "n", "a.b"},
      {", x = y = z", "x", nullptr},
      {", type = 1, fn = 2", "fn,type", nullptr},
      {", b = 1, a = 2, b = 3", "a,b", nullptr},
      // No comma between two operands: the fallback finds only `, name =` and no positional.
      {", a b", "", nullptr},
      {", a b, c = 1", "c", nullptr},
      {", if a, z = 1", "z", nullptr},
      // Without a leading comma the split fails; the fallback still sees `, b =`.
      {"a, b = 1", "b", nullptr},
      {", n = ", "n", nullptr},
  };
  for (const Case& c : cases) {
    TokenStream tokens = lex_ok(c.args);
    Cursor input(tokens);
    FmtArguments args = explicit_named_args(input);
    // The whole input is consumed even for rows where the strict split fails and the fallback
    // takes over.
    EXPECT_TRUE(input.eof()) << c.args;
    EXPECT_EQ(names_of(args), c.names) << c.args;
    if (c.first_positional == nullptr) {
      EXPECT_FALSE(args.first_positional.has_value())
          << c.args << ": " << to_string(*args.first_positional);
    } else {
      // ASSERT, because the next line dereferences the optional.
      ASSERT_TRUE(args.first_positional.has_value()) << c.args;
      EXPECT_EQ(to_string(*args.first_positional), canon(c.first_positional)) << c.args;
    }
  }
}

// The result must carry the input's tokens with their spans, so that later errors can point at the
// argument.
TEST(ScanExpr, FirstPositionalKeepsItsSpans) {
  TokenStream tokens = lex_ok(", n = 1, a + b, c");
  Cursor input(tokens);
  FmtArguments args = explicit_named_args(input);
  ASSERT_TRUE(args.first_positional.has_value());
  ASSERT_EQ(args.first_positional->size(), 3u);
  // The tokens are `,` `n` `=` `1` `,` `a` `+` `b`, so `a` is at index 5 and `b` at index 7.
  EXPECT_EQ((*args.first_positional)[0].span, tokens[5].span);
  EXPECT_EQ((*args.first_positional)[2].span, tokens[7].span);
}

// Calls the strict and the fallback split directly. On `, a b` the strict one fails because no
// comma parts the operands, while the fallback succeeds, reads to the end and reports no
// positional argument.
TEST(ScanExpr, MethodsFailOrSucceedAsDocumented) {
  TokenStream missing_comma = lex_ok(", a b");
  Cursor a(missing_comma);
  EXPECT_FALSE(try_explicit_named_args(a).ok());
  // A fresh cursor over the same tokens, so the result does not depend on where the failed attempt
  // left the first one.
  Cursor b(missing_comma);
  Result<FmtArguments> fallback = fallback_explicit_named_args(b);
  ASSERT_TRUE(fallback.ok());
  EXPECT_TRUE(b.eof());
  EXPECT_FALSE(fallback.value().first_positional.has_value());

  TokenStream no_comma = lex_ok("a");
  Cursor c(no_comma);
  Result<FmtArguments> result = try_explicit_named_args(c);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "expected `,`");
}

// The 32 pieces give 1 + 32 + 1024 + 32768 = 33825 sequences, each tried with and without a
// leading comma.
TEST(ScanExpr, EveryShortTokenSequenceEnds) {
  // Every sequence of up to three pieces after a comma: splitting never crashes, always reads
  // the whole input, and a first positional argument is never empty.
  const char* pieces[] = {",",   "a",    "=",     "==",   "|",   "if",     "{}",    "..",
                          "..=", "-",    "1",     "as",   "<",   ">",      "::",    "'a",
                          "#",   "!",    "match", "else", "(x)", "&",      "for",   "in",
                          "let", "move", ".",     "?",    "_",   "return", "async", "->"};
  std::vector<std::string> inputs = {""};
  // Grows the list one length at a time: the range from begin to end holds the sequences of the
  // previous length, and each is extended by every piece.
  for (size_t begin = 0, length = 0; length < 3; ++length) {
    // Fixed before the inner loops, which append to the same vector; testing against its current
    // size would never end.
    size_t end = inputs.size();
    for (size_t i = begin; i < end; ++i) {
      // Read by index, since push_back may reallocate and would invalidate an iterator or
      // reference into the vector.
      for (const char* piece : pieces) inputs.push_back(inputs[i] + " " + piece);
    }
    begin = end;
  }
  for (const std::string& rest : inputs) {
    // The form without the comma starts the split wrongly on purpose, which exercises the failing
    // path for most pieces.
    for (const std::string& text : {", " + rest, rest}) {
      TokenStream tokens = lex_ok(text);
      Cursor input(tokens);
      FmtArguments args = explicit_named_args(input);
      EXPECT_TRUE(input.eof()) << text;
      if (args.first_positional) EXPECT_FALSE(args.first_positional->empty()) << text;
    }
  }
}

TEST(ScanExpr, NoFullExpressionParser) { EXPECT_FALSE(has_full_expression_parser()); }

// The range is half open and counts token trees, so the group `(b, c)` is one position: 1 to 3
// covers the group and `d` but not `e`.
TEST(ScanExpr, BetweenTakesTheTokensInRange) {
  TokenStream tokens = lex_ok("a (b, c) d e");
  Cursor begin(tokens, Span::call_site(), 1);
  Cursor end(tokens, Span::call_site(), 3);
  EXPECT_EQ(to_string(between(begin, end)), canon("(b, c) d"));
  // Equal cursors give an empty stream.
  EXPECT_TRUE(between(end, end).empty());
  // A position beyond the last tree acts as the end, so 3 to 99 yields just `e`.
  Cursor past(tokens, Span::call_site(), 99);
  EXPECT_EQ(to_string(between(end, past)), canon("e"));
}

}  // namespace
}  // namespace faultline
