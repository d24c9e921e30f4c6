//! The compiler's tokens to the engine's wire buffer and back.
//!
//! `engine/src/wire.h` is the other half and must agree. Integers are little-endian and fixed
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
    let mut table = InputSpans { spans: vec![Span::call_site()], dollar_crate: Vec::new() };
    out.extend_from_slice(&INPUT_MAGIC);
    put_u16(&mut out, VERSION);
    put_u16(&mut out, 0);
    // Counts are patched in when a stream ends, so no stream is walked twice.
    let mut stack = vec![Frame { iter: input.into_iter(), count_at: out.len(), count: 0 }];
    put_u32(&mut out, 0);

    while let Some(frame) = stack.last_mut() {
        let Some(tree) = frame.iter.next() else {
            let done = stack.pop().expect("the loop holds a frame");
            out[done.count_at..done.count_at + 4].copy_from_slice(&done.count.to_le_bytes());
            continue;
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
                stack.push(Frame { iter: group.stream().into_iter(), count_at, count: 0 });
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
    let mut r = Reader { buffer, pos: 0 };
    if r.bytes(4)? != OUTPUT_MAGIC {
        return Err("malformed output (bad magic)".into());
    }
    let version = r.u16()?;
    if version != VERSION {
        return Err(format!("output of wire version {version}, expected {VERSION}"));
    }
    if r.u16()? != 0 {
        return Err("malformed output (reserved header field)".into());
    }
    let inputs = r.u32()? as usize;
    if inputs == 0 || inputs > input.spans.len() {
        return Err(format!("output names {inputs} input spans of {}", input.spans.len()));
    }
    let derived = r.count(MIN_ENTRY_BYTES)?;
    let mut spans = Vec::with_capacity(inputs + derived);
    spans.extend_from_slice(&input.spans[..inputs]);
    for _ in 0..derived {
        let at = r.pos;
        let id = r.u32()? as usize;
        if id != spans.len() {
            return Err(r.malformed(at, "span entry out of order"));
        }
        let kind = r.u8()?;
        let (a, b) = (r.span_index(id)?, r.span_index(id)?);
        let span = match kind {
            ENTRY_LOCATED_AT => spans[a].located_at(spans[b]),
            // Stable compilers cannot join spans: the fallback is what users see.
            ENTRY_JOIN => spans[r.span_index(id)?],
            _ => return Err(r.malformed(at + 4, "unknown span kind")),
        };
        spans.push(span);
    }
    decode_trees(&mut r, &spans, input)
}

/// Reads the token trees, each group followed by its children, with an explicit stack.
fn decode_trees(
    r: &mut Reader<'_>,
    spans: &[Span],
    input: &InputSpans,
) -> Result<TokenStream, String> {
    struct Frame {
        delimiter: Delimiter,
        span: Span,
        remaining: usize,
        trees: Vec<TokenTree>,
    }

    let top = r.count(MIN_TREE_BYTES)?;
    let mut stack = vec![Frame {
        delimiter: Delimiter::None,
        span: Span::call_site(),
        remaining: top,
        trees: Vec::with_capacity(top),
    }];
    loop {
        let frame = stack.last_mut().expect("the loop holds a frame");
        if frame.remaining == 0 {
            if stack.len() == 1 {
                break;
            }
            let done = stack.pop().expect("the loop holds a frame");
            let mut group = Group::new(done.delimiter, done.trees.into_iter().collect());
            group.set_span(done.span);
            stack.last_mut().expect("a group has a parent").trees.push(group.into());
            continue;
        }
        frame.remaining -= 1;
        let at = r.pos;
        let kind = r.u8()?;
        let id = r.u32()?;
        let span = *spans.get(id as usize).ok_or_else(|| r.malformed(at + 1, "unknown span id"))?;
        let tree: TokenTree = match kind {
            KIND_IDENT => {
                let raw = match r.u8()? {
                    0 => false,
                    1 => true,
                    _ => return Err(r.malformed(at + 5, "bad raw flag")),
                };
                let text = r.text()?;
                make_ident(text, raw, span, id, input).map_err(|e| r.malformed(at, &e))?.into()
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
                let mut punct = Punct::new(char::from(ch), spacing);
                punct.set_span(span);
                punct.into()
            }
            KIND_LITERAL => {
                let text = r.text()?;
                make_literal(text, span).map_err(|e| r.malformed(at, &e))?.into()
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
                if stack.len() > MAX_OUTPUT_NESTING {
                    return Err(r.malformed(at, "groups nest too deeply"));
                }
                stack.push(Frame { delimiter, span, remaining: children, trees: Vec::new() });
                continue;
            }
            _ => return Err(r.malformed(at, "unknown token kind")),
        };
        stack.last_mut().expect("the loop holds a frame").trees.push(tree);
    }
    if r.pos != r.buffer.len() {
        return Err(r.malformed(r.pos, "trailing bytes"));
    }
    let root = stack.pop().expect("the loop holds a frame");
    Ok(root.trees.into_iter().collect())
}

/// An identifier, if the compiler can make one from this text.
fn make_ident(
    text: &str,
    raw: bool,
    span: Span,
    id: u32,
    input: &InputSpans,
) -> Result<Ident, String> {
    if text == "$crate" && !raw {
        // Only the compiler makes `$crate`: send back the input's own, untouched when the span is
        // its own, since its span is what `$crate` resolves by.
        if let Some((_, ident)) = input.dollar_crate.iter().find(|(own, _)| *own == id) {
            return Ok(ident.clone());
        }
        let (_, ident) = input.dollar_crate.first().ok_or("`$crate` not in the input")?;
        let mut ident = ident.clone();
        ident.set_span(span);
        return Ok(ident);
    }
    let written = if raw { format!("r#{text}") } else { text.to_owned() };
    if text.is_ascii() {
        let bytes = text.as_bytes();
        let valid = !bytes.is_empty()
            && !bytes[0].is_ascii_digit()
            && bytes.iter().all(|&c| c.is_ascii_alphanumeric() || c == b'_');
        if !valid || (raw && NOT_RAW.contains(&text)) {
            return Err(format!("invalid identifier `{written}`"));
        }
        return Ok(if raw { Ident::new_raw(text, span) } else { Ident::new(text, span) });
    }
    // Which non-ASCII characters make an identifier is the compiler's call: let its lexer read it.
    let mut trees = TokenStream::from_str(&written)
        .map_err(|_| format!("invalid identifier `{written}`"))?
        .into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == written => {
            ident.set_span(span);
            Ok(ident)
        }
        _ => Err(format!("invalid identifier `{written}`")),
    }
}

/// A literal, if the compiler reads this text as exactly one.
fn make_literal(text: &str, span: Span) -> Result<Literal, String> {
    // The compiler keeps a negative number as one literal token; no other literal takes a sign.
    if let Some(digits) = text.strip_prefix('-') {
        if !digits.starts_with(|c: char| c.is_ascii_digit()) {
            return Err(format!("invalid literal `{text}`"));
        }
    }
    let mut literal = Literal::from_str(text).map_err(|_| format!("invalid literal `{text}`"))?;
    literal.set_span(span);
    Ok(literal)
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
