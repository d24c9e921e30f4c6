// The second unit build.rs compiles optimised even when cargo's opt-level is 0: the quote
// templates' scanner and emitter, which read every character of every template each derive
// writes (a fifth of a derive's instructions unoptimised). A unit of its own rather than a part
// of derive_hot0.cpp: together they would take longer to compile optimised than either unit at
// -O0. (The containers' growth, base.cpp, would save 2% more per derive here, for half again
// this unit's compile time: it stays unoptimised.)

#include "../src/tokens/quote.cpp"
