#include "prop.h"

namespace faultline {

const Field* from_field(const std::vector<Field>&) { return nullptr; }
const Field* source_field(const std::vector<Field>&) { return nullptr; }
const Field* backtrace_field(const std::vector<Field>&) { return nullptr; }
const Field* distinct_backtrace_field(const Field*, const Field*) { return nullptr; }
bool type_is_backtrace(const Type&) { return false; }

Span Field::source_span() const { return member.span(); }
bool Field::is_backtrace() const { return false; }

const Field* Variant::from_field() const { return nullptr; }
const Field* Variant::source_field() const { return nullptr; }
const Field* Variant::backtrace_field() const { return nullptr; }
const Field* Variant::distinct_backtrace_field() const { return nullptr; }

const Field* Struct::from_field() const { return nullptr; }
const Field* Struct::source_field() const { return nullptr; }
const Field* Struct::backtrace_field() const { return nullptr; }
const Field* Struct::distinct_backtrace_field() const { return nullptr; }

bool Enum::has_source() const { return false; }
bool Enum::has_display() const { return false; }
bool Enum::has_backtrace() const { return false; }

}  // namespace faultline
