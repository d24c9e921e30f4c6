/*
 * Checks a parsed struct or enum against the rules on where the helper attributes may stand and
 * which may be combined, and returns the first violation found as an error at the tokens
 * concerned. Input::validate hands over to the struct or the enum, and an enum checks its variants
 * in order. A struct or variant checks its own attributes, then the extra limits of transparent,
 * then its fields as a group, then each field alone. Some later steps rely on the earlier ones
 * having passed.
 */
#include "model/valid.h"

#include "model/prop.h"

namespace faultline {

namespace {

const char* const FIELD_ERROR_ATTR =
    "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant";

// Looks for the attribute alone; a field that is the source by its name is not found.
const Field* first_with_source(const Vec<Field>& fields) {
  for (const Field& field : fields) {
    if (field.attrs.source) return &field;
  }
  return nullptr;
}

// A #[location] field must stay an ordinary field: the conversion gives it the caller's
// location, so it cannot also hold the source or the backtrace.
Status check_location_field(const Vec<Field>& fields, const Field& location) {
  const Attribute& attribute = *location.attrs.location;
  // Tested before the source role, since a #[from] field ranks as a source too and would otherwise
  // get the less exact message below.
  if (location.attrs.from) {
    return error_over(attribute, "#[location] is not supported on the #[from] field");
  }
  // This includes the fallback by name, so #[location] on a field called `source` is refused when
  // no field has #[source] or #[from].
  const Field* source = source_field(fields);
  if (source && source->member == location.member) {
    return error_over(attribute, "#[location] is not supported on the source field");
  }
  const Field* backtrace = backtrace_field(fields);
  if (backtrace && backtrace->member == location.member) {
    return error_over(attribute, "#[location] is not supported on the backtrace field");
  }
  return {};
}

SpannedError error_over_variant(const Variant& variant, Str message) {
  return SpannedError::over(variant.syntax->first, variant.syntax->last, FL_MOVE(message));
}

}  // namespace

Status check_non_field_attrs(const Attrs& attrs) {
  if (attrs.from) {
    return error_over(*attrs.from->attribute,
                      "not expected here; the #[from] attribute belongs on a specific field");
  }
  if (attrs.source) {
    return error_over(*attrs.source->attribute,
                      "not expected here; the #[source] attribute belongs on a specific field");
  }
  if (attrs.backtrace) {
    return error_over(*attrs.backtrace,
                      "not expected here; the #[backtrace] attribute belongs on a specific field");
  }
  if (attrs.location) {
    return error_over(*attrs.location,
                      "not expected here; the #[location] attribute belongs on a specific field");
  }
  // Parsing refuses only a repeat of the same form, so different forms meet here. At most one of
  // transparent, message and fmt gets through; with all three present, the clash of transparent
  // and message is the one reported.
  if (attrs.transparent) {
    if (attrs.display) {
      return error_over(*attrs.display->attribute,
                        "cannot have both #[error(transparent)] and a display attribute");
    }
    if (attrs.fmt) {
      return error_over(*attrs.fmt->attribute,
                        "cannot have both #[error(transparent)] and #[error(fmt = ...)]");
    }
  } else if (attrs.display && attrs.fmt) {
    return error_over(*attrs.display->attribute,
                      "cannot have both #[error(fmt = ...)] and a format arguments attribute");
  }
  return {};
}

namespace {

// The fields marked with each role's attribute, the first of each.
struct MarkedFields {
  const Field* from = nullptr;
  const Field* source = nullptr;
  const Field* backtrace = nullptr;
  const Field* location = nullptr;
  bool has_backtrace = false;  // a #[backtrace] field, or one of the backtrace type
};

// Finds the marked fields: a role's attribute twice, or transparent on a field, is an error.
Status mark_fields(const Vec<Field>& fields, MarkedFields& marked) {
  for (const Field& field : fields) {
    if (field.attrs.from) {
      // A repeat on one field already failed when its attribute list was parsed, so this finds the
      // attribute on two different fields.
      if (marked.from) {
        return error_over(*field.attrs.from->attribute, "duplicate #[from] attribute");
      }
      marked.from = &field;
    }
    if (field.attrs.source) {
      if (marked.source) {
        return error_over(*field.attrs.source->attribute, "duplicate #[source] attribute");
      }
      marked.source = &field;
    }
    if (field.attrs.backtrace) {
      if (marked.backtrace) {
        return error_over(*field.attrs.backtrace, "duplicate #[backtrace] attribute");
      }
      marked.backtrace = &field;
      marked.has_backtrace = true;
    }
    if (field.attrs.location) {
      if (marked.location) {
        return error_over(*field.attrs.location, "duplicate #[location] attribute");
      }
      marked.location = &field;
    }
    if (field.attrs.transparent) {
      return error_over(*field.attrs.transparent->attribute,
                        "#[error(transparent)] needs to go outside the enum or struct, not on an "
                        "individual field");
    }
    // Fields of the backtrace type set only the flag, so several of them are not a duplicate here.
    marked.has_backtrace |= field.is_backtrace();
  }
  return {};
}

// A #[from] field may share its struct or variant with a backtrace and a location only.
Status check_from_alone(const Vec<Field>& fields, const MarkedFields& marked) {
  const Field* from = marked.from;
  // One place for the #[from] field itself. With a separate #[backtrace] field and a #[location]
  // field the limit becomes 1 + 1 + 1 = 3, and a fourth field is an error.
  size_t allowed = 1;
  if (marked.backtrace) {
    // A #[backtrace] on the #[from] field itself takes no place of its own.
    allowed += marked.backtrace->member != from->member ? 1 : 0;
  } else {
    // The flag can only come from a field's type here and adds one place however many fields have
    // that type: a #[from] field beside two of them makes 3 fields against a limit of 2.
    allowed += marked.has_backtrace ? 1 : 0;
  }
  // check_location_field made sure the location is a field of its own.
  allowed += marked.location ? 1 : 0;
  if (fields.size() > allowed) {
    return error_over(*from->attrs.from->attribute,
                      "deriving From requires no fields other than source and backtrace");
  }
  return {};
}

}  // namespace

Status check_field_attrs(const Vec<Field>& fields) {
  MarkedFields marked;
  FL_TRY(mark_fields(fields, marked));
  const Field* from = marked.from;
  const Field* source = marked.source;
  // Both attributes on one field are allowed, so past this test `source` and `from`, when both are
  // set, are the same field.
  if (from && source && from->member != source->member) {
    return error_over(*from->attrs.from->attribute,
                      "#[from] is only supported on the source field, not any other field");
  }
  // Has to precede check_from_alone, which gives the location a place of its own.
  if (marked.location) FL_TRY(check_location_field(fields, *marked.location));
  if (from) FL_TRY(check_from_alone(fields, marked));
  // A field that is the source only by its name is not checked: it may be any type.
  const Field* checked = source ? source : from;
  if (checked && contains_non_static_lifetime(*checked->ty)) {
    return error_over(checked->ty->tokens,
                      "non-static lifetimes are not allowed in the source of an error, because "
                      "std::error::Error requires the source is dyn Error + 'static");
  }
  return {};
}

// A path is judged by the generic arguments of its last segment: for `Box<Foo<'a>>` the argument
// `Foo<'a>` is a type, the recursive call finds 'a, and the answer is true, while `Foo<'static>`
// gives false. A reference is judged by its own written lifetime alone, so `&'a T` gives true and
// `&T` false. Other kinds of type are not searched.
bool contains_non_static_lifetime(const Type& ty) {
  switch (ty.kind) {
    case Type::Kind::Path: {
      if (ty.path.segments.empty()) return false;
      const PathSegment& last = ty.path.segments.back();
      if (last.arguments != PathSegment::Arguments::AngleBracketed) return false;
      for (const GenericArgument& arg : last.args) {
        if (arg.kind == GenericArgument::Kind::Lifetime && arg.lifetime.ident.text != "static") {
          return true;
        }
        if (arg.kind == GenericArgument::Kind::Type && !arg.ty.empty() &&
            contains_non_static_lifetime(arg.ty.front())) {
          return true;
        }
      }
      return false;
    }
    case Type::Kind::Reference:
      return ty.lifetime.has_value() && ty.lifetime->ident.text != "static";
    default:
      return false;
  }
}

Status Input::validate() const {
  if (struct_) return struct_->validate();
  if (enum_) return enum_->validate();
  return {};
}

Status Struct::validate() const {
  FL_TRY(check_non_field_attrs(attrs));
  if (attrs.transparent) {
    if (fields.size() != 1) {
      return error_over(*attrs.transparent->attribute,
                        "#[error(transparent)] requires exactly one field");
    }
    // Only the explicit attribute is refused; the single field may still carry #[from] or be named
    // `source`.
    if (const Field* source = first_with_source(fields)) {
      return error_over(*source->attrs.source->attribute,
                        "transparent error struct can't contain #[source]");
    }
    if (const Field* location = location_field()) {
      return error_over(*location->attrs.location,
                        "transparent error struct can't contain #[location]");
    }
  }
  if (attrs.fmt) {
    return error_over(*attrs.fmt->attribute,
                      "#[error(fmt = ...)] is only supported in enums; for a struct, handwrite "
                      "your own Display impl");
  }
  FL_TRY(check_field_attrs(fields));
  for (const Field& field : fields) FL_TRY(field.validate());
  return {};
}

Status Enum::validate() const {
  FL_TRY(check_non_field_attrs(attrs));
  // Taken once for the whole enum, since one variant's message obliges the others. If `A` has a
  // message and `B` has no form at all, the error falls on `B`; if neither has one, nor the enum
  // itself, both pass.
  bool needs_display = has_display();
  for (const Variant& variant : variants) {
    FL_TRY(variant.validate());
    if (needs_display && !variant.attrs.display && !variant.attrs.transparent &&
        !variant.attrs.fmt) {
      return error_over_variant(variant, "missing #[error(\"...\")] display attribute");
    }
  }
  return {};
}

// Unlike a struct, a variant may use fmt, so there is no test against it here.
Status Variant::validate() const {
  FL_TRY(check_non_field_attrs(attrs));
  if (attrs.transparent) {
    if (fields.size() != 1) {
      return error_over_variant(*this, "#[error(transparent)] requires exactly one field");
    }
    if (const Field* source = first_with_source(fields)) {
      return error_over(*source->attrs.source->attribute,
                        "transparent variant can't contain #[source]");
    }
    if (const Field* location = location_field()) {
      return error_over(*location->attrs.location, "transparent variant can't contain #[location]");
    }
  }
  FL_TRY(check_field_attrs(fields));
  for (const Field& field : fields) FL_TRY(field.validate());
  return {};
}

// A transparent on a field needs no test here, because check_field_attrs has already refused it by
// the time the callers get to this.
Status Field::validate() const {
  if (attrs.display) return error_over(*attrs.display->attribute, FIELD_ERROR_ATTR);
  if (attrs.fmt) return error_over(*attrs.fmt->attribute, FIELD_ERROR_ATTR);
  return {};
}

}  // namespace faultline
