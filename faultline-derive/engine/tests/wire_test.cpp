/*
 * Checks the binary format that carries token streams between the engine and its Rust side, and
 * the C entry points built on it. Streams are encoded, decoded and compared through a textual
 * dump, while a small byte writer makes malformed buffers. Span ids link the parts: 0 is the call
 * site, input ids count up from 1 in token order, and derived ids follow after the input ones. Bad
 * input has to come back as an error output that still decodes, and the last test compares the
 * constants with the Rust source.
 */
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/wire_cli.h"
#include "faultline/engine.h"
#include "syntax/syntax.h"
#include "test_util.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace faultline {
namespace {

using wire::decode_input;
using wire::decode_output;
using wire::encode_input;
using wire::encode_output;

// A compact dump of tokens with everything the wire carries: kind, text, raw-ness, spacing,
// delimiter and span ids (a group as `(span/open/close ...)`).
std::string dump(const TokenStream& tokens) {
  std::string out;
  for (const TokenTree& tree : tokens) {
    if (!out.empty()) out += ' ';
    std::string span = "@" + std::to_string(tree.span.id);
    switch (tree.kind) {
      case TokenKind::Ident:
        out += (tree.raw ? "r#" : "") + tree.text + span;
        break;
      case TokenKind::Punct:
        // `j` marks a joint punct and `a` one that stands alone, so `::` at span 11 dumps as
        // `:j@11 :a@11`.
        out += std::string(1, tree.ch) + (tree.spacing == Spacing::Joint ? "j" : "a") + span;
        break;
      case TokenKind::Literal:
        out += tree.text + span;
        break;
      case TokenKind::Group: {
        // Indexed by the delimiter's numeric value, so the order here has to follow the enum:
        // parenthesis, brace, bracket, none.
        static constexpr const char* OPEN[] = {"(", "{", "[", "<none>"};
        static constexpr const char* CLOSE[] = {")", "}", "]", "</none>"};
        auto d = static_cast<size_t>(tree.delimiter);
        out += OPEN[d] + span + "/" + std::to_string(tree.span_open.id) + "/" +
               std::to_string(tree.span_close.id) + " " + dump(tree.stream) + " " + CLOSE[d];
        break;
      }
    }
  }
  return out;
}

// Renumbers a stream's spans in input order, as the Rust side numbers them.
void number_spans(TokenStream& tokens, uint32_t& next) {
  // A group takes three ids in a row, for itself and its two delimiters, before its children get
  // theirs. The decoder insists on this order with no gaps. On return `next` is one past the last
  // id used.
  for (TokenTree& tree : tokens.trees()) {
    tree.span = Span{next++};
    if (tree.is_group()) {
      tree.span_open = Span{next++};
      tree.span_close = Span{next++};
      number_spans(tree.stream, next);
    }
  }
}

// Hand-written buffers for the cases the encoders never produce.
struct Bytes {
  // The writer checks nothing and patches no lengths: counts, flags and ids go out as given, so a
  // test can state a wrong one.
  std::vector<uint8_t> data;

  Bytes& u8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  // Low byte first: 0x0102 goes out as 02 01.
  Bytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& str(std::string_view s) {
    // The length is in bytes, not characters: `größe` writes 7.
    u32(static_cast<uint32_t>(s.size()));
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
  // Writes eight bytes: four of magic, two of version, two reserved. What follows the header
  // therefore starts at offset 8.
  Bytes& header(const char* magic = "FLWI", uint16_t version = wire::VERSION,
                uint16_t reserved = 0) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(magic[i]));
    return u16(version).u16(reserved);
  }
  Bytes& ident(uint32_t span, std::string_view text, uint8_t raw = 0) {
    return u8(0).u32(span).u8(raw).str(text);
  }
  // Kind, span, character and spacing take 7 bytes in all, the figure in the `cannot fit in the 7
  // bytes left` messages.
  Bytes& punct(uint32_t span, uint8_t ch, uint8_t spacing = 0) {
    return u8(1).u32(span).u8(ch).u8(spacing);
  }
  Bytes& literal(uint32_t span, std::string_view text) { return u8(2).u32(span).str(text); }
  // Writes 18 bytes and no children; the caller appends `children` trees right after. Open and
  // close take span + 1 and span + 2, so the first child must use span + 3.
  Bytes& group(uint32_t span, uint8_t delimiter, uint32_t children) {
    return u8(3).u32(span).u8(delimiter).u32(span + 1).u32(span + 2).u32(children);
  }
};

