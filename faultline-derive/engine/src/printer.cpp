/*
 * Both overloads ignore their argument and return an empty string.
 */
#include "printer.h"

namespace faultline {

std::string to_string(const TokenStream&) { return {}; }
std::string to_string(const TokenTree&) { return {}; }

}  // namespace faultline
