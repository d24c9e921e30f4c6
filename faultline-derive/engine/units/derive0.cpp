// One of the two units build.rs compiles the derive's engine as at cargo's opt-level (the floors
// of src/ and src/derive/, but for the per-token paths in derive_hot0.cpp and derive_hot1.cpp):
// fixed here, so the same sources share a unit on every machine and the build script computes
// nothing. The units are the one list of the engine's sources (cli.cpp holds the CLI's own); every
// source is in exactly one unit (`make check` checks it). The two balance the code they make at
// -O0, the parser's unit holding fewer files.

#include "../src/base/base.cpp"
#include "../src/driver/abi.cpp"
#include "../src/driver/expand.cpp"
#include "../src/gen/scan_expr.cpp"
#include "../src/model/unraw.cpp"
#include "../src/model/valid.cpp"
#include "../src/syntax/cursor.cpp"
#include "../src/syntax/params.cpp"
#include "../src/syntax/syntax.cpp"
#include "../src/syntax/types.cpp"
#include "../src/tokens/error.cpp"
#include "../src/tokens/literal.cpp"
