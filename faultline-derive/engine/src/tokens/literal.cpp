#include "tokens/literal.h"

namespace faultline {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
uint32_t hex_value(char c) {
  if (is_digit(c)) return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  return static_cast<uint32_t>(c - 'A' + 10);
}
bool is_suffix_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<uint8_t>(c) >= 0x80;
}

void append_utf8(Str& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Copies raw text, reading a CRLF line end as LF as the compiler does.
void append_text(Str& out, StrView text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
}

// The character a one-character escape `\e` stands for (n r t \ 0 ' "); false for any other.
bool simple_escape(char e, char& out) {
  switch (e) {
    case 'n':
      out = '\n';
      return true;
    case 'r':
      out = '\r';
      return true;
    case 't':
      out = '\t';
      return true;
    case '\\':
    case '\'':
    case '"':
      out = e;
      return true;
    case '0':
      out = '\0';
      return true;
    default:
      return false;
  }
}

// \x HEX HEX, at most 7F; `i` is past the `x` and moves past the digits.
bool hex_escape(StrView body, size_t& i, Str& out) {
  if (i + 2 > body.size() || !is_hex(body[i]) || !is_hex(body[i + 1])) return false;
  uint32_t value = hex_value(body[i]) * 16 + hex_value(body[i + 1]);
  if (value > 0x7F) return false;
  out += static_cast<char>(value);
  i += 2;
  return true;
}

// \u{ HEX (HEX | _)* }, at most six digits, a scalar value; `i` is past the `u` and moves past
// the `}`.
bool unicode_escape(StrView body, size_t& i, Str& out) {
  if (i == body.size() || body[i] != '{') return false;
  ++i;
  uint32_t value = 0;
  size_t digits = 0;
  while (i < body.size() && body[i] != '}') {
    char d = body[i++];
    if (d == '_' && digits > 0) continue;
    if (!is_hex(d) || ++digits > 6) return false;
    value = value * 16 + hex_value(d);
  }
  if (i == body.size() || digits == 0) return false;
  ++i;
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  append_utf8(out, value);
  return true;
}

// Decodes the body of a `"..."` literal (between the quotes); false on a malformed escape.
//   escape: \n \r \t \\ \0 \' \" | \x HEX HEX (at most 7F) | \u{ HEX (HEX | _)* } | \ newline ws*
bool decode_escapes(StrView body, Str& out) {
  out.reserve(body.size());
  const char* data = body.data();
  const size_t size = body.size();
  size_t i = 0;
  while (i < size) {
    // A run of plain characters is copied at once: unoptimised, a call per character adds up
    // over every message of every derive.
    size_t run = i;
    while (i < size && data[i] != '\\' && data[i] != '\r') ++i;
    if (i != run) out.append(StrView(data + run, i - run));
    if (i == size) break;
    char c = data[i];
    if (c == '\r') {
      if (i + 1 == size || data[i + 1] != '\n') out += c;
      ++i;
      continue;
    }
    if (++i == size) return false;
    char e = body[i++];
    char simple = 0;
    if (simple_escape(e, simple)) {
      out += simple;
    } else if (e == 'x') {
      if (!hex_escape(body, i, out)) return false;
    } else if (e == 'u') {
      if (!unicode_escape(body, i, out)) return false;
    } else if (e == '\r' || e == '\n') {
      // A line continuation: the line end and the whitespace after it are skipped.
      while (i < body.size() &&
             (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) {
        ++i;
      }
    } else {
      return false;
    }
  }
  return true;
}

// `\u{1f}` for a control character.
void append_unicode_escape(Str& out, uint8_t byte) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += "\\u{";
  if (byte >= 0x10) out += HEX[byte >> 4];
  out += HEX[byte & 0xF];
  out += '}';
}

// The base a `0x`, `0o` or `0b` prefix selects, which it removes; 10 without one (a lone `0x`
// is read as decimal digits, and fails there).
uint32_t take_radix_prefix(StrView& digits) {
  if (digits.size() <= 2 || digits[0] != '0') return 10;
  const uint32_t base = digits[1] == 'x' ? 16 : digits[1] == 'o' ? 8 : digits[1] == 'b' ? 2 : 10;
  if (base != 10) digits.remove_prefix(2);
  return base;
}

// The bytes a plain string literal writes escaped: control characters, DEL, `"` and `\`. In a
// literal's body, the same bytes (but `"`, which ends it) are the ones that read as something
// else or need a second look (escapes, CRLF line ends), so a body without any is its value.
struct EscapedBytes {
  bool of[256] = {};
};

constexpr EscapedBytes make_escaped_bytes() {
  EscapedBytes bytes;
  for (int b = 0; b < 0x20; ++b) bytes.of[b] = true;
  bytes.of[0x7F] = true;
  bytes.of[static_cast<uint8_t>('"')] = true;
  bytes.of[static_cast<uint8_t>('\\')] = true;
  return bytes;
}

constexpr EscapedBytes ESCAPED = make_escaped_bytes();

// The first byte of [p, end) that ESCAPED holds, or `end`. One table look-up per byte: the
// comparisons it stands for cost several instructions each unoptimised.
const char* find_escaped(const char* p, const char* end) {
  while (p != end && !ESCAPED.of[static_cast<uint8_t>(*p)]) ++p;
  return p;
}

// Whether quote_string (plain) writes any character of `value` escaped.
bool needs_escape(StrView value) { return find_escaped(value.begin(), value.end()) != value.end(); }

}  // namespace

