// faultline-expand: prints the expansion of the Error derives in a Rust source file.
//
// The file is lexed with source spans, so errors from the lexer or the derive are shown as
// `file:line:col: error: message` with the source line, the way the compiler would show them.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "lexer.h"
#include "lib.h"
#include "literal.h"
#include "printer.h"
#include "token.h"

namespace faultline {
namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_DERIVE_ERROR = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "usage: faultline-expand [--item NAME] FILE.rs\n"
    "       faultline-expand [--item NAME] -      (read the source from stdin)\n"
    "\n"
    "Prints the expansion of every struct, enum or union in FILE.rs that derives Error\n"
    "(`#[derive(Error)]`, also a path such as `faultline::Error`), one group of lines per\n"
    "item, one line per generated item. Items inside inline `mod` blocks are included.\n"
    "\n"
    "options:\n"
    "  --item NAME   expand only the item named NAME\n"
    "  -h, --help    show this text\n"
    "\n"
    "exit status:\n"
    "  0  every derive expanded\n"
    "  1  the file does not lex, or a derive answered with a compile error (shown on stderr\n"
    "     as file:line:col: error: message; the expansion with its stubs is still printed)\n"
    "  2  usage error, unreadable file, or no item named by --item\n";

struct Options {
  std::string path;
  std::optional<std::string> item;
};

// One derive input found in the file: its tokens (the derive attributes left out, as the
// compiler hands them over) and its name.
struct DeriveItem {
  std::string name;
  TokenStream tokens;
};

// Parses the command line; an error message, or nothing with `options` filled in.
std::optional<std::string> parse_args(int argc, char** argv, Options& options, bool& help) {
  bool have_path = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      help = true;
      return std::nullopt;
    }
    if (arg == "--item") {
      if (i + 1 >= argc) return "--item needs a name";
      options.item = argv[++i];
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') return "unknown option " + std::string(arg);
    if (have_path) return "more than one input file";
    options.path = std::string(arg);
    have_path = true;
  }
  if (!have_path) return "no input file";
  return std::nullopt;
}

// Reads a whole file, or stdin for "-"; an error message on failure.
std::optional<std::string> read_input(const std::string& path, std::string& out) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::strerror(errno);
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
  bool failed = std::ferror(file) != 0;
  int error = errno;
  if (file != stdin) std::fclose(file);
  if (failed) return error != 0 ? std::strerror(error) : "read error";
  return std::nullopt;
}

// Whether tokens[i] starts an outer attribute `# [ ... ]`.
bool is_outer_attr(const TokenStream& tokens, size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('#') &&
         tokens[i + 1].is_group(Delimiter::Bracket);
}

// Whether an attribute's bracket contents are `derive(...)`.
bool is_derive_attr(const TokenStream& contents) {
  return contents.size() == 2 && contents[0].is_keyword("derive") &&
         contents[1].is_group(Delimiter::Parenthesis);
}

// Whether `derive(...)` lists Error: a path whose last segment is `Error`.
bool derives_error(const TokenStream& contents) {
  const TokenStream& list = contents[1].stream;
  for (size_t i = 0; i < list.size(); ++i) {
    bool ends_path = i + 1 == list.size() || list[i + 1].is_punct(',');
    if (ends_path && list[i].is_ident() && list[i].text == "Error") return true;
  }
  return false;
}

// The index one past the end of the item whose keyword (`struct`, `enum`, `union`) is at `kw`:
// after the `;` of a unit or tuple struct, or after the body's brace group. Angle brackets are
// counted so that a brace group inside the generics (`{ N }`) does not end the item early.
// Nothing when the item runs to the end of the tokens.
std::optional<size_t> item_end(const TokenStream& tokens, size_t kw) {
  bool is_struct = tokens[kw].is_keyword("struct");
  int angle = 0;
  for (size_t i = kw + 1; i < tokens.size(); ++i) {
    const TokenTree& t = tokens[i];
    if (t.is_punct('<')) {
      ++angle;
    } else if (t.is_punct('>')) {
      bool arrow = i > 0 && tokens[i - 1].is_punct('-') && tokens[i - 1].spacing == Spacing::Joint;
      if (!arrow && angle > 0) --angle;
    } else if (angle == 0 && t.is_group(Delimiter::Brace)) {
      return i + 1;
    } else if (angle == 0 && is_struct && t.is_punct(';')) {
      return i + 1;
    }
  }
  return std::nullopt;
}

