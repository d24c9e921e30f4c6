// The tests' checks of a quote template's holes, defined with the lexer in cli/quote_lexed.cpp:
// the derive's build leaves them out.
#pragma once

#include "tokens/quote.h"

namespace faultline {

/// The names of the holes a template uses, each once, in order of first use (nothing when the
/// template does not lex).
Vec<Str> template_holes(StrView tmpl);
/// What is wrong with the hole names given to a template, e.g. "missing hole `ty`, unused hole
/// `body`"; empty when the template uses exactly the holes given.
Str check_holes(StrView tmpl, std::initializer_list<StrView> given);

}  // namespace faultline
