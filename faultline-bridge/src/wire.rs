//! The compiler's tokens to the engine's wire buffer and back.
//!
//! `faultline-derive/engine/src/wire.h` is the other half and must agree. Integers are little-endian and fixed
//! width (u8, u16, u32); a string is a u32 byte length and that many bytes of UTF-8.
//!
//! ```text
//! input:   "FLWI", version u16, reserved u16 (0), count u32, count x tree
//! output:  "FLWO", version u16, reserved u16 (0), inputs u32, derived u32,
//!          derived x entry, count u32, count x tree
//! entry:   id u32 (inputs, inputs + 1, ...), kind u8, then
//!            0 located-at: resolution u32, location u32
//!            1 join:       a u32, b u32, fallback u32
//!          naming only ids below its own
//! tree:    kind u8, span u32, then
//!            0 ident:   raw u8 (0 or 1), text string (without `r#`)
//!            1 punct:   char u8, spacing u8 (0 alone, 1 joint)
//!            2 literal: text string
//!            3 group:   delimiter u8 (0 parenthesis, 1 brace, 2 bracket, 3 none),
//!                       open span u32, close span u32, children u32, children x tree
//! ```
//!
//! Input span ids count from 1 in input order (0 is the call site); a group takes three, its
//! whole span, open and close delimiter, before its children. The output names input spans
//! below `inputs`, and the spans the engine derived from them after.
//!
//! Nothing the engine returns is trusted: every identifier, punctuation character, literal,
//! delimiter and span id is checked before a compiler token is built from it, because the
//! compiler's constructors panic on what they cannot build.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::str::FromStr;

const VERSION: u16 = 1;
const INPUT_MAGIC: [u8; 4] = *b"FLWI";
const OUTPUT_MAGIC: [u8; 4] = *b"FLWO";
/// How deep groups may nest in the output: the input's bound plus room for impl and fn bodies.
const MAX_OUTPUT_NESTING: usize = 512;

const KIND_IDENT: u8 = 0;
const KIND_PUNCT: u8 = 1;
const KIND_LITERAL: u8 = 2;
const KIND_GROUP: u8 = 3;
const ENTRY_LOCATED_AT: u8 = 0;
const ENTRY_JOIN: u8 = 1;

/// The smallest encodings of a tree (a punct) and of a span entry (a located-at), against which
/// a count is checked before it drives a loop or an allocation.
const MIN_TREE_BYTES: usize = 7;
const MIN_ENTRY_BYTES: usize = 13;

/// The characters `Punct::new` accepts.
const PUNCT_CHARS: &[u8] = b"=<>!~+-*/%^&|@.,;:#$?'";
/// Identifiers that `Ident::new_raw` refuses.
const NOT_RAW: &[&str] = &["_", "self", "Self", "super", "crate"];

/// What decoding the output needs from the input: its spans by id, and its `$crate` identifiers,
/// which only the compiler can make.
pub(crate) struct InputSpans {
    spans: Vec<Span>,
    dollar_crate: Vec<(u32, Ident)>,
}