Result<TokenStream> decode(const std::vector<uint8_t>& buffer) {
  // A new table for each call, because decode_input refuses one that already holds input spans.
  SpanTable spans;
  return decode_input(buffer.data(), buffer.size(), spans);
}

std::string error_of(const std::vector<uint8_t>& buffer) {
  auto result = decode(buffer);
  // The marker turns an unexpectedly accepted buffer into a readable mismatch.
  return result.ok() ? "<decoded>" : result.error().message;
}

TEST(Wire, InputRoundTripKeepsEveryTokenDetail) {
  TokenStream tokens = testing::lex_ok(R"rs(
    #[derive(Error)] #[error("cannot open {path:?}", .0)]
    pub struct r#Open<'a, T: Clone + 'a, const N: usize = 3> where T: Default {
      path: &'a [u8; N], r#type: Vec<Vec<T>>, x: (i32, ...), y: b'x', z: -1.5e3f64,
      w: r##"raw "str""##, ü: c"c", _f: fn() -> !, g: a::<b>>=c&&d||e
    })rs");
  // An invisible group, as macro_rules hands over a `$t:ty` fragment.
  TokenStream inner;
  // Added by hand, since a group without delimiters has no source text to lex.
  inner.ident("u32");
  tokens.group(Delimiter::None, inner);
  // Starts at 1 because 0 is the call site. With the same numbering as the encoder, both dumps can
  // be compared span by span.
  uint32_t next = 1;
  number_spans(tokens, next);

  std::vector<uint8_t> buffer = encode_input(tokens);
  SpanTable spans;
  auto decoded = decode_input(buffer.data(), buffer.size(), spans);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(dump(decoded.value()), dump(tokens));
  EXPECT_EQ(to_string(decoded.value()), to_string(tokens));
  // Every id was registered as an input span, in order.
  ASSERT_EQ(spans.size(), next);
  // The table holds one entry more than the input spans, slot 0 for the call site, so its size
  // equals `next`.
  for (uint32_t id = 1; id < next; ++id) {
    EXPECT_EQ(spans.info(Span{id}).kind, SpanInfo::Kind::Input) << id;
  }
}

TEST(Wire, EncodeInputNumbersSpansInInputOrder) {
  // Lexed spans come from another table; the buffer numbers them afresh from 1.
  TokenStream tokens = testing::lex_ok("a (b [c]) d");
  auto decoded = decode(encode_input(tokens));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // Each group uses up three ids before its contents: 2 to 4 for the parentheses, 6 to 8 for the
  // brackets, leaving 5, 9 and 10 to b, c and d.
  EXPECT_EQ(dump(decoded.value()), "a@1 (@2/3/4 b@5 [@6/7/8 c@9 ] ) d@10");
}

TEST(Wire, EmptyInputDecodesToNothing) {
  auto decoded = decode(encode_input(TokenStream{}));
  ASSERT_TRUE(decoded.ok());
  EXPECT_TRUE(decoded.value().empty());
}

// Builds input spans 1..n, then derived spans on top, as an expansion does.
struct Expansion {
  SpanTable spans;
  TokenStream input;

  explicit Expansion(std::string_view source) {
    std::vector<uint8_t> buffer = encode_input(testing::lex_ok(source));
    auto decoded = decode_input(buffer.data(), buffer.size(), spans);
    // A constructor can't use ASSERT, which returns from the function, so the failure is recorded
    // and the guard below keeps take() off an error.
    EXPECT_TRUE(decoded.ok());
    if (decoded.ok()) input = decoded.take();
  }
};

