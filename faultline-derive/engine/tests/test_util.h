// Helpers shared by the engine tests: lexing fixtures and comparing tokens canonically.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cli/lexer.h"
#include "syntax/syntax.h"
#include "tokens/error.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace faultline {

/// Lets GoogleTest print the engine's strings in failure messages.
inline std::ostream& operator<<(std::ostream& os, StrView text) {
  return os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace faultline

namespace faultline::testing {

/// Lexes a fixture with source spans; a lex error fails the test.
inline TokenStream lex_ok(std::string_view source) {
  auto result = lex(source);
  EXPECT_TRUE(result.ok()) << "lex error: " << (result.ok() ? "" : result.error().message);
  return result.ok() ? result.take() : TokenStream{};
}

/// Parses one item; a parse error fails the test and leaves an empty item.
inline ParsedItem parse_ok(const TokenStream& tokens) {
  auto item = parse_item(tokens);
  EXPECT_TRUE(item.ok()) << (item.ok() ? "" : item.error().message);
  return item.ok() ? item.take() : ParsedItem{};
}
/// Lexes and parses one item, as above.
inline ParsedItem parse_ok(std::string_view source) {
  auto item = parse_item(lex_ok(source));
  EXPECT_TRUE(item.ok()) << source << ": " << (item.ok() ? "" : item.error().message);
  return item.ok() ? item.take() : ParsedItem{};
}

/// The column and the text an error covers in a one-line fixture: "11:#[source]".
inline std::string covered(std::string_view source, const SpannedError& error) {
  SpanInfo start = current_spans().location(error.start);
  SpanInfo end = current_spans().location(error.end);
  if (start.kind != SpanInfo::Kind::Source || end.kind != SpanInfo::Kind::Source) {
    return "<call site>";
  }
  if (end.end_column < start.column || end.end_column - 1 > source.size()) return "<bad span>";
  return std::to_string(start.column) + ":" +
         std::string(source.substr(start.column - 1, end.end_column - start.column));
}

/// The canonical text of Rust source, for comparing emitted tokens with expected Rust.
inline std::string canon(std::string_view source) { return std::string(to_string(lex_ok(source))); }

/// A compact dump of token kinds and spacing: `I:name`, `I:r#raw`, `P:+` (alone), `J:+` (joint),
/// `L:1u8`, groups as their delimiters around their dumped contents (`«` `»` when invisible).
inline std::string dump(const TokenStream& tokens) {
  std::string out;
  for (const TokenTree& tree : tokens) {
    if (!out.empty()) out += ' ';
    switch (tree.kind) {
      case TokenKind::Ident:
        out += tree.raw ? "I:r#" : "I:";
        out += tree.text;
        break;
      case TokenKind::Punct:
        out += tree.spacing == Spacing::Joint ? "J:" : "P:";
        out += tree.ch;
        break;
      case TokenKind::Literal:
        out += "L:" + tree.text;
        break;
      case TokenKind::Group: {
        static constexpr const char* OPEN[] = {"(", "{", "[", "«"};
        static constexpr const char* CLOSE[] = {")", "}", "]", "»"};
        auto d = static_cast<size_t>(tree.delimiter);
        out += OPEN[d];
        out += dump(tree.stream);
        out += CLOSE[d];
        break;
      }
    }
  }
  return out;
}

/// An invisible group around the tokens of `source`, as a macro_rules! fragment arrives.
inline TokenTree none_group(std::string_view source) {
  return TokenTree::make_group(Delimiter::None, lex_ok(source), Span::call_site(),
                               Span::call_site(), Span::call_site());
}

/// The Rust source of an error as the engine renders it, for `message_literal` (a string
/// literal as written, quotes and escapes included).
inline std::string compile_error_source(std::string_view message_literal) {
  return "const _: () = { use ::core::compile_error as __faultline_compile_error; "
         "__faultline_compile_error! { " +
         std::string(message_literal) + " } }; ";
}

/// The same at module level, for the derive of the item `name` (raw or not).
inline std::string compile_error_source(std::string_view name, std::string_view message_literal) {
  if (name.starts_with("r#")) name.remove_prefix(2);
  const std::string alias = "__faultline_compile_error_" + std::string(name);
  return "use ::core::compile_error as " + alias + "; " + alias + "! { " +
         std::string(message_literal) + " } ";
}

/// The number of top-level trees of a rendered error: `const _ : () = { .. } ;`.
inline constexpr size_t COMPILE_ERROR_TREES = 7;
/// The same at module level: `use :: core :: compile_error as ALIAS ; ALIAS ! { .. }`.
inline constexpr size_t COMPILE_ERROR_ITEM_TREES = 13;

/// The invocation of a rendered error that starts at `out[at]`: its name, `!` and braces.
struct ErrorInvocation {
  const TokenTree* name = nullptr;
  const TokenTree* bang = nullptr;
  const TokenTree* braces = nullptr;
};
inline ErrorInvocation error_invocation(const TokenStream& out, size_t at = 0) {
  // `const _ : () = { .. } ;` holds it in its block, `use .. ;` is followed by it.
  const TokenStream* stream = &out;
  size_t i = at;
  if (at + 5 < out.size() && out[at].is_keyword("const") &&
      out[at + 5].is_group(Delimiter::Brace)) {
    stream = &out[at + 5].stream;
    i = 0;
  } else if (at >= out.size() || !out[at].is_keyword("use")) {
    return {};
  }
  while (i < stream->size() && !(*stream)[i].is_punct(';')) ++i;
  if (i + 3 >= stream->size()) return {};
  const TokenTree& name = (*stream)[i + 1];
  if (!name.is_ident() || !std::string_view(name.text).starts_with(COMPILE_ERROR_ALIAS) ||
      !(*stream)[i + 2].is_punct('!') || !(*stream)[i + 3].is_group(Delimiter::Brace)) {
    return {};
  }
  return {&name, &(*stream)[i + 2], &(*stream)[i + 3]};
}

/// A span shown at `location` that resolves names as at the call site.
inline bool at_call_site(Span span, Span location) {
  const SpanInfo& info = current_spans().info(span);
  return info.kind == SpanInfo::Kind::LocatedAt && info.a == Span::call_site().id &&
         info.b == location.id;
}

}  // namespace faultline::testing

/// Compares emitted tokens with expected Rust source, token by token (both printed canonically).
#define EXPECT_TOKENS(actual, expected_source) \
  EXPECT_EQ(::faultline::to_string(actual), ::faultline::testing::canon(expected_source))
