//! The compiler's tokens to the engine's wire buffer and back.
//!
//! `faultline-derive/engine/src/wire/` is the other half and must agree (its constants are in
//! `format.h`, and an engine test fails when they differ from the ones here). Integers are
//! little-endian and fixed width (u8, u16, u32); a string is a u32 byte length and that many bytes
//! of UTF-8.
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
use std::fmt::Write as _;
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

/// Identifiers that `Ident::new_raw` refuses.
const NOT_RAW: &[&str] = &["_", "self", "Self", "super", "crate"];

/// What decoding the output needs from the input: its spans by id, and its `$crate` identifiers,
/// which only the compiler can make.
pub(crate) struct InputSpans {
    spans: Vec<Span>,
    dollar_crate: Vec<(u32, Ident)>,
}

/// At most this many spans, so that every id and count fits a u32 (a group takes three).
const MAX_SPANS: usize = u32::MAX as usize - 3;

/// Encodes the input tokens, numbering their spans in input order.
///
/// This runs unoptimised in users' builds (cargo builds proc macros at opt-level 0), where every
/// call costs, so it is written as one plain loop over a `Wire` that each token's fixed fields
/// are stored into at once, its text formatted straight into the buffer.
pub(crate) fn encode(input: TokenStream) -> Result<(Vec<u8>, InputSpans), String> {
    struct Frame {
        iter: proc_macro::token_stream::IntoIter,
        count_at: usize,
        count: u32,
    }

    let mut out = Wire {
        bytes: vec![0; 4096],
        len: 0,
    };
    let mut spans = Vec::with_capacity(256);
    spans.push(Span::call_site());
    let mut dollar_crate = Vec::new();
    let [v0, v1] = VERSION.to_le_bytes();
    let [m0, m1, m2, m3] = INPUT_MAGIC;
    // Magic, version, reserved, and the root's count, patched in when it ends.
    out.put([m0, m1, m2, m3, v0, v1, 0, 0, 0, 0, 0, 0]);
    // Counts are patched in when a stream ends, so no stream is walked twice. The stream being
    // read is a local; the streams enclosing it wait on `outer`.
    let mut frame = Frame {
        iter: input.into_iter(),
        count_at: 8,
        count: 0,
    };
    let mut outer = Vec::new();

    loop {
        let tree = match frame.iter.next() {
            Some(tree) => tree,
            None => {
                out.patch_u32(frame.count_at, frame.count);
                match outer.pop() {
                    Some(enclosing) => {
                        frame = enclosing;
                        continue;
                    }
                    None => break,
                }
            }
        };
        // Every count is at most the number of spans, so this bounds them all.
        if spans.len() > MAX_SPANS {
            return Err("too many spans".into());
        }
        frame.count += 1;
        let id = spans.len() as u32;
        let [a, b, c, d] = id.to_le_bytes();
        match tree {
            TokenTree::Ident(ident) => {
                spans.push(ident.span());
                // Raw flag and text length are patched in once the text is written.
                let at = out.len;
                out.put([KIND_IDENT, a, b, c, d, 0, 0, 0, 0, 0]);
                let _ = write!(out, "{ident}");
                // `Display` writes a raw identifier with its `r#`, which the wire leaves out.
                match out.bytes[at + 10..out.len] {
                    [b'r', b'#', _, ..] => {
                        out.bytes.copy_within(at + 12..out.len, at + 10);
                        out.len -= 2;
                        out.store(at + 5, [1]);
                    }
                    [b'$', b'c', b'r', b'a', b't', b'e'] => dollar_crate.push((id, ident)),
                    _ => {}
                }
                if !out.patch_len(at + 6) {
                    return Err(too_long());
                }
            }
            TokenTree::Punct(punct) => {
                spans.push(punct.span());
                let ch = punct.as_char();
                if ch as u32 >= 0x80 {
                    return Err(format!("punctuation `{ch}` is not ASCII"));
                }
                let joint = matches!(punct.spacing(), Spacing::Joint);
                out.put([KIND_PUNCT, a, b, c, d, ch as u8, joint as u8]);
            }
            TokenTree::Literal(literal) => {
                spans.push(literal.span());
                let at = out.len;
                out.put([KIND_LITERAL, a, b, c, d, 0, 0, 0, 0]);
                let _ = write!(out, "{literal}");
                if !out.patch_len(at + 5) {
                    return Err(too_long());
                }
            }
            TokenTree::Group(group) => {
                spans.push(group.span());
                spans.push(group.span_open());
                spans.push(group.span_close());
                let delimiter = match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                };
                let [e, f, g, h] = (id + 1).to_le_bytes();
                let [i, j, k, l] = (id + 2).to_le_bytes();
                #[rustfmt::skip]
                out.put([
                    KIND_GROUP, a, b, c, d, delimiter,
                    e, f, g, h,
                    i, j, k, l,
                    0, 0, 0, 0, // the children's count, patched in when they end
                ]);
                let children = Frame {
                    iter: group.stream().into_iter(),
                    count_at: out.len - 4,
                    count: 0,
                };
                outer.push(std::mem::replace(&mut frame, children));
            }
        }
    }
    let mut bytes = out.bytes;
    bytes.truncate(out.len);
    Ok((
        bytes,
        InputSpans {
            spans,
            dollar_crate,
        },
    ))
}

