//! The oracle's own model of Rust's formatting: format specs, how each value prints under
//! them, and how Rust string and char literals are written. Written from the language's rules
//! (width in chars, numbers right-aligned and text left-aligned by default, sign-aware zero
//! padding, `#` radix prefixes, Debug escapes), independently of `format!`.

/// A value a message can print.
#[derive(Clone, Debug)]
pub enum Val {
    U8(u8),
    U32(u32),
    I64(i64),
    Usize(usize),
    Str(String),
    Char(char),
    Bool(bool),
}

impl Val {
    /// Rust source for the value, typed by context.
    pub fn expr(&self) -> String {
        match self {
            Val::U8(v) => v.to_string(),
            Val::U32(v) => v.to_string(),
            Val::I64(v) => v.to_string(),
            Val::Usize(v) => v.to_string(),
            Val::Str(s) => str_literal(s),
            Val::Char(c) => char_literal(*c),
            Val::Bool(b) => b.to_string(),
        }
    }

    fn is_int(&self) -> bool {
        matches!(self, Val::U8(_) | Val::U32(_) | Val::I64(_) | Val::Usize(_))
    }

    fn is_unsigned(&self) -> bool {
        matches!(self, Val::U8(_) | Val::U32(_) | Val::Usize(_))
    }

    fn as_i128(&self) -> i128 {
        match self {
            Val::U8(v) => i128::from(*v),
            Val::U32(v) => i128::from(*v),
            Val::I64(v) => i128::from(*v),
            Val::Usize(v) => *v as i128,
            _ => 0,
        }
    }
}

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Align {
    Left,
    Center,
    Right,
}

/// The formatting trait a spec ends in.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Trait {
    Display,
    Debug,
    LowerHex,
    UpperHex,
    Octal,
    Binary,
}

/// `[[fill]align][sign]['#']['0'][width]['.' precision][type]`, after the `:`.
#[derive(Clone, Debug)]
pub struct Spec {
    pub fill: char,
    pub align: Option<Align>,
    pub plus: bool,
    pub alternate: bool,
    pub zero: bool,
    pub width: Option<usize>,
    pub precision: Option<usize>,
    pub ty: Trait,
    /// Write `:` even when nothing follows it (`{x:}`).
    pub bare_colon: bool,
}

impl Spec {
    pub fn display() -> Spec {
        Spec {
            fill: ' ',
            align: None,
            plus: false,
            alternate: false,
            zero: false,
            width: None,
            precision: None,
            ty: Trait::Display,
            bare_colon: false,
        }
    }

    /// The spec as written in a placeholder, with its leading `:` (empty for plain Display).
    pub fn text(&self) -> String {
        let mut out = String::new();
        if let Some(align) = self.align {
            if self.fill != ' ' {
                out.push(self.fill);
            }
            out.push(match align {
                Align::Left => '<',
                Align::Center => '^',
                Align::Right => '>',
            });
        }
        if self.plus {
            out.push('+');
        }
        if self.alternate {
            out.push('#');
        }
        if self.zero {
            out.push('0');
        }
        if let Some(width) = self.width {
            out += &width.to_string();
        }
        if let Some(precision) = self.precision {
            out += &format!(".{precision}");
        }
        out += match self.ty {
            Trait::Display => "",
            Trait::Debug => "?",
            Trait::LowerHex => "x",
            Trait::UpperHex => "X",
            Trait::Octal => "o",
            Trait::Binary => "b",
        };
        if out.is_empty() && !self.bare_colon {
            out
        } else {
            format!(":{out}")
        }
    }
}

/// Pads `s` to the spec's width with its fill, aligned as asked or by `default`.
fn pad(s: &str, spec: &Spec, default: Align) -> String {
    let len = s.chars().count();
    let width = spec.width.unwrap_or(0);
    if width <= len {
        return s.to_owned();
    }
    let padding = width - len;
    let (before, after) = match spec.align.unwrap_or(default) {
        Align::Left => (0, padding),
        Align::Right => (padding, 0),
        Align::Center => (padding / 2, (padding + 1) / 2),
    };
    let fill = |n: usize| std::iter::repeat(spec.fill).take(n).collect::<String>();
    format!("{}{s}{}", fill(before), fill(after))
}

