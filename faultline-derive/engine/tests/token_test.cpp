/*
 * Pins down how token streams are built, shared and edited, and how the span table numbers and
 * resolves positions. Most stream tests build a small stream through the chained append calls and
 * compare its `dump` text, which shows kinds, spacing and nesting but no spans; spans are checked
 * apart. The sharing tests rest on one rule: streams may use the same block of trees, yet a change
 * made through one must not show in another. The span tests use a local table directly, or make it
 * current for the thread through a scope object that puts the previous one back when it ends.
 */
#include "tokens/token.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_util.h"

namespace faultline {
namespace {

using testing::dump;

// Multi-character punctuation is stored one character per tree, joint up to the last: `=>` becomes
// `J:= P:>`. `punct_joint` leaves its last character joint too, as the quote of a lifetime needs.
// An `r#` prefix moves out of the text into the `raw` flag, so tree 5 (after `::`, `core`, `::`)
// reads `type`.
TEST(Token, AppendApiMirrorsCompilerTokens) {
  TokenStream ts;
  ts.punct("::").ident("core").punct("::").ident("r#type").ident("plain");
  ts.lifetime("a").punct_joint("'").literal("1u8").punct("=>");
  ts.group(Delimiter::Parenthesis, TokenStream{}.ident("x"));
  EXPECT_EQ(dump(ts), "J:: P:: I:core J:: P:: I:r#type I:plain J:' I:a J:' L:1u8 J:= P:> (I:x)");
  EXPECT_EQ(ts[5].text, "type");
  EXPECT_TRUE(ts[5].raw);
}

// One span argument has to reach each tree a call makes, so both colons of `::` and both the quote
// and the name of the lifetime are covered by the loop. For a group it also fills the opening and
// closing delimiter spans.
TEST(Token, AppendApiSpans) {
  Span s{5};
  TokenStream ts;
  ts.punct("::", s).ident("a", s).lifetime("b", s).literal("0", s);
  ts.group(Delimiter::Brace, TokenStream{}, s);
  for (const TokenTree& t : ts) EXPECT_EQ(t.span, s);
  EXPECT_EQ(ts[ts.size() - 1].span_open, s);
  EXPECT_EQ(ts[ts.size() - 1].span_close, s);
}

// The prefix counts only when a name follows it: a bare `r#` stays an ordinary identifier with
// that text.
TEST(Token, IdentWithoutRawPrefix) {
  TokenStream ts;
  ts.ident("r").ident("r#").ident("rust");
  EXPECT_EQ(dump(ts), "I:r I:r# I:rust");
  for (const TokenTree& t : ts) EXPECT_FALSE(t.raw);
}

// Extending from an lvalue must leave the source usable, hence the size check on `b`; the moved
// forms cover an empty and a filled destination.
TEST(Token, ExtendKeepsOrder) {
  TokenStream a;
  a.ident("a");
  TokenStream b;
  b.ident("b").ident("c");
  a.extend(b);
  EXPECT_EQ(dump(a), "I:a I:b I:c");
  EXPECT_EQ(b.size(), 2u);
  TokenStream empty;
  empty.extend(std::move(a));
  EXPECT_EQ(dump(empty), "I:a I:b I:c");
  empty.extend(std::move(b));
  EXPECT_EQ(dump(empty), "I:a I:b I:c I:b I:c");
}

// Copies, slices and appends share one block of trees until one of them changes: each row does
// something to a stream made by `make` and checks what every stream involved shows after.
TEST(Token, SharedTreesCopyOnWrite) {
  // Four top-level trees with the group at index 2; the rows below rely on these positions.
  auto make = [] {
    TokenStream ts;
    ts.ident("a").ident("b").group(Delimiter::Parenthesis, TokenStream{}.ident("x")).ident("c");
    return ts;
  };
  // `run` is a plain function pointer, so the row lambdas cannot capture and work only on the
  // stream passed in.
  struct Case {
    const char* what;
    std::string (*run)(TokenStream& ts);
    const char* expected;
  };
  const Case cases[] = {
      {"a copy shares the trees; appending to it leaves the original",
       [](TokenStream& ts) {
         TokenStream copy = ts;
         // Equal addresses prove the copy shares the block; the append that follows is what must
         // separate them.
         EXPECT_EQ(copy.begin(), ts.begin());
         copy.ident("d");
         return dump(ts) + " | " + dump(copy);
       },
       "I:a I:b (I:x) I:c | I:a I:b (I:x) I:c I:d"},
      {"appending to the original leaves the copy",
       [](TokenStream& ts) {
         TokenStream copy = ts;
         ts.punct(";");
         return dump(ts) + " | " + dump(copy);
       },
       "I:a I:b (I:x) I:c P:; | I:a I:b (I:x) I:c"},
      {"a slice outlives its stream and grows alone",
       [](TokenStream& ts) {
         // The range is half-open: 1 to 3 takes `b` and the group. The slice has to keep the block
         // alive once `ts` lets go of it.
         TokenStream middle = ts.slice(1, 3);
         ts = TokenStream{};
         middle.ident("e");
         return dump(middle);
       },
       "I:b (I:x) I:e"},
      {"appending to a slice does not overwrite the trees after it",
       [](TokenStream& ts) {
         // The slice ends at index 2 while its block goes on with the group, so an append in place
         // would destroy a tree `ts` still shows.
         TokenStream head = ts.slice(0, 2);
         head.ident("z");
         return dump(head) + " | " + dump(ts);
       },
       "I:a I:b I:z | I:a I:b (I:x) I:c"},
      {"an empty slice holds nothing",
       [](TokenStream& ts) {
         TokenStream none = ts.slice(2, 2);
         // A null start shows that an empty slice keeps no hold on the block it was cut from.
         EXPECT_EQ(none.begin(), nullptr);
         return dump(none.ident("y"));
       },
       "I:y"},
      {"extend by itself", [](TokenStream& ts) { return dump(ts.extend(ts)); },
       "I:a I:b (I:x) I:c I:a I:b (I:x) I:c"},
      {"extend by a slice of itself, moved",
       [](TokenStream& ts) { return dump(ts.extend(ts.slice(0, 2))); },
       "I:a I:b (I:x) I:c I:a I:b"},
      {"extend by itself through a copy that is the block's other user",
       [](TokenStream& ts) {
         TokenStream copy = ts;
         // The argument is an rvalue, but `ts` uses the same block, so its trees must be copied
         // rather than moved out; the source still ends up empty.
         ts.extend(std::move(copy));
         return dump(ts) + " | " + std::to_string(copy.size());
       },
       "I:a I:b (I:x) I:c I:a I:b (I:x) I:c | 0"},
      {"moving from a shared stream leaves the other user's trees",
       [](TokenStream& ts) {
         TokenStream copy = ts;
         TokenStream moved = std::move(ts);
         moved.ident("m");
         return dump(copy) + " | " + dump(moved) + " | " + std::to_string(ts.size());
       },
       "I:a I:b (I:x) I:c | I:a I:b (I:x) I:c I:m | 0"},
      {"self-assignment, copy and move",
       [](TokenStream& ts) {
         TokenStream& same = ts;
         // Both sides are the same object, so releasing the old block before taking the new one
         // would lose the trees.
         ts = same;
         ts = std::move(same);
         return dump(ts);
       },
       "I:a I:b (I:x) I:c"},
      {"assigning a group's contents to the stream that holds the group",
       [](TokenStream& ts) {
         // The right-hand side lives inside the block this assignment replaces, so the contents
         // must be held before that block is released.
         ts = ts[2].stream;
         return dump(ts);
       },
       "I:x"},
      {"editing through trees() leaves the other users",
       [](TokenStream& ts) {
         TokenStream copy = ts;
         // Copying the tree shares the group's inner block with `ts` and `copy`. The two edits
         // below therefore test separation at both levels: the outer list first, then the
         // contents.
         TokenTree group = ts[2];
         ts.trees()[0].text = "A";
         group.stream.trees()[0].text = "X";
         return dump(ts) + " | " + dump(copy) + " | " + dump(group.stream) + " | " +
                dump(ts[2].stream);
       },
       "I:A I:b (I:x) I:c | I:a I:b (I:x) I:c | I:X | I:x"},
      {"pushing a tree of its own block",
       [](TokenStream& ts) {
         // The argument refers into the block being grown, so it must survive a reallocation
         // during the push. From `i` = 4 on, it reads trees that earlier rounds appended, giving 4
         // + 8 = 12 trees.
         for (int i = 0; i < 8; ++i) ts.push(ts[static_cast<size_t>(i)]);
         return dump(ts);
       },
       "I:a I:b (I:x) I:c I:a I:b (I:x) I:c I:a I:b (I:x) I:c"},
      {"a group pushed by copy (into no block, then into room) counts as a user of its contents",
       [](TokenStream& ts) {
         TokenStream out;
         out.push(ts[2]);
         out.push(ts[2]);
         // Both groups in `out` share their contents with `ts`, so only the second may show `X`.
         out.trees()[1].stream.trees()[0].text = "X";
         return dump(ts) + " | " + dump(out);
       },
       "I:a I:b (I:x) I:c | (I:x) (I:X)"},
      {"a group pushed by move leaves its tree without contents",
       [](TokenStream& ts) {
         TokenTree first = ts[2];
         TokenTree second = ts[2];
         TokenStream out;
         out.push(std::move(first));
         out.push(std::move(second));
         // The sum is 0 only if both moved-from trees gave up their contents, while `ts` keeps its
         // own group.
         return dump(out) + " | " + std::to_string(first.stream.size() + second.stream.size()) +
                " | " + dump(ts);
       },
       "(I:x) (I:x) | 0 | I:a I:b (I:x) I:c"},
  };
  for (const Case& c : cases) {
    TokenStream ts = make();
    EXPECT_EQ(c.run(ts), c.expected) << c.what;
  }
}

TEST(Token, FromTreesTakesThemOver) {
  Vec<TokenTree> trees;
  trees.push_back(TokenTree::make_ident("a", false, Span{}));
  trees.push_back(
      TokenTree::make_group(Delimiter::Brace, TokenStream{}.ident("b"), Span{}, Span{}, Span{}));
  TokenStream ts(std::move(trees));
  EXPECT_EQ(dump(ts), "I:a {I:b}");
  // The vector is empty afterwards because its trees were taken over, not copied.
  EXPECT_TRUE(trees.empty());
  EXPECT_TRUE(TokenStream(Vec<TokenTree>{}).empty());
}

TEST(Token, RepeatedExtendGrowsGeometrically) {
  // A derive appends one impl per variant; reallocating on every append made that quadratic.
  TokenStream all;
  // Gives the stream a block before its address is first recorded.
  all.ident("start");
  size_t reallocations = 0;
  const TokenTree* data = all.trees().data();
  for (int i = 0; i < 100000; ++i) {
    TokenStream piece;
    piece.ident("x");
    // Alternates moved and copied pieces so that both forms of `extend` must grow cheaply.
    if (i % 2 == 0) {
      all.extend(std::move(piece));
    } else {
      all.extend(piece);
    }
    if (all.trees().data() != data) {
      ++reallocations;
      data = all.trees().data();
    }
  }
  EXPECT_EQ(all.size(), 100001u);
  // Doubling from one tree passes 100001 after 17 steps (131072), so the bound also leaves room
  // for a smaller growth factor, but not for growth by a fixed amount.
  EXPECT_LT(reallocations, 40u);
}

// A raw identifier is never a keyword, even with the same text, and `written()` puts the prefix
// back. The distinct spans 1, 2 and 3 show the argument order: whole group, opening, closing.
TEST(Token, Predicates) {
  TokenTree kw = TokenTree::make_ident("self", false, Span{});
  TokenTree raw = TokenTree::make_ident("self", true, Span{});
  EXPECT_TRUE(kw.is_keyword("self"));
  EXPECT_FALSE(raw.is_keyword("self"));
  EXPECT_EQ(raw.as_ident().written(), "r#self");
  TokenTree group =
      TokenTree::make_group(Delimiter::Bracket, TokenStream{}, Span{1}, Span{2}, Span{3});
  EXPECT_TRUE(group.is_group(Delimiter::Bracket));
  EXPECT_FALSE(group.is_group(Delimiter::Brace));
  EXPECT_EQ(group.span_open, Span{2});
  EXPECT_EQ(group.span_close, Span{3});
}

TEST(TokenText, CopiedIntoTheExpansionUnlessBorrowed) {
  SpanTable table;
  SpanTableScope scope(table);
  std::string source = "made_here";
  TokenStream tokens;
  tokens.ident(source).literal("\"lit\"");
  // The name is a temporary that dies at the end of this statement, so the tree must own a copy of
  // it.
  TokenTree tree = TokenTree::make_ident(std::string("r_") + source, false, Span{});
  // The view stays valid because the overwrite below keeps the length at nine characters and so
  // needs no larger buffer.
  TokenText borrowed = TokenText::borrowed(source);
  // The copies keep their text when the source changes (and dies); the borrowed view shows it.
  source.assign(source.size(), 'x');
  EXPECT_EQ(tokens[0].text, "made_here");
  EXPECT_EQ(tokens[1].text, "\"lit\"");
  EXPECT_EQ(tree.text, "r_made_here");
  EXPECT_EQ(borrowed.data(), source.data());
  EXPECT_EQ(borrowed, "xxxxxxxxx");
  EXPECT_TRUE(TokenText().empty());
}

TEST(TextArena, KeepsEveryTextIntact) {
  // Short texts share chunks, long ones get their own; none overwrites another.
  TextArena arena;
  std::vector<std::pair<const char*, std::string>> made;
  for (size_t i = 0; i < 3000; ++i) {
    // Every seventh text has 5000 or more characters, the others 0 to 39: `i` = 7 gives 5007 times
    // `h`, `i` = 8 gives eight times `i`. Neighbours differ in letter, so an overlap would show.
    std::string text(i % 7 == 0 ? 5000 + i : i % 40, static_cast<char>('a' + i % 26));
    made.emplace_back(arena.copy(text), text);
  }
  // Checked only after the last copy, so that damage done by a later copy to an earlier text is
  // caught.
  for (const auto& [at, text] : made) EXPECT_EQ(std::string_view(at, text.size()), text);
}

// A new table already holds one entry, the call site, so added spans start at id 1.
TEST(SpanTable, CallSiteIsIdZero) {
  SpanTable table;
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.info(Span::call_site()).kind, SpanInfo::Kind::CallSite);
  EXPECT_EQ(table.location(Span::call_site()).kind, SpanInfo::Kind::CallSite);
}

TEST(SpanTable, EntriesAreNumberedInOrder) {
  SpanTable table;
  Span a = table.add_input();
  Span b = table.add_input();
  Span c = table.add_source(1, 2, 3, 4);
  EXPECT_EQ(a.id, 1u);
  EXPECT_EQ(b.id, 2u);
  EXPECT_EQ(c.id, 3u);
  EXPECT_EQ(table.info(a).kind, SpanInfo::Kind::Input);
  SpanInfo src = table.info(c);
  EXPECT_EQ(src.kind, SpanInfo::Kind::Source);
  EXPECT_EQ(std::vector<uint32_t>({src.line, src.column, src.end_line, src.end_column}),
            std::vector<uint32_t>({1, 2, 3, 4}));
}

TEST(SpanTable, LocationFollowsLocatedAtAndJoinFallback) {
  SpanTable table;
  Span input = table.add_input();
  Span source = table.add_source(4, 5, 4, 9);
  Span located = table.located_at(Span::call_site(), source);
  SpanInfo l = table.info(located);
  EXPECT_EQ(l.kind, SpanInfo::Kind::LocatedAt);
  // `a` holds the span that names resolve at, here the call site, and `b` the one that gives the
  // position.
  EXPECT_EQ(l.a, 0u);
  EXPECT_EQ(l.b, source.id);
  EXPECT_EQ(table.location(located).line, 4u);
  EXPECT_EQ(table.location(located).column, 5u);

  // Stable compilers cannot join, so the fallback decides where a join is shown.
  Span joined = table.join(input, located, located);
  EXPECT_EQ(table.info(joined).c, located.id);
  // Resolving takes two steps: the join leads to its fallback `located`, which leads to `source`.
  EXPECT_EQ(table.location(joined).kind, SpanInfo::Kind::Source);
  EXPECT_EQ(table.location(joined).end_column, 9u);
  Span to_input = table.join(source, source, input);
  // Both joined ends are source spans, yet the input is reported, since only the third argument
  // decides.
  EXPECT_EQ(table.location(to_input).kind, SpanInfo::Kind::Input);
  // A location taken from a span resolved elsewhere follows the location, not the resolution.
  Span chained = table.located_at(source, table.located_at(source, input));
  EXPECT_EQ(table.location(chained).kind, SpanInfo::Kind::Input);
}

TEST(SpanTable, UnknownIdsAreTheCallSite) {
  SpanTable table;
  EXPECT_EQ(table.info(Span{99}).kind, SpanInfo::Kind::CallSite);
  EXPECT_EQ(table.location(Span{99}).kind, SpanInfo::Kind::CallSite);
  // Making a span from an unknown id is accepted; the id falls back to the call site when it is
  // looked up. This entry takes id 1.
  Span dangling = table.located_at(Span::call_site(), Span{1000});
  EXPECT_EQ(table.location(dangling).kind, SpanInfo::Kind::CallSite);
  // An entry that points at itself (only reachable through a forged id) still ends.
  Span self_ref = table.join(Span{2}, Span{2}, Span{2});
  // The entry refers to itself only if it really gets id 2, so the test stops here otherwise.
  ASSERT_EQ(self_ref.id, 2u);
  EXPECT_EQ(table.location(self_ref).kind, SpanInfo::Kind::CallSite);
}

TEST(SpanTable, ScopesNestAndRestore) {
  // Whatever table was current before the scopes; the last check expects exactly this one back.
  SpanTable& outside = current_spans();
  SpanTable first;
  {
    SpanTableScope a(first);
    EXPECT_EQ(&current_spans(), &first);
    SpanTable second;
    {
      SpanTableScope b(second);
      EXPECT_EQ(&current_spans(), &second);
      current_spans().add_input();
    }
    EXPECT_EQ(&current_spans(), &first);
    // The added input went to the innermost table alone: two entries there, still one in `first`.
    EXPECT_EQ(second.size(), 2u);
    EXPECT_EQ(first.size(), 1u);
  }
  EXPECT_EQ(&current_spans(), &outside);
}

TEST(SpanTable, CurrentTableIsPerThread) {
  SpanTable mine;
  SpanTableScope scope(mine);
  SpanTable* seen_by_other = nullptr;
  std::thread other([&] { seen_by_other = &current_spans(); });
  // Joining before the comparison guarantees that the other thread's write is visible. The pointer
  // is only compared, never followed, as that thread has ended.
  other.join();
  EXPECT_NE(seen_by_other, &mine);
  EXPECT_EQ(&current_spans(), &mine);
}

}  // namespace
}  // namespace faultline
