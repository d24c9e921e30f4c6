// Golden expansions: tests/golden/<name>.rs holds a derive input (the item as the compiler hands
// it over, without the `#[derive]` attribute) and <name>.expanded.rs the expected output. They are
// compared token by token; FAULTLINE_BLESS=1 rewrites the expected files from the engine's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/expand.h"
#include "driver/lib.h"
#include "test_util.h"
#include "tokens/printer.h"

namespace faultline {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view EXPANDED_SUFFIX = ".expanded.rs";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The golden inputs, sorted by name.
std::vector<fs::path> golden_inputs() {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(FAULTLINE_GOLDEN_DIR)) {
    const std::string name = entry.path().filename().string();
    if (ends_with(name, ".rs") && !ends_with(name, EXPANDED_SUFFIX)) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

fs::path expanded_path(const fs::path& input) {
  fs::path out = input;
  out.replace_extension();
  out += std::string(EXPANDED_SUFFIX);
  return out;
}

// Writes tokens as Rust a person can read: blocks one statement, item or arm a line, indented
// by four spaces; short brace groups (patterns, initializers) stay on one line. Only spacing the
// lexer reads back identically is changed, so the text lexes to the same tokens.
class Pretty {
 public:
  std::string print(const TokenStream& tokens) {
    stream(tokens, true);
    out_ += '\n';
    return out_;
  }

 private:
  // Keywords after which a space stays: `impl ::x`, `match (a,)`, `dyn ::x`.
  static bool is_keyword(const TokenTree& tree) {
    static constexpr std::string_view KEYWORDS[] = {"as",     "dyn", "else", "for",   "if",
                                                    "impl",   "in",  "let",  "match", "mut",
                                                    "return", "use", "where"};
    for (std::string_view word : KEYWORDS) {
      if (tree.is_keyword(word)) return true;
    }
    return false;
  }

  static bool is_block(const TokenStream& inner) {
    if (inner.size() > 12) return true;
    for (const TokenTree& tree : inner) {
      if (tree.is_punct(';') || tree.is_punct('#') || tree.is_group(Delimiter::Brace)) return true;
      if (tree.is_punct('=') && tree.spacing == Spacing::Joint) return true;
    }
    return false;
  }

  void newline() {
    if (!line_start_) out_ += '\n';
    line_start_ = true;
  }

  void write(const std::string& text, bool glued) {
    if (line_start_) {
      out_.append(static_cast<size_t>(indent_) * 4, ' ');
      line_start_ = false;
    } else if (!glued) {
      out_ += ' ';
    }
    out_ += text;
  }

  void stream(const TokenStream& tokens, bool in_block, bool glue_first = false) {
    const TokenTree* prev = nullptr;
    bool glue = glue_first;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const TokenTree& tree = tokens[i];
      const TokenTree* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
      const bool after_word = prev &&
                              (prev->is_ident() || prev->is_literal() || prev->is_group()) &&
                              !is_keyword(*prev);
      bool glued = glue || tree.is_punct(',') || tree.is_punct(';') ||
                   ((tree.is_punct('.') || tree.is_punct('?')) && prev && !prev->is_punct()) ||
                   // `a::b`, `x: T`, `write!`, `Vec<T>`: the punct binds to the word before.
                   (tree.is_punct(':') && after_word) || (tree.is_punct('!') && after_word) ||
                   (tree.is_punct('<') && after_word) ||
                   (tree.is_punct('>') && prev && !prev->is_punct()) ||
                   (tree.is_group(Delimiter::Parenthesis) && prev &&
                    ((prev->is_ident() && !is_keyword(*prev)) || prev->is_punct('!') ||
                     prev->is_punct('>'))) ||
                   (tree.is_group(Delimiter::Bracket) && prev && prev->is_punct('#'));
      glue = false;
      if (tree.is_group()) {
        group(tree, glued);
        if (tree.is_group(Delimiter::Bracket) && prev && prev->is_punct('#') && in_block) {
          newline();
        }
        // A block ends its line, and so does any brace group that an item or arm follows.
        const bool item_follows =
            next && (next->is_punct('#') || next->is_ident() || next->is_punct(':')) &&
            !next->is_keyword("else");
        if (tree.is_group(Delimiter::Brace) && in_block &&
            ((is_block(tree.stream) &&
              !(next && (next->is_punct(',') || next->is_punct(';') || next->is_punct('.') ||
                         next->is_keyword("else")))) ||
             item_follows)) {
          newline();
        }
      } else {
        write(to_string(tree), glued);
        if (tree.is_punct() && tree.spacing == Spacing::Joint) glue = true;
        // `.field`, `::path`, `&self`, `<T`: an alone punct followed by a word reads as one unit
        // (never before a `'`, which the lexer would join).
        const bool second_colon =
            tree.is_punct(':') && prev && prev->is_punct(':') && prev->spacing == Spacing::Joint;
        if ((tree.is_punct('.') || second_colon || tree.is_punct('&') || tree.is_punct('<')) &&
            tree.spacing == Spacing::Alone && next && !next->is_punct() &&
            !next->is_group(Delimiter::Brace)) {
          glue = true;
        }
        // Inside blocks: one statement, field or arm a line (impl headers stay whole).
        if (in_block && indent_ > 0 && (tree.is_punct(';') || tree.is_punct(','))) newline();
      }
      prev = &tree;
    }
  }

  void group(const TokenTree& tree, bool glued) {
    const char* delims = tree.delimiter == Delimiter::Parenthesis ? "()"
                         : tree.delimiter == Delimiter::Bracket   ? "[]"
                         : tree.delimiter == Delimiter::Brace     ? "{}"
                                                                  : nullptr;
    if (!delims) {
      stream(tree.stream, false);
      return;
    }
    write(std::string(1, delims[0]), glued);
    if (tree.delimiter == Delimiter::Brace && is_block(tree.stream)) {
      ++indent_;
      newline();
      stream(tree.stream, true);
      --indent_;
      newline();
      write("}", false);
      return;
    }
    // `{ a, b }` is spaced inside, `(a, b)` and `[a]` are not.
    const bool spaced = tree.delimiter == Delimiter::Brace && !tree.stream.empty();
    if (spaced) out_ += ' ';
    stream(tree.stream, false, true);
    if (spaced) out_ += ' ';
    out_ += delims[1];
  }

  std::string out_;
  int indent_ = 0;
  bool line_start_ = true;
};

// Joint spacing means something only before another punct, and for the `'` of a lifetime;
// elsewhere (a punct that stood before a template hole) it is cleared before comparing.
TokenStream normalized(TokenStream tokens) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    TokenTree& tree = tokens.trees()[i];
    if (tree.is_group()) tree.stream = normalized(std::move(tree.stream));
    const bool before_punct = i + 1 < tokens.size() && tokens[i + 1].is_punct();
    if (tree.is_punct() && tree.ch != '\'' && !before_punct) tree.spacing = Spacing::Alone;
  }
  return tokens;
}

