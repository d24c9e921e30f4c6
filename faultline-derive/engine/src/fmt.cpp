#include "fmt.h"

namespace faultline {

Status expand_shorthand(Display&, const std::vector<Field>&, ContainerKind) { return {}; }

std::string_view take_ident(std::string_view& rest) {
  std::string_view taken = rest.substr(0, 0);
  return taken;
}

std::string_view take_int(std::string_view& rest) {
  std::string_view taken = rest.substr(0, 0);
  return taken;
}

}  // namespace faultline
