// faultline-expand: prints the expansion of the Error derives in a Rust source file.

int main() { return 0; }