TokenTree LitStr::to_token() const {
  // Most messages need no escape: quoted in a buffer on the stack, without a string to grow
  // (the token copies its text for the expansion either way).
  char quoted[256];
  const size_t size = value.size();
  if (size + 2 <= sizeof quoted && !needs_escape(value.view())) {
    quoted[0] = '"';
    std::memcpy(quoted + 1, value.data(), size);
    quoted[size + 1] = '"';
    return TokenTree::make_literal(StrView(quoted, size + 2), span);
  }
  return TokenTree::make_literal(quote_string(value), span);
}

// string: `"` (char | escape)* `"` | `r` `#`{n} `"` char* `"` `#`{n}, with no suffix.
Opt<LitStr> parse_lit_str(const TokenTree& literal) {
  if (!literal.is_literal()) return nullopt;
  StrView text = literal.text;
  if (!text.empty() && text[0] == '"') {
    // Most messages are plain text: the closing quote ends the token and the body is the value,
    // read in one pass.
    const char* first = text.begin() + 1;
    const char* stop = find_escaped(first, text.end());
    if (stop != text.end() && *stop == '"' && stop + 1 == text.end()) {
      return LitStr{Str(StrView(first, static_cast<size_t>(stop - first))), literal.span};
    }
    LitStr out{Str(), literal.span};
    // The closing quote is the first one not escaped.
    size_t i = 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    if (i + 1 != text.size()) return nullopt;
    if (!decode_escapes(text.substr(1, i - 1), out.value)) return nullopt;
    return out;
  }
  if (text.size() >= 3 && text[0] == 'r') {
    LitStr out{Str(), literal.span};
    size_t hashes = 1;
    while (hashes < text.size() && text[hashes] == '#') ++hashes;
    hashes -= 1;
    size_t open = 1 + hashes;
    if (open >= text.size() || text[open] != '"') return nullopt;
    // The literal must end with the closing `"` and as many `#` as it opened with.
    if (text.size() < open + 2 + hashes) return nullopt;
    size_t close = text.size() - 1 - hashes;
    if (text[close] != '"') return nullopt;
    for (size_t k = close + 1; k < text.size(); ++k) {
      if (text[k] != '#') return nullopt;
    }
    StrView body = text.substr(open + 1, close - open - 1);
    // A shorter closing sequence inside the body would have ended the literal earlier.
    Str terminator = "\"" + Str(hashes, '#');
    if (body.find(terminator) != StrView::npos) return nullopt;
    append_text(out.value, body);
    return out;
  }
  return nullopt;
}

