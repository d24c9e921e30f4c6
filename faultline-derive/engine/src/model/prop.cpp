#include "model/prop.h"

namespace faultline {

namespace {

// What marks the field a role looks for: a switch over one function rather than a template
// and a lambda per role (each its own functions in an unoptimised build).
enum class FieldMark { From, FromOrSource, NamedSource, BacktraceAttr, BacktraceType, Location };

bool has_mark(const Field& f, FieldMark mark) {
  switch (mark) {
    case FieldMark::From:
      return f.attrs.from.has_value();
    case FieldMark::FromOrSource:
      return f.attrs.from.has_value() || f.attrs.source.has_value();
    case FieldMark::NamedSource:
      return f.member == "source";
    case FieldMark::BacktraceAttr:
      return f.attrs.backtrace != nullptr;
    case FieldMark::BacktraceType:
      return f.is_backtrace();
    case FieldMark::Location:
      return f.attrs.location != nullptr;
  }
  return false;
}

const Field* first_field(const Vec<Field>& fields, FieldMark mark) {
  for (const Field& field : fields) {
    if (has_mark(field, mark)) return &field;
  }
  return nullptr;
}

}  // namespace

const Field* from_field(const Vec<Field>& fields) { return first_field(fields, FieldMark::From); }

const Field* source_field(const Vec<Field>& fields) {
  // An explicit #[source] and a #[from] rank alike; only without either does the name count.
  if (const Field* marked = first_field(fields, FieldMark::FromOrSource)) {
    return marked;
  }
  return first_field(fields, FieldMark::NamedSource);
}

const Field* backtrace_field(const Vec<Field>& fields) {
  if (const Field* marked = first_field(fields, FieldMark::BacktraceAttr)) {
    return marked;
  }
  return first_field(fields, FieldMark::BacktraceType);
}

const Field* distinct_backtrace_field(const Field* backtrace_field, const Field* from_field) {
  if (backtrace_field != nullptr && from_field != nullptr &&
      backtrace_field->member == from_field->member) {
    return nullptr;
  }
  return backtrace_field;
}

const Field* location_field(const Vec<Field>& fields) {
  return first_field(fields, FieldMark::Location);
}

Span Field::source_span() const {
  if (attrs.source) return attrs.source->span;
  if (attrs.from) return attrs.from->span;
  return member.span();
}

bool Field::is_backtrace() const { return backtrace_type; }

namespace {
uint32_t role_index(const Vec<Field>& fields, const Field* field) {
  return field == nullptr ? FieldRoles::NONE : static_cast<uint32_t>(field - fields.begin());
}
}  // namespace

FieldRoles FieldRoles::of(const Vec<Field>& fields) {
  FieldRoles roles;
  roles.from = role_index(fields, faultline::from_field(fields));
  roles.source = role_index(fields, faultline::source_field(fields));
  roles.backtrace = role_index(fields, faultline::backtrace_field(fields));
  roles.location = role_index(fields, faultline::location_field(fields));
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
