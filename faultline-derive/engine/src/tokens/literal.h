// String literals: decoding what the user wrote, making new ones; reading integer literals.
#pragma once

#include "tokens/token.h"

namespace faultline {

/// A string literal's value with its span.
struct LitStr {
  Str value;
  Span span;

  /// The literal token that writes `value` as a plain string literal at `span`.
  TokenTree to_token() const;
};

/// Decodes a string literal token (`"..."` with escapes, or raw `r#"..."#`); nothing for any
/// other literal (byte strings, C strings, characters, numbers) or a literal with a suffix.
Opt<LitStr> parse_lit_str(const TokenTree& literal);

/// How quote_string writes a value.
enum class QuoteStyle : uint8_t {
  Plain,       // `"`, `\` and control characters escaped
  DocComment,  // as the compiler writes a doc comment into `#[doc = "..."]`: `'` escaped too,
               // and a CRLF line end read as LF
};

/// The source text of a plain string literal whose value is `value`.
Str quote_string(StrView value, QuoteStyle style = QuoteStyle::Plain);

/// An integer literal split into its digits and suffix: `0x1Fu8` -> digits "0x1F", suffix "u8".
struct LitInt {
  Str digits;
  Str suffix;
};

/// Reads an integer literal token's text; nothing when it is not an integer literal.
Opt<LitInt> parse_lit_int(const TokenTree& literal);

/// The value of an integer literal's digits (a `0x`, `0o` or `0b` prefix and underscores
/// allowed, no suffix) as a u32; nothing when they are not digits of their radix, or when the
/// value does not fit, which also sets `overflow`.
Opt<uint32_t> int_value(StrView digits, bool& overflow);

/// Parses the decimal digits of an unsuffixed integer literal into a u32; nothing when it does
/// not fit or is not plain decimal (underscores are allowed, as the language allows them).
Opt<uint32_t> parse_u32(StrView digits);

/// Whether a literal token is a floating-point literal (`1.5`, `1e3`, `0.1f32`).
bool is_float_literal(const TokenTree& literal);

}  // namespace faultline
