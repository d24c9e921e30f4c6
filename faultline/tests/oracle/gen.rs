//! Writes random but valid error types, the values to build, and what each must print.
//!
//! Every type derives `Error`; its message mixes literal text, escaped braces, placeholders
//! naming fields (with format specs), positional and named explicit arguments (leading-dot
//! field references among them); fields may be sources (`#[source]`, `#[from]`, named
//! `source`, optional, boxed), types may be generic or transparent. Earlier types serve as
//! sources of later ones, so chains are several errors long. The expected `Display` text and
//! `source()` chain come from the generator's own model, never from `format!` on the message.

use super::model::{self, Align, Spec, Trait, Val};

/// xorshift64*: small, fast, and the same sequence on every platform.
pub struct Rng(u64);

impl Rng {
    /// Every seed gives its own sequence: the state is the seed's splitmix64 hash (never 0).
    pub fn new(seed: u64) -> Rng {
        let mut z = seed.wrapping_add(0x9E37_79B9_7F4A_7C15);
        z = (z ^ (z >> 30)).wrapping_mul(0xBF58_476D_1CE4_E5B9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94D0_49BB_1331_11EB);
        Rng((z ^ (z >> 31)).max(1))
    }

    pub fn next(&mut self) -> u64 {
        let mut x = self.0;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        self.0 = x;
        x.wrapping_mul(0x2545_F491_4F6C_DD1D)
    }

    /// A number in `0..n`.
    pub fn below(&mut self, n: usize) -> usize {
        (self.next() % n as u64) as usize
    }

    /// True with probability `percent` / 100.
    pub fn chance(&mut self, percent: usize) -> bool {
        self.below(100) < percent
    }

    pub fn pick<'a, T>(&mut self, items: &'a [T]) -> &'a T {
        &items[self.below(items.len())]
    }
}

/// A value of an error type that has been generated: how to build it and what it prints.
#[derive(Clone)]
pub struct Instance {
    /// The type as written in a field, e.g. `T3<u32, Leaf>`.
    pub ty: String,
    pub expr: String,
    pub display: String,
    /// Display of each error below this one, outermost first.
    pub chain: Vec<String>,
    /// How many generated errors this value nests (bounds the size of expressions).
    pub depth: usize,
}

/// The primitive field types and how to make a value of each.
#[derive(Clone, Copy, PartialEq, Eq)]
enum Prim {
    U8,
    U32,
    I64,
    Str,
    StaticStr,
    Char,
    Bool,
}

const PRIMS: &[Prim] = &[
    Prim::U8,
    Prim::U32,
    Prim::I64,
    Prim::Str,
    Prim::StaticStr,
    Prim::Char,
    Prim::Bool,
];

impl Prim {
    fn ty(self) -> &'static str {
        match self {
            Prim::U8 => "u8",
            Prim::U32 => "u32",
            Prim::I64 => "i64",
            Prim::Str => "String",
            Prim::StaticStr => "&'static str",
            Prim::Char => "char",
            Prim::Bool => "bool",
        }
    }

    fn value(self, rng: &mut Rng) -> Val {
        match self {
            Prim::U8 => Val::U8(rng.below(256) as u8),
            Prim::U32 => Val::U32(*rng.pick(&[0, 1, 7, 42, 255, 4096, 65535, 1_000_000])),
            Prim::I64 => Val::I64(*rng.pick(&[0, -1, 5, -42, 123_456, -9_000_000_000])),
            Prim::Str | Prim::StaticStr => Val::Str(text(rng, true)),
            Prim::Char => Val::Char(*rng.pick(&['a', 'Z', '7', 'é', '日', '\'', '"'])),
            Prim::Bool => Val::Bool(rng.chance(50)),
        }
    }

    fn expr(self, value: &Val) -> String {
        match self {
            Prim::Str => format!("::std::string::String::from({})", value.expr()),
            _ => value.expr(),
        }
    }
}

