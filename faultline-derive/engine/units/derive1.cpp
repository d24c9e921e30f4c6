// One of the two units build.rs compiles the derive's engine as at cargo's opt-level (the floors
// of src/ and src/derive/, but for the per-token paths in derive_hot0.cpp and derive_hot1.cpp):
// fixed here, so the same sources share a unit on every machine and the build script computes
// nothing. The units are the one list of the engine's sources (cli.cpp holds the CLI's own); every
// source is in exactly one unit (`make check` checks it). The two balance the code they make at
// -O0, the parser's unit holding fewer files.

#include "../src/derive/quote_no_lexer.cpp"
#include "../src/driver/lib.cpp"
#include "../src/gen/codegen.cpp"
#include "../src/gen/expand_enum.cpp"
#include "../src/gen/expand_struct.cpp"
#include "../src/gen/fallback.cpp"
#include "../src/gen/fmt.cpp"
#include "../src/gen/generics.cpp"
#include "../src/model/ast.cpp"
#include "../src/model/attr.cpp"
#include "../src/model/prop.cpp"
#include "../src/tokens/printer.cpp"
#include "../src/wire/wire.cpp"
