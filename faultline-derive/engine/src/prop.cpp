/*
 * Picks which field of a struct or variant is its from, source or backtrace field, and tells from
 * the variants whether an enum has a source, display or backtrace. The free functions search a
 * field list in order, and the Struct and Variant methods pass them their own fields. Nothing is
 * cached, and a result points into the searched vector, so it is valid only while that vector
 * stays unchanged.
 */
#include "prop.h"

#include <algorithm>

namespace faultline {

namespace {

template <class Pred>
const Field* first_field(const std::vector<Field>& fields, Pred pred) {
  auto it = std::find_if(fields.begin(), fields.end(), pred);
  return it == fields.end() ? nullptr : &*it;
}

}  // namespace

const Field* from_field(const std::vector<Field>& fields) {
  return first_field(fields, [](const Field& f) { return f.attrs.from.has_value(); });
}

// Both attributes are tested in one pass, so with #[from] on field 0 and #[source] on field 1,
// field 0 wins.
const Field* source_field(const std::vector<Field>& fields) {
  // An explicit #[source] and a #[from] rank alike; only without either does the name count.
  if (const Field* marked = first_field(fields, [](const Field& f) {
        return f.attrs.from.has_value() || f.attrs.source.has_value();
      })) {
    return marked;
  }
  return first_field(fields, [](const Field& f) { return f.member == "source"; });
}

// The attribute beats the type wherever it stands: for `a: Backtrace, #[backtrace] b: E` the
// result is `b`.
const Field* backtrace_field(const std::vector<Field>& fields) {
  if (const Field* marked =
          first_field(fields, [](const Field& f) { return f.attrs.backtrace != nullptr; })) {
    return marked;
  }
  return first_field(fields, [](const Field& f) { return f.is_backtrace(); });
}

// Fields are matched by member, not by address, so both must come from the same struct or variant.
const Field* distinct_backtrace_field(const Field* backtrace_field, const Field* from_field) {
  if (backtrace_field != nullptr && from_field != nullptr &&
      backtrace_field->member == from_field->member) {
    return nullptr;
  }
  return backtrace_field;
}

// Goes by the last path segment as written: `std::backtrace::Backtrace` matches, an alias with
// another name does not.
bool type_is_backtrace(const Type& written) {
  const Type& ty = strip_groups(written);
  if (ty.kind != Type::Kind::Path || ty.path.segments.empty()) return false;
  const PathSegment& last = ty.path.segments.back();
  if (last.ident.raw || last.ident.text != "Backtrace") return false;
  switch (last.arguments) {
    case PathSegment::Arguments::None:
      return true;
    case PathSegment::Arguments::AngleBracketed:
      // `Backtrace<>` still counts, `Backtrace<T>` does not.
      return last.args.empty();
    case PathSegment::Arguments::Parenthesized:
      return false;
  }
  return false;
}

Span Field::source_span() const {
  if (attrs.source) return attrs.source->span;
  if (attrs.from) return attrs.from->span;
  return member.span();
}

// A field without a type is never taken for a backtrace.
bool Field::is_backtrace() const { return ty != nullptr && type_is_backtrace(*ty); }

const Field* Variant::from_field() const { return faultline::from_field(fields); }
const Field* Variant::source_field() const { return faultline::source_field(fields); }
const Field* Variant::backtrace_field() const { return faultline::backtrace_field(fields); }
const Field* Variant::distinct_backtrace_field() const {
  const Field* backtrace = backtrace_field();
  if (backtrace == nullptr) return nullptr;
  return faultline::distinct_backtrace_field(backtrace, from_field());
}

const Field* Struct::from_field() const { return faultline::from_field(fields); }
const Field* Struct::source_field() const { return faultline::source_field(fields); }
const Field* Struct::backtrace_field() const { return faultline::backtrace_field(fields); }
const Field* Struct::distinct_backtrace_field() const {
  const Field* backtrace = backtrace_field();
  if (backtrace == nullptr) return nullptr;
  return faultline::distinct_backtrace_field(backtrace, from_field());
}

// A transparent variant counts even when none of its fields is a source.
bool Enum::has_source() const {
  return std::any_of(variants.begin(), variants.end(), [](const Variant& v) {
    return v.source_field() != nullptr || v.attrs.transparent.has_value();
  });
}

bool Enum::has_display() const {
  if (attrs.display || attrs.transparent || attrs.fmt) return true;
  if (std::any_of(variants.begin(), variants.end(), [](const Variant& v) {
        return v.attrs.display.has_value() || v.attrs.fmt.has_value();
      })) {
    return true;
  }
  // One variant that is not transparent makes this false, while an enum without variants gives
  // true.
  return std::all_of(variants.begin(), variants.end(),
                     [](const Variant& v) { return v.attrs.transparent.has_value(); });
}

bool Enum::has_backtrace() const {
  return std::any_of(variants.begin(), variants.end(),
                     [](const Variant& v) { return v.backtrace_field() != nullptr; });
}

}  // namespace faultline
