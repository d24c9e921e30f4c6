// The wire format between the Rust bridge and the engine: token trees and spans in
// one byte buffer each way. faultline-bridge/src/wire.rs is the other half and must agree.
//
// Integers are little-endian and fixed width (u8, u16, u32). A string is a u32 byte length
// followed by that many bytes of UTF-8.
//
// Input buffer (Rust -> engine):
//   magic     4 bytes "FLWI"
//   version   u16, VERSION
//   reserved  u16, 0
//   count     u32, number of top-level token trees
//   trees     count x tree
// Span ids are numbered in input order: 0 is the call site, then every tree takes the next id,
// a group three (its whole span, its open delimiter, its close delimiter), before its children.
//
// Output buffer (engine -> Rust):
//   magic     4 bytes "FLWO"
//   version   u16, VERSION
//   reserved  u16, 0
//   inputs    u32, number of input spans the output may name, call site included: the first
//             derived id (1 when the input was refused: then no input span is named)
//   derived   u32, number of derived span entries
//   entries   derived x entry, with ids inputs, inputs + 1, ... in order
//   count     u32, number of top-level token trees
//   trees     count x tree, span ids below inputs + derived
// entry:
//   id        u32
//   kind      u8: 0 located-at, 1 join
//   located-at: resolution u32, location u32 (resolution of one span, location of the other)
//   join:       a u32, b u32, fallback u32 (the join of a and b, or fallback where spans cannot
//               be joined)
//   Every id an entry names is smaller than the entry's own id.
//
// tree:
//   kind      u8: 0 ident, 1 punct, 2 literal, 3 group
//   span      u32 (for a group, the span of the whole group)
//   ident:    raw u8 (0 or 1), text string (without `r#`)
//   punct:    char u8 (one of = < > ! ~ + - * / % ^ & | @ . , ; : # $ ? '), spacing u8
//             (0 alone, 1 joint)
//   literal:  text string (the literal as written, suffix included)
//   group:    delimiter u8 (0 parenthesis, 1 brace, 2 bracket, 3 none), open span u32,
//             close span u32, children u32, then that many trees
#pragma once

#include "tokens/error.h"
#include "tokens/token.h"
#include "wire/format.h"

namespace faultline::wire {

/// Decodes an input buffer, registering every input span in `spans` (which must hold only the
/// call site) with SpanTable::add_input in order, so that the buffer's ids are the table's ids.
/// A malformed buffer (bad header, truncation, unknown kind, wrong length or count, invalid
/// UTF-8, an identifier or punctuation character that cannot be a token, a span id out of
/// order, trailing bytes) gives an error at the call site naming the problem and its byte
/// offset. Groups nested deeper than MAX_NESTING give "nesting too deep" at the span of the
/// first group past the bound: that error is about the user's code and is reported as such.
/// `text` says whether identifiers and literals point into the buffer (it must then outlive
/// every token of the expansion, as the compiler's buffer does during the call) or are copied
/// into the expansion's text arena.
enum class InputText : uint8_t { Copied, Borrowed };
Result<TokenStream> decode_input(const uint8_t* data, size_t len, SpanTable& spans,
                                 InputText text = InputText::Copied);

/// Encodes the output tokens and the spans `spans` derived after its input spans. Spans of
/// other kinds that come after the input spans (lexed source spans) are sent as the call site.
/// When the tokens cannot be sent as they are (a span id outside the table, a derived span
/// naming a later one, a token that cannot be built, nesting deeper than MAX_OUTPUT_NESTING),
/// the buffer holds a compile error naming the engine instead, so it is always well formed.
Vec<uint8_t> encode_output(const TokenStream& tokens, const SpanTable& spans);

}  // namespace faultline::wire