/// Some words, spaces and punctuation; with `odd`, also quotes, backslashes, a newline, a tab
/// and non-ASCII letters. Never braces: those are written as escapes by the message builder.
fn text(rng: &mut Rng, odd: bool) -> String {
    const WORDS: &[&str] = &[
        "cannot", "open", "read", "config", "at", "line", "of", " ", ": ", ", ", "(", ")", "-",
        "=", "#", "%", "!", "?", "'", "0", "x",
    ];
    const ODD: &[&str] = &["\"", "\\", "\n", "\t", "é", "日本", "ß", "$", "::"];
    let mut out = String::new();
    for _ in 0..1 + rng.below(4) {
        if odd && rng.chance(15) {
            out += *rng.pick(ODD);
        } else {
            out += *rng.pick(WORDS);
        }
    }
    out
}

/// The kinds of source a field can hold.
#[derive(Clone)]
enum SourceKind {
    Leaf(String),
    Generated(Instance),
    Boxed(Box<SourceKind>),
    Optional(Option<String>),
}

impl SourceKind {
    fn ty(&self) -> String {
        match self {
            SourceKind::Leaf(_) => "Leaf".to_owned(),
            SourceKind::Generated(i) => i.ty.clone(),
            SourceKind::Boxed(_) => {
                "::std::boxed::Box<dyn ::std::error::Error + Send + Sync>".to_owned()
            }
            SourceKind::Optional(_) => "::core::option::Option<Leaf>".to_owned(),
        }
    }

    fn expr(&self) -> String {
        match self {
            SourceKind::Leaf(t) => format!("Leaf({})", model::str_literal(t)),
            SourceKind::Generated(i) => i.expr.clone(),
            SourceKind::Boxed(inner) => format!(
                "(::std::boxed::Box::new({}) as ::std::boxed::Box<dyn ::std::error::Error + Send + Sync>)",
                inner.expr()
            ),
            SourceKind::Optional(None) => "::core::option::Option::None".to_owned(),
            SourceKind::Optional(Some(t)) => {
                format!("::core::option::Option::Some(Leaf({}))", model::str_literal(t))
            }
        }
    }

    /// The Display of the value itself (for an absent optional source: none).
    fn display(&self) -> Option<String> {
        match self {
            SourceKind::Leaf(t) => Some(t.clone()),
            SourceKind::Generated(i) => Some(i.display.clone()),
            SourceKind::Boxed(inner) => inner.display(),
            SourceKind::Optional(t) => t.clone(),
        }
    }

    /// The chain below the value.
    fn chain(&self) -> Vec<String> {
        match self {
            SourceKind::Generated(i) => i.chain.clone(),
            SourceKind::Boxed(inner) => inner.chain(),
            _ => Vec::new(),
        }
    }

    /// The chain seen from a type holding this value as its source.
    fn chain_as_source(&self) -> Vec<String> {
        match self.display() {
            None => Vec::new(),
            Some(d) => std::iter::once(d).chain(self.chain()).collect(),
        }
    }

    fn depth(&self) -> usize {
        match self {
            SourceKind::Generated(i) => i.depth,
            SourceKind::Boxed(inner) => inner.depth(),
            _ => 0,
        }
    }

    /// Whether a From impl for this type may be derived (a boxed trait object and an option
    /// would collide between types).
    fn convertible_type(&self) -> Option<String> {
        match self {
            SourceKind::Leaf(_) | SourceKind::Generated(_) => Some(self.ty()),
            _ => None,
        }
    }
}

/// How a source field is marked.
#[derive(Clone, Copy, PartialEq, Eq)]
enum Role {
    Attr,
    From,
    Named,
}

#[derive(Clone)]
enum FieldKind {
    Prim {
        prim: Prim,
        /// The type as declared (a type parameter's name for generic fields).
        declared: String,
        value: Val,
    },
    Source {
        kind: SourceKind,
        role: Role,
        declared: String,
    },
}

#[derive(Clone)]
struct Field {
    /// The member as written in patterns and placeholders: a name, or the index.
    name: String,
    kind: FieldKind,
}

impl Field {
    fn declared(&self) -> &str {
        match &self.kind {
            FieldKind::Prim { declared, .. } | FieldKind::Source { declared, .. } => declared,
        }
    }

    fn value_expr(&self) -> String {
        match &self.kind {
            FieldKind::Prim { prim, value, .. } => prim.expr(value),
            FieldKind::Source { kind, .. } => kind.expr(),
        }
    }

