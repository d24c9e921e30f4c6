// One of the two units build.rs compiles optimised even when cargo's opt-level is 0: token
// storage and the writing of the output, which every derive runs for each of its tokens. Kept
// small, so that it compiles beside the others in no more time than the longer of derive0.cpp
// and derive1.cpp takes.

#include "../src/tokens/token.cpp"
#include "../src/wire/tree_writer.cpp"