Str quote_string(StrView value, QuoteStyle style) {
  const bool doc = style == QuoteStyle::DocComment;
  Str out;
  out.reserve(value.size() + 2);
  out += '"';
  const char* data = value.data();
  const size_t size = value.size();
  for (size_t i = 0; i < size; ++i) {
    // A run of characters written as they are is copied at once (see decode_escapes).
    size_t run = i;
    while (i < size) {
      auto byte = static_cast<uint8_t>(data[i]);
      if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\' || byte == '\'') break;
      ++i;
    }
    if (i != run) out.append(StrView(data + run, i - run));
    if (i == size) break;
    char c = data[i];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += doc ? "\\'" : "'";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        if (doc && i + 1 < value.size() && value[i + 1] == '\n') break;
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
          append_unicode_escape(out, static_cast<uint8_t>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// integer: (dec_digits | `0x` hex_digits | `0o` oct_digits | `0b` bin_digits) suffix?
// where a decimal number followed by `.`, an exponent or a float suffix is a float instead.
Opt<LitInt> parse_lit_int(const TokenTree& literal) {
  if (!literal.is_literal()) return nullopt;
  StrView text = literal.text;
  if (text.empty() || !is_digit(text[0])) return nullopt;
  size_t i = 0;
  uint32_t radix = 10;
  if (text.size() >= 2 && text[0] == '0') {
    if (text[1] == 'x') radix = 16;
    if (text[1] == 'o') radix = 8;
    if (text[1] == 'b') radix = 2;
  }
  if (radix != 10) i = 2;
  bool any = false;
  while (i < text.size()) {
    char c = text[i];
    if (c == '_') {
      ++i;
      continue;
    }
    bool digit = radix == 16 ? is_hex(c) : is_digit(c);
    if (!digit) break;
    if (radix != 16 && hex_value(c) >= radix) return nullopt;
    any = true;
    ++i;
  }
  if (!any) return nullopt;
  StrView suffix = text.substr(i);
  if (!suffix.empty()) {
    if (!is_suffix_start(suffix[0])) return nullopt;
    if (radix == 10 && (suffix[0] == 'e' || suffix[0] == 'E')) return nullopt;
    if (radix == 10 &&
        (suffix == "f16" || suffix == "f32" || suffix == "f64" || suffix == "f128")) {
      return nullopt;
    }
    for (char c : suffix) {
      if (!is_suffix_start(c) && !is_digit(c)) return nullopt;
    }
  }
  return LitInt{Str(text.substr(0, i)), Str(suffix)};
}

Opt<uint32_t> int_value(StrView digits, bool& overflow) {
  overflow = false;
  const uint32_t base = take_radix_prefix(digits);
  uint64_t value = 0;
  bool any = false;
  for (char c : digits) {
    if (c == '_') continue;
    if (!is_hex(c)) return nullopt;
    const uint32_t d = hex_value(c);
    if (d >= base) return nullopt;
    any = true;
    value = value * base + d;
    if (value > UINT32_MAX) {
      overflow = true;
      return nullopt;
    }
  }
  if (!any) return nullopt;
  return static_cast<uint32_t>(value);
}

Opt<uint32_t> parse_u32(StrView digits) {
  if (digits.empty() || !is_digit(digits[0])) return nullopt;
  for (char c : digits) {
    if (!is_digit(c) && c != '_') return nullopt;
  }
  bool overflow = false;
  return int_value(digits, overflow);
}

bool is_float_literal(const TokenTree& literal) {
  if (!literal.is_literal()) return false;
  StrView text = literal.text;
  if (text.empty() || !is_digit(text[0])) return false;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    return false;
  }
  size_t i = 0;
  while (i < text.size() && (is_digit(text[i]) || text[i] == '_')) ++i;
  if (i == text.size()) return false;
  if (text[i] == '.' || text[i] == 'e' || text[i] == 'E') return true;
  StrView suffix = text.substr(i);
  return suffix == "f16" || suffix == "f32" || suffix == "f64" || suffix == "f128";
}

}  // namespace faultline