    /// The printable value of the field, for placeholders, and whether only a plain `{x}` fits
    /// it (an error's Display writes its text whatever the width).
    fn printable(&self) -> Option<(Val, bool)> {
        match &self.kind {
            FieldKind::Prim { value, .. } => Some((value.clone(), false)),
            FieldKind::Source { kind, .. } => match kind {
                SourceKind::Leaf(_) | SourceKind::Generated(_) => {
                    kind.display().map(|d| (Val::Str(d), true))
                }
                _ => None,
            },
        }
    }

    /// Whether the field's type is a type parameter: explicit arguments must not print it,
    /// since only placeholders naming the field infer its bound.
    fn is_generic(&self) -> bool {
        self.declared() == "P" || self.declared() == "S"
    }

    fn is_source(&self) -> bool {
        matches!(self.kind, FieldKind::Source { .. })
    }
}

#[derive(Clone, Copy, PartialEq, Eq)]
enum Shape {
    Named,
    Tuple,
    Unit,
}

/// One struct body or enum variant: fields, attributes, and what a value of it prints.
struct Body {
    shape: Shape,
    fields: Vec<Field>,
    transparent: bool,
    /// `#[error(...)]` contents, when the body has its own message.
    message: Option<String>,
    display: String,
    chain: Vec<String>,
    /// The type a `From` impl converts from, when a field is `#[from]`.
    from: Option<String>,
}

/// Generic parameters of a struct and what they are instantiated with.
#[derive(Default)]
struct Params {
    lifetime: bool,
    /// A type parameter used by a printed field: (name, concrete type).
    ty: Option<(String, Prim)>,
    /// A type parameter used by the source field, instantiated with `Leaf`.
    source: bool,
    /// A const parameter and its value.
    konst: Option<usize>,
}

pub struct Generator {
    rng: Rng,
    /// Values of the types generated so far, for use as sources.
    instances: Vec<Instance>,
    items: String,
    checks: String,
    check_count: usize,
}

impl Generator {
    pub fn new(seed: u64) -> Generator {
        Generator {
            rng: Rng::new(seed),
            instances: Vec::new(),
            items: String::new(),
            checks: String::new(),
            check_count: 0,
        }
    }

    /// Generates `count` types and returns the crate's source.
    pub fn generate(mut self, count: usize) -> (String, usize) {
        for i in 0..count {
            if self.rng.chance(35) {
                self.enum_type(i);
            } else {
                self.struct_type(i);
            }
        }
        let source = format!("{PRELUDE}\n{}\nfn main() {{\n    let mut failures = ::std::vec::Vec::new();\n{}    finish(failures, {});\n}}\n", self.items, self.checks, self.check_count);
        (source, self.check_count)
    }

    fn source_kind(&mut self) -> SourceKind {
        let usable: Vec<usize> = (0..self.instances.len())
            .filter(|&i| self.instances[i].depth < 4)
            .collect();
        match self.rng.below(10) {
            0..=3 if !usable.is_empty() => {
                let i = usable[self.rng.below(usable.len())];
                SourceKind::Generated(self.instances[i].clone())
            }
            4 => {
                // Only a sized error boxes into a trait object.
                let inner = match self.source_kind() {
                    inner @ (SourceKind::Leaf(_) | SourceKind::Generated(_)) => inner,
                    _ => SourceKind::Leaf(text(&mut self.rng, true)),
                };
                SourceKind::Boxed(Box::new(inner))
            }
            5 => SourceKind::Optional(if self.rng.chance(60) {
                Some(text(&mut self.rng, false))
            } else {
                None
            }),
            _ => SourceKind::Leaf(text(&mut self.rng, true)),
        }
    }

