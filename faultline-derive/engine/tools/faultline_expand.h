// The entry of faultline-expand, called by a main: the C++ one of the CMake build, or the Rust one
// of the cargo package (faultline-expand/ at the repository root).
#pragma once

/// Runs the tool with the program's arguments; returns the exit status (see --help).
extern "C" int faultline_expand_main(int argc, char** argv);