TEST(Wire, OutputCarriesDerivedSpansAndTokens) {
  Expansion ex("struct E { x: u8 }");  // struct@1 E@2 {@3/4/5 x@6 :@7 u8@8 }
  // Input ids run from 1 to 8, so the first derived span gets 9. `nested` is built from 9 and 10,
  // a chain the format allows since both come earlier.
  Span located = ex.spans.located_at(Span::call_site(), Span{2});  // 9
  Span joined = ex.spans.join(Span{6}, Span{8}, Span{6});          // 10
  Span nested = ex.spans.located_at(located, joined);              // 11
  Span lexed = ex.spans.add_source(1, 1, 1, 2);                    // 12

  TokenStream body;
  // Both colons of `::` share one span, the first joint to the second; lifetime() below splits
  // into a joint `'` and an identifier in the same way.
  body.ident("x", joined).punct("::", nested).literal("1u8", lexed);
  TokenStream out;
  out.ident("impl").ident("E", located).lifetime("a", Span{1});
  out.push(TokenTree::make_group(Delimiter::Brace, body, Span{3}, Span{4}, Span{5}));
  out.ident("r#try", Span{2});

  std::vector<uint8_t> buffer = encode_output(out, ex.spans);
  auto decoded = decode_output(buffer.data(), buffer.size());
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // Eight input spans and the call site: ids from 9 up index into `derived`.
  EXPECT_EQ(decoded.value().inputs, 9u);
  const auto& derived = decoded.value().derived;
  ASSERT_EQ(derived.size(), 4u);
  EXPECT_EQ(derived[0].kind, SpanInfo::Kind::LocatedAt);
  EXPECT_EQ(derived[0].a, 0u);
  EXPECT_EQ(derived[0].b, 2u);
  EXPECT_EQ(derived[1].kind, SpanInfo::Kind::Join);
  EXPECT_EQ(derived[1].a, 6u);
  EXPECT_EQ(derived[1].b, 8u);
  EXPECT_EQ(derived[1].c, 6u);
  EXPECT_EQ(derived[2].kind, SpanInfo::Kind::LocatedAt);
  EXPECT_EQ(derived[2].a, 9u);
  EXPECT_EQ(derived[2].b, 10u);
  // A lexed span has no compiler span to stand for: it goes out as the call site.
  EXPECT_EQ(derived[3].kind, SpanInfo::Kind::LocatedAt);
  EXPECT_EQ(derived[3].a, 0u);
  EXPECT_EQ(derived[3].b, 0u);
  EXPECT_EQ(dump(decoded.value().tokens),
            "impl@0 E@9 'j@1 a@1 {@3/4/5 x@10 :j@11 :a@11 1u8@12 } r#try@2");
}

// The compile error an output buffer holds when the engine's tokens cannot be sent.
std::string output_error(const TokenStream& out, const SpanTable& spans) {
  std::vector<uint8_t> buffer = encode_output(out, spans);
  auto decoded = decode_output(buffer.data(), buffer.size());
  if (!decoded.ok()) return "undecodable: " + decoded.error().message;
  // The error output brings no derived spans and sits at the call site, so it doesn't depend on
  // the table or tokens that could not be sent.
  EXPECT_TRUE(decoded.value().derived.empty());
  for (const TokenTree& tree : decoded.value().tokens) EXPECT_EQ(tree.span, Span::call_site());
  return to_string(decoded.value().tokens);
}

TEST(Wire, OutputThatCannotBeSentBecomesOneEngineError) {
  struct Case {
    const char* name;
    // Receives a stream that already holds `impl` and a table with ids 0 to 8. The whole output
    // must turn into the error, with `impl` gone.
    std::function<void(TokenStream&, SpanTable&)> build;
    const char* message;
  };
  const Case cases[] = {
      {"unknown span", [](TokenStream& out, SpanTable&) { out.ident("x", Span{99}); },
       "span id 99 is unknown"},
      {"unknown group span",
       [](TokenStream& out, SpanTable&) {
         // Just the closing span is unknown, which proves it is checked apart from the group's
         // own.
         out.push(TokenTree::make_group(Delimiter::Brace, {}, Span{0}, Span{0}, Span{42}));
       },
       "span id 42 is unknown"},
      {"forward span",
       [](TokenStream& out, SpanTable& spans) {
         // The new entry gets id 9 and refers to 50, but a derived span may refer to lower ids
         // only.
         out.ident("x", spans.located_at(Span{0}, Span{50}));
       },
       "span 9 names a later span"},
      {"raw self", [](TokenStream& out, SpanTable&) { out.ident("r#self"); },
       "cannot emit identifier `r#self`"},
      {"ident text", [](TokenStream& out, SpanTable&) { out.ident("a-b"); },
       "cannot emit identifier `a-b`"},
      {"empty ident", [](TokenStream& out, SpanTable&) { out.ident(""); },
       "cannot emit identifier ``"},
      {"punct", [](TokenStream& out, SpanTable&) { out.punct("`"); },
       "cannot emit punctuation character 96"},
      {"empty literal", [](TokenStream& out, SpanTable&) { out.literal(""); },
       "cannot emit literal"},
      {"deep",
       [](TokenStream& out, SpanTable&) {
         // `<=` wraps one time more than the bound, giving 513 groups; OutputAtNestingBoundIsSent
         // stops at 512 and must go through.
         for (size_t i = 0; i <= wire::MAX_OUTPUT_NESTING; ++i) {
           TokenStream outer;
           outer.group(Delimiter::Parenthesis, std::move(out));
           out = std::move(outer);
         }
       },
       "groups nest deeper than 512"},
  };
  for (const Case& c : cases) {
    Expansion ex("struct E { x: u8 }");
    TokenStream out;
    out.ident("impl");
    c.build(out, ex.spans);
    EXPECT_EQ(output_error(out, ex.spans),
              testing::canon(testing::compile_error_source(
                  std::string("\"faultline engine: internal error (") + c.message + ")\"")))
        << c.name;
  }
}