#[cold]
fn too_long() -> String {
    "a token is longer than 4 GiB".to_string()
}

/// The input buffer being written: its first `len` bytes. `bytes` is allocated (zeroed) ahead
/// of `len` and grown by doubling, so that a token is stored without a call per byte
/// (unoptimised, `Vec::extend_from_slice` costs hundreds of instructions per call).
struct Wire {
    bytes: Vec<u8>,
    len: usize,
}

impl Wire {
    /// Room for `n` more bytes.
    fn reserve(&mut self, n: usize) {
        if self.bytes.len() - self.len < n {
            self.grow(n);
        }
    }

    /// A new allocation, zeroed by the allocator: unoptimised, `Vec::resize` writes its bytes
    /// one call at a time.
    #[cold]
    fn grow(&mut self, n: usize) {
        let size = std::cmp::max(self.bytes.len() * 2, self.len + n);
        let mut bytes = vec![0; size];
        bytes[..self.len].copy_from_slice(&self.bytes[..self.len]);
        self.bytes = bytes;
    }

    /// Stores a token's fixed fields.
    fn put<const N: usize>(&mut self, fields: [u8; N]) {
        self.reserve(N);
        self.store(self.len, fields);
        self.len += N;
    }

    /// Stores `bytes` at `at`, below the allocation's end, by one copy: unoptimised, each
    /// index into a `Vec` and each slice copy is a call.
    fn store<const N: usize>(&mut self, at: usize, bytes: [u8; N]) {
        let to = &mut self.bytes[at..];
        assert!(to.len() >= N);
        // SAFETY: `to` is an exclusive borrow of at least `N` bytes (checked above), which is
        // what the cast pointer covers; `[u8; N]` has the alignment of `u8`.
        unsafe { *(to as *mut [u8] as *mut [u8; N]) = bytes };
    }

    fn patch_u32(&mut self, at: usize, v: u32) {
        self.store(at, v.to_le_bytes());
    }

    /// Patches in at `at` the length of the text written after it; false when it does not fit
    /// a u32.
    fn patch_len(&mut self, at: usize) -> bool {
        let len = self.len - (at + 4);
        if len > u32::MAX as usize {
            return false;
        }
        self.patch_u32(at, len as u32);
        true
    }
}

impl std::fmt::Write for Wire {
    fn write_str(&mut self, s: &str) -> std::fmt::Result {
        let n = s.len();
        self.reserve(n);
        self.bytes[self.len..self.len + n].copy_from_slice(s.as_bytes());
        self.len += n;
        Ok(())
    }
}

/// Rebuilds the output tokens over the input's spans and the spans the engine derived.
pub(crate) fn decode(buffer: &[u8], input: &InputSpans) -> Result<TokenStream, String> {
    decode_with(buffer, &input.spans, &Compiler { input })
}

/// What the decoder builds from checked parts: compiler tokens in the macro, plain values in the
/// unit tests (where the compiler's token API is not available).
trait Build {
    type Span: Clone;
    type Tree;
    type Stream;
    /// The span with the name resolution of `resolution` and the location of `location`.
    fn located_at(&self, resolution: &Self::Span, location: &Self::Span) -> Self::Span;
    /// An identifier from ASCII text that `ident_form` accepted as `IdentForm::Ascii`.
    fn ident(&self, text: &str, raw: bool, span: &Self::Span) -> Self::Tree;
    /// An identifier that `ident_form` accepted in another form; `id` is the span's id.
    fn other_ident(
        &self,
        text: &str,
        raw: bool,
        form: IdentForm,
        span: &Self::Span,
        id: u32,
    ) -> Result<Self::Tree, String>;
    /// A punctuation character that `Punct::new` accepts.
    fn punct(&self, ch: char, spacing: Spacing, span: &Self::Span) -> Self::Tree;
    /// A literal from text that `check_literal` accepted.
    fn literal(&self, text: &str, span: &Self::Span) -> Result<Self::Tree, String>;
    /// The trees of one stream, collected once.
    fn stream(&self, trees: impl Iterator<Item = Self::Tree>) -> Self::Stream;
    fn group(&self, delimiter: Delimiter, stream: Self::Stream, span: &Self::Span) -> Self::Tree;
}