/// An integer's sign, radix prefix and digits laid out in the spec's width.
fn pad_integral(negative: bool, prefix: &str, digits: &str, spec: &Spec) -> String {
    let sign = if negative {
        "-"
    } else if spec.plus {
        "+"
    } else {
        ""
    };
    let head = format!("{sign}{prefix}");
    let len = head.chars().count() + digits.chars().count();
    match spec.width {
        Some(width) if width > len && spec.zero => {
            format!("{head}{}{digits}", "0".repeat(width - len))
        }
        _ => pad(&format!("{head}{digits}"), spec, Align::Right),
    }
}

fn radix_digits(mut v: u128, radix: u32, upper: bool) -> String {
    if v == 0 {
        return "0".to_owned();
    }
    let table: &[u8] = if upper {
        b"0123456789ABCDEF"
    } else {
        b"0123456789abcdef"
    };
    let mut out = Vec::new();
    while v > 0 {
        out.push(table[(v % u128::from(radix)) as usize]);
        v /= u128::from(radix);
    }
    out.reverse();
    String::from_utf8(out).unwrap()
}

/// How a string prints under Debug: quoted, with `"`, `\` and control characters escaped.
pub fn debug_str(s: &str) -> String {
    let mut out = String::from("\"");
    for c in s.chars() {
        out += &escape_debug(c, '"');
    }
    out.push('"');
    out
}

fn escape_debug(c: char, quote: char) -> String {
    match c {
        '\n' => "\\n".to_owned(),
        '\t' => "\\t".to_owned(),
        '\r' => "\\r".to_owned(),
        '\\' => "\\\\".to_owned(),
        '\0' => "\\0".to_owned(),
        c if c == quote => format!("\\{c}"),
        c if (c as u32) < 0x20 || c as u32 == 0x7f => format!("\\u{{{:x}}}", c as u32),
        c => c.to_string(),
    }
}

/// What `value` prints as under `spec`.
pub fn render(value: &Val, spec: &Spec) -> String {
    if value.is_int() {
        let n = value.as_i128();
        let magnitude = n.unsigned_abs();
        let (prefix, digits) = match spec.ty {
            Trait::Display | Trait::Debug => ("", magnitude.to_string()),
            Trait::LowerHex => ("0x", radix_digits(magnitude, 16, false)),
            Trait::UpperHex => ("0x", radix_digits(magnitude, 16, true)),
            Trait::Octal => ("0o", radix_digits(magnitude, 8, false)),
            Trait::Binary => ("0b", radix_digits(magnitude, 2, false)),
        };
        let radix = !matches!(spec.ty, Trait::Display | Trait::Debug);
        let prefix = if radix && spec.alternate { prefix } else { "" };
        return pad_integral(n < 0, prefix, &digits, spec);
    }
    match (value, spec.ty) {
        (Val::Str(s), Trait::Display) => {
            let cut: String = match spec.precision {
                Some(p) => s.chars().take(p).collect(),
                None => s.clone(),
            };
            pad(&cut, spec, Align::Left)
        }
        (Val::Str(s), _) => debug_str(s),
        (Val::Char(c), Trait::Display) => pad(&c.to_string(), spec, Align::Left),
        (Val::Char(c), _) => format!("'{}'", escape_debug(*c, '\'')),
        (Val::Bool(b), _) => {
            let text = b.to_string();
            let cut: String = match spec.precision {
                Some(p) => text.chars().take(p).collect(),
                None => text,
            };
            pad(&cut, spec, Align::Left)
        }
        _ => unreachable!("integers are handled above"),
    }
}