/// Encodes the input tokens, numbering their spans in input order.
pub(crate) fn encode(input: TokenStream) -> Result<(Vec<u8>, InputSpans), String> {
    struct Frame {
        iter: proc_macro::token_stream::IntoIter,
        count_at: usize,
        count: u32,
    }

    let mut out = Vec::with_capacity(4096);
    let mut table = InputSpans {
        spans: vec![Span::call_site()],
        dollar_crate: Vec::new(),
    };
    out.extend_from_slice(&INPUT_MAGIC);
    put_u16(&mut out, VERSION);
    put_u16(&mut out, 0);
    // Counts are patched in when a stream ends, so no stream is walked twice.
    let mut stack = vec![Frame {
        iter: input.into_iter(),
        count_at: out.len(),
        count: 0,
    }];
    put_u32(&mut out, 0);

    while let Some(frame) = stack.last_mut() {
        let tree = match frame.iter.next() {
            Some(tree) => tree,
            None => {
                if let Some(done) = stack.pop() {
                    out[done.count_at..done.count_at + 4]
                        .copy_from_slice(&done.count.to_le_bytes());
                }
                continue;
            }
        };
        frame.count = frame.count.checked_add(1).ok_or("too many token trees")?;
        match tree {
            TokenTree::Ident(ident) => {
                out.push(KIND_IDENT);
                let id = table.push(ident.span())?;
                put_u32(&mut out, id);
                let text = ident.to_string();
                let (raw, bare) = match text.strip_prefix("r#") {
                    Some(bare) => (1, bare),
                    None => (0, text.as_str()),
                };
                if bare == "$crate" {
                    table.dollar_crate.push((id, ident.clone()));
                }
                out.push(raw);
                put_str(&mut out, bare)?;
            }
            TokenTree::Punct(punct) => {
                out.push(KIND_PUNCT);
                put_u32(&mut out, table.push(punct.span())?);
                let ch = u8::try_from(punct.as_char())
                    .map_err(|_| format!("punctuation `{}` is not ASCII", punct.as_char()))?;
                out.push(ch);
                out.push(match punct.spacing() {
                    Spacing::Joint => 1,
                    _ => 0,
                });
            }
            TokenTree::Literal(literal) => {
                out.push(KIND_LITERAL);
                put_u32(&mut out, table.push(literal.span())?);
                put_str(&mut out, &literal.to_string())?;
            }
            TokenTree::Group(group) => {
                out.push(KIND_GROUP);
                put_u32(&mut out, table.push(group.span())?);
                out.push(match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                });
                let open = table.push(group.span_open())?;
                put_u32(&mut out, open);
                let close = table.push(group.span_close())?;
                put_u32(&mut out, close);
                let count_at = out.len();
                put_u32(&mut out, 0);
                stack.push(Frame {
                    iter: group.stream().into_iter(),
                    count_at,
                    count: 0,
                });
            }
        }
    }
    Ok((out, table))
}

impl InputSpans {
    /// Records a span and gives its id.
    fn push(&mut self, span: Span) -> Result<u32, String> {
        let id = u32::try_from(self.spans.len()).map_err(|_| "too many spans".to_string())?;
        self.spans.push(span);
        Ok(id)
    }
}

/// Rebuilds the output tokens over the input's spans and the spans the engine derived.
pub(crate) fn decode(buffer: &[u8], input: &InputSpans) -> Result<TokenStream, String> {
    let trees = decode_with(buffer, &input.spans, &Compiler { input })?;
    Ok(trees.into_iter().collect())
}

/// What the decoder builds from checked parts: compiler tokens in the macro, plain values in the
/// unit tests (where the compiler's token API is not available).
trait Build {
    type Span: Clone;
    type Tree;
    /// The span with the name resolution of `resolution` and the location of `location`.
    fn located_at(&self, resolution: &Self::Span, location: &Self::Span) -> Self::Span;
    /// An identifier from text that `check_ident` accepted; `id` is the span's id.
    fn ident(
        &self,
        text: &str,
        raw: bool,
        span: &Self::Span,
        id: u32,
    ) -> Result<Self::Tree, String>;
    /// A punctuation character from `PUNCT_CHARS`.
    fn punct(&self, ch: char, spacing: Spacing, span: &Self::Span) -> Self::Tree;
    /// A literal from text that `check_literal` accepted.
    fn literal(&self, text: &str, span: &Self::Span) -> Result<Self::Tree, String>;
    fn group(
        &self,
        delimiter: Delimiter,
        trees: impl Iterator<Item = Self::Tree>,
        span: &Self::Span,
    ) -> Self::Tree;
}

/// Decodes an output buffer whose first `inputs` span ids name `input_spans`.
fn decode_with<B: Build>(
    buffer: &[u8],
    input_spans: &[B::Span],
    build: &B,
) -> Result<Vec<B::Tree>, String> {
    let mut r = Reader { buffer, pos: 0 };
    if r.bytes(4)? != OUTPUT_MAGIC {
        return Err("malformed output (bad magic)".into());
    }
    let version = r.u16()?;
    if version != VERSION {
        return Err(format!(
            "output of wire version {version}, expected {VERSION}"
        ));
    }
    if r.u16()? != 0 {
        return Err("malformed output (reserved header field)".into());
    }
    let inputs = r.u32()? as usize;
    if inputs == 0 || inputs > input_spans.len() {
        return Err(format!(
            "output names {inputs} input spans of {}",
            input_spans.len()
        ));
    }
    let derived = r.count(MIN_ENTRY_BYTES)?;
    let mut spans = Vec::with_capacity(inputs + derived);
    spans.extend_from_slice(&input_spans[..inputs]);
    for _ in 0..derived {
        let at = r.pos;
        let id = r.u32()? as usize;
        if id != spans.len() {
            return Err(r.malformed(at, "span entry out of order"));
        }
        let kind = r.u8()?;
        let (a, b) = (r.span_index(id)?, r.span_index(id)?);
        let span = match kind {
            ENTRY_LOCATED_AT => build.located_at(&spans[a], &spans[b]),
            // Stable compilers cannot join spans: the fallback is what users see.
            ENTRY_JOIN => spans[r.span_index(id)?].clone(),
            _ => return Err(r.malformed(at + 4, "unknown span kind")),
        };
        spans.push(span);
    }
    decode_trees(&mut r, &spans, build)
}