TEST(Wire, OutputAtNestingBoundIsSent) {
  SpanTable spans;
  TokenStream out;
  for (size_t i = 0; i < wire::MAX_OUTPUT_NESTING; ++i) {
    TokenStream outer;
    outer.group(Delimiter::Bracket, std::move(out));
    out = std::move(outer);
  }
  std::vector<uint8_t> buffer = encode_output(out, spans);
  auto decoded = decode_output(buffer.data(), buffer.size());
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(to_string(decoded.value().tokens), to_string(out));
}

TEST(Wire, EveryTruncationIsAnError) {
  std::vector<uint8_t> input = encode_input(
      testing::lex_ok("#[error(\"é {0}\")] enum r#E<'a> { A(&'a str), B { x: [u8; 2] } }"));
  // The full buffer has to decode first, or the failures below would prove nothing about the cuts.
  ASSERT_TRUE(decode(input).ok());
  // Prefixes run from 0 bytes to one short of the whole. Since counts and lengths are declared
  // ahead of their contents, a cut leaves some of them unmet.
  for (size_t len = 0; len < input.size(); ++len) {
    SpanTable spans;
    auto result = decode_input(input.data(), len, spans);
    EXPECT_FALSE(result.ok()) << "input prefix of " << len << " bytes";
  }

  Expansion ex("struct E(u8);");
  Span derived = ex.spans.located_at(Span{0}, Span{2});
  ex.spans.join(Span{1}, Span{2}, derived);
  TokenStream out = ex.input;
  out.ident("x", derived).literal("\"s\"");
  std::vector<uint8_t> output = encode_output(out, ex.spans);
  ASSERT_TRUE(decode_output(output.data(), output.size()).ok());
  for (size_t len = 0; len < output.size(); ++len) {
    EXPECT_FALSE(decode_output(output.data(), len).ok()) << "output prefix of " << len;
  }
}

TEST(Abi, DamagedInputNeverCrashesTheEngine) {
  // Every byte of a valid input, flipped a few ways: the decoder refuses it or yields tokens the
  // engine expands, and the output always decodes.
  std::vector<uint8_t> input = encode_input(testing::lex_ok(
      "#[derive(Error)] pub enum E<T: Clone> where T: Copy { #[error(\"{0} {x:?}\", x = 1)] "
      "A(#[from] T), #[error(transparent)] B { #[source] s: Box<u8> } }"));
  for (size_t i = 0; i < input.size(); ++i) {
    // Low bit, top bit and all bits: a kind byte of 0 becomes 1, 128 or 255.
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
      std::vector<uint8_t> damaged = input;
      damaged[i] = static_cast<uint8_t>(damaged[i] ^ flip);
      faultline_buffer buffer{nullptr, 0};
      // The status isn't checked, as either result is allowed; what counts is a buffer that
      // decodes, whatever the damage did.
      faultline_derive_expand(damaged.data(), damaged.size(), &buffer);
      ASSERT_NE(buffer.data, nullptr);
      EXPECT_TRUE(decode_output(buffer.data, buffer.len).ok()) << "byte " << i;
      faultline_buffer_free(buffer);
    }
  }
}