/// Whether a spec may be used with a value (the generator only makes such pairs).
pub fn fits(value: &Val, spec: &Spec) -> bool {
    let radix = !matches!(spec.ty, Trait::Display | Trait::Debug);
    if radix && !value.is_unsigned() {
        return false;
    }
    if !value.is_int() && (spec.plus || spec.zero || spec.alternate) {
        return false;
    }
    if value.is_int() && spec.precision.is_some() {
        return false;
    }
    match value {
        // Debug of text ignores width; keep to forms whose output is plain.
        Val::Str(_) | Val::Char(_) if spec.ty == Trait::Debug => {
            spec.width.is_none() && spec.precision.is_none()
        }
        Val::Char(_) => spec.precision.is_none(),
        _ => true,
    }
}

/// A Rust string literal whose value is `s`.
pub fn str_literal(s: &str) -> String {
    let mut out = String::from("\"");
    for c in s.chars() {
        match c {
            '"' => out += "\\\"",
            '\\' => out += "\\\\",
            '\n' => out += "\\n",
            '\t' => out += "\\t",
            '\r' => out += "\\r",
            c => out.push(c),
        }
    }
    out.push('"');
    out
}

/// A Rust char literal whose value is `c`.
pub fn char_literal(c: char) -> String {
    match c {
        '\'' => "'\\''".to_owned(),
        '\\' => "'\\\\'".to_owned(),
        '\n' => "'\\n'".to_owned(),
        c => format!("'{c}'"),
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn spec(f: impl FnOnce(&mut Spec)) -> Spec {
        let mut s = Spec::display();
        f(&mut s);
        s
    }

    // The model against the language's documented examples, written out by hand.
    #[test]
    fn model_matches_known_outputs() {
        let cases: Vec<(Val, Spec, &str, &str)> = vec![
            (Val::U32(5), spec(|s| s.width = Some(4)), ":4", "   5"),
            (
                Val::U32(5),
                spec(|s| {
                    s.zero = true;
                    s.width = Some(4)
                }),
                ":04",
                "0005",
            ),
            (
                Val::I64(-5),
                spec(|s| {
                    s.zero = true;
                    s.width = Some(4)
                }),
                ":04",
                "-005",
            ),
            (
                Val::U32(255),
                spec(|s| {
                    s.alternate = true;
                    s.zero = true;
                    s.width = Some(8);
                    s.ty = Trait::LowerHex
                }),
                ":#08x",
                "0x0000ff",
            ),
            (
                Val::U32(255),
                spec(|s| {
                    s.alternate = true;
                    s.ty = Trait::UpperHex
                }),
                ":#X",
                "0xFF",
            ),
            (
                Val::U8(5),
                spec(|s| {
                    s.alternate = true;
                    s.ty = Trait::Binary
                }),
                ":#b",
                "0b101",
            ),
            (
                Val::Str("ab".into()),
                spec(|s| {
                    s.fill = '*';
                    s.align = Some(Align::Center);
                    s.width = Some(5)
                }),
                ":*^5",
                "*ab**",
            ),
            (
                Val::Str("héllo".into()),
                spec(|s| {
                    s.precision = Some(2);
                    s.width = Some(4)
                }),
                ":4.2",
                "hé  ",
            ),
            (
                Val::Str("a\"b\\".into()),
                spec(|s| s.ty = Trait::Debug),
                ":?",
                "\"a\\\"b\\\\\"",
            ),
            (
                Val::Char('\''),
                spec(|s| s.ty = Trait::Debug),
                ":?",
                "'\\''",
            ),
            (
                Val::Bool(true),
                spec(|s| {
                    s.align = Some(Align::Right);
                    s.width = Some(6)
                }),
                ":>6",
                "  true",
            ),
            (
                Val::I64(7),
                spec(|s| {
                    s.plus = true;
                    s.ty = Trait::Debug
                }),
                ":+?",
                "+7",
            ),
        ];
        for (value, spec, text, expected) in cases {
            assert_eq!(spec.text(), text);
            assert_eq!(render(&value, &spec), expected, "{value:?} with {text}");
        }
    }
}
