// The compiler-style rendering of an error, for the CLI and the tests: the derive answers with
// compile_error! tokens instead, and its build never sees this header.
#pragma once

#include "tokens/error.h"

namespace faultline {

/// Renders the error as the compiler shows it, for spans the lexer made in current_spans():
/// `file:line:col: error: message`, then the source line and carets under the text from the
/// start span's start to the end span's end (to the end of the line when the span runs on).
/// A span with no source position gives the first line alone, as `file: error: message`.
Str render_error(const SpannedError& error, StrView file, StrView source);

}  // namespace faultline