    /// A spec that fits `value`, most often none.
    fn spec_for(&mut self, value: &Val) -> Spec {
        loop {
            let mut spec = Spec::display();
            if self.rng.chance(35) {
                return spec;
            }
            spec.ty = *self.rng.pick(&[
                Trait::Display,
                Trait::Display,
                Trait::Debug,
                Trait::LowerHex,
                Trait::UpperHex,
                Trait::Octal,
                Trait::Binary,
            ]);
            if self.rng.chance(40) {
                spec.width = Some(1 + self.rng.below(11));
                if self.rng.chance(50) {
                    spec.align = Some(*self.rng.pick(&[Align::Left, Align::Center, Align::Right]));
                    spec.fill = *self.rng.pick(&[' ', '*', '-', '.', '0', '#', 'é']);
                } else if self.rng.chance(40) {
                    spec.zero = true;
                }
            }
            spec.plus = self.rng.chance(10);
            spec.alternate = self.rng.chance(30);
            if self.rng.chance(15) {
                spec.precision = Some(self.rng.below(6));
            }
            spec.bare_colon = self.rng.chance(10);
            if model::fits(value, &spec) {
                return spec;
            }
        }
    }

    /// Builds the message of a body: its `#[error(...)]` contents and the text it prints.
    fn message(
        &mut self,
        shape: Shape,
        fields: &[Field],
        konst: Option<usize>,
    ) -> (String, String) {
        let mut literal = String::new();
        let mut expected = String::new();
        let mut positional: Vec<String> = Vec::new();
        let mut named: Vec<(String, String, Val)> = Vec::new();
        // A tuple body with positional arguments may not name its fields by number.
        let tuple_positional = shape == Shape::Tuple && self.rng.chance(40);
        let printable: Vec<(usize, Val, bool)> = fields
            .iter()
            .enumerate()
            .filter_map(|(i, f)| f.printable().map(|(v, plain)| (i, v, plain)))
            .collect();
        // Field names used by placeholders, and names taken by named arguments: a named
        // argument shadows a field of its name in every placeholder of the message.
        let mut used: Vec<String> = Vec::new();
        for _ in 0..1 + self.rng.below(6) {
            match self.rng.below(10) {
                0 | 1 => {
                    let t = text(&mut self.rng, true);
                    literal += &t;
                    expected += &t;
                }
                2 => {
                    let (w, e) = *self.rng.pick(&[("{{", "{"), ("}}", "}"), ("{{}}", "{}")]);
                    literal += w;
                    expected += e;
                }
                3..=5 if !printable.is_empty() && !tuple_positional => {
                    let (i, value, plain) = self.rng.pick(&printable).clone();
                    if named.iter().any(|n| n.0 == fields[i].name) {
                        continue;
                    }
                    let mut spec = self.spec_for(&value);
                    if plain {
                        let bare = spec.bare_colon;
                        spec = Spec::display();
                        spec.bare_colon = bare;
                    }
                    literal += &format!("{{{}{}}}", fields[i].name, spec.text());
                    expected += &model::render(&value, &spec);
                    used.push(fields[i].name.clone());
                }
                6 | 7 => {
                    let (arg, value) = self.argument(shape, fields, konst);
                    let spec = self.spec_for(&value);
                    if shape == Shape::Tuple && !tuple_positional {
                        // Named only: `{0}` must keep meaning the field.
                        let name = format!("a{}", named.len());
                        literal += &format!("{{{name}{}}}", spec.text());
                        named.push((name, arg, value.clone()));
                    } else {
                        literal += &format!("{{{}}}", spec.text());
                        positional.push(arg);
                    }
                    expected += &model::render(&value, &spec);
                }
                _ => {
                    // A named argument; reusing one, or shadowing a field's name.
                    if !named.is_empty() && self.rng.chance(30) {
                        let (name, _, value) = self.rng.pick(&named).clone();
                        let spec = self.spec_for(&value);
                        literal += &format!("{{{name}{}}}", spec.text());
                        expected += &model::render(&value, &spec);
                        continue;
                    }
                    let (arg, value) = self.argument(shape, fields, konst);
                    let shadow = fields
                        .iter()
                        .filter(|f| shape == Shape::Named && !named.iter().any(|n| n.0 == f.name))
                        .filter(|f| !used.contains(&f.name))
                        .map(|f| f.name.clone())
                        .next();
                    let name = match shadow {
                        Some(n) if self.rng.chance(30) => n,
                        _ => format!("n{}", named.len()),
                    };
                    let spec = self.spec_for(&value);
                    literal += &format!("{{{name}{}}}", spec.text());
                    expected += &model::render(&value, &spec);
                    named.push((name, arg, value));
                }
            }
        }
        let mut attr = if self.rng.chance(15) && !literal.contains("\"#") {
            format!("r#\"{literal}\"#")
        } else {
            model::str_literal(&literal)
        };
        for arg in &positional {
            attr += &format!(", {arg}");
        }
        for (name, arg, _) in &named {
            attr += &format!(", {name} = {arg}");
        }
        (attr, expected)
    }