/// Decodes an output buffer whose first `inputs` span ids name `input_spans`.
fn decode_with<B: Build>(
    buffer: &[u8],
    input_spans: &[B::Span],
    build: &B,
) -> Result<B::Stream, String> {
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
    let end = inputs + derived;
    // Like the trees below, a well-formed entry is matched off the unread bytes at once;
    // `refuse_entry` reads one that does not match again for its error.
    while spans.len() < end {
        let at = r.pos;
        let own = spans.len();
        let span = match buffer[at..] {
            [i0, i1, i2, i3, ENTRY_LOCATED_AT, a0, a1, a2, a3, b0, b1, b2, b3, ..]
                if le32(i0, i1, i2, i3) as usize == own =>
            {
                let (a, b) = (le32(a0, a1, a2, a3) as usize, le32(b0, b1, b2, b3) as usize);
                if a >= own || b >= own {
                    return Err(refuse_entry(&mut r, at, own));
                }
                r.pos = at + 13;
                build.located_at(&spans[a], &spans[b])
            }
            // Stable compilers cannot join spans: the fallback is what users see.
            [i0, i1, i2, i3, ENTRY_JOIN, a0, a1, a2, a3, b0, b1, b2, b3, f0, f1, f2, f3, ..]
                if le32(i0, i1, i2, i3) as usize == own =>
            {
                let (a, b) = (le32(a0, a1, a2, a3) as usize, le32(b0, b1, b2, b3) as usize);
                let fallback = le32(f0, f1, f2, f3) as usize;
                if a >= own || b >= own || fallback >= own {
                    return Err(refuse_entry(&mut r, at, own));
                }
                r.pos = at + 17;
                spans[fallback].clone()
            }
            _ => return Err(refuse_entry(&mut r, at, own)),
        };
        spans.push(span);
    }
    let mut error = None;
    let stream = build.stream(Trees {
        remaining: r.count(MIN_TREE_BYTES)?,
        r: &mut r,
        spans: &spans,
        build,
        depth: 0,
        error: &mut error,
    });
    if let Some(e) = error {
        return Err(e);
    }
    if r.pos != r.buffer.len() {
        return Err(r.malformed(r.pos, "trailing bytes"));
    }
    Ok(stream)
}

/// The error for the span entry at `at`, which should have id `own`: its fields are read again
/// one at a time, in order, up to the first that is wrong.
#[cold]
fn refuse_entry(r: &mut Reader<'_>, at: usize, own: usize) -> String {
    fn first_wrong(r: &mut Reader<'_>, at: usize, own: usize) -> Result<(), String> {
        if r.u32()? as usize != own {
            return Err(r.malformed(at, "span entry out of order"));
        }
        let kind = r.u8()?;
        r.span_index(own)?;
        r.span_index(own)?;
        match kind {
            ENTRY_LOCATED_AT => {}
            ENTRY_JOIN => {
                r.span_index(own)?;
            }
            _ => return Err(r.malformed(at + 4, "unknown span kind")),
        }
        Ok(())
    }
    r.pos = at;
    match first_wrong(r, at, own) {
        Err(e) => e,
        Ok(()) => r.malformed(at, "unreadable span entry"),
    }
}

/// The trees of one stream, decoded as the stream is collected: no tree is stored on the way,
/// and a group's children are collected by a nested `Trees` before the group is built.
///
/// Like `encode`, this runs unoptimised in users' builds, where every call costs: a well-formed
/// token's fixed fields are matched off the unread bytes by one slice pattern, with one length
/// check and no call or `Result` per field, and a tree is passed on as an `Option`. Whatever
/// does not match is read again by `refuse`, field by field, for its error. The first error ends
/// the stream (and every enclosing one) and is kept in `error`.
struct Trees<'t, 'a, B: Build> {
    r: &'t mut Reader<'a>,
    spans: &'t [B::Span],
    build: &'t B,
    /// The trees this stream still has.
    remaining: usize,
    /// How many groups enclose this stream.
    depth: usize,
    /// Where the first error goes, shared by the nested streams (the stream is passed by value
    /// to be collected: through a `&mut` every tree would cost one more call).
    error: &'t mut Option<String>,
}

impl<B: Build> Iterator for Trees<'_, '_, B> {
    type Item = B::Tree;

    fn next(&mut self) -> Option<B::Tree> {
        if self.remaining == 0 {
            return None;
        }
        self.remaining -= 1;
        let tree = self.tree();
        if tree.is_none() {
            self.remaining = 0;
        }
        tree
    }

    /// The count the buffer gives, so that the stream is allocated once; fewer only after an
    /// error, when the stream is dropped.
    fn size_hint(&self) -> (usize, Option<usize>) {
        (self.remaining, Some(self.remaining))
    }

    /// What collecting a stream calls: one loop here, instead of a call to `next` per tree.
    fn fold<A, F: FnMut(A, B::Tree) -> A>(mut self, init: A, mut f: F) -> A {
        let mut acc = init;
        while self.remaining > 0 {
            self.remaining -= 1;
            match self.tree() {
                Some(tree) => acc = f(acc, tree),
                None => break,
            }
        }
        acc
    }
}

