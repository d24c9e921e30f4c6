// The CLI's and the tests' own sources (src/cli/): their builds take the sources of derive0.cpp
// and derive1.cpp, less src/derive/, and these. The units are the one list of the engine's
// sources: build.rs compiles them, and faultline-expand's build.rs, CMake and `make check` read
// them (`make check` also checks that every source is listed once).

#include "../src/cli/lexer.cpp"
#include "../src/cli/quote_lexed.cpp"
#include "../src/cli/render_error.cpp"
#include "../src/cli/wire_cli.cpp"