    /// An explicit argument expression and its value: a literal, a leading-dot field
    /// reference, or an expression over one.
    fn argument(&mut self, shape: Shape, fields: &[Field], konst: Option<usize>) -> (String, Val) {
        let prims: Vec<&Field> = fields
            .iter()
            .filter(|f| matches!(f.kind, FieldKind::Prim { .. }) && !f.is_generic())
            .collect();
        if let Some(n) = konst {
            if self.rng.chance(25) {
                return ("N".to_owned(), Val::Usize(n));
            }
        }
        if shape != Shape::Unit && !prims.is_empty() && self.rng.chance(70) {
            let f = *self.rng.pick(&prims);
            let FieldKind::Prim { value, .. } = &f.kind else {
                unreachable!()
            };
            match value {
                Val::U32(v) if self.rng.chance(50) => {
                    return (format!(".{} + 1", f.name), Val::U32(v + 1));
                }
                Val::Str(s) if self.rng.chance(50) => {
                    return (format!(".{}.len()", f.name), Val::Usize(s.len()));
                }
                _ => return (format!(".{}", f.name), value.clone()),
            }
        }
        match self.rng.below(3) {
            0 => {
                let t = text(&mut self.rng, true);
                (model::str_literal(&t), Val::Str(t))
            }
            1 => {
                let v = self.rng.below(1000) as u32;
                (format!("{v}u32"), Val::U32(v))
            }
            _ => ("'q'".to_owned(), Val::Char('q')),
        }
    }

    /// Fields of a body; `params` says which generic parameters the fields may use.
    fn fields(&mut self, shape: Shape, params: &Params, from_allowed: bool) -> Vec<Field> {
        let mut fields = Vec::new();
        if shape == Shape::Unit {
            return fields;
        }
        let name_of = |i: usize, base: &str| match shape {
            Shape::Named => format!("{base}{i}"),
            _ => i.to_string(),
        };
        // A #[from] field stands alone.
        if from_allowed && self.rng.chance(25) {
            let kind = self.source_kind();
            if kind.convertible_type().is_some() {
                let declared = kind.ty();
                let name = if shape == Shape::Named {
                    "cause".to_owned()
                } else {
                    "0".to_owned()
                };
                fields.push(Field {
                    name,
                    kind: FieldKind::Source {
                        kind,
                        role: Role::From,
                        declared,
                    },
                });
                return fields;
            }
        }
        let n = self.rng.below(4);
        for i in 0..n {
            let (prim, declared) = match &params.ty {
                Some((name, prim)) if i == 0 => (*prim, name.clone()),
                _ if params.lifetime && i == usize::from(params.ty.is_some()) => {
                    (Prim::StaticStr, "&'a str".to_owned())
                }
                _ => {
                    let prim = *self.rng.pick(PRIMS);
                    let declared = if prim == Prim::StaticStr && params.lifetime {
                        "&'a str".to_owned()
                    } else {
                        prim.ty().to_owned()
                    };
                    (prim, declared)
                }
            };
            let value = prim.value(&mut self.rng);
            fields.push(Field {
                name: name_of(i, "f"),
                kind: FieldKind::Prim {
                    prim,
                    declared,
                    value,
                },
            });
        }
        if params.source || self.rng.chance(50) {
            let kind = if params.source {
                SourceKind::Leaf(text(&mut self.rng, true))
            } else {
                self.source_kind()
            };
            let declared = if params.source {
                "S".to_owned()
            } else {
                kind.ty()
            };
            let role = if shape == Shape::Named && self.rng.chance(40) {
                Role::Named
            } else {
                Role::Attr
            };
            let name = match role {
                Role::Named => "source".to_owned(),
                _ => name_of(fields.len(), "e"),
            };
            let at = self.rng.below(fields.len() + 1);
            fields.insert(
                at,
                Field {
                    name,
                    kind: FieldKind::Source {
                        kind,
                        role,
                        declared,
                    },
                },
            );
            if shape == Shape::Tuple {
                for (i, f) in fields.iter_mut().enumerate() {
                    f.name = i.to_string();
                }
            }
        }
        fields
    }

