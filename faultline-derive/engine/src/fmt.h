// Format-string shorthand: placeholders that name fields become bound format variables.
#pragma once

#include <string_view>
#include <vector>

#include "ast.h"
#include "attr.h"

namespace faultline {

/// Rewrites `display` against `fields` (see the module for the rules); the only error is the
/// ambiguous positional reference in a tuple struct or variant.
Status expand_shorthand(Display& display, const std::vector<Field>& fields, ContainerKind kind);
/// Splits off the longest prefix of [0-9A-Za-z_] characters.
std::string_view take_ident(std::string_view& rest);
/// Splits off the longest prefix of [0-9] characters.
std::string_view take_int(std::string_view& rest);

}  // namespace faultline