// The decoder names the byte where the faulty field begins, and ids must be exactly the next in
// line: zero, a gap and a repeat are refused alike. A count is weighed against the bytes left
// before its trees are read, so 4294967295 fails at once.
TEST(Wire, MalformedInputIsRefusedWithItsPlace) {
  // Byte offsets: header 0..8, top-level count 8..12, first tree's kind at 12, span at 13.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  // The places follow from the sizes. In the first tree the span fills bytes 13 to 16; byte 17 is
  // the raw flag, the punct character or the delimiter; an identifier's length starts at 18 and
  // its text at 22. A punct ends at 19, so a second tree has its span at 20. In a group the
  // closing span is at 22 and the child count at 26.
  const Case cases[] = {
      {"empty", Bytes{}, "truncated buffer: 4 bytes needed, 0 left, at byte 0"},
      {"magic", Bytes{}.header("FLWO").u32(0), "not a faultline input buffer (bad magic)"},
      {"version", Bytes{}.header("FLWI", 2).u32(0), "unsupported wire version 2, expected 1"},
      {"reserved", Bytes{}.header("FLWI", 1, 7).u32(0), "reserved header field is 7"},
      {"no count", Bytes{}.header(), "truncated buffer: 4 bytes needed, 0 left, at byte 8"},
      {"count too large", Bytes{}.header().u32(3).punct(1, '+'),
       "3 token trees cannot fit in the 7 bytes left at byte 8"},
      {"huge count", Bytes{}.header().u32(UINT32_MAX),
       "4294967295 token trees cannot fit in the 0 bytes left at byte 8"},
      {"unknown kind", Bytes{}.header().u32(1).u8(9).u32(1).u16(0),
       "unknown token kind 9 at byte 12"},
      {"string too long", Bytes{}.header().u32(1).u8(0).u32(1).u8(0).u32(100).u8('a'),
       "truncated buffer: 100 bytes needed, 1 left, at byte 22"},
      {"trailing", Bytes{}.header().u32(1).punct(1, '+').u8(0), "1 trailing bytes at byte 19"},
      {"raw flag", Bytes{}.header().u32(1).ident(1, "a", 2), "raw flag 2 at byte 17"},
      {"ident utf8", Bytes{}.header().u32(1).ident(1, "a\xC3"),
       "identifier is not UTF-8 at byte 18"},
      {"overlong utf8", Bytes{}.header().u32(1).ident(1, "\xC0\xAF"),
       "identifier is not UTF-8 at byte 18"},
      {"surrogate", Bytes{}.header().u32(1).ident(1, "\xED\xA0\x80"),
       "identifier is not UTF-8 at byte 18"},
      {"ident text", Bytes{}.header().u32(1).ident(1, "1a"), "invalid identifier at byte 18"},
      {"empty ident", Bytes{}.header().u32(1).ident(1, ""), "invalid identifier at byte 18"},
      {"raw crate", Bytes{}.header().u32(1).ident(1, "crate", 1), "invalid identifier at byte 18"},
      {"raw $crate", Bytes{}.header().u32(1).ident(1, "$crate", 1),
       "invalid identifier at byte 18"},
      {"punct char", Bytes{}.header().u32(1).punct(1, 'a'),
       "invalid punctuation character 97 at byte 17"},
      {"spacing", Bytes{}.header().u32(1).punct(1, '+', 2), "invalid spacing 2 at byte 18"},
      {"empty literal", Bytes{}.header().u32(1).literal(1, ""), "empty literal at byte 17"},
      {"literal utf8", Bytes{}.header().u32(1).literal(1, "\"\xFF\""),
       "literal is not UTF-8 at byte 17"},
      {"delimiter", Bytes{}.header().u32(1).group(1, 4, 0), "invalid delimiter 4 at byte 17"},
      {"children", Bytes{}.header().u32(1).group(1, 0, 2).punct(4, '+'),
       "2 token trees cannot fit in the 7 bytes left at byte 26"},
      {"span zero", Bytes{}.header().u32(1).punct(0, '+'), "span id 0 at byte 13, expected 1"},
      {"span skipped", Bytes{}.header().u32(2).punct(1, '+').punct(3, '+'),
       "span id 3 at byte 20, expected 2"},
      {"span repeated", Bytes{}.header().u32(2).punct(1, '+').punct(1, '+'),
       "span id 1 at byte 20, expected 2"},
      {"span huge", Bytes{}.header().u32(1).punct(UINT32_MAX, '+'),
       "span id 4294967295 at byte 13, expected 1"},
      {"close span", Bytes{}.header().u32(1).u8(3).u32(1).u8(0).u32(2).u32(2).u32(0),
       "span id 2 at byte 22, expected 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes.data), c.message) << c.name;
}

TEST(Wire, AcceptsWhatTheCompilerHandsOver) {
  // `$crate` from a macro_rules expansion and non-ASCII identifiers pass through.
  Bytes bytes;
  // `r#` as text with the raw flag clear is not an identifier: the prefix belongs in the flag. Its
  // length field is at byte 51, after 12 bytes of header and count, 16 for `$crate`, 17 for
  // `größe` and 6 of its own.
  bytes.header().u32(3).ident(1, "$crate").ident(2, "größe").ident(3, "r#", 0);
  EXPECT_EQ(error_of(bytes.data), "invalid identifier at byte 51");
  Bytes good;
  good.header().u32(3).ident(1, "$crate").ident(2, "größe").ident(3, "_");
  auto decoded = decode(good.data);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(dump(decoded.value()), "$crate@1 größe@2 _@3");
}

// A buffer with `depth` parentheses nested inside each other around one punct.
std::vector<uint8_t> nested(size_t depth) {
  Bytes bytes;
  bytes.header().u32(1);
  uint32_t span = 1;
  // Each group holds one child and uses three ids, so group i, counted from 0, has span 1 + 3i and
  // the punct gets 1 + 3 * depth.
  for (size_t i = 0; i < depth; ++i, span += 3) bytes.group(span, 0, 1);
  bytes.punct(span, '+');
  return bytes.data;
}

TEST(Wire, NestingIsBounded) {
  auto at_bound = decode(nested(MAX_NESTING));
  ASSERT_TRUE(at_bound.ok()) << at_bound.error().message;
  // The first group past the bound is named by its span: the error is about the user's code.
  const Span past_bound{static_cast<uint32_t>(1 + 3 * MAX_NESTING)};
  // The depth of 100000 must give the same error at the same group, which a decoder gets by
  // stopping there instead of going down to the end.
  for (size_t depth : {MAX_NESTING + 1, size_t{100000}}) {
    auto too_deep = decode(nested(depth));
    ASSERT_FALSE(too_deep.ok());
    EXPECT_EQ(too_deep.error().message, "nesting too deep");
    EXPECT_EQ(too_deep.error().start, past_bound);
    EXPECT_EQ(too_deep.error().end, past_bound);
  }
}

TEST(Wire, DecodeInputNeedsAFreshTable) {
  std::vector<uint8_t> buffer = encode_input(testing::lex_ok("a"));
  SpanTable spans;
  // One span already in the table would shift the ids, which have to match the buffer's count from
  // 1.
  spans.add_input();
  auto result = decode_input(buffer.data(), buffer.size(), spans);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "the span table already holds input spans");
  EXPECT_FALSE(decode_input(nullptr, 12, spans).ok());
}

TEST(Wire, MalformedOutputIsRefused) {
  // Byte offsets: header 0..8, inputs 8..12, derived count 12..16, first entry at 16.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  // With 3 inputs the ids 0 to 2 are taken, so the first entry has to be 3 and may refer to lower
  // ids, not to itself. An entry is id, kind and two parents, 13 bytes, or 17 for a join with its
  // third. With no entries the token count is at 16, the first tree's kind at 20 and its span at
  // 21.
  const Case cases[] = {
      {"magic", Bytes{}.header("FLWI").u32(1).u32(0).u32(0),
       "not a faultline output buffer (bad magic)"},
      {"no call site", Bytes{}.header("FLWO").u32(0).u32(0).u32(0), "no call-site span at byte 8"},
      {"entries too many", Bytes{}.header("FLWO").u32(1).u32(5).u32(0),
       "5 span entries cannot fit in the 4 bytes left at byte 12"},
      {"entry id", Bytes{}.header("FLWO").u32(3).u32(1).u32(4).u8(0).u32(0).u32(0).u32(0),
       "span entry 4 at byte 16, expected 3"},
      {"entry kind", Bytes{}.header("FLWO").u32(3).u32(1).u32(3).u8(2).u32(0).u32(0).u32(0),
       "unknown span kind 2 at byte 20"},
      {"entry forward", Bytes{}.header("FLWO").u32(3).u32(1).u32(3).u8(0).u32(0).u32(3).u32(0),
       "span entry 3 names a later span at byte 16"},
      {"join forward",
       Bytes{}.header("FLWO").u32(3).u32(1).u32(3).u8(1).u32(0).u32(1).u32(7).u32(0),
       "span entry 3 names a later span at byte 16"},
      {"token span", Bytes{}.header("FLWO").u32(3).u32(0).u32(1).punct(3, '+'),
       "span id 3 at byte 21 is out of range"},
      {"token kind", Bytes{}.header("FLWO").u32(3).u32(0).u32(1).u8(4).u32(0).u16(0),
       "unknown token kind 4 at byte 20"},
  };
  for (const Case& c : cases) {
    auto result = decode_output(c.bytes.data.data(), c.bytes.data.size());
    EXPECT_EQ(result.ok() ? "<decoded>" : result.error().message, c.message) << c.name;
  }
}

// Runs the C entry and decodes what it returns.
struct Expanded {
  // Both fields start as failures, so a result that was not filled in can't look like a success.
  int status = -1;
  Result<wire::Output> output = SpannedError::at(Span{}, "not run");
};

Expanded expand(const std::vector<uint8_t>& input) {
  faultline_buffer buffer{nullptr, 0};
  Expanded result;
  result.status = faultline_derive_expand(input.data(), input.size(), &buffer);
  EXPECT_NE(buffer.data, nullptr);
  result.output = decode_output(buffer.data, buffer.len);
  // Callers read the decoded tokens after this, so those must not point into the buffer.
  faultline_buffer_free(buffer);
  return result;
}

TEST(Abi, MalformedInputGivesOneEngineErrorAndNonzeroStatus) {
  Expanded result = expand(Bytes{}.header().u32(1).u8(9).u32(1).u16(0).data);
  // Damage to the buffer itself gives a nonzero status, yet the caller still gets an output to
  // show. Its input count is 1, the call site alone.
  EXPECT_NE(result.status, 0);
  ASSERT_TRUE(result.output.ok()) << result.output.error().message;
  EXPECT_EQ(result.output.value().inputs, 1u);
  EXPECT_TOKENS(result.output.value().tokens,
                testing::compile_error_source(
                    R"x("faultline engine: malformed input (unknown token kind 9 at byte 12)")x"));
}

TEST(Abi, WellFormedInputIsExpandedOverItsOwnSpans) {
  std::vector<uint8_t> input = encode_input(testing::lex_ok("struct E { x: u8 }"));
  Expanded result = expand(input);
  EXPECT_EQ(result.status, 0);
  ASSERT_TRUE(result.output.ok()) << result.output.error().message;
  EXPECT_EQ(result.output.value().inputs, 9u);
  // The same input twice gives the same buffer: no state survives an expansion.
  faultline_buffer first{nullptr, 0};
  faultline_buffer second{nullptr, 0};
  ASSERT_EQ(faultline_derive_expand(input.data(), input.size(), &first), 0);
  ASSERT_EQ(faultline_derive_expand(input.data(), input.size(), &second), 0);
  // Lengths come first because memcmp reads `first.len` bytes from both buffers.
  ASSERT_EQ(first.len, second.len);
  EXPECT_EQ(std::memcmp(first.data, second.data, first.len), 0);
  faultline_buffer_free(first);
  faultline_buffer_free(second);
}

TEST(Abi, OutputOutlivesTheInputAndTheExpansionsText) {
  // Text the engine makes (bindings such as `__display0`, raw forms, literals) lives in
  // the expansion's arena, input text in the caller's buffer: the output holds its own copies,
  // read here after both are gone (under AddressSanitizer, a view that escaped is an error).
  const char* source =
      "enum E { #[error(\"{0} \\\"{r#type}\\\"\")] A(u8), #[error(\"b\")] B { r#type: u8 } }";
  auto input = std::make_unique<std::vector<uint8_t>>(encode_input(testing::lex_ok(source)));
  faultline_buffer buffer{nullptr, 0};
  ASSERT_EQ(faultline_derive_expand(input->data(), input->size(), &buffer), 0);
  std::vector<uint8_t> kept = *input;
  // Zeroed before it is freed, so a leftover view would not find the old text; `kept` was copied
  // beforehand for the second run.
  std::fill(input->begin(), input->end(), uint8_t{0});
  input.reset();
  auto output = decode_output(buffer.data, buffer.len);
  faultline_buffer_free(buffer);
  ASSERT_TRUE(output.ok()) << output.error().message;
  std::string text(to_string(output.value().tokens));
  EXPECT_NE(text.find("__display0"), std::string::npos) << text;
  EXPECT_NE(text.find("r#type"), std::string::npos) << text;
  EXPECT_EQ(text.find("compile_error"), std::string::npos) << text;
  // The same input again, alive this time, gives the same tokens.
  Expanded again = expand(kept);
  ASSERT_TRUE(again.output.ok());
  EXPECT_EQ(std::string(to_string(again.output.value().tokens)), text);
}

TEST(Abi, InputNestedTooDeepIsAnErrorAtTheUsersGroup) {
  Expanded result = expand(nested(100000));
  // Status 0 here: the buffer was well formed and the fault lies in the user's code, so it is
  // reported as an ordinary compile error.
  EXPECT_EQ(result.status, 0);
  ASSERT_TRUE(result.output.ok()) << result.output.error().message;
  const wire::Output& output = result.output.value();
  EXPECT_TOKENS(output.tokens, testing::compile_error_source(R"x("nesting too deep")x"));
  // The error names the first group past the bound, which the Rust side knows.
  const uint32_t past_bound = 1 + 3 * MAX_NESTING;
  // Ids below `inputs` are known to the receiver, so this makes the group's span one it can
  // resolve.
  EXPECT_GT(output.inputs, past_bound);
  // The item around the invocation is shown there and resolves as at the call site; the
  // invocation itself carries the group's own span.
  const uint32_t first = output.tokens[0].span.id;
  // Derived ids start at `inputs`; subtracting it gives the index, and both bounds are checked
  // before use.
  ASSERT_GE(first, output.inputs);
  ASSERT_LT(first - output.inputs, output.derived.size());
  const SpanInfo& located = output.derived[first - output.inputs];
  EXPECT_EQ(located.kind, SpanInfo::Kind::LocatedAt);
  EXPECT_EQ(located.a, Span::call_site().id);
  EXPECT_EQ(located.b, past_bound);
  testing::ErrorInvocation invocation = testing::error_invocation(output.tokens);
  ASSERT_NE(invocation.name, nullptr);
  EXPECT_EQ(invocation.name->span.id, past_bound);
  EXPECT_EQ(invocation.braces->span.id, past_bound);
}

TEST(Abi, NullArgumentsAreRefused) {
  faultline_buffer buffer{nullptr, 0};
  // A null input with a length is refused but still produces an error output, which has to be
  // freed. With no place for an output, further down, there is just the status.
  EXPECT_NE(faultline_derive_expand(nullptr, 5, &buffer), 0);
  auto output = decode_output(buffer.data, buffer.len);
  ASSERT_TRUE(output.ok());
  EXPECT_NE(to_string(output.value().tokens).find("malformed input (no input buffer)"),
            std::string::npos);
  faultline_buffer_free(buffer);
  EXPECT_NE(faultline_derive_expand(nullptr, 0, nullptr), 0);
  // An empty buffer, the state callers start from, must be accepted by the free function.
  faultline_buffer_free(faultline_buffer{nullptr, 0});
}

// The format's constants as the Rust side spells them: faultline-bridge/src/wire.rs must declare
// each one, `const NAME: type = value;`, with the engine's value (wire/format.h is the one home
// on this side; this is the check that the other half agrees).
TEST(WireFormat, RustSideAgrees) {
  std::ifstream in(FAULTLINE_BRIDGE_WIRE_RS);
  ASSERT_TRUE(in) << "cannot read " << FAULTLINE_BRIDGE_WIRE_RS;
  std::stringstream text;
  text << in.rdbuf();
  const std::string rust = text.str();
  // Takes an array of exactly four bytes, as the length has to come from the type and not from a
  // terminator, and spells it the Rust way: `*b"FLWI"`.
  auto magic = [](const uint8_t(&bytes)[4]) {
    return "*b\"" + std::string(bytes, bytes + 4) + "\"";
  };
  const std::pair<std::string, std::string> constants[] = {
      {"VERSION", std::to_string(wire::VERSION)},
      {"INPUT_MAGIC", magic(wire::INPUT_MAGIC)},
      {"OUTPUT_MAGIC", magic(wire::OUTPUT_MAGIC)},
      {"MAX_OUTPUT_NESTING", std::to_string(wire::MAX_OUTPUT_NESTING)},
      {"KIND_IDENT", std::to_string(wire::KIND_IDENT)},
      {"KIND_PUNCT", std::to_string(wire::KIND_PUNCT)},
      {"KIND_LITERAL", std::to_string(wire::KIND_LITERAL)},
      {"KIND_GROUP", std::to_string(wire::KIND_GROUP)},
      {"ENTRY_LOCATED_AT", std::to_string(wire::ENTRY_LOCATED_AT)},
      {"ENTRY_JOIN", std::to_string(wire::ENTRY_JOIN)},
      {"MIN_TREE_BYTES", std::to_string(wire::MIN_TREE_BYTES)},
      {"MIN_ENTRY_BYTES", std::to_string(wire::MIN_ENTRY_BYTES)},
  };
  for (const auto& [name, value] : constants) {
    // The colon after the name keeps a longer name with the same start from matching.
    const std::string declared = "const " + name + ": ";
    // The newline ties the match to the start of a line, so an indented, commented or `pub`
    // declaration isn't found.
    size_t at = rust.find("\n" + declared);
    ASSERT_NE(at, std::string::npos) << "wire.rs does not declare " << name;
    size_t eq = rust.find(" = ", at);
    size_t end = rust.find(";\n", at);
    // Both ends must exist in this order before the subtraction below; for a line such as `const
    // VERSION: u16 = 1;` the text between them is `1`.
    ASSERT_TRUE(eq != std::string::npos && end != std::string::npos && eq < end) << name;
    EXPECT_EQ(rust.substr(eq + 3, end - eq - 3), value) << "wire.rs's " << name;
  }
}

}  // namespace
}  // namespace faultline