/// Reads the token trees, each group followed by its children, with an explicit stack.
fn decode_trees<B: Build>(
    r: &mut Reader<'_>,
    spans: &[B::Span],
    build: &B,
) -> Result<Vec<B::Tree>, String> {
    struct Frame<S> {
        delimiter: Delimiter,
        span: S,
        remaining: usize,
        /// Where the group's children start in `trees`.
        start: usize,
    }

    let mut root_remaining = r.count(MIN_TREE_BYTES)?;
    // The finished trees of the root and of every open group, in order: a group takes its
    // children off the end when it closes, so no group needs a vector of its own.
    let mut trees = Vec::with_capacity(root_remaining);
    let mut stack: Vec<Frame<B::Span>> = Vec::new();
    loop {
        let remaining = match stack.last_mut() {
            Some(frame) => &mut frame.remaining,
            None => &mut root_remaining,
        };
        if *remaining == 0 {
            let done = match stack.pop() {
                Some(done) => done,
                None => break,
            };
            let group = build.group(done.delimiter, trees.drain(done.start..), &done.span);
            trees.push(group);
            continue;
        }
        *remaining -= 1;
        let at = r.pos;
        let kind = r.u8()?;
        let id = r.u32()?;
        let span = spans
            .get(id as usize)
            .ok_or_else(|| r.malformed(at + 1, "unknown span id"))?;
        let tree = match kind {
            KIND_IDENT => {
                let raw = match r.u8()? {
                    0 => false,
                    1 => true,
                    _ => return Err(r.malformed(at + 5, "bad raw flag")),
                };
                let text = r.text()?;
                check_ident(text, raw)
                    .and_then(|()| build.ident(text, raw, span, id))
                    .map_err(|e| r.malformed(at, &e))?
            }
            KIND_PUNCT => {
                let ch = r.u8()?;
                let spacing = match r.u8()? {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    _ => return Err(r.malformed(at + 6, "bad spacing")),
                };
                if !PUNCT_CHARS.contains(&ch) {
                    return Err(r.malformed(at + 5, "invalid punctuation character"));
                }
                build.punct(char::from(ch), spacing, span)
            }
            KIND_LITERAL => {
                let text = r.text()?;
                check_literal(text)
                    .and_then(|()| build.literal(text, span))
                    .map_err(|e| r.malformed(at, &e))?
            }
            KIND_GROUP => {
                let delimiter = match r.u8()? {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    _ => return Err(r.malformed(at + 5, "bad delimiter")),
                };
                // A compiler group takes one span; its delimiters' spans follow from it.
                for _ in 0..2 {
                    let delimiter_at = r.pos;
                    if r.u32()? as usize >= spans.len() {
                        return Err(r.malformed(delimiter_at, "unknown span id"));
                    }
                }
                let children = r.count(MIN_TREE_BYTES)?;
                if stack.len() >= MAX_OUTPUT_NESTING {
                    return Err(r.malformed(at, "groups nest too deeply"));
                }
                stack.push(Frame {
                    delimiter,
                    span: span.clone(),
                    remaining: children,
                    start: trees.len(),
                });
                continue;
            }
            _ => return Err(r.malformed(at, "unknown token kind")),
        };
        trees.push(tree);
    }
    if r.pos != r.buffer.len() {
        return Err(r.malformed(r.pos, "trailing bytes"));
    }
    Ok(trees)
}

