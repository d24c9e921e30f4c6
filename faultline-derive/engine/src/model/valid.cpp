#include "model/valid.h"

#include "model/prop.h"

namespace faultline {

namespace {

const char* const FIELD_ERROR_ATTR =
    "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant";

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
  if (location.attrs.from) {
    return error_over(attribute, "#[location] is not supported on the #[from] field");
  }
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

Status check_field_attrs(const Vec<Field>& fields) {
  const Field* from = nullptr;
  const Field* source = nullptr;
  const Field* backtrace = nullptr;
  const Field* location = nullptr;
  bool has_backtrace = false;
  for (const Field& field : fields) {
    if (field.attrs.from) {
      if (from) return error_over(*field.attrs.from->attribute, "duplicate #[from] attribute");
      from = &field;
    }
    if (field.attrs.source) {
      if (source) {
        return error_over(*field.attrs.source->attribute, "duplicate #[source] attribute");
      }
      source = &field;
    }
    if (field.attrs.backtrace) {
      if (backtrace) return error_over(*field.attrs.backtrace, "duplicate #[backtrace] attribute");
      backtrace = &field;
      has_backtrace = true;
    }
    if (field.attrs.location) {
      if (location) return error_over(*field.attrs.location, "duplicate #[location] attribute");
      location = &field;
    }
    if (field.attrs.transparent) {
      return error_over(*field.attrs.transparent->attribute,
                        "#[error(transparent)] needs to go outside the enum or struct, not on an "
                        "individual field");
    }
    has_backtrace |= field.is_backtrace();
  }

  if (from && source && from->member != source->member) {
    return error_over(*from->attrs.from->attribute,
                      "#[from] is only supported on the source field, not any other field");
  }
  if (location) FL_TRY(check_location_field(fields, *location));
  if (from) {
    size_t allowed = 1;
    if (backtrace) {
      allowed += backtrace->member != from->member ? 1 : 0;
    } else {
      allowed += has_backtrace ? 1 : 0;
    }
    // check_location_field made sure the location is a field of its own.
    allowed += location ? 1 : 0;
    if (fields.size() > allowed) {
      return error_over(*from->attrs.from->attribute,
                        "deriving From requires no fields other than source and backtrace");
    }
  }
  // A field that is the source only by its name is not checked: it may be any type.
  const Field* checked = source ? source : from;
  if (checked && contains_non_static_lifetime(*checked->ty)) {
    return error_over(checked->ty->tokens,
                      "non-static lifetimes are not allowed in the source of an error, because "
                      "std::error::Error requires the source is dyn Error + 'static");
  }
  return {};
}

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

Status Field::validate() const {
  if (attrs.display) return error_over(*attrs.display->attribute, FIELD_ERROR_ATTR);
  if (attrs.fmt) return error_over(*attrs.fmt->attribute, FIELD_ERROR_ATTR);
  return {};
}

}  // namespace faultline
