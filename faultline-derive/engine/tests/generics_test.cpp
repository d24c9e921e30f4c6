/*
 * Checks the two halves of bound inference. `ParamsInScope` is built from an item's generics and
 * tells whether a field's type mentions one of its type parameters. `InferredBounds` collects
 * pairs of type and bound, merges them, and `augment_where_clause` returns the user's where clause
 * with the new predicates appended. Items are parsed from source text; results are compared as
 * printed tokens, and one test also checks the spans.
 */
#include "gen/generics.h"

#include <gtest/gtest.h>

#include <string>

#include "model/attr.h"
#include "syntax/syntax.h"
#include "test_util.h"

namespace faultline {
namespace {

using testing::canon;
using testing::lex_ok;
using testing::parse_ok;

// Rows: a field type, and whether it mentions a type parameter of
// `struct S<'a, T, U: Clone = u8, const N: usize>`.
struct CrawlCase {
  // Spliced into the item as the type of field `x`, so it has to parse as a Rust type.
  const char* ty;
  bool mentions;
};

// The walk follows type paths and their type arguments. `Result<Vec<T>, E>` goes from `Result` to
// `Vec` to `T` and is true, while `Vec<&T>` stops at the reference and is false. The undeclared
// `E` does not count, nor does the const parameter `N`.
constexpr CrawlCase CRAWL_CASES[] = {
    // Type paths whose first segment is a parameter, or whose type arguments mention one.
    {"T", true},
    {"U", true},
    {"r#T", true},
    {"Option<T>", true},
    {"Box<T>", true},
    {"Result<Vec<T>, E>", true},
    {"Result<E, Vec<U>>", true},
    {"T::Assoc", true},
    {"<T as Iterator>::Item", true},
    {"<Vec<T>>::Item", true},
    {"<u8 as Convert<T>>::Output", true},
    {"Foo<Bar<T>>", true},
    {"::std::vec::Vec<T>", true},
    {"std::borrow::Cow<'a, T>", true},
    {"a::Wrap<u8>::Inner<T>", true},
    {"Vec::<T>", true},
    // Types that are not walked.
    {"&T", false},
    {"&'a T", false},
    {"&'a mut T", false},
    {"*const T", false},
    {"Vec<&T>", false},
    {"[T]", false},
    {"[T; 4]", false},
    {"(T,)", false},
    {"(T, U)", false},
    {"(T)", false},
    {"Box<dyn Fn(T)>", false},
    {"Box<dyn Fn() -> T>", false},
    {"fn(T)", false},
    {"PhantomData<fn() -> T>", false},
    {"dyn Trait<T>", false},
    {"impl Trait<T>", false},
    {"m!(T)", false},
    // A parameter's name with arguments, or past the first segment, is not the parameter.
    {"T<X>", false},
    {"Foo::T", false},
    {"Fn(T) -> T", false},
    // Only type arguments are walked.
    {"Iterator<Item = T>", false},
    {"Foo<{ T }>", false},
    {"Foo<'a>", false},
    // Names that are not type parameters.
    {"u8", false},
    {"N", false},
    {"a", false},
    {"E", false},
};

TEST(Generics, CrawlTable) {
  for (const CrawlCase& c : CRAWL_CASES) {
    const std::string source =
        std::string("struct S<'a, T, U: Clone = u8, const N: usize> { x: ") + c.ty + " }";
    ParsedItem item = parse_ok(source);
    // Guards the access to `fields[0]` below.
    ASSERT_EQ(item.fields.fields.size(), 1u) << c.ty;
    const ParamsInScope scope(item.generics);
    EXPECT_EQ(scope.intersects(item.fields.fields[0].ty), c.mentions) << c.ty;
  }
}

// Macro expansion can wrap a substituted type in a group without visible delimiters. Source text
// cannot spell such a group, so it is built by hand. The group must change nothing: `T` inside it
// is still found, and `&T` is still not walked.
TEST(Generics, CrawlSeesThroughInvisibleGroups) {
  ParsedItem item = parse_ok("struct S<T> { x: u8 }");
  const ParamsInScope scope(item.generics);
  // Rows: the type inside the group, whether it mentions T.
  for (const auto& [inner, mentions] : {std::pair{"T", true}, std::pair{"Option<T>", true},
                                        std::pair{"&T", false}, std::pair{"u8", false}}) {
    TokenStream tokens;
    tokens.push(testing::none_group(inner));
    Cursor cursor(tokens);
    auto ty = parse_type(cursor);
    ASSERT_TRUE(ty.ok()) << inner;
    // These tokens were lexed apart from the item that declares `T`, so a match has to go by name
    // and not by span.
    EXPECT_EQ(scope.intersects(ty.value()), mentions) << inner;
  }
}

// In the last item `T` is a const parameter: `Option<T>` looks like a mention of a type, but must
// not count.
TEST(Generics, NoTypeParametersMeansNothingIntersects) {
  for (const char* source :
       {"struct S { x: T }", "struct S<'a> { x: a }", "struct S<'a, const N: usize> { x: N }",
        "struct S<const T: usize> { x: Option<T> }"}) {
    ParsedItem item = parse_ok(source);
    ASSERT_EQ(item.fields.fields.size(), 1u) << source;
    const ParamsInScope scope(item.generics);
    EXPECT_FALSE(scope.intersects(item.fields.fields[0].ty)) << source;
  }
}

// `crawl` may set the flag but not reset it, so one flag can gather the answer over several types.
// `u8` mentions no parameter, and the flag must stay true.
TEST(Generics, CrawlNeverClearsTheFlag) {
  ParsedItem item = parse_ok("struct S<T> { x: u8 }");
  const ParamsInScope scope(item.generics);
  bool found = true;
  scope.crawl(item.fields.fields[0].ty, found);
  EXPECT_TRUE(found);
}

// The where clause of `generics` augmented with the bounds.
std::string augmented(std::string_view item_source, const InferredBounds& bounds) {
  // Gives back text alone, so callers cannot see spans; the test for spans calls
  // `augment_where_clause` itself.
  ParsedItem item = parse_ok(item_source);
  return to_string(bounds.augment_where_clause(item.generics));
}

// The third insert joins the predicate that `T` already has, behind Display, and the last two are
// repeats that add nothing. A stable order keeps the generated code the same from run to run.
TEST(InferredBounds, MergesByTextInFirstInsertionOrder) {
  InferredBounds bounds;
  bounds.insert(lex_ok("T"), lex_ok("::core::fmt::Display"));
  bounds.insert(lex_ok("U"), lex_ok("::core::fmt::Debug"));
  bounds.insert(lex_ok("T"), lex_ok("::core::fmt::Debug"));
  bounds.insert(lex_ok("T"), lex_ok("::core::fmt::Display"));
  bounds.insert(lex_ok("U"), lex_ok("::core::fmt::Debug"));
  EXPECT_EQ(augmented("struct S<T, U>(T, U);", bounds),
            canon("where T: ::core::fmt::Display + ::core::fmt::Debug, U: ::core::fmt::Debug"));
}

TEST(InferredBounds, SamePairTwiceIsOnePredicateWithOneBound) {
  InferredBounds bounds;
  bounds.insert(lex_ok("T"), lex_ok("Clone"));
  bounds.insert(lex_ok("T"), lex_ok("Clone"));
  EXPECT_EQ(augmented("struct S<T>(T);", bounds), canon("where T: Clone"));
}

// `Vec<T>` and `Vec < T >` are the same tokens and share a predicate, which ends up with `A + B`.
// `r#T` gets a predicate of its own next to `T`, although `ParamsInScope` takes both for the same
// parameter.
TEST(InferredBounds, KeysIgnoreSpansButNotTokens) {
  // Every lex_ok gives fresh spans: equal tokens from different places are one type.
  InferredBounds bounds;
  bounds.insert(lex_ok("Vec<T>"), lex_ok("A"));
  bounds.insert(lex_ok("Vec < T >"), lex_ok("B"));
  bounds.insert(lex_ok("T"), lex_ok("A"));
  bounds.insert(lex_ok("Vec<U>"), lex_ok("A"));
  bounds.insert(lex_ok("Vec<T>"), lex_ok("A"));
  bounds.insert(lex_ok("r#T"), lex_ok("A"));
  EXPECT_EQ(augmented("struct S<T, U>(T, U);", bounds),
            canon("where Vec<T> : A + B, T: A, Vec<U> : A, r#T: A"));
}

TEST(InferredBounds, BoundsMayBeSumsAndTraits) {
  InferredBounds bounds;
  // A sum is compared as a whole: inserting `Error + 'static` twice gives it once.
  bounds.insert(lex_ok("E"), lex_ok("::faultline::__private21::Error + 'static"));
  bounds.insert(lex_ok("E"), lex_ok("::faultline::__private21::Error + 'static"));
  bounds.insert_self(Trait::Debug);
  bounds.insert_self(Trait::Display);
  bounds.insert_self(Trait::Debug);
  ParsedItem item = parse_ok("struct S<E> { x: Option<E> }");
  // The three inserts for this field pass the type or its tokens, with a trait or with bound
  // tokens. They must all reach the same key, so `Option<E>` has one predicate with three bounds.
  bounds.insert(item.fields.fields[0].ty, Trait::Display);
  bounds.insert(item.fields.fields[0].ty.tokens, Trait::Debug);
  bounds.insert(item.fields.fields[0].ty, lex_ok("Clone"));
  EXPECT_EQ(to_string(bounds.augment_where_clause(item.generics)),
            canon("where E: ::faultline::__private21::Error + 'static, "
                  "Self: ::core::fmt::Debug + ::core::fmt::Display, "
                  "Option<E> : ::core::fmt::Display + ::core::fmt::Debug + Clone"));
}

// Rows: an item, the bounds inserted for `T` (empty for none), the where clause printed.
struct WhereCase {
  const char* item;
  const char* bound;
  const char* expected;
};

// An empty `where` prints as nothing unless a bound is added. A trailing comma of the user's is
// kept when nothing follows, and serves as the separator when something does, so `T: Clone,` plus
// Debug has one comma and not two.
constexpr WhereCase WHERE_CASES[] = {
    {"struct S<T>(T);", "", ""},
    {"struct S<T>(T) where;", "", ""},
    {"struct S<T>(T) where T: Clone;", "", "where T: Clone"},
    {"struct S<T>(T) where T: Clone, ;", "", "where T: Clone,"},
    {"struct S<T>(T);", "Debug", "where T: Debug"},
    {"struct S<T>(T) where;", "Debug", "where T: Debug"},
    {"struct S<T>(T) where T: Clone;", "Debug", "where T: Clone, T: Debug"},
    {"struct S<T>(T) where T: Clone, ;", "Debug", "where T: Clone, T: Debug"},
    {"struct S<T, U>(T, U) where T: Clone, U: Copy;", "Debug", "where T: Clone, U: Copy, T: Debug"},
    {"struct S<'a, T>(&'a T) where T: 'a, for<'b> &'b T: Clone, ;", "Debug",
     "where T: 'a, for<'b> &'b T: Clone, T: Debug"},
    {"struct S<T> where T: Clone { x: T }", "Debug", "where T: Clone, T: Debug"},
};

TEST(InferredBounds, AugmentWhereClauseTable) {
  for (const WhereCase& c : WHERE_CASES) {
    InferredBounds bounds;
    // An empty bound means no insert at all, which tests the clause with no inferred predicates.
    if (*c.bound != '\0') bounds.insert(lex_ok("T"), lex_ok(c.bound));
    EXPECT_EQ(augmented(c.item, bounds), canon(c.expected)) << c.item << " + " << c.bound;
  }
}

// Errors about the user's own predicates should point at the user's code, and the joining tokens
// have no source of their own.
TEST(InferredBounds, UserTokensKeepTheirSpansAndNewOnesAreCallSite) {
  ParsedItem item = parse_ok("struct S<T>(T) where T: Clone;");
  ASSERT_TRUE(item.generics.where_clause.has_value());
  const TokenStream user = item.generics.where_clause->predicates[0].tokens;
  const TokenStream ty = lex_ok("T");
  InferredBounds bounds;
  bounds.insert(ty, lex_ok("Debug"));
  const TokenStream out = bounds.augment_where_clause(item.generics);
  // Has to hold before the indexing below, which relies on this layout: `where` is 0, `T: Clone`
  // is 1 to 3, the comma 4, and `T: Debug` 5 to 7.
  ASSERT_EQ(to_string(out), canon("where T: Clone, T: Debug"));
  EXPECT_EQ(out[0].span, item.generics.where_clause->where_token.span);
  for (size_t i = 0; i < user.size(); ++i) EXPECT_EQ(out[1 + i].span, user[i].span) << i;
  EXPECT_EQ(out[4].span, Span::call_site());  // the inserted comma
  EXPECT_EQ(out[5].span, ty[0].span);
  EXPECT_EQ(out[6].span, Span::call_site());  // the colon

  // Without a user clause the keyword is new.
  ParsedItem bare = parse_ok("struct S<T>(T);");
  // The same `bounds` serves a second item, as augmenting does not use them up.
  const TokenStream fresh = bounds.augment_where_clause(bare.generics);
  ASSERT_FALSE(fresh.empty());
  EXPECT_TRUE(fresh[0].is_keyword("where"));
  EXPECT_EQ(fresh[0].span, Span::call_site());
}

TEST(InferredBounds, AugmentingLeavesTheGenericsAlone) {
  ParsedItem item = parse_ok("struct S<T>(T) where T: Clone;");
  InferredBounds bounds;
  bounds.insert(lex_ok("T"), lex_ok("Debug"));
  (void)bounds.augment_where_clause(item.generics);
  ASSERT_TRUE(item.generics.where_clause.has_value());
  EXPECT_EQ(item.generics.where_clause->predicates.size(), 1u);
  // Had the first call written its predicate into the generics, this second one would print `T:
  // Debug` twice.
  EXPECT_EQ(to_string(bounds.augment_where_clause(item.generics)),
            canon("where T: Clone, T: Debug"));
}

}  // namespace
}  // namespace faultline
