/*
 * Accepts all input: each check returns a default Status without reading its argument, and no type
 * is reported as containing a non-static lifetime.
 */
#include "valid.h"

namespace faultline {

Status check_non_field_attrs(const Attrs&) { return {}; }
Status check_field_attrs(const std::vector<Field>&) { return {}; }
bool contains_non_static_lifetime(const Type&) { return false; }

Status Input::validate() const { return {}; }
Status Struct::validate() const { return {}; }
Status Enum::validate() const { return {}; }
Status Variant::validate() const { return {}; }
Status Field::validate() const { return {}; }

}  // namespace faultline