/// Refuses identifier text that the compiler's constructors would panic on. Which non-ASCII
/// characters make an identifier is left to the compiler's lexer (see `Compiler::ident`).
fn check_ident(text: &str, raw: bool) -> Result<(), String> {
    let written = || {
        if raw {
            format!("r#{text}")
        } else {
            text.to_owned()
        }
    };
    if text == "$crate" {
        return if raw {
            Err(format!("invalid identifier `{}`", written()))
        } else {
            Ok(())
        };
    }
    let bytes = text.as_bytes();
    let valid = !bytes.is_empty()
        && !bytes[0].is_ascii_digit()
        && bytes
            .iter()
            .all(|&c| !c.is_ascii() || c.is_ascii_alphanumeric() || c == b'_');
    if !valid || (raw && NOT_RAW.contains(&text)) {
        return Err(format!("invalid identifier `{}`", written()));
    }
    Ok(())
}

/// Refuses literal text that cannot be one literal token before the compiler reads it.
fn check_literal(text: &str) -> Result<(), String> {
    // The compiler keeps a negative number as one literal token; no other literal takes a sign.
    let unsigned = text.strip_prefix('-').unwrap_or(text);
    if unsigned.is_empty()
        || (unsigned.len() < text.len() && !unsigned.starts_with(|c: char| c.is_ascii_digit()))
    {
        return Err(format!("invalid literal `{text}`"));
    }
    Ok(())
}

/// Builds compiler tokens.
struct Compiler<'a> {
    input: &'a InputSpans,
}

impl Build for Compiler<'_> {
    type Span = Span;
    type Tree = TokenTree;

    fn located_at(&self, resolution: &Span, location: &Span) -> Span {
        resolution.located_at(*location)
    }

    fn ident(&self, text: &str, raw: bool, span: &Span, id: u32) -> Result<TokenTree, String> {
        if text == "$crate" {
            // Only the compiler makes `$crate`: send back the input's own, untouched when the
            // span is its own, since its span is what `$crate` resolves by.
            let dollar_crate = &self.input.dollar_crate;
            if let Some((_, ident)) = dollar_crate.iter().find(|(own, _)| *own == id) {
                return Ok(ident.clone().into());
            }
            let (_, ident) = dollar_crate.first().ok_or("`$crate` not in the input")?;
            let mut ident = ident.clone();
            ident.set_span(*span);
            return Ok(ident.into());
        }
        if text.is_ascii() {
            let ident = if raw {
                Ident::new_raw(text, *span)
            } else {
                Ident::new(text, *span)
            };
            return Ok(ident.into());
        }
        let written = if raw {
            format!("r#{text}")
        } else {
            text.to_owned()
        };
        let mut trees = TokenStream::from_str(&written)
            .map_err(|_| format!("invalid identifier `{written}`"))?
            .into_iter();
        match (trees.next(), trees.next()) {
            (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == written => {
                ident.set_span(*span);
                Ok(ident.into())
            }
            _ => Err(format!("invalid identifier `{written}`")),
        }
    }

    fn punct(&self, ch: char, spacing: Spacing, span: &Span) -> TokenTree {
        let mut punct = Punct::new(ch, spacing);
        punct.set_span(*span);
        punct.into()
    }

    fn literal(&self, text: &str, span: &Span) -> Result<TokenTree, String> {
        let mut literal =
            Literal::from_str(text).map_err(|_| format!("invalid literal `{text}`"))?;
        literal.set_span(*span);
        Ok(literal.into())
    }

    fn group(
        &self,
        delimiter: Delimiter,
        trees: impl Iterator<Item = TokenTree>,
        span: &Span,
    ) -> TokenTree {
        let mut group = Group::new(delimiter, trees.collect());
        group.set_span(*span);
        group.into()
    }
}

/// `::core::compile_error! { "faultline engine: <message>" }` at the call site.
pub(crate) fn compile_error(message: &str) -> TokenStream {
    let span = Span::call_site();
    let punct = |ch, spacing| TokenTree::from(Punct::new(ch, spacing));
    let message = Literal::string(&format!("faultline engine: {message}"));
    let mut body = Group::new(Delimiter::Brace, TokenTree::from(message).into());
    body.set_span(span);
    [
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        Ident::new("core", span).into(),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        Ident::new("compile_error", span).into(),
        punct('!', Spacing::Alone),
        body.into(),
    ]
    .into_iter()
    .collect()
}

fn put_u16(out: &mut Vec<u8>, v: u16) {
    out.extend_from_slice(&v.to_le_bytes());
}

fn put_u32(out: &mut Vec<u8>, v: u32) {
    out.extend_from_slice(&v.to_le_bytes());
}

