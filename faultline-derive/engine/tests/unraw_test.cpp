/*
 * Checks names that may carry a raw `r#` prefix, and the members, named or indexed, built from
 * them. The helpers split a written name into bare text, a raw flag and a span; the tests then
 * compare, sort, print and turn names into tokens. Two rules run through them: name against name
 * goes by bare text, while name against string goes by the written form. Turning a name into a
 * local binding or token keeps the prefix just for reserved words.
 */
#include "model/unraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "syntax/syntax.h"

namespace faultline {
namespace {

// Splits the prefix off by hand, so `r#foo` gives text `foo` with the raw flag set and `_` passes
// unchanged. `substr(0, 2)` clamps on shorter text, and `substr(2)` runs solely when both prefix
// characters are there.
Ident ident(std::string_view written, uint32_t span) {
  bool raw = written.substr(0, 2) == "r#";
  return Ident{std::string(raw ? written.substr(2) : written), raw, Span{span}};
}

IdentUnraw unraw(std::string_view written, uint32_t span = 7) {
  return IdentUnraw(ident(written, span));
}

TEST(Unraw, RawAndPlainAreOneName) {
  IdentUnraw raw = unraw("r#foo", 3);
  IdentUnraw plain = unraw("foo", 4);
  // Spans 3 and 4 differ, so equality ignores the span as well as the prefix. Neither side sorting
  // first keeps `<` in step with `==`, which an ordered set relies on.
  EXPECT_EQ(raw, plain);
  EXPECT_FALSE(raw < plain);
  EXPECT_FALSE(plain < raw);
  EXPECT_EQ(raw.text(), "foo");
  EXPECT_EQ(plain.text(), "foo");
  EXPECT_NE(unraw("foo"), unraw("food"));
  EXPECT_EQ(MemberUnraw::named(raw), MemberUnraw::named(plain));
}

TEST(Unraw, StringEqualityKeepsTheRawPrefix) {
  // Rows: identifier as written, string compared, expected equality.
  struct Case {
    const char* written;
    const char* other;
    bool equal;
  };
  const Case cases[] = {
      {"source", "source", true},    {"r#source", "source", false}, {"r#source", "r#source", true},
      {"source", "r#source", false}, {"r#type", "type", false},     {"r#type", "r#type", true},
      {"source", "sourc", false},    {"r#s", "r#source", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unraw(c.written) == std::string_view(c.other), c.equal)
        << c.written << " vs " << c.other;
    EXPECT_EQ(MemberUnraw::named(unraw(c.written)) == std::string_view(c.other), c.equal)
        << c.written << " vs " << c.other;
  }
  // An index is not equal to a string, even one spelling the same digit.
  EXPECT_FALSE(MemberUnraw::unnamed(0) == std::string_view("0"));
}

TEST(Unraw, SortsByBareText) {
  Vec<IdentUnraw> names = {unraw("b"), unraw("r#a"), unraw("c")};
  // Sorting by written form would give b, c, r#a, since `r` follows `c`; bare text puts `r#a`
  // first.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].ident().written(), "r#a");
  EXPECT_EQ(names[1].ident().written(), "b");
  EXPECT_EQ(names[2].ident().written(), "c");

  std::set<IdentUnraw> set = {unraw("r#foo"), unraw("foo"), unraw("bar")};
  EXPECT_EQ(set.size(), 2u);
  // Byte-wise: uppercase sorts before lowercase, `_` between them.
  EXPECT_TRUE(unraw("Z") < unraw("_"));
  EXPECT_TRUE(unraw("_") < unraw("a"));
}

TEST(Unraw, ToLocal) {
  // Rows: identifier as written (span 9), expected written form, whether the span is the call
  // site (otherwise the identifier's own span is kept).
  struct Case {
    const char* written;
    const char* local;
    bool call_site;
  };
  // `r#foo` loses its prefix and keeps span 9, while `r#type` must stay raw to be a valid binding
  // and moves to the call site. `r#union` and `r#auto` are not on the reserved list, so they go
  // the way of `foo`. `self` and `_` are reserved but were written plain, and they stay plain with
  // their own span.
  const Case cases[] = {
      {"foo", "foo", false},
      {"r#foo", "foo", false},
      {"r#type", "r#type", true},
      {"r#match", "r#match", true},
      {"r#yield", "r#yield", true},
      {"r#try", "r#try", true},
      {"r#union", "union", false},
      {"r#auto", "auto", false},
      {"self", "self", false},
      {"Self", "Self", false},
      {"super", "super", false},
      {"crate", "crate", false},
      {"_", "_", false},
      {"r#abstract", "r#abstract", true},
  };
  for (const Case& c : cases) {
    Ident local = unraw(c.written, 9).to_local();
    EXPECT_EQ(local.written(), c.local) << c.written;
    EXPECT_EQ(local.span, c.call_site ? Span::call_site() : Span{9}) << c.written;
    // A named member's token is its local, made without one.
    TokenTree token = MemberUnraw::named(unraw(c.written, 9)).to_token();
    EXPECT_EQ(token.as_ident().written(), c.local) << c.written;
    EXPECT_EQ(token.span, local.span) << c.written;
  }
}

TEST(Unraw, UnnamedBinding) {
  for (uint32_t index : {0u, 7u, 10u, 4294967295u}) {
    const std::string expected = "_" + std::to_string(index);
    // The longest index has ten digits, so `_4294967295` needs 11 of the 12 characters.
    char buffer[12];
    EXPECT_EQ(unnamed_binding(index, buffer), expected);
    EXPECT_EQ(unnamed_binding(index), expected);
  }
}

TEST(Unraw, SetSpan) {
  IdentUnraw name = unraw("r#foo", 3);
  name.set_span(Span{11});
  EXPECT_EQ(name.span(), Span{11});
  EXPECT_EQ(name.ident().written(), "r#foo");
  // `foo` is not reserved, so the local takes the new span 11 instead of the call site.
  EXPECT_EQ(name.to_local().span, Span{11});
}

TEST(Unraw, ReservedWords) {
  const char* const reserved[] = {
      "_",     "abstract", "as",    "async",  "await", "become", "box",    "break",
      "const", "continue", "crate", "do",     "dyn",   "else",   "enum",   "extern",
      "false", "final",    "fn",    "for",    "gen",   "if",     "impl",   "in",
      "let",   "loop",     "macro", "match",  "mod",   "move",   "mut",    "override",
      "priv",  "pub",      "ref",   "return", "Self",  "self",   "static", "struct",
      "super", "trait",    "true",  "try",    "type",  "typeof", "unsafe", "unsized",
      "use",   "virtual",  "where", "while",  "yield",
  };
  for (const char* word : reserved) EXPECT_TRUE(is_reserved_word(word)) << word;
  // The lookup takes bare text and minds case: `r#type` and `Type` miss although `type` is listed.
  for (const char* word : {"union", "auto", "default", "macro_rules", "raw", "safe", "source",
                           "Type", "", "self_", "r#type"}) {
    EXPECT_FALSE(is_reserved_word(word)) << word;
  }
}

TEST(Unraw, Members) {
  MemberUnraw zero_a = MemberUnraw::unnamed(0, Span{5});
  MemberUnraw zero_b = MemberUnraw::unnamed(0, Span{6});
  MemberUnraw one = MemberUnraw::unnamed(1, Span{5});
  // `_0` is the binding text for index 0, and the `0` used below is its printed text, yet a named
  // member differs from an indexed one whatever the text.
  MemberUnraw named_zero = MemberUnraw::named(unraw("_0"));
  EXPECT_EQ(zero_a, zero_b);
  EXPECT_NE(zero_a, one);
  EXPECT_NE(zero_a, named_zero);
  EXPECT_NE(MemberUnraw::named(unraw("0")), zero_a);
  EXPECT_EQ(MemberUnraw::named(unraw("r#x")), MemberUnraw::named(unraw("x")));

  EXPECT_EQ(zero_a.span(), Span{5});
  EXPECT_EQ(MemberUnraw::named(unraw("x", 8)).span(), Span{8});
  EXPECT_EQ(MemberUnraw::unnamed(3).span(), Span::call_site());

  EXPECT_EQ(one.text(), "1");
  EXPECT_EQ(MemberUnraw::unnamed(4294967295u).text(), "4294967295");
  EXPECT_EQ(MemberUnraw::named(unraw("r#type")).text(), "type");

  TokenTree index = zero_b.to_token();
  EXPECT_TRUE(index.is_literal());
  EXPECT_EQ(index.text, "0");
  EXPECT_EQ(index.span, Span{6});
  // The prefix travels as the raw flag, so the text stays `type`; span 8 gives way to the call
  // site just as in to_local.
  TokenTree keyword = MemberUnraw::named(unraw("r#type", 8)).to_token();
  EXPECT_TRUE(keyword.is_ident());
  EXPECT_TRUE(keyword.raw);
  EXPECT_EQ(keyword.text, "type");
  EXPECT_EQ(keyword.span, Span::call_site());
  TokenTree plain = MemberUnraw::named(unraw("r#name", 8)).to_token();
  EXPECT_FALSE(plain.raw);
  EXPECT_EQ(plain.span, Span{8});
}

TEST(Unraw, MembersCompareByNameOrIndex) {
  // Fields are looked up by member: the raw prefix and the span never count.
  EXPECT_EQ(MemberUnraw::named(unraw("r#foo")), MemberUnraw::named(unraw("foo")));
  EXPECT_EQ(MemberUnraw::unnamed(0, Span{1}), MemberUnraw::unnamed(0, Span{2}));
  EXPECT_NE(MemberUnraw::unnamed(0), MemberUnraw::unnamed(1));
  EXPECT_NE(MemberUnraw::named(unraw("foo")), MemberUnraw::unnamed(0));
}

}  // namespace
}  // namespace faultline
