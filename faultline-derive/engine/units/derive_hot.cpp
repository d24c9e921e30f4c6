// The third unit build.rs compiles the derive's engine as, optimised even when cargo's opt-level
// is 0: token storage and the writing of the output, which every derive runs for each of its
// tokens. Kept small, so that it compiles beside the two others in no more time than the longer
// of them takes.

#include "../src/tokens/token.cpp"
#include "../src/wire/tree_writer.cpp"
