// Format-string shorthand: placeholders that name fields become bound format variables.
#pragma once

#include "model/ast.h"
#include "model/attr.h"

namespace faultline {

/// Rewrites `display` against `fields` (see the module for the rules); the only error is the
/// ambiguous positional reference in a tuple struct or variant.
Status expand_shorthand(Display& display, const Vec<Field>& fields, ContainerKind kind);
/// Splits off the longest prefix of [0-9A-Za-z_] characters.
StrView take_ident(StrView& rest);
/// Splits off the longest prefix of [0-9] characters.
StrView take_int(StrView& rest);

}  // namespace faultline
