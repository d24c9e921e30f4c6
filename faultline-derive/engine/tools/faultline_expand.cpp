// faultline-expand: prints the expansion of the Error derives in a Rust source file.
//
// The file is lexed with source spans, so errors from the lexer or the derive are shown the way
// rustc shows them: the message, `--> file:line:col`, the source line and carets under the span.
// The expansion goes through rustfmt when it can be run, else it is printed as canonical text
// with a note on stderr. `main` is in faultline_expand_main.cpp, so that the cargo package of the
// tool can call `faultline_expand_main` from its Rust `main`.

#include "faultline_expand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lexer.h"
#include "driver/lib.h"
#include "tokens/error.h"
#include "tokens/literal.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace faultline {
namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_DERIVE_ERROR = 1;
constexpr int EXIT_USAGE = 2;

// The release this tool belongs to: faultline-derive's version (faultline_expand_test.sh checks).
constexpr const char* VERSION = "0.1.0";

constexpr const char* USAGE =
    "usage: faultline-expand [--item NAME] [--no-rustfmt] [FILE.rs | -]\n"
    "       faultline-expand --version\n"
    "\n"
    "Prints the expansion of every struct, enum or union in FILE.rs (standard input when FILE\n"
    "is - or missing) that derives Error (`#[derive(Error)]`, also a path such as\n"
    "`faultline::Error`), each under a `// derive(Error) for NAME` line. Items inside inline\n"
    "`mod` blocks are included. The code is formatted with rustfmt (--edition 2021; $RUSTFMT\n"
    "names another binary) when it runs; otherwise each generated item is one line of\n"
    "canonical tokens, with a note on stderr saying why.\n"
    "\n"
    "options:\n"
    "  --item NAME    expand only the item named NAME\n"
    "  --no-rustfmt   print canonical tokens, one line per generated item\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "exit status:\n"
    "  0  every derive expanded\n"
    "  1  the source does not lex, or a derive answered with a compile error (shown on stderr\n"
    "     as rustc shows it; the expansion with its stubs is still printed)\n"
    "  2  usage error, unreadable file, or no item named by --item\n";

struct Options {
  std::string path = "-";
  std::optional<std::string> item;
  bool rustfmt = true;
};

// One derive input found in the file: its tokens (the derive attributes left out, as the
// compiler hands them over) and its name.
struct DeriveItem {
  std::string name;
  TokenStream tokens;
};

// Parses the command line; an error message, or nothing with `options` filled in.
std::optional<std::string> parse_args(int argc, char** argv, Options& options, bool& help,
                                      bool& version) {
  bool have_path = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      help = true;
      return std::nullopt;
    }
    if (arg == "-V" || arg == "--version") {
      version = true;
      return std::nullopt;
    }
    if (arg == "--item") {
      if (i + 1 >= argc) return "--item needs a name";
      options.item = argv[++i];
      continue;
    }
    if (arg == "--no-rustfmt") {
      options.rustfmt = false;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') return "unknown option " + std::string(arg);
    if (have_path) return "more than one input file";
    options.path = std::string(arg);
    have_path = true;
  }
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

// The error an invocation `NAME! { "message" }` at `stream[i]` renders (NAME being the
// engine's alias of `compile_error`): the start span on the name, the end span on the message.
std::optional<SpannedError> error_at(const TokenStream& stream, size_t i) {
  if (i + 2 >= stream.size() || !stream[i].is_ident() ||
      !std::string_view(stream[i].text).starts_with(COMPILE_ERROR_ALIAS) ||
      (i > 0 && stream[i - 1].is_keyword("as")) || !stream[i + 1].is_punct('!') ||
      !stream[i + 2].is_group()) {
    return std::nullopt;
  }
  const TokenStream& args = stream[i + 2].stream;
  Opt<LitStr> message;
  if (!args.empty() && args[0].is_literal()) message = parse_lit_str(args[0]);
  if (!message) return SpannedError::at(stream[i].span, "compile_error! without a message");
  return SpannedError::over(stream[i].span, args[0].span, std::move(message->value));
}