std::string normalized_text(std::string_view source) {
  return to_string(normalized(testing::lex_ok(source)));
}

// Expands one golden input in a span table of its own.
std::string expand_file(const fs::path& input, std::vector<uint32_t>* span_ids = nullptr) {
  SpanTable table;
  SpanTableScope scope(table);
  auto tokens = lex(read_file(input));
  EXPECT_TRUE(tokens.ok()) << (tokens.ok() ? "" : tokens.error().message);
  if (!tokens.ok()) return "";
  TokenStream output = derive_error(tokens.value());
  if (span_ids) {
    std::vector<const TokenStream*> pending{&output};
    while (!pending.empty()) {
      const TokenStream* stream = pending.back();
      pending.pop_back();
      for (const TokenTree& tree : *stream) {
        span_ids->push_back(tree.span.id);
        if (tree.is_group()) pending.push_back(&tree.stream);
      }
    }
  }
  return Pretty().print(output);
}

bool blessing() {
  const char* bless = std::getenv("FAULTLINE_BLESS");
  return bless && std::string_view(bless) == "1";
}

TEST(Golden, ExpansionsMatch) {
  const auto inputs = golden_inputs();
  ASSERT_FALSE(inputs.empty()) << "no goldens in " << FAULTLINE_GOLDEN_DIR;
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    const std::string actual = expand_file(input);
    const fs::path expected_file = expanded_path(input);
    if (blessing()) {
      std::ofstream(expected_file, std::ios::binary) << actual;
      continue;
    }
    ASSERT_TRUE(fs::exists(expected_file))
        << "missing " << expected_file.filename().string() << " (run with FAULTLINE_BLESS=1)";
    EXPECT_EQ(normalized_text(actual), normalized_text(read_file(expected_file)));
  }
}

TEST(Golden, ExpansionIsDeterministic) {
  for (const fs::path& input : golden_inputs()) {
    SCOPED_TRACE(input.filename().string());
    std::vector<uint32_t> first_spans, second_spans;
    const std::string first = expand_file(input, &first_spans);
    const std::string second = expand_file(input, &second_spans);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first_spans, second_spans);
  }
}

TEST(Golden, PrettyPrintingKeepsTheTokens) {
  for (const fs::path& input : golden_inputs()) {
    SCOPED_TRACE(input.filename().string());
    SpanTable table;
    SpanTableScope scope(table);
    auto tokens = lex(read_file(input));
    ASSERT_TRUE(tokens.ok());
    const TokenStream output = derive_error(tokens.value());
    EXPECT_EQ(normalized_text(Pretty().print(output)), to_string(normalized(output)));
  }
}

}  // namespace
}  // namespace faultline
