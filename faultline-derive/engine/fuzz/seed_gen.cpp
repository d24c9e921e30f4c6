// fuzz_seed_gen: writes the wire-format seeds of fuzz_abi from Rust sources.
//
//   fuzz_seed_gen OUT_DIR FILE.rs...
//
// Each file is lexed and written as an input buffer to OUT_DIR/<stem>.wire, the buffer the Rust
// side would send for those tokens. A file that does not lex is reported and skipped.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/lexer.h"
#include "cli/wire_cli.h"
#include "tokens/token.h"
#include "wire/wire.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_seed_gen OUT_DIR FILE.rs...\n");
    return 2;
  }
  std::filesystem::path out_dir = argv[1];
  std::filesystem::create_directories(out_dir);
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path path = argv[i];
    std::ifstream in(path, std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    faultline::SpanTable spans;
    faultline::SpanTableScope scope(spans);
    auto tokens = faultline::lex(source);
    if (!tokens.ok()) {
      std::fprintf(stderr, "%s: %s\n", argv[i], tokens.error().message.c_str());
      status = 1;
      continue;
    }
    std::vector<uint8_t> bytes = faultline::wire::encode_input(tokens.value());
    std::ofstream out(out_dir / (path.stem().string() + ".wire"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  return status;
}