// The first error in the output: at the top level, or in the block of `const _: () = { .. };`.
std::optional<SpannedError> find_compile_error(const TokenStream& output) {
  for (size_t i = 0; i < output.size(); ++i) {
    if (std::optional<SpannedError> error = error_at(output, i)) return error;
    if (!output[i].is_keyword("const") || i + 5 >= output.size() ||
        !output[i + 5].is_group(Delimiter::Brace)) {
      continue;
    }
    const TokenStream& block = output[i + 5].stream;
    for (size_t j = 0; j < block.size(); ++j) {
      if (std::optional<SpannedError> error = error_at(block, j)) return error;
    }
  }
  return std::nullopt;
}

// Appends the output one generated item per line: a line ends after each top-level brace group
// (an impl body, an error's invocation), or after the `;` that follows one (`const _ = {..};`),
// or after a `;` that ends a `use` (an error's import).
void append_canonical(const TokenStream& output, std::string& out) {
  TokenStream line;
  for (size_t i = 0; i < output.size(); ++i) {
    const TokenTree& tree = output[i];
    line.push(tree);
    const bool item_ends = tree.is_group(Delimiter::Brace)
                               ? i + 1 >= output.size() || !output[i + 1].is_punct(';')
                               : tree.is_punct(';') && i > 0 &&
                                     (line[0].is_keyword("use") || output[i - 1].is_group());
    if (item_ends) {
      out += to_string(line);
      out += '\n';
      line = TokenStream{};
    }
  }
  if (!line.empty()) {
    out += to_string(line);
    out += '\n';
  }
}

// The text of one line of `source` (1-based), without its line break.
std::string_view line_text(std::string_view source, uint32_t line) {
  size_t begin = 0;
  for (uint32_t n = 1; n < line; ++n) {
    size_t newline = source.find('\n', begin);
    if (newline == std::string_view::npos) return {};
    begin = newline + 1;
  }
  size_t end = source.find('\n', begin);
  std::string_view text =
      source.substr(begin, end == std::string_view::npos ? source.npos : end - begin);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Renders an error as rustc does:
//
//   error: message
//    --> file:line:col
//     |
//   2 | the source line
//     | ^^^^^
//
// Columns count characters; the caret line keeps the source line's tabs so the carets stay
// under the span. A span over several lines is underlined to the end of its first line.
std::string render_rustc_style(const SpannedError& error, std::string_view file,
                               std::string_view source) {
  const SpanTable& spans = current_spans();
  SpanInfo start = spans.location(error.start);
  SpanInfo end = spans.location(error.end);
  std::string out = "error: " + error.message + "\n";
  if (start.kind != SpanInfo::Kind::Source) {
    out += " --> ";
    out += file;
    out += '\n';
    return out;
  }
  std::string number = std::to_string(start.line);
  std::string gutter(number.size(), ' ');
  out += gutter + "--> " + std::string(file) + ':' + number + ':' + std::to_string(start.column) +
         '\n';
  out += gutter + " |\n";
  std::string_view text = line_text(source, start.line);
  out += number + " | ";
  out += text;
  out += '\n';

  std::string marks;
  uint32_t column = 1;
  size_t i = 0;
  while (i < text.size() && column < start.column) {
    marks += text[i] == '\t' ? '\t' : ' ';
    ++i;
    while (i < text.size() && is_utf8_continuation(text[i])) ++i;
    ++column;
  }
  uint32_t line_end = column;
  for (; i < text.size(); ++i) {
    if (!is_utf8_continuation(text[i])) ++line_end;
  }
  uint32_t stop = start.end_line == start.line ? start.end_column : line_end;
  if (end.kind == SpanInfo::Kind::Source) {
    if (end.end_line == start.line && end.end_column > stop) stop = end.end_column;
    if (end.end_line > start.line) stop = line_end;
  }
  marks.append(stop > start.column ? stop - start.column : 1, '^');
  out += gutter + " | " + marks + '\n';
  return out;
}

// Quotes a path for the shell: single quotes, each quote inside written as '\''.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// Formats Rust code with rustfmt through a temporary file. When rustfmt cannot be run or rejects
// the code, nothing, with `problem` saying why, so the caller prints the canonical text instead.
std::optional<std::string> rustfmt(const std::string& code, std::string& problem) {
  const char* binary = std::getenv("RUSTFMT");
  std::string program = binary != nullptr && *binary != '\0' ? binary : "rustfmt";
  std::string probe = shell_quote(program) + " --version >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) {
    problem = "cannot run `" + program + "`" +
              (binary != nullptr && *binary != '\0' ? " (from RUSTFMT)"
                                                    : " (install it: rustup component add "
                                                      "rustfmt; or set RUSTFMT)");
    return std::nullopt;
  }
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) {
    problem = "no temporary directory: " + ec.message();
    return std::nullopt;
  }
  std::random_device random;
  std::filesystem::path path;
  std::FILE* file = nullptr;
  for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
    path = dir / ("faultline-expand-" + std::to_string(random()) + ".rs");
    file = std::fopen(path.string().c_str(), "wx");  // fails if it exists
  }
  if (file == nullptr) {
    problem = "cannot create a temporary file in " + dir.string();
    return std::nullopt;
  }
  bool written = std::fwrite(code.data(), 1, code.size(), file) == code.size();
  written = std::fclose(file) == 0 && written;

  std::optional<std::string> formatted;
  if (!written) {
    problem = "cannot write " + path.string();
  } else {
    std::string command =
        shell_quote(program) + " --edition 2021 " + shell_quote(path.string()) + " >/dev/null 2>&1";
    std::string text;
    if (std::system(command.c_str()) != 0) {
      problem = "`" + program + "` failed on the expansion";
    } else if (read_input(path.string(), text)) {
      problem = "cannot read back " + path.string();
    } else {
      formatted = std::move(text);
    }
  }
  std::filesystem::remove(path, ec);
  return formatted;
}

