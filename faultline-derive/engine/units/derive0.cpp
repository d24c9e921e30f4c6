// One of the two units build.rs compiles the derive's engine as (src/ and src/derive/): fixed
// here, so the same sources share a unit on every machine and the build script computes nothing.
// Every source is in exactly one unit (`make check` checks it); the two balance the code they
// make at -O0, the parser's unit holding fewer files.

#include "../src/abi.cpp"
#include "../src/base.cpp"
#include "../src/error.cpp"
#include "../src/expand.cpp"
#include "../src/literal.cpp"
#include "../src/quote.cpp"
#include "../src/scan_expr.cpp"
#include "../src/syntax.cpp"
#include "../src/unraw.cpp"