impl<B: Build> Trees<'_, '_, B> {
    /// The next tree; `None` once the error is in `error`.
    fn tree(&mut self) -> Option<B::Tree> {
        let buffer = self.r.buffer;
        let at = self.r.pos;
        let spans = self.spans;
        // Each arm reads its token's fixed fields; it builds the token when they are valid and
        // the text they announce fits, and otherwise falls through to `refuse`.
        match buffer[at..] {
            [KIND_PUNCT, s0, s1, s2, s3, ch, spacing @ (0 | 1), ..] => {
                let span = le32(s0, s1, s2, s3) as usize;
                if span < spans.len() && IDENT_BYTES[ch as usize] & PUNCT != 0 {
                    self.r.pos = at + 7;
                    let spacing = if spacing == 1 {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    return Some(self.build.punct(ch as char, spacing, &spans[span]));
                }
            }
            [KIND_IDENT, s0, s1, s2, s3, raw @ (0 | 1), n0, n1, n2, n3, ..] => {
                let span = le32(s0, s1, s2, s3) as usize;
                let n = le32(n0, n1, n2, n3) as usize;
                if span < spans.len() && n <= buffer.len() - at - 10 {
                    let end = at + 10 + n;
                    let bytes = &buffer[at + 10..end];
                    let class = ident_class(bytes);
                    if class & (BAD_START | REFUSED | NON_ASCII) == 0 && raw == 0 {
                        self.r.pos = end;
                        // SAFETY: every byte is below 0x80 (no `NON_ASCII` class): ASCII is
                        // UTF-8.
                        let text = unsafe { std::str::from_utf8_unchecked(bytes) };
                        return Some(self.build.ident(text, false, &spans[span]));
                    }
                    return self.other_ident(at, bytes, raw == 1, class, span);
                }
            }
            [KIND_LITERAL, s0, s1, s2, s3, n0, n1, n2, n3, ..] => {
                let span = le32(s0, s1, s2, s3) as usize;
                let n = le32(n0, n1, n2, n3) as usize;
                if span < spans.len() && n <= buffer.len() - at - 9 {
                    return self.literal(at, &buffer[at + 9..at + 9 + n], span);
                }
            }
            // A compiler group takes one span; its delimiters' spans follow from it, but they
            // must still name spans.
            #[rustfmt::skip]
            [KIND_GROUP, s0, s1, s2, s3, delimiter @ 0..=3,
             _, _, _, _, _, _, _, _, _, _, _, _, ..] => {
                if let [o0, o1, o2, o3, c0, c1, c2, c3, n0, n1, n2, n3, ..] = buffer[at + 6..] {
                    let span = le32(s0, s1, s2, s3) as usize;
                    let open = le32(o0, o1, o2, o3) as usize;
                    let close = le32(c0, c1, c2, c3) as usize;
                    let children = le32(n0, n1, n2, n3) as usize;
                    let n = spans.len();
                    let fit = (buffer.len() - at - 18) / MIN_TREE_BYTES;
                    if span < n && open < n && close < n && children <= fit {
                        return self.group(at, delimiter, span, children);
                    }
                }
            },
            _ => {}
        }
        self.refuse(at)
    }

    /// An identifier that is not plain ASCII or is raw, or no identifier at all.
    fn other_ident(
        &mut self,
        at: usize,
        bytes: &[u8],
        raw: bool,
        class: u8,
        span: usize,
    ) -> Option<B::Tree> {
        let text = if class & NON_ASCII == 0 {
            // SAFETY: every byte is below 0x80: ASCII is UTF-8.
            unsafe { std::str::from_utf8_unchecked(bytes) }
        } else {
            match std::str::from_utf8(bytes) {
                Ok(text) => text,
                Err(_) => return self.fail(at + 10, "text is not UTF-8"),
            }
        };
        let ident = match ident_form(text, raw, class) {
            Ok(IdentForm::Ascii) => Ok(self.build.ident(text, raw, &self.spans[span])),
            Ok(form) => self
                .build
                .other_ident(text, raw, form, &self.spans[span], span as u32),
            Err(e) => Err(e),
        };
        match ident {
            Ok(ident) => {
                self.r.pos = at + 10 + bytes.len();
                Some(ident)
            }
            Err(e) => self.fail(at, &e),
        }
    }

    fn literal(&mut self, at: usize, bytes: &[u8], span: usize) -> Option<B::Tree> {
        let text = match std::str::from_utf8(bytes) {
            Ok(text) => text,
            Err(_) => return self.fail(at + 9, "text is not UTF-8"),
        };
        let literal = match check_literal(text) {
            Ok(()) => self.build.literal(text, &self.spans[span]),
            Err(e) => Err(e),
        };
        match literal {
            Ok(literal) => {
                self.r.pos = at + 9 + bytes.len();
                Some(literal)
            }
            Err(e) => self.fail(at, &e),
        }
    }

    fn group(&mut self, at: usize, delimiter: u8, span: usize, children: usize) -> Option<B::Tree> {
        if self.depth >= MAX_OUTPUT_NESTING {
            return self.fail(at, "groups nest too deeply");
        }
        self.r.pos = at + 18;
        let delimiter = match delimiter {
            0 => Delimiter::Parenthesis,
            1 => Delimiter::Brace,
            2 => Delimiter::Bracket,
            _ => Delimiter::None,
        };
        let stream = self.build.stream(Trees {
            r: &mut *self.r,
            spans: self.spans,
            build: self.build,
            remaining: children,
            depth: self.depth + 1,
            error: &mut *self.error,
        });
        if self.error.is_some() {
            return None;
        }
        Some(self.build.group(delimiter, stream, &self.spans[span]))
    }

    #[cold]
    fn fail(&mut self, at: usize, what: &str) -> Option<B::Tree> {
        *self.error = Some(self.r.malformed(at, what));
        None
    }

    /// The error for the token at `at`, whose fixed fields did not match: they are read again
    /// one at a time, in order, up to the first that is wrong.
    #[cold]
    fn refuse(&mut self, at: usize) -> Option<B::Tree> {
        fn first_wrong(r: &mut Reader<'_>, at: usize, spans: usize) -> Result<(), String> {
            if r.left() < 5 {
                return Err(r.truncated(&[1, 4]));
            }
            let kind = r.take_u8();
            if r.take_u32() as usize >= spans {
                return Err(r.malformed(at + 1, "unknown span id"));
            }
            match kind {
                KIND_IDENT => {
                    if r.u8()? > 1 {
                        return Err(r.malformed(at + 5, "bad raw flag"));
                    }
                    r.text()?;
                }
                KIND_PUNCT => {
                    if r.left() < 2 {
                        return Err(r.truncated(&[1, 1]));
                    }
                    let ch = r.take_u8();
                    if r.take_u8() > 1 {
                        return Err(r.malformed(at + 6, "bad spacing"));
                    }
                    if IDENT_BYTES[ch as usize] & PUNCT == 0 {
                        return Err(r.malformed(at + 5, "invalid punctuation character"));
                    }
                }
                KIND_LITERAL => {
                    r.text()?;
                }
                KIND_GROUP => {
                    if r.left() < 9 {
                        return Err(r.truncated(&[1, 4, 4]));
                    }
                    if r.take_u8() > 3 {
                        return Err(r.malformed(at + 5, "bad delimiter"));
                    }
                    if r.take_u32() as usize >= spans {
                        return Err(r.malformed(at + 6, "unknown span id"));
                    }
                    if r.take_u32() as usize >= spans {
                        return Err(r.malformed(at + 10, "unknown span id"));
                    }
                    r.count(MIN_TREE_BYTES)?;
                }
                _ => return Err(r.malformed(at, "unknown token kind")),
            }
            Ok(())
        }
        self.r.pos = at;
        let message = match first_wrong(self.r, at, self.spans.len()) {
            Err(e) => e,
            Ok(()) => self.r.malformed(at, "unreadable token"),
        };
        *self.error = Some(message);
        None
    }
}

/// A little-endian u32 from its bytes.
#[inline(always)]
fn le32(a: u8, b: u8, c: u8, d: u8) -> u32 {
    a as u32 | (b as u32) << 8 | (c as u32) << 16 | (d as u32) << 24
}

/// What each byte may be in an identifier, one of `START`, `DIGIT`, `NON_ASCII` and
/// `REFUSED`, so that a text's bytes can be classed by or-ing theirs; and `PUNCT` for the
/// characters `Punct::new` accepts. A static, not a const: unoptimised code copies a const array
/// onto the stack at every use.
static IDENT_BYTES: [u8; 256] = ident_bytes();
const START: u8 = 1;
const DIGIT: u8 = 2;
const NON_ASCII: u8 = 4;
const REFUSED: u8 = 8;
const PUNCT: u8 = 16;
/// Not a byte's class: set by `ident_class` when the first byte cannot start an identifier.
const BAD_START: u8 = 32;

const fn ident_bytes() -> [u8; 256] {
    let mut table = [REFUSED; 256];
    let mut b = 0;
    while b < 256 {
        let c = b as u8;
        table[b] = if c >= 0x80 {
            NON_ASCII
        } else if c.is_ascii_alphabetic() || c == b'_' {
            START
        } else if c.is_ascii_digit() {
            DIGIT
        } else if matches!(
            c,
            b'=' | b'<'
                | b'>'
                | b'!'
                | b'~'
                | b'+'
                | b'-'
                | b'*'
                | b'/'
                | b'%'
                | b'^'
                | b'&'
                | b'|'
                | b'@'
                | b'.'
                | b','
                | b';'
                | b':'
                | b'#'
                | b'$'
                | b'?'
                | b'\''
        ) {
            REFUSED | PUNCT
        } else {
            REFUSED
        };
        b += 1;
    }
    table
}

/// What `check_ident` found an identifier's text to be.
#[derive(Clone, Copy, PartialEq, Eq)]
enum IdentForm {
    Ascii,
    /// Not ASCII: whether it is an identifier is the compiler's to say.
    Unicode,
    DollarCrate,
}

/// Refuses identifier text that the compiler's constructors would panic on, in one pass over its
/// bytes. Which non-ASCII characters make an identifier is left to the compiler's lexer (see
/// `Compiler::ident`). The decoder makes the same two steps with the UTF-8 check between them,
/// needed only when a byte is not ASCII.
#[cfg(test)]
fn check_ident(text: &str, raw: bool) -> Result<IdentForm, String> {
    ident_form(text, raw, ident_class(text.as_bytes()))
}

/// The classes of an identifier's bytes or-ed, with `BAD_START` when it is empty or its first
/// byte is a digit or refused.
fn ident_class(bytes: &[u8]) -> u8 {
    // Slice patterns, four bytes a round and one match for the rest: no call in the
    // unoptimised loop.
    let mut class = match *bytes {
        [first, ..] if IDENT_BYTES[first as usize] & (DIGIT | REFUSED) == 0 => 0,
        _ => BAD_START,
    };
    let mut rest = bytes;
    while let [a, b, c, d, ref tail @ ..] = *rest {
        class |= IDENT_BYTES[a as usize]
            | IDENT_BYTES[b as usize]
            | IDENT_BYTES[c as usize]
            | IDENT_BYTES[d as usize];
        rest = tail;
    }
    match *rest {
        [a, b, c] => {
            class | IDENT_BYTES[a as usize] | IDENT_BYTES[b as usize] | IDENT_BYTES[c as usize]
        }
        [a, b] => class | IDENT_BYTES[a as usize] | IDENT_BYTES[b as usize],
        [a] => class | IDENT_BYTES[a as usize],
        _ => class,
    }
}

/// `check_ident` on the class `ident_class` gave the text's bytes.
fn ident_form(text: &str, raw: bool, class: u8) -> Result<IdentForm, String> {
    let valid = class & (BAD_START | REFUSED) == 0;
    if valid && !(raw && NOT_RAW.contains(&text)) {
        return Ok(if class & NON_ASCII == 0 {
            IdentForm::Ascii
        } else {
            IdentForm::Unicode
        });
    }
    // Only the compiler makes `$crate`, never raw (see `Compiler::ident`).
    if text == "$crate" && !raw {
        return Ok(IdentForm::DollarCrate);
    }
    let written = if raw {
        format!("r#{text}")
    } else {
        text.to_owned()
    };
    Err(format!("invalid identifier `{written}`"))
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

/// A literal that the compiler's own constructors build with exactly its text. They run in the
/// macro, where `Literal::from_str` asks the compiler's lexer, which opens a new source file per
/// call.
#[derive(Debug, PartialEq, Eq)]
enum Plain<'a> {
    /// A string of printable ASCII without escapes or quotes, for `Literal::string`.
    Str(&'a str),
    /// An unsuffixed decimal integer below 10^19 without leading zeros.
    Int(u64),
}

fn plain_literal(text: &str) -> Option<Plain<'_>> {
    let bytes = text.as_bytes();
    let n = bytes.len();
    if n >= 2 && bytes[0] == b'"' && bytes[n - 1] == b'"' {
        let mut i = 1;
        while i < n - 1 {
            match bytes[i] {
                b'"' | b'\\' | b'\'' => return None,
                b' '..=b'~' => {}
                _ => return None,
            }
            i += 1;
        }
        return Some(Plain::Str(&text[1..n - 1]));
    }
    if n == 0 || n > 19 || (bytes[0] == b'0' && n > 1) {
        return None;
    }
    let mut value: u64 = 0;
    let mut i = 0;
    while i < n {
        let digit = bytes[i].wrapping_sub(b'0');
        if digit > 9 {
            return None;
        }
        value = value * 10 + digit as u64;
        i += 1;
    }
    Some(Plain::Int(value))
}

/// Builds compiler tokens.
struct Compiler<'a> {
    input: &'a InputSpans,
}