fn put_str(out: &mut Vec<u8>, text: &str) -> Result<(), String> {
    let len = u32::try_from(text.len()).map_err(|_| "a token is longer than 4 GiB".to_string())?;
    put_u32(out, len);
    out.extend_from_slice(text.as_bytes());
    Ok(())
}

/// A cursor over the engine's output; every read is bounds-checked.
struct Reader<'a> {
    buffer: &'a [u8],
    pos: usize,
}

impl<'a> Reader<'a> {
    fn malformed(&self, at: usize, what: &str) -> String {
        format!("malformed output ({what} at byte {at})")
    }

    fn bytes(&mut self, n: usize) -> Result<&'a [u8], String> {
        let rest = &self.buffer[self.pos..];
        if rest.len() < n {
            return Err(self.malformed(self.pos, "truncated"));
        }
        self.pos += n;
        Ok(&rest[..n])
    }

    fn u8(&mut self) -> Result<u8, String> {
        Ok(self.bytes(1)?[0])
    }

    fn u16(&mut self) -> Result<u16, String> {
        let b = self.bytes(2)?;
        Ok(u16::from_le_bytes([b[0], b[1]]))
    }

    fn u32(&mut self) -> Result<u32, String> {
        let b = self.bytes(4)?;
        Ok(u32::from_le_bytes([b[0], b[1], b[2], b[3]]))
    }

    /// A count of items of at least `min_bytes` each, refused when they cannot fit.
    fn count(&mut self, min_bytes: usize) -> Result<usize, String> {
        let at = self.pos;
        let n = self.u32()? as usize;
        if n > (self.buffer.len() - self.pos) / min_bytes {
            return Err(self.malformed(at, "count larger than the buffer"));
        }
        Ok(n)
    }

    /// A span id an entry with id `own` may name: an earlier one.
    fn span_index(&mut self, own: usize) -> Result<usize, String> {
        let at = self.pos;
        let id = self.u32()? as usize;
        if id >= own {
            return Err(self.malformed(at, "span entry names a later span"));
        }
        Ok(id)
    }

    /// A length-prefixed UTF-8 string.
    fn text(&mut self) -> Result<&'a str, String> {
        let n = self.u32()? as usize;
        let at = self.pos;
        std::str::from_utf8(self.bytes(n)?).map_err(|_| self.malformed(at, "text is not UTF-8"))
    }
}

/// Builds a compact dump instead of compiler tokens: spans as their ids, `r<l` for a span
/// located at another, puncts with `~` when joint.
struct Dump;

impl Build for Dump {
    type Span = String;
    type Tree = String;

    fn located_at(&self, resolution: &String, location: &String) -> String {
        format!("{resolution}<{location}")
    }

    fn ident(&self, text: &str, raw: bool, span: &String, _: u32) -> Result<String, String> {
        Ok(format!("{}{text}@{span}", if raw { "r#" } else { "" }))
    }

    fn punct(&self, ch: char, spacing: Spacing, span: &String) -> String {
        let joint = if spacing == Spacing::Joint { "~" } else { "" };
        format!("{ch}{joint}@{span}")
    }

    fn literal(&self, text: &str, span: &String) -> Result<String, String> {
        Ok(format!("{text}@{span}"))
    }

    fn group(
        &self,
        delimiter: Delimiter,
        trees: impl Iterator<Item = String>,
        span: &String,
    ) -> String {
        let (open, close) = match delimiter {
            Delimiter::Parenthesis => ("(", ")"),
            Delimiter::Brace => ("{", "}"),
            Delimiter::Bracket => ("[", "]"),
            Delimiter::None => ("<", ">"),
        };
        format!(
            "{open}@{span} {} {close}",
            trees.collect::<Vec<_>>().join(" ")
        )
    }
}

/// The decoder's reading of an output buffer as text, with plain span names (ids) for the first
/// `inputs` ids.
pub(crate) fn dump(buffer: &[u8], inputs: usize) -> Result<String, String> {
    let spans: Vec<String> = (0..inputs).map(|id| id.to_string()).collect();
    decode_with(buffer, &spans, &Dump).map(|trees| trees.join(" "))
}

#[cfg(test)]
mod tests {
    use super::*;

    /// Hand-written buffers, for what the engine never writes.
    #[derive(Clone, Default)]
    struct Bytes(Vec<u8>);