    /// The declaration of a body's fields: `{ a: u8, ... }`, `(u8, ...)` or nothing.
    fn fields_decl(shape: Shape, fields: &[Field]) -> String {
        let attr = |f: &Field| match &f.kind {
            FieldKind::Source {
                role: Role::Attr, ..
            } => "#[source] ",
            FieldKind::Source {
                role: Role::From, ..
            } => "#[from] ",
            _ => "",
        };
        match shape {
            Shape::Unit => String::new(),
            Shape::Named => {
                let list: Vec<String> = fields
                    .iter()
                    .map(|f| format!("{}{}: {}", attr(f), f.name, f.declared()))
                    .collect();
                format!(" {{ {} }}", list.join(", "))
            }
            Shape::Tuple => {
                let list: Vec<String> = fields
                    .iter()
                    .map(|f| format!("{}{}", attr(f), f.declared()))
                    .collect();
                format!("({})", list.join(", "))
            }
        }
    }

    /// The expression building a body's value from `path` (`T3::<u32>` or `T3::V1`).
    fn construct(path: &str, shape: Shape, fields: &[Field]) -> String {
        match shape {
            Shape::Unit => path.to_owned(),
            Shape::Named => {
                let list: Vec<String> = fields
                    .iter()
                    .map(|f| format!("{}: {}", f.name, f.value_expr()))
                    .collect();
                format!("{path} {{ {} }}", list.join(", "))
            }
            Shape::Tuple => {
                let list: Vec<String> = fields.iter().map(|f| f.value_expr()).collect();
                format!("{path}({})", list.join(", "))
            }
        }
    }

    /// A body with its message or transparency and what its value prints.
    fn body(&mut self, params: &Params, transparent_allowed: bool, from_allowed: bool) -> Body {
        if transparent_allowed && self.rng.chance(15) {
            let kind = self.source_kind();
            let from = from_allowed && kind.convertible_type().is_some() && self.rng.chance(40);
            let shape = if self.rng.chance(60) {
                Shape::Tuple
            } else {
                Shape::Named
            };
            let name = if shape == Shape::Tuple { "0" } else { "inner" };
            let declared = kind.ty();
            let display = kind.display().unwrap_or_default();
            let chain = kind.chain();
            if matches!(kind, SourceKind::Optional(_)) {
                // An option is no error; retry with another body.
                return self.body(params, transparent_allowed, from_allowed);
            }
            let from_ty = if from { kind.convertible_type() } else { None };
            let role = if from { Role::From } else { Role::Named };
            return Body {
                shape,
                fields: vec![Field {
                    name: name.to_owned(),
                    kind: FieldKind::Source {
                        kind,
                        role,
                        declared,
                    },
                }],
                transparent: true,
                message: None,
                display,
                chain,
                from: from_ty,
            };
        }
        let shape = *self
            .rng
            .pick(&[Shape::Named, Shape::Named, Shape::Tuple, Shape::Unit]);
        let fields = self.fields(shape, params, from_allowed);
        let (message, display) = self.message(shape, &fields, params.konst);
        let chain = fields
            .iter()
            .find_map(|f| match &f.kind {
                FieldKind::Source { kind, .. } => Some(kind.chain_as_source()),
                _ => None,
            })
            .unwrap_or_default();
        let from = fields.iter().find_map(|f| match &f.kind {
            FieldKind::Source {
                kind,
                role: Role::From,
                ..
            } => kind.convertible_type(),
            _ => None,
        });
        Body {
            shape,
            fields,
            transparent: false,
            message: Some(message),
            display,
            chain,
            from,
        }
    }

    fn check(&mut self, label: &str, expr: &str, display: &str, chain: &[String]) {
        let chain: Vec<String> = chain.iter().map(|c| model::str_literal(c)).collect();
        self.checks += &format!(
            "    check(&mut failures, {}, &{expr}, {}, &[{}]);\n",
            model::str_literal(label),
            model::str_literal(display),
            chain.join(", ")
        );
        self.check_count += 1;
    }

