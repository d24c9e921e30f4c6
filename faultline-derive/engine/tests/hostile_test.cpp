// Hostile input: nesting far past the bound, huge items and messages, unusual identifiers and
// literals, damaged wire buffers. Each is answered with one spanned error or a correct expansion,
// never a crash, a hang or a stack overflow; each runs in well under a second in a release build,
// so quadratic behaviour shows up here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lexer.h"
#include "cli/wire_cli.h"
#include "driver/lib.h"
#include "faultline/engine.h"
#include "syntax/syntax.h"
#include "test_util.h"
#include "tokens/error.h"
#include "tokens/literal.h"
#include "tokens/printer.h"
#include "tokens/token.h"
#include "wire/wire.h"

namespace faultline {
namespace {

// Far past MAX_NESTING, and deep enough that unbounded recursion would exhaust a small stack.
constexpr size_t DEEP = 5000;
// Comfortably inside the bound: must expand normally.
constexpr size_t SHALLOW = MAX_NESTING / 4;

std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// One compile error found at the top level of an expansion: its message and the span of its
// invocation's name (the error's start span).
struct FoundError {
  std::string message;
  Span start;
};

std::vector<FoundError> compile_errors(const TokenStream& out) {
  std::vector<FoundError> errors;
  for (size_t i = 0; i < out.size(); ++i) {
    testing::ErrorInvocation invocation = testing::error_invocation(out, i);
    if (invocation.name == nullptr) continue;
    const TokenStream& inner = invocation.braces->stream;
    FoundError found{"<not a string>", invocation.name->span};
    if (inner.size() == 1) {
      if (auto lit = parse_lit_str(inner[0])) found.message = lit->value;
    }
    errors.push_back(found);
  }
  return errors;
}

// Every string literal in the output, decoded, in order.
void string_literals(const TokenStream& tokens, std::vector<std::string>& out) {
  for (const TokenTree& tree : tokens) {
    if (tree.is_literal()) {
      if (auto lit = parse_lit_str(tree)) out.push_back(lit->value);
    } else if (tree.is_group()) {
      string_literals(tree.stream, out);
    }
  }
}

bool contains_ident(const TokenStream& tokens, std::string_view text) {
  for (const TokenTree& tree : tokens) {
    if (tree.is_ident() && tree.text == text) return true;
    if (tree.is_group() && contains_ident(tree.stream, text)) return true;
  }
  return false;
}

// Each test lexes into its own span table, so spans can be asked where they point.
class Hostile : public ::testing::Test {
 protected:
  Hostile() : scope_(spans_) {}

  // Lexes and expands a derive input; a lex error fails the test.
  TokenStream expand(std::string_view source) {
    auto tokens = lex(source);
    EXPECT_TRUE(tokens.ok()) << (tokens.ok() ? "" : tokens.error().message);
    if (!tokens.ok()) return {};
    return derive_error(tokens.value());
  }

  // Asserts the expansion is one compile error with `message` located at a source token.
  void expect_one_error(const TokenStream& out, std::string_view message) {
    std::vector<FoundError> errors = compile_errors(out);
    ASSERT_EQ(errors.size(), 1u) << to_string(out).substr(0, 400);
    EXPECT_EQ(errors[0].message, message);
    EXPECT_EQ(spans_.location(errors[0].start).kind, SpanInfo::Kind::Source)
        << "the error is not located in the input";
  }

  void expect_no_error(const TokenStream& out) {
    std::vector<FoundError> errors = compile_errors(out);
    EXPECT_TRUE(errors.empty()) << errors[0].message;
  }