    impl Bytes {
        fn output(inputs: u32, derived: u32) -> Bytes {
            Bytes(OUTPUT_MAGIC.to_vec())
                .u16(VERSION)
                .u16(0)
                .u32(inputs)
                .u32(derived)
        }
        fn u8(mut self, v: u8) -> Bytes {
            self.0.push(v);
            self
        }
        fn u16(mut self, v: u16) -> Bytes {
            self.0.extend_from_slice(&v.to_le_bytes());
            self
        }
        fn u32(mut self, v: u32) -> Bytes {
            self.0.extend_from_slice(&v.to_le_bytes());
            self
        }
        fn str(self, text: &[u8]) -> Bytes {
            let mut b = self.u32(text.len() as u32);
            b.0.extend_from_slice(text);
            b
        }
        fn ident(self, span: u32, text: &str, raw: u8) -> Bytes {
            self.u8(KIND_IDENT).u32(span).u8(raw).str(text.as_bytes())
        }
        fn punct(self, span: u32, ch: u8, spacing: u8) -> Bytes {
            self.u8(KIND_PUNCT).u32(span).u8(ch).u8(spacing)
        }
        fn literal(self, span: u32, text: &[u8]) -> Bytes {
            self.u8(KIND_LITERAL).u32(span).str(text)
        }
        fn group(self, span: u32, delimiter: u8, children: u32) -> Bytes {
            self.u8(KIND_GROUP)
                .u32(span)
                .u8(delimiter)
                .u32(span)
                .u32(span)
                .u32(children)
        }
    }

    #[test]
    fn decodes_tokens_over_input_and_derived_spans() {
        // Inputs 0..3; 3 = located_at(0, 2); 4 = join(1, 2) with fallback 3.
        let buffer = Bytes::output(3, 2)
            .u32(3)
            .u8(ENTRY_LOCATED_AT)
            .u32(0)
            .u32(2)
            .u32(4)
            .u8(ENTRY_JOIN)
            .u32(1)
            .u32(2)
            .u32(3)
            .u32(4)
            .ident(3, "impl", 0)
            .punct(1, b'\'', 1)
            .ident(1, "a", 0)
            .group(4, 1, 3)
            .ident(2, "try", 1)
            .literal(0, b"-1i8")
            .group(0, 3, 1)
            .literal(2, "\"é\"".as_bytes());
        assert_eq!(
            dump(&buffer.0, 3).unwrap(),
            "impl@0<2 '~@1 a@1 {@0<2 r#try@2 -1i8@0 <@0 \"é\"@2 > }"
        );
    }