    fn attr_line(body: &Body) -> String {
        if body.transparent {
            "#[error(transparent)] ".to_owned()
        } else {
            match &body.message {
                Some(m) => format!("#[error({m})] "),
                None => String::new(),
            }
        }
    }

    fn struct_type(&mut self, index: usize) {
        let name = format!("T{index}");
        let mut params = Params::default();
        if self.rng.chance(30) {
            params.lifetime = self.rng.chance(30);
            if self.rng.chance(60) {
                params.ty = Some((
                    "P".to_owned(),
                    *self.rng.pick(&[Prim::U32, Prim::Str, Prim::Bool]),
                ));
            }
            params.source = self.rng.chance(40);
            if self.rng.chance(25) {
                params.konst = Some(self.rng.below(50));
            }
        }
        let mut body = self.body(&params, params.ty.is_none() && !params.source, true);
        if body.shape == Shape::Unit && (params.ty.is_some() || params.source || params.lifetime) {
            // Unused parameters are an error; give them a field to stand in.
            body = self.body(&params, false, false);
            if body.shape == Shape::Unit {
                params = Params {
                    konst: params.konst,
                    ..Params::default()
                };
            }
        }
        // Parameters no field mentions are dropped.
        let uses = |p: &str| body.fields.iter().any(|f| f.declared().contains(p));
        if !uses("'a") {
            params.lifetime = false;
        }
        if !uses("P") {
            params.ty = None;
        }
        if !body.fields.iter().any(|f| f.declared() == "S") {
            params.source = false;
        }
        let mut decl = Vec::new();
        let mut turbofish = Vec::new();
        let mut ty_args = Vec::new();
        if params.lifetime {
            decl.push("'a".to_owned());
            ty_args.push("'static".to_owned());
        }
        if let Some((p, prim)) = &params.ty {
            decl.push(p.clone());
            turbofish.push(prim.ty().to_owned());
            ty_args.push(prim.ty().to_owned());
        }
        if params.source {
            decl.push("S".to_owned());
            turbofish.push("Leaf".to_owned());
            ty_args.push("Leaf".to_owned());
        }
        if let Some(n) = params.konst {
            decl.push("const N: usize".to_owned());
            turbofish.push(n.to_string());
            ty_args.push(n.to_string());
        }
        let generics = if decl.is_empty() {
            String::new()
        } else {
            format!("<{}>", decl.join(", "))
        };
        let path = if turbofish.is_empty() {
            name.clone()
        } else {
            format!("{name}::<{}>", turbofish.join(", "))
        };
        let ty = if ty_args.is_empty() {
            name.clone()
        } else {
            format!("{name}<{}>", ty_args.join(", "))
        };
        let semi = if body.shape == Shape::Named { "" } else { ";" };
        self.items += &format!(
            "#[derive(Error, Debug)]\n{}\npub struct {name}{generics}{}{semi}\n\n",
            Self::attr_line(&body),
            Self::fields_decl(body.shape, &body.fields)
        );
        let expr = Self::construct(&path, body.shape, &body.fields);
        self.check(&name, &expr, &body.display, &body.chain);
        if let Some(from_ty) = &body.from {
            let field = body.fields.iter().find(|f| f.is_source()).unwrap();
            let conv = format!(
                "<{ty} as ::core::convert::From<{from_ty}>>::from({})",
                field.value_expr()
            );
            self.check(&format!("{name} from"), &conv, &body.display, &body.chain);
        }
        let depth = body.fields.iter().map(|f| match &f.kind {
            FieldKind::Source { kind, .. } => kind.depth() + 1,
            _ => 1,
        });
        let depth = depth.max().unwrap_or(1);
        self.instances.push(Instance {
            ty,
            expr,
            display: body.display,
            chain: body.chain,
            depth,
        });
    }