// Finds the derive items among `tokens`, descending into inline modules.
void find_items(const TokenStream& tokens, std::vector<DeriveItem>& items) {
  size_t i = 0;
  while (i < tokens.size()) {
    size_t attrs_begin = i;
    bool derive_error = false;
    TokenStream kept;  // the item's attributes without its derive attributes
    while (is_outer_attr(tokens, i)) {
      const TokenStream& contents = tokens[i + 1].stream;
      if (is_derive_attr(contents)) {
        derive_error = derive_error || derives_error(contents);
      } else {
        kept.push(tokens[i]);
        kept.push(tokens[i + 1]);
      }
      i += 2;
    }
    if (i >= tokens.size()) break;
    if (i == attrs_begin && tokens[i].is_punct('#') && i + 2 < tokens.size() &&
        tokens[i + 1].is_punct('!') && tokens[i + 2].is_group(Delimiter::Bracket)) {
      i += 3;  // an inner attribute
      continue;
    }

    // Visibility: `pub`, `pub(crate)`, `pub(in path)`.
    size_t kw = i;
    if (tokens[kw].is_keyword("pub")) {
      ++kw;
      if (kw < tokens.size() && tokens[kw].is_group(Delimiter::Parenthesis)) ++kw;
    }
    if (kw + 1 < tokens.size() && tokens[kw].is_keyword("mod") && tokens[kw + 1].is_ident() &&
        kw + 2 < tokens.size() && tokens[kw + 2].is_group(Delimiter::Brace)) {
      find_items(tokens[kw + 2].stream, items);
      i = kw + 3;
      continue;
    }
    bool is_adt = kw + 1 < tokens.size() && tokens[kw + 1].is_ident() &&
                  (tokens[kw].is_keyword("struct") || tokens[kw].is_keyword("enum") ||
                   tokens[kw].is_keyword("union"));
    if (!is_adt) {
      // Not an item the derive applies to: look again from the token after the attributes.
      if (i == attrs_begin) ++i;
      continue;
    }
    std::optional<size_t> end = item_end(tokens, kw);
    size_t stop = end ? *end : tokens.size();
    if (derive_error) {
      DeriveItem item;
      item.name = tokens[kw + 1].text;
      item.tokens = std::move(kept);
      for (size_t j = i; j < stop; ++j) item.tokens.push(tokens[j]);
      items.push_back(std::move(item));
    }
    i = stop;
  }
}

// The first `compile_error! { "message" }` among the output's top-level tokens, as the error
// it renders: the start span on the macro name, the end span on the message.
std::optional<SpannedError> find_compile_error(const TokenStream& output) {
  for (size_t i = 0; i + 2 < output.size(); ++i) {
    if (!output[i].is_keyword("compile_error") || !output[i + 1].is_punct('!') ||
        !output[i + 2].is_group()) {
      continue;
    }
    const TokenStream& args = output[i + 2].stream;
    std::optional<LitStr> message;
    if (!args.empty() && args[0].is_literal()) message = parse_lit_str(args[0]);
    if (!message) return SpannedError::at(output[i].span, "compile_error! without a message");
    return SpannedError::over(output[i].span, args[0].span, std::move(message->value));
  }
  return std::nullopt;
}

// Prints the output one generated item per line: a line ends after each top-level brace group
// (an impl body, the compile_error! braces).
void print_output(const TokenStream& output) {
  TokenStream line;
  for (const TokenTree& tree : output) {
    line.push(tree);
    if (tree.is_group(Delimiter::Brace)) {
      std::printf("%s\n", to_string(line).c_str());
      line = TokenStream{};
    }
  }
  if (!line.empty()) std::printf("%s\n", to_string(line).c_str());
}

int run(int argc, char** argv) {
  Options options;
  bool help = false;
  if (std::optional<std::string> usage_error = parse_args(argc, argv, options, help)) {
    std::fprintf(stderr, "faultline-expand: %s\n%s", usage_error->c_str(), USAGE);
    return EXIT_USAGE;
  }
  if (help) {
    std::fputs(USAGE, stdout);
    return EXIT_OK;
  }

  std::string display_name = options.path == "-" ? "<stdin>" : options.path;
  std::string source;
  if (std::optional<std::string> io_error = read_input(options.path, source)) {
    std::fprintf(stderr, "faultline-expand: cannot read %s: %s\n", display_name.c_str(),
                 io_error->c_str());
    return EXIT_USAGE;
  }

  SpanTable spans;
  SpanTableScope scope(spans);
  Result<TokenStream> tokens = lex(source);
  if (!tokens.ok()) {
    std::fputs(render_error(tokens.error(), display_name, source).c_str(), stderr);
    return EXIT_DERIVE_ERROR;
  }

  std::vector<DeriveItem> items;
  find_items(tokens.value(), items);
  int status = EXIT_OK;
  bool found = false;
  for (const DeriveItem& item : items) {
    if (options.item && item.name != *options.item) continue;
    if (found) std::printf("\n");
    found = true;
    TokenStream output = derive_error(item.tokens);
    std::printf("// derive(Error) for %s\n", item.name.c_str());
    print_output(output);
    if (std::optional<SpannedError> error = find_compile_error(output)) {
      std::fflush(stdout);
      std::fputs(render_error(*error, display_name, source).c_str(), stderr);
      status = EXIT_DERIVE_ERROR;
    }
  }
  if (options.item && !found) {
    std::fprintf(stderr, "faultline-expand: no item named %s derives Error in %s\n",
                 options.item->c_str(), display_name.c_str());
    return EXIT_USAGE;
  }
  return status;
}

}  // namespace
}  // namespace faultline

int main(int argc, char** argv) { return faultline::run(argc, argv); }