impl Build for Compiler<'_> {
    type Span = Span;
    type Tree = TokenTree;
    type Stream = TokenStream;

    fn located_at(&self, resolution: &Span, location: &Span) -> Span {
        resolution.located_at(*location)
    }

    fn ident(&self, text: &str, raw: bool, span: &Span) -> TokenTree {
        TokenTree::Ident(if raw {
            Ident::new_raw(text, *span)
        } else {
            Ident::new(text, *span)
        })
    }

    fn other_ident(
        &self,
        text: &str,
        raw: bool,
        form: IdentForm,
        span: &Span,
        id: u32,
    ) -> Result<TokenTree, String> {
        if form == IdentForm::DollarCrate {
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
        TokenTree::Punct(punct)
    }

    fn literal(&self, text: &str, span: &Span) -> Result<TokenTree, String> {
        let mut literal = match plain_literal(text) {
            Some(Plain::Str(value)) => Literal::string(value),
            Some(Plain::Int(value)) => Literal::u64_unsuffixed(value),
            None => Literal::from_str(text).map_err(|_| format!("invalid literal `{text}`"))?,
        };
        literal.set_span(*span);
        Ok(TokenTree::Literal(literal))
    }

    fn stream(&self, trees: impl Iterator<Item = TokenTree>) -> TokenStream {
        trees.collect()
    }

    fn group(&self, delimiter: Delimiter, stream: TokenStream, span: &Span) -> TokenTree {
        let mut group = Group::new(delimiter, stream);
        group.set_span(*span);
        TokenTree::Group(group)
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

/// A cursor over the engine's output. The checked reads return an error at the buffer's end;
/// the `take_` reads follow a check of `left`, and are inlined even unoptimised.
struct Reader<'a> {
    buffer: &'a [u8],
    pos: usize,
}

impl<'a> Reader<'a> {
    fn malformed(&self, at: usize, what: &str) -> String {
        format!("malformed output ({what} at byte {at})")
    }

    /// The error for fields of these sizes, read from here, that do not all fit: truncated at
    /// the first one that does not.
    #[cold]
    fn truncated(&self, fields: &[usize]) -> String {
        let mut at = self.pos;
        for &size in fields {
            if self.buffer.len() - at < size {
                break;
            }
            at += size;
        }
        self.malformed(at, "truncated")
    }

    #[inline(always)]
    fn left(&self) -> usize {
        self.buffer.len() - self.pos
    }

    #[inline(always)]
    fn take_u8(&mut self) -> u8 {
        let v = self.buffer[self.pos];
        self.pos += 1;
        v
    }

    #[inline(always)]
    fn take_u32(&mut self) -> u32 {
        let (b, p) = (self.buffer, self.pos);
        self.pos = p + 4;
        b[p] as u32 | (b[p + 1] as u32) << 8 | (b[p + 2] as u32) << 16 | (b[p + 3] as u32) << 24
    }

    fn bytes(&mut self, n: usize) -> Result<&'a [u8], String> {
        if self.left() < n {
            return Err(self.truncated(&[n]));
        }
        let at = self.pos;
        self.pos += n;
        Ok(&self.buffer[at..at + n])
    }

    fn u8(&mut self) -> Result<u8, String> {
        if self.left() < 1 {
            return Err(self.truncated(&[1]));
        }
        Ok(self.take_u8())
    }

    fn u16(&mut self) -> Result<u16, String> {
        let b = self.bytes(2)?;
        Ok(u16::from_le_bytes([b[0], b[1]]))
    }

    fn u32(&mut self) -> Result<u32, String> {
        if self.left() < 4 {
            return Err(self.truncated(&[4]));
        }
        Ok(self.take_u32())
    }

    /// A count of items of at least `min_bytes` each, refused when they cannot fit.
    fn count(&mut self, min_bytes: usize) -> Result<usize, String> {
        let at = self.pos;
        let n = self.u32()? as usize;
        if n > self.left() / min_bytes {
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
        match std::str::from_utf8(self.bytes(n)?) {
            Ok(text) => Ok(text),
            Err(_) => Err(self.malformed(at, "text is not UTF-8")),
        }
    }
}

/// Builds a compact dump instead of compiler tokens: spans as their ids, `r<l` for a span
/// located at another, puncts with `~` when joint.
struct Dump;

impl Build for Dump {
    type Span = String;
    type Tree = String;
    type Stream = String;

    fn located_at(&self, resolution: &String, location: &String) -> String {
        format!("{resolution}<{location}")
    }

    fn ident(&self, text: &str, raw: bool, span: &String) -> String {
        format!("{}{text}@{span}", if raw { "r#" } else { "" })
    }

    fn other_ident(
        &self,
        text: &str,
        raw: bool,
        _: IdentForm,
        span: &String,
        _: u32,
    ) -> Result<String, String> {
        Ok(self.ident(text, raw, span))
    }

    fn punct(&self, ch: char, spacing: Spacing, span: &String) -> String {
        let joint = if spacing == Spacing::Joint { "~" } else { "" };
        format!("{ch}{joint}@{span}")
    }

    fn literal(&self, text: &str, span: &String) -> Result<String, String> {
        Ok(format!("{text}@{span}"))
    }

    /// Through `fold`, as `TokenStream::from_iter` reads a stream.
    fn stream(&self, trees: impl Iterator<Item = String>) -> String {
        trees.fold(String::new(), |stream, tree| {
            if stream.is_empty() {
                tree
            } else {
                stream + " " + &tree
            }
        })
    }

    fn group(&self, delimiter: Delimiter, stream: String, span: &String) -> String {
        let (open, close) = match delimiter {
            Delimiter::Parenthesis => ("(", ")"),
            Delimiter::Brace => ("{", "}"),
            Delimiter::Bracket => ("[", "]"),
            Delimiter::None => ("<", ">"),
        };
        format!("{open}@{span} {stream} {close}")
    }
}

/// The decoder's reading of an output buffer as text, with plain span names (ids) for the first
/// `inputs` ids.
pub(crate) fn dump(buffer: &[u8], inputs: usize) -> Result<String, String> {
    let spans: Vec<String> = (0..inputs).map(|id| id.to_string()).collect();
    decode_with(buffer, &spans, &Dump)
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
            .group(4, 1, 4)
            .ident(2, "try", 1)
            .ident(2, "é", 0)
            .literal(0, b"-1i8")
            .group(0, 3, 1)
            .literal(2, "\"é\"".as_bytes());
        assert_eq!(
            dump(&buffer.0, 3).unwrap(),
            "impl@0<2 '~@1 a@1 {@0<2 r#try@2 é@2 -1i8@0 <@0 \"é\"@2 > }"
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
                // Classed as not ASCII before it is read as UTF-8.
                "utf8 ident",
                one(Bytes::default().u8(KIND_IDENT).u32(0).u8(0).str(b"a\xff")),
                "malformed output (text is not UTF-8 at byte 30)",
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

    #[test]
    fn plain_literals_are_only_those_the_constructors_write_back_alike() {
        let cases = [
            (
                "\"cannot open {path:?}\"",
                Some(Plain::Str("cannot open {path:?}")),
            ),
            ("\"\"", Some(Plain::Str(""))),
            ("\" ~\"", Some(Plain::Str(" ~"))),
            ("0", Some(Plain::Int(0))),
            ("42", Some(Plain::Int(42))),
            (
                "9999999999999999999",
                Some(Plain::Int(9_999_999_999_999_999_999)),
            ),
            // Escapes, quotes and non-ASCII would come back written differently.
            ("\"a\\nb\"", None),
            ("\"it's\"", None),
            ("\"\u{e9}\"", None),
            ("\"é\"", None),
            ("\"tab\there\"", None),
            ("\"", None),
            ("r\"raw\"", None),
            ("b\"bytes\"", None),
            ("'c'", None),
            ("\"s\"suffix", None),
            // Integers the constructors would write otherwise, or cannot hold.
            ("", None),
            ("007", None),
            ("0x1f", None),
            ("1_000", None),
            ("1u8", None),
            ("-1", None),
            ("1.5", None),
            ("10000000000000000000", None),
        ];
        for (text, plain) in cases {
            assert_eq!(plain_literal(text), plain, "{text}");
        }
    }

    #[test]
    fn identifier_text_is_classed_in_one_pass() {
        let ascii = Ok(IdentForm::Ascii);
        let cases: [(&str, bool, Result<IdentForm, ()>); 16] = [
            ("a", false, ascii),
            ("_", false, ascii),
            ("a9_Z", false, ascii),
            ("__private21", false, ascii),
            ("r#type", false, Err(())),
            ("type", true, ascii),
            ("self", true, Err(())),
            ("é", false, Ok(IdentForm::Unicode)),
            ("aé9", false, Ok(IdentForm::Unicode)),
            ("9a", false, Err(())),
            ("a-b", false, Err(())),
            ("a\0", false, Err(())),
            ("", false, Err(())),
            ("$crate", false, Ok(IdentForm::DollarCrate)),
            ("$crate", true, Err(())),
            ("a$", false, Err(())),
        ];
        for (text, raw, form) in cases {
            assert!(
                check_ident(text, raw).map_err(|_| ()) == form,
                "{text} {raw}"
            );
        }
    }

    #[test]
    fn wire_keeps_its_bytes_as_it_grows() {
        let mut out = Wire {
            bytes: vec![0; 4],
            len: 0,
        };
        out.put([1, 2, 3]);
        let _ = write!(out, "abcdefgh");
        out.put([9; 20]);
        // The 24 bytes after 3..7 become the length there.
        assert!(out.patch_len(3));
        let mut expected = vec![1, 2, 3, 24, 0, 0, 0];
        expected.extend_from_slice(b"efgh");
        expected.extend_from_slice(&[9; 20]);
        assert_eq!(&out.bytes[..out.len], &expected[..]);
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