    fn enum_type(&mut self, index: usize) {
        let name = format!("T{index}");
        let params = Params::default();
        // An enum-level message of plain text, inherited by variants without their own.
        let inherited = if self.rng.chance(15) {
            Some(text(&mut self.rng, false))
        } else {
            None
        };
        let mut variants = Vec::new();
        let mut from_types: Vec<String> = Vec::new();
        for v in 0..1 + self.rng.below(5) {
            let mut body = self.body(&params, true, true);
            if let Some(from_ty) = &body.from {
                if from_types.contains(from_ty) {
                    // Two From impls for one type would collide: drop the attribute.
                    // The field stays the source: by `#[source]`, or as a transparent
                    // variant's only field.
                    body.from = None;
                    let demoted = if body.transparent {
                        Role::Named
                    } else {
                        Role::Attr
                    };
                    for f in &mut body.fields {
                        if let FieldKind::Source { role, .. } = &mut f.kind {
                            if *role == Role::From {
                                *role = demoted;
                            }
                        }
                    }
                } else {
                    from_types.push(from_ty.clone());
                }
            }
            if let Some(text) = &inherited {
                if !body.transparent && self.rng.chance(40) {
                    body.message = None;
                    body.display = text.clone();
                }
            }
            variants.push((format!("V{v}"), body));
        }
        let mut decl = String::new();
        for (vname, body) in &variants {
            decl += &format!(
                "    {}{vname}{},\n",
                Self::attr_line(body),
                Self::fields_decl(body.shape, &body.fields)
            );
        }
        let enum_attr = match &inherited {
            Some(t) => format!("#[error({})]\n", model::str_literal(t)),
            None => String::new(),
        };
        self.items +=
            &format!("#[derive(Error, Debug)]\n{enum_attr}pub enum {name} {{\n{decl}}}\n\n");
        for (vname, body) in &variants {
            let expr = Self::construct(&format!("{name}::{vname}"), body.shape, &body.fields);
            self.check(
                &format!("{name}::{vname}"),
                &expr,
                &body.display,
                &body.chain,
            );
            if let Some(from_ty) = &body.from {
                let field = body.fields.iter().find(|f| f.is_source()).unwrap();
                let conv = format!(
                    "<{name} as ::core::convert::From<{from_ty}>>::from({})",
                    field.value_expr()
                );
                self.check(
                    &format!("{name}::{vname} from"),
                    &conv,
                    &body.display,
                    &body.chain,
                );
            }
            let depth = body.fields.iter().map(|f| match &f.kind {
                FieldKind::Source { kind, .. } => kind.depth() + 1,
                _ => 1,
            });
            let depth = depth.max().unwrap_or(1);
            self.instances.push(Instance {
                ty: name.clone(),
                expr,
                display: body.display.clone(),
                chain: body.chain.clone(),
                depth,
            });
        }
    }
}

/// The start of the generated crate: the leaf error and the checking helpers.
const PRELUDE: &str = r#"// Generated by faultline's oracle test; the expected texts come from its own model.
#![allow(dead_code, unused_variables, unused_imports, clippy::all)]

use faultline::Error;

/// An error with a fixed message and no source.
#[derive(Debug)]
pub struct Leaf(pub &'static str);

impl ::core::fmt::Display for Leaf {
    fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        f.write_str(self.0)
    }
}

impl ::std::error::Error for Leaf {}

fn check(
    failures: &mut ::std::vec::Vec<::std::string::String>,
    label: &str,
    error: &dyn ::std::error::Error,
    display: &str,
    chain: &[&str],
) {
    let actual = error.to_string();
    if actual != display {
        failures.push(format!("{label}: Display\n    expected {display:?}\n    actual   {actual:?}"));
    }
    let mut sources = ::std::vec::Vec::new();
    let mut next = error.source();
    while let Some(source) = next {
        sources.push(source.to_string());
        if sources.len() > 64 {
            break;
        }
        next = source.source();
    }
    if sources != chain {
        failures.push(format!("{label}: source chain\n    expected {chain:?}\n    actual   {sources:?}"));
    }
}

fn finish(failures: ::std::vec::Vec<::std::string::String>, checks: usize) {
    for failure in &failures {
        println!("{failure}");
    }
    if !failures.is_empty() {
        println!("{} of {checks} checks failed", failures.len());
        ::std::process::exit(1);
    }
    println!("{checks} checks passed");
}
"#;