int run(int argc, char** argv) {
  Options options;
  bool help = false;
  bool version = false;
  if (std::optional<std::string> usage_error = parse_args(argc, argv, options, help, version)) {
    std::fprintf(stderr, "faultline-expand: %s\n%s", usage_error->c_str(), USAGE);
    return EXIT_USAGE;
  }
  if (help) {
    std::fputs(USAGE, stdout);
    return EXIT_OK;
  }
  if (version) {
    std::printf("faultline-expand %s\n", VERSION);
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
    std::fputs(render_rustc_style(tokens.error(), display_name, source).c_str(), stderr);
    return EXIT_DERIVE_ERROR;
  }

  std::vector<DeriveItem> items;
  find_items(tokens.value(), items);
  int status = EXIT_OK;
  std::string errors;
  std::string code;
  bool found = false;
  for (const DeriveItem& item : items) {
    if (options.item && item.name != *options.item) continue;
    if (found) code += '\n';
    found = true;
    TokenStream output = derive_error(item.tokens);
    code += "// derive(Error) for " + item.name + '\n';
    append_canonical(output, code);
    if (std::optional<SpannedError> error = find_compile_error(output)) {
      errors += render_rustc_style(*error, display_name, source);
      status = EXIT_DERIVE_ERROR;
    }
  }
  if (options.item && !found) {
    std::fprintf(stderr, "faultline-expand: no item named %s derives Error in %s\n",
                 options.item->c_str(), display_name.c_str());
    return EXIT_USAGE;
  }
  if (found && options.rustfmt) {
    std::string problem;
    if (std::optional<std::string> formatted = rustfmt(code, problem)) {
      code = std::move(*formatted);
    } else {
      std::fprintf(stderr,
                   "faultline-expand: note: not formatted with rustfmt: %s; printing canonical "
                   "tokens (--no-rustfmt does so without this note)\n",
                   problem.c_str());
    }
  }
  std::fputs(code.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(errors.c_str(), stderr);
  return status;
}

}  // namespace
}  // namespace faultline

int faultline_expand_main(int argc, char** argv) { return faultline::run(argc, argv); }