    #[test]
    fn malformed_output_is_an_error_not_a_panic() {
        // Offsets: header 0..8, inputs 8..12, derived 12..16, then entries or the tree count.
        let one = |tree: Bytes| {
            Bytes::output(2, 0)
                .u32(1)
                .0
                .into_iter()
                .chain(tree.0)
                .collect()
        };
        let cases: Vec<(&str, Vec<u8>, &str)> = vec![
            ("empty", vec![], "malformed output (truncated at byte 0)"),
            (
                "magic",
                b"FLWI\x01\0\0\0".to_vec(),
                "malformed output (bad magic)",
            ),
            (
                "version",
                Bytes(OUTPUT_MAGIC.to_vec()).u16(9).u16(0).0,
                "output of wire version 9, expected 1",
            ),
            (
                "inputs zero",
                Bytes::output(0, 0).u32(0).0,
                "output names 0 input spans of 2",
            ),
            (
                "inputs too many",
                Bytes::output(3, 0).u32(0).0,
                "output names 3 input spans of 2",
            ),
            (
                "entries too many",
                Bytes::output(2, 9).u32(0).0,
                "malformed output (count larger than the buffer at byte 12)",
            ),
            (
                "entry order",
                Bytes::output(2, 1).u32(3).u8(0).u32(0).u32(0).u32(0).0,
                "malformed output (span entry out of order at byte 16)",
            ),
            (
                "entry forward",
                Bytes::output(2, 1).u32(2).u8(0).u32(0).u32(2).u32(0).0,
                "malformed output (span entry names a later span at byte 25)",
            ),
            (
                "entry kind",
                Bytes::output(2, 1).u32(2).u8(5).u32(0).u32(1).u32(0).0,
                "malformed output (unknown span kind at byte 20)",
            ),
            (
                "trees too many",
                Bytes::output(2, 0).u32(2).punct(0, b'+', 0).0,
                "malformed output (count larger than the buffer at byte 16)",
            ),
            (
                "trailing",
                Bytes::output(2, 0).u32(0).u8(0).0,
                "malformed output (trailing bytes at byte 20)",
            ),
            (
                "kind",
                one(Bytes::default().u8(7).u32(0).u16(0)),
                "malformed output (unknown token kind at byte 20)",
            ),
            (
                "span",
                one(Bytes::default().punct(2, b'+', 0)),
                "malformed output (unknown span id at byte 21)",
            ),
            (
                "raw flag",
                one(Bytes::default().ident(0, "a", 2)),
                "malformed output (bad raw flag at byte 25)",
            ),
            (
                "text length",
                one(Bytes::default().u8(KIND_IDENT).u32(0).u8(0).u32(99)),
                "malformed output (truncated at byte 30)",
            ),
            (
                "utf8",
                one(Bytes::default().literal(0, b"\"\xff\"")),
                "malformed output (text is not UTF-8 at byte 29)",
            ),
            (
                "ident text",
                one(Bytes::default().ident(0, "a b", 0)),
                "malformed output (invalid identifier `a b` at byte 20)",
            ),
            (
                "empty ident",
                one(Bytes::default().ident(0, "", 0)),
                "malformed output (invalid identifier `` at byte 20)",
            ),
            (
                "digit ident",
                one(Bytes::default().ident(0, "9", 0)),
                "malformed output (invalid identifier `9` at byte 20)",
            ),
            (
                "raw self",
                one(Bytes::default().ident(0, "self", 1)),
                "malformed output (invalid identifier `r#self` at byte 20)",
            ),
            (
                "raw underscore",
                one(Bytes::default().ident(0, "_", 1)),
                "malformed output (invalid identifier `r#_` at byte 20)",
            ),
            (
                "raw $crate",
                one(Bytes::default().ident(0, "$crate", 1)),
                "malformed output (invalid identifier `r#$crate` at byte 20)",
            ),
            (
                "dollar",
                one(Bytes::default().ident(0, "$x", 0)),
                "malformed output (invalid identifier `$x` at byte 20)",
            ),
            (
                "punct",
                one(Bytes::default().punct(0, b'a', 0)),
                "malformed output (invalid punctuation character at byte 25)",
            ),
            (
                "punct nul",
                one(Bytes::default().punct(0, 0, 0)),
                "malformed output (invalid punctuation character at byte 25)",
            ),
            (
                "spacing",
                one(Bytes::default().punct(0, b'+', 2)),
                "malformed output (bad spacing at byte 26)",
            ),
            (
                "empty literal",
                one(Bytes::default().literal(0, b"")),
                "malformed output (invalid literal `` at byte 20)",
            ),
            (
                "minus",
                one(Bytes::default().literal(0, b"-")),
                "malformed output (invalid literal `-` at byte 20)",
            ),
            (
                "negative string",
                one(Bytes::default().literal(0, b"-\"s\"")),
                "malformed output (invalid literal `-\"s\"` at byte 20)",
            ),
            (
                "delimiter",
                one(Bytes::default().group(0, 4, 0)),
                "malformed output (bad delimiter at byte 25)",
            ),
            (
                "close span",
                one(Bytes::default()
                    .u8(KIND_GROUP)
                    .u32(0)
                    .u8(0)
                    .u32(0)
                    .u32(5)
                    .u32(0)),
                "malformed output (unknown span id at byte 30)",
            ),
            (
                "children",
                one(Bytes::default().group(0, 0, 1)),
                "malformed output (count larger than the buffer at byte 34)",
            ),
        ];
        for (name, buffer, message) in cases {
            assert_eq!(dump(&buffer, 2), Err(message.to_string()), "{name}");
        }
    }

    /// `depth` groups nested around one punct.
    fn nested(depth: u32) -> Vec<u8> {
        let mut b = Bytes::output(1, 0).u32(1);
        for _ in 0..depth {
            b = b.group(0, 0, 1);
        }
        b.punct(0, b'+', 0).0
    }

    #[test]
    fn nesting_is_bounded() {
        let bound = MAX_OUTPUT_NESTING as u32;
        assert!(dump(&nested(bound), 1).is_ok());
        let too_deep = format!(
            "malformed output (groups nest too deeply at byte {})",
            20 + 18 * bound
        );
        assert_eq!(dump(&nested(bound + 1), 1), Err(too_deep.clone()));
        assert_eq!(dump(&nested(100_000), 1), Err(too_deep));
    }
}
