// One of the two units build.rs compiles the derive's engine as (src/ and src/derive/): fixed
// here, so the same sources share a unit on every machine and the build script computes nothing.
// Every source is in exactly one unit (`make check` checks it); the two balance the code they
// make at -O0, the parser's unit holding fewer files.

#include "../src/ast.cpp"
#include "../src/attr.cpp"
#include "../src/codegen.cpp"
#include "../src/derive/quote_lexed.cpp"
#include "../src/expand_enum.cpp"
#include "../src/expand_struct.cpp"
#include "../src/fallback.cpp"
#include "../src/fmt.cpp"
#include "../src/generics.cpp"
#include "../src/lib.cpp"
#include "../src/printer.cpp"
#include "../src/prop.cpp"
#include "../src/token.cpp"
#include "../src/valid.cpp"
#include "../src/wire.cpp"
