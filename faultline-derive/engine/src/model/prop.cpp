/*
 * Decides which field of a list is the source, the conversion field, the backtrace and the
 * location, and answers whether an enum as a whole has a source, a message or a backtrace.
 * FieldRoles::of scans a list once and records indices, which FieldRoles::at turns into field
 * pointers. The free functions that take a list scan it on each call, while the FieldList
 * accessors read the stored roles, so those must have been computed from that same list.
 */
#include "model/prop.h"

namespace faultline {

const Field* source_field(const Vec<Field>& fields) {
  return FieldRoles::at(fields, FieldRoles::of(fields).source);
}

const Field* backtrace_field(const Vec<Field>& fields) {
  return FieldRoles::at(fields, FieldRoles::of(fields).backtrace);
}

const Field* distinct_backtrace_field(const Field* backtrace_field, const Field* from_field) {
  if (backtrace_field != nullptr && from_field != nullptr &&
      backtrace_field->member == from_field->member) {
    return nullptr;
  }
  return backtrace_field;
}

// A field carrying both attributes reports its #[source]; one that is the source only by its name
// has neither and reports its member.
Span Field::source_span() const {
  if (attrs.source) return attrs.source->span;
  if (attrs.from) return attrs.from->span;
  return member.span();
}

bool Field::is_backtrace() const { return backtrace_type; }

FieldRoles FieldRoles::of(const Vec<Field>& fields) {
  // One pass for every role: a field list is read once however many roles it holds.
  FieldRoles roles;
  // The weaker candidates wait here until the loop ends, because a later attribute must still win:
  // for a field named `source` at 0 and a #[source] field at 1, named_source is 0 but roles.source
  // ends as 1.
  uint32_t named_source = NONE;
  uint32_t backtrace_typed = NONE;
  const uint32_t count = static_cast<uint32_t>(fields.size());
  for (uint32_t i = 0; i < count; ++i) {
    const Field& field = fields[i];
    const Attrs& attrs = field.attrs;
    if (attrs.from && roles.from == NONE) roles.from = i;
    // An explicit #[source] and a #[from] rank alike; only without either does the name count.
    if ((attrs.from || attrs.source) && roles.source == NONE) roles.source = i;
    if (roles.source == NONE && named_source == NONE && field.member == "source") {
      named_source = i;
    }
    // A #[backtrace] outranks a field of the backtrace type.
    if (attrs.backtrace != nullptr && roles.backtrace == NONE) roles.backtrace = i;
    if (field.backtrace_type && backtrace_typed == NONE) backtrace_typed = i;
    if (attrs.location != nullptr && roles.location == NONE) roles.location = i;
  }
  if (roles.source == NONE) roles.source = named_source;
  if (roles.backtrace == NONE) roles.backtrace = backtrace_typed;
  return roles;
}

const Field* FieldList::from_field() const { return FieldRoles::at(fields, roles.from); }
const Field* FieldList::source_field() const { return FieldRoles::at(fields, roles.source); }
const Field* FieldList::backtrace_field() const { return FieldRoles::at(fields, roles.backtrace); }
const Field* FieldList::distinct_backtrace_field() const {
  return faultline::distinct_backtrace_field(backtrace_field(), from_field());
}
const Field* FieldList::location_field() const { return FieldRoles::at(fields, roles.location); }

bool Enum::has_source() const {
  for (const Variant& v : variants) {
    if (v.source_field() != nullptr || v.attrs.transparent.has_value()) return true;
  }
  return false;
}

// Without an enum-level form, one variant with a message or fmt is enough; failing that, every
// variant must be transparent, which an enum without variants satisfies.
bool Enum::has_display() const {
  if (attrs.display || attrs.transparent || attrs.fmt) return true;
  for (const Variant& v : variants) {
    if (v.attrs.display.has_value() || v.attrs.fmt.has_value()) return true;
  }
  for (const Variant& v : variants) {
    if (!v.attrs.transparent.has_value()) return false;
  }
  return true;
}

bool Enum::has_backtrace() const {
  for (const Variant& v : variants) {
    if (v.backtrace_field() != nullptr) return true;
  }
  return false;
}

}  // namespace faultline
