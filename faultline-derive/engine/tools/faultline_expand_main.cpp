// The program entry of the CMake build of faultline-expand.

#include "faultline_expand.h"

int main(int argc, char** argv) { return faultline_expand_main(argc, argv); }