  SpanTable spans_;
  SpanTableScope scope_;
};

// Rows: a type written `depth` levels deep around `u8`, as a field type.
struct DeepType {
  const char* name;
  const char* open;
  const char* close;
};
constexpr DeepType DEEP_TYPES[] = {
    {"generic arguments", "Vec<", ">"},
    {"references", "&'static ", ""},
    {"mutable pointers", "*mut ", ""},
    {"parentheses", "(", ")"},
    {"tuples", "(", ",)"},
    {"slices", "[", "]"},
    {"arrays", "[", "; 1]"},
    {"fn pointer returns", "fn() -> ", ""},
    {"fn pointer arguments", "fn(", ")"},
    {"trait object arguments", "Box<dyn Fn(", ")>"},
    {"qualified paths", "<", " as Tr>::A"},
    {"associated type bindings", "Box<dyn Iterator<Item = ", ">>"},
};

std::string deep_type_item(const DeepType& row, size_t depth) {
  return "#[error(\"x\")] struct S { f: " + repeat(row.open, depth) + "u8" +
         repeat(row.close, depth) + " }";
}

TEST_F(Hostile, TypesNestedPastTheBoundGiveOneError) {
  for (const DeepType& row : DEEP_TYPES) {
    SCOPED_TRACE(row.name);
    // Groups past the bound are refused by the lexer itself; angle brackets and prefixes are
    // not groups, so those reach the parser's own bound.
    auto tokens = lex(deep_type_item(row, DEEP));
    if (!tokens.ok()) {
      EXPECT_NE(tokens.error().message.find("nesting"), std::string::npos)
          << tokens.error().message;
      EXPECT_EQ(spans_.location(tokens.error().start).kind, SpanInfo::Kind::Source);
      continue;
    }
    expect_one_error(derive_error(tokens.value()), "nesting too deep");
  }
}

TEST_F(Hostile, TypesNestedInsideTheBoundExpand) {
  for (const DeepType& row : DEEP_TYPES) {
    SCOPED_TRACE(row.name);
    TokenStream out = expand(deep_type_item(row, SHALLOW));
    expect_no_error(out);
    EXPECT_TRUE(contains_ident(out, "Display"));
  }
}

// Builds `depth` groups of `delimiter` around `core`, as the compiler could hand them over
// (the lexer would refuse them, the token stream from the compiler has no such bound).
TokenStream nest_groups(Delimiter delimiter, size_t depth, TokenStream core) {
  TokenStream inner = std::move(core);
  for (size_t i = 0; i < depth; ++i) {
    TokenStream outer;
    outer.group(delimiter, std::move(inner));
    inner = std::move(outer);
  }
  return inner;
}

// Splices `hole` into the tokens of `source` where the identifier HOLE stands.
TokenStream splice(std::string_view source, const TokenStream& hole) {
  TokenStream tokens = testing::lex_ok(source);
  TokenStream out;
  for (TokenTree& tree : tokens.trees()) {
    if (tree.is_keyword("HOLE")) {
      out.extend(hole);
    } else if (tree.is_group()) {
      TokenTree copy = tree;
      copy.stream = splice(to_string(tree.stream), hole);
      out.push(std::move(copy));
    } else {
      out.push(std::move(tree));
    }
  }
  return out;
}

TEST_F(Hostile, GroupsNestedPastTheBound) {
  TokenStream one = testing::lex_ok("1");
  TokenStream unit_type = testing::lex_ok("u8");
  // Rows: where the deep groups stand, the item with HOLE in their place, the delimiter and the
  // innermost tokens, and the one error expected. Where the engine parses the tokens it refuses
  // them at the bound; expressions it copies without parsing (array lengths, discriminants,
  // const defaults, other attributes) stay the user's tokens, as the wire decoder has bounded
  // them before they reach the engine.
  struct Case {
    const char* where;
    const char* item;
    Delimiter delimiter;
    const TokenStream* core;
    const char* error;  // null: a normal expansion
  };
  const Case cases[] = {
      {"field type", "#[error(\"x\")] struct S(HOLE);", Delimiter::Parenthesis, &unit_type,
       "nesting too deep"},
      {"invisible group", "#[error(\"x\")] struct S(HOLE);", Delimiter::None, &unit_type,
       "nesting too deep"},
      {"message argument", "#[error(\"{}\", HOLE)] struct S;", Delimiter::Parenthesis, &one,
       "nesting too deep"},
      {"message argument in brackets", "#[error(\"{:?}\", HOLE)] struct S;", Delimiter::Bracket,
       &one, "nesting too deep"},
      {"where clause type", "#[error(\"x\")] struct S<T>(T) where HOLE: Sized;",
       Delimiter::Parenthesis, &unit_type, "nesting too deep"},
      {"where clause array length", "#[error(\"x\")] struct S<T>(T) where [u8; HOLE]: Sized;",
       Delimiter::Parenthesis, &one, nullptr},
      {"array length", "#[error(\"{0:?}\")] struct S<T>([T; HOLE]);", Delimiter::Parenthesis, &one,
       nullptr},
      {"discriminant", "#[error(\"x\")] enum E { A = HOLE }", Delimiter::Parenthesis, &one,
       nullptr},
      {"const generic default", "#[error(\"x\")] struct S<const N: usize = HOLE>;",
       Delimiter::Brace, &one, nullptr},
      {"other attribute", "#[error(\"x\")] #[doc HOLE] struct S;", Delimiter::Bracket, &one,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TokenStream out = derive_error(splice(c.item, nest_groups(c.delimiter, DEEP, *c.core)));
    std::vector<FoundError> errors = compile_errors(out);
    if (c.error == nullptr) {
      EXPECT_TRUE(errors.empty()) << errors[0].message;
      EXPECT_TRUE(contains_ident(out, "Display"));
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << to_string(out).substr(0, 400);
    EXPECT_EQ(errors[0].message, c.error);
    // The whole answer can be sent back to the compiler.
    auto sent = wire::encode_output(out, spans_);
    auto decoded = wire::decode_output(sent.data(), sent.size());
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(compile_errors(decoded.value().tokens).size(), 1u);
  }
}

TEST_F(Hostile, LexerRefusesDeepGroupsWithOneLocatedError) {
  for (const char* open : {"(", "[", "{"}) {
    std::string close = *open == '(' ? ")" : *open == '[' ? "]" : "}";
    std::string source = "struct S(" + repeat(open, DEEP) + repeat(close, DEEP) + ");";
    auto tokens = lex(source);
    ASSERT_FALSE(tokens.ok()) << open;
    EXPECT_NE(tokens.error().message.find("nesting"), std::string::npos);
    SpanInfo where = spans_.location(tokens.error().start);
    EXPECT_EQ(where.kind, SpanInfo::Kind::Source);
    EXPECT_EQ(where.line, 1u);
  }
}

TEST_F(Hostile, WireRefusesDeepGroupsThroughTheEntry) {
  TokenStream item = splice("#[error(\"x\")] struct S(HOLE);",
                            nest_groups(Delimiter::Parenthesis, DEEP, testing::lex_ok("u8")));
  std::vector<uint8_t> bytes = wire::encode_input(item);
  faultline_buffer out{nullptr, 0};
  // Too deep is the user's fault, not the buffer's: a plain compile error, status 0.
  EXPECT_EQ(faultline_derive_expand(bytes.data(), bytes.size(), &out), 0);
  auto decoded = wire::decode_output(out.data, out.len);
  faultline_buffer_free(out);
  ASSERT_TRUE(decoded.ok());
  std::vector<FoundError> errors = compile_errors(decoded.value().tokens);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "nesting too deep");
}

// An enum of `n` variants, most of them unit variants with a message of their own, every tenth
// a tuple variant printing its field and every tenth a struct variant with a source.
std::string many_variants(size_t n, std::string_view last_extra) {
  std::string source = "enum E {\n";
  for (size_t i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    if (i % 10 == 0) {
      source += "#[error(\"v" + k + " {0}\")] V" + k + "(u32),\n";
    } else if (i % 10 == 1) {
      source += "#[error(\"v" + k + " {code:?}\")] V" + k + " { code: u8, #[source] s: S },\n";
    } else {
      source += "#[error(\"v" + k + "\")] V" + k + ",\n";
    }
  }
  source += last_extra;
  source += "}";
  return source;
}

TEST_F(Hostile, EnumOfFiftyThousandVariantsExpands) {
  constexpr size_t N = 50000;
  TokenStream out = expand(many_variants(N, ""));
  expect_no_error(out);
  EXPECT_TRUE(contains_ident(out, "V0"));
  EXPECT_TRUE(contains_ident(out, "V" + std::to_string(N - 1)));
  std::vector<std::string> literals;
  string_literals(out, literals);
  // One message literal per variant, in order, the last one rewritten against its field.
  size_t messages = 0;
  for (const std::string& text : literals) messages += text.rfind('v', 0) == 0 ? 1 : 0;
  EXPECT_EQ(messages, N);
}

TEST_F(Hostile, EnumOfFiftyThousandVariantsReportsItsLastBadVariant) {
  constexpr size_t N = 50000;
  std::string source =
      many_variants(N, "#[error(\"last\")] Last { #[source] a: S, #[source] b: S },\n");
  auto tokens = lex(source);
  ASSERT_TRUE(tokens.ok());
  TokenStream out = derive_error(tokens.value());
  std::vector<FoundError> errors = compile_errors(out);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "duplicate #[source] attribute");
  // The error points at the last variant's second #[source], on the second-to-last line.
  SpanInfo where = spans_.location(errors[0].start);
  EXPECT_EQ(where.kind, SpanInfo::Kind::Source);
  EXPECT_EQ(where.line, N + 2);
}

TEST_F(Hostile, MessageOfOneMebibyte) {
  constexpr size_t MIB = size_t{1} << 20;
  struct Case {
    const char* name;
    std::string written;   // the literal's contents as written
    std::string expected;  // the text the Display body must carry
  };
  const Case cases[] = {
      {"plain text", repeat("abcdefgh", MIB / 8), repeat("abcdefgh", MIB / 8)},
      {"escapes", repeat("a\\n\\\"\\u{e9}", MIB / 10), repeat("a\n\"\u00e9", MIB / 10)},
      {"escaped braces", repeat("{{}}", MIB / 4), repeat("{{}}", MIB / 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TokenStream out = expand("#[error(\"" + c.written + "\")] struct S;");
    expect_no_error(out);
    std::vector<std::string> literals;
    string_literals(out, literals);
    bool found = false;
    for (const std::string& text : literals) found = found || text == c.expected;
    EXPECT_TRUE(found) << "the message is not carried whole";
  }
}

TEST_F(Hostile, FormatStringOfTenThousandPlaceholders) {
  constexpr size_t N = 10000;
  struct Case {
    const char* name;
    std::string item;
    std::string expected;  // the rewritten format string
  };
  std::string fields, distinct, distinct_expected, args;
  for (size_t i = 0; i < N; ++i) {
    std::string k = std::to_string(i);
    fields += "f" + k + ": u32, ";
    distinct += "{f" + k + "}";
    distinct_expected += "{__display_f" + k + "}";
    args += ", .f" + k;
  }
  const Case cases[] = {
      {"one field, many times", "#[error(\"" + repeat("{x:?} ", N) + "\")] struct S { x: u8 }",
       repeat("{__field_x:?} ", N)},
      {"a distinct field each", "#[error(\"" + distinct + "\")] struct S { " + fields + "}",
       distinct_expected},
      {"tuple fields", "#[error(\"" + repeat("{0}{1:>5}", N / 2) + "\")] struct S(u8, u8);",
       repeat("{__display0}{__field1:>5}", N / 2)},
      {"explicit arguments",
       "#[error(\"" + repeat("{}", N) + "\"" + args + ")] struct S { " + fields + "}",
       repeat("{}", N)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TokenStream out = expand(c.item);
    expect_no_error(out);
    std::vector<std::string> literals;
    string_literals(out, literals);
    bool found = false;
    for (const std::string& text : literals) found = found || text == c.expected;
    EXPECT_TRUE(found) << "rewritten format string not found";
  }
}

TEST_F(Hostile, FiveThousandGenericParametersEachBoundOnce) {
  // Every field's type mentions its own parameter and every field is printed, so each
  // parameter gets exactly one inferred bound.
  constexpr size_t N = 5000;
  std::string params, fields, message;
  for (size_t i = 0; i < N; ++i) {
    std::string k = std::to_string(i);
    params += (i == 0 ? "T" : ", T") + k;
    fields += "f" + k + ": Vec<T" + k + ">, ";
    message += "{f" + k + ":?}";
  }
  TokenStream out =
      expand("#[error(\"" + message + "\")] struct S<" + params + "> { " + fields + "}");
  expect_no_error(out);
  std::string text = to_string(out);
  size_t bounds = 0;
  for (size_t at = text.find("Debug ,"); at != std::string::npos;
       at = text.find("Debug ,", at + 1)) {
    ++bounds;
  }
  EXPECT_GE(bounds, N - 1);  // the last predicate may stand without a trailing comma
  EXPECT_LE(bounds, N);
}

TEST_F(Hostile, IdentifierOfSixtyFourKibibytes) {
  std::string name(size_t{1} << 16, 'x');
  TokenStream out =
      expand("#[error(\"{" + name + ":?} {" + name + "}\")] struct S { " + name + ": u8 }");
  expect_no_error(out);
  std::vector<std::string> literals;
  string_literals(out, literals);
  std::string expected = "{__field_" + name + ":?} {__display_" + name + "}";
  EXPECT_NE(std::find(literals.begin(), literals.end(), expected), literals.end());
}

TEST_F(Hostile, NonAsciiIdentifiers) {
  // Placeholders only name fields in ASCII; a non-ASCII name is left to the compiler, which
  // captures it from the field destructuring in scope.
  struct Case {
    const char* item;
    const char* ident;    // an identifier the expansion must hold
    const char* message;  // the format string the expansion must hold
  };
  const Case cases[] = {
      {"#[error(\"{größe}\")] struct Fehler { größe: u32 }", "größe", "{größe}"},
      {"#[error(\"{0}\")] struct Ошибка(u32);", "Ошибка", "{__display0}"},
      {"#[error(\"{名前:?}\")] enum 错误 { 変種 { 名前: String } }", "名前", "{名前:?}"},
      {"#[error(\"{ñ:?} {x}\")] struct S<Ť> { ñ: Ť, x: u8 }", "Ť", "{ñ:?} {__display_x}"},
      {"#[error(\"{über}\")] struct S { r#über: u8 }", "über", "{über}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TokenStream out = expand(c.item);
    expect_no_error(out);
    EXPECT_TRUE(contains_ident(out, c.ident)) << to_string(out);
    std::vector<std::string> literals;
    string_literals(out, literals);
    EXPECT_NE(std::find(literals.begin(), literals.end(), c.message), literals.end())
        << to_string(out);
    // Non-ASCII identifiers pass through the wire both ways.
    std::vector<uint8_t> bytes = wire::encode_input(testing::lex_ok(c.item));
    faultline_buffer buffer{nullptr, 0};
    EXPECT_EQ(faultline_derive_expand(bytes.data(), bytes.size(), &buffer), 0);
    auto decoded = wire::decode_output(buffer.data, buffer.len);
    faultline_buffer_free(buffer);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_TRUE(contains_ident(decoded.value().tokens, c.ident));
  }
}

TEST_F(Hostile, RawStringsWithManyHashes) {
  for (size_t hashes : {size_t{1}, size_t{20}, size_t{255}}) {
    SCOPED_TRACE(hashes);
    std::string fence = repeat("#", hashes);
    // The contents hold a quote followed by fewer hashes than the fence: not the end.
    std::string body = "say \"" + repeat("#", hashes - 1) + " {x}";
    TokenStream out =
        expand("#[error(r" + fence + "\"" + body + "\"" + fence + ")] struct S { x: u8 }");
    expect_no_error(out);
    std::vector<std::string> literals;
    string_literals(out, literals);
    bool found = false;
    for (const std::string& text : literals) {
      found = found || text == "say \"" + repeat("#", hashes - 1) + " {__display_x}";
    }
    EXPECT_TRUE(found) << to_string(out).substr(0, 400);
  }
}

TEST_F(Hostile, LiteralsWithSuffixes) {
  // Literals with suffixes where the item may hold them pass through unchanged.
  const char* passed[] = {
      "#[error(\"{}\", 1u32)] struct S;",
      "#[error(\"{} {}\", 0x_ffu8, 1_000i128)] struct S;",
      "#[error(\"{}\", 1.5e3f64)] struct S;",
      "#[error(\"{:?}\", b'a')] struct S;",
      "#[error(\"{:?}\", '\\u{1F600}')] struct S;",
      "#[error(\"{:?}\", c\"x\")] struct S;",
      "#[error(\"x\")] struct S([u8; 4usize]);",
      "#[error(\"x\")] #[repr(u8)] enum E { #[error(\"a\")] A = 1u8, #[error(\"b\")] B = 0b10u8 }",
      "#[error(\"x\")] struct S<const N: usize = 3usize>;",
  };
  for (const char* item : passed) {
    SCOPED_TRACE(item);
    TokenStream out = expand(item);
    expect_no_error(out);
  }
  // A suffix on the message literal makes it something other than a plain string literal.
  for (const char* item : {"#[error(\"x\"suffix)] struct S;", "#[error(\"{}\"u8, 1)] struct S;",
                           "#[error(r#\"x\"#abc)] struct S;"}) {
    SCOPED_TRACE(item);
    TokenStream out = expand(item);
    std::vector<FoundError> errors = compile_errors(out);
    ASSERT_EQ(errors.size(), 1u) << to_string(out);
    SpanInfo where = spans_.location(errors[0].start);
    EXPECT_EQ(where.kind, SpanInfo::Kind::Source);
    EXPECT_EQ(where.column, 9u) << "the error points at the literal";
  }
}

TEST_F(Hostile, InvalidUtf8IsALexError) {
  // Rust source is UTF-8: a stray byte anywhere, inside a literal too, is refused by the lexer
  // (the wire format could not carry such a literal back).
  const std::string cases[] = {
      "#[error(\"a\xde\x90\x8f b\")] struct S;",  "#[error(\"\xff\")] struct S;",
      "#[error(r\"\xc0\x80\")] struct S;",        "#[error(\"x\")] struct S(u8); // \xed\xa0\x80",
      "#[error(\"x\")] struct S(u8); /* \xf8 */", "#[error(\"x\")] enum E { A = b'\xe9' }",
  };
  for (const std::string& source : cases) {
    SCOPED_TRACE(source);
    auto tokens = lex(source);
    EXPECT_FALSE(tokens.ok());
    if (tokens.ok()) continue;
    EXPECT_EQ(tokens.error().message, "invalid UTF-8 in source");
    EXPECT_EQ(spans_.location(tokens.error().start).kind, SpanInfo::Kind::Source);
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> golden_inputs() {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(FAULTLINE_GOLDEN_DIR)) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".rs") && !name.ends_with(".expanded.rs")) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// Expands a wire buffer through the C entry; the output bytes and the return code.
std::vector<uint8_t> expand_wire(const std::vector<uint8_t>& input, size_t len, int& rc) {
  faultline_buffer out{nullptr, 0};
  rc = faultline_derive_expand(input.data(), len, &out);
  std::vector<uint8_t> bytes(out.data, out.data + out.len);
  faultline_buffer_free(out);
  return bytes;
}

TEST(HostileWire, EveryTruncationOfAGoldenIsRefused) {
  // A few goldens of different shapes; every proper prefix of their buffers must be refused
  // with one engine error and no input span, the whole buffer must expand.
  for (const char* name : {"open_error.rs", "enum_shapes.rs", "mixed_generics.rs"}) {
    SCOPED_TRACE(name);
    std::string source = read_file(std::filesystem::path(FAULTLINE_GOLDEN_DIR) / name);
    ASSERT_FALSE(source.empty());
    std::vector<uint8_t> bytes = wire::encode_input(testing::lex_ok(source));
    int rc = 0;
    expand_wire(bytes, bytes.size(), rc);
    EXPECT_EQ(rc, 0);
    for (size_t len = 0; len < bytes.size(); ++len) {
      // A copy of exactly `len` bytes, so that reading past it is caught by the sanitizers.
      std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(len));
      std::vector<uint8_t> out = expand_wire(prefix, len, rc);
      ASSERT_EQ(rc, 1) << "prefix of " << len << " bytes";
      auto decoded = wire::decode_output(out.data(), out.size());
      ASSERT_TRUE(decoded.ok()) << decoded.error().message;
      EXPECT_EQ(decoded.value().inputs, 1u);
      ASSERT_EQ(compile_errors(decoded.value().tokens).size(), 1u);
    }
  }
}

TEST(HostileWire, EveryGoldenExpandsToTheSameBytesTwice) {
  std::vector<std::filesystem::path> inputs = golden_inputs();
  ASSERT_FALSE(inputs.empty());
  for (const auto& path : inputs) {
    SCOPED_TRACE(path.filename().string());
    std::vector<uint8_t> bytes = wire::encode_input(testing::lex_ok(read_file(path)));
    int rc1 = 0, rc2 = 0;
    std::vector<uint8_t> first = expand_wire(bytes, bytes.size(), rc1);
    std::vector<uint8_t> second = expand_wire(bytes, bytes.size(), rc2);
    EXPECT_EQ(rc1, 0);
    EXPECT_EQ(rc2, 0);
    EXPECT_EQ(first, second);
  }
}

}  // namespace
}  // namespace faultline
