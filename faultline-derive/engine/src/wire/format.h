// The wire format's constants: the one home of each, on the engine's side. The Rust side
// (faultline-bridge/src/wire.rs) spells the same constants; the engine suite's WireFormat test
// reads that file and fails when a value differs or a name is missing there. The layout the
// constants describe is in wire.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace faultline::wire {

/// The format version written in both headers; a buffer of another version is rejected.
inline constexpr uint16_t VERSION = 1;
/// The magic bytes opening an input buffer and an output buffer.
inline constexpr uint8_t INPUT_MAGIC[4] = {'F', 'L', 'W', 'I'};
inline constexpr uint8_t OUTPUT_MAGIC[4] = {'F', 'L', 'W', 'O'};
/// How deep groups may nest in an output buffer. Output wraps the input's tokens (at most
/// MAX_NESTING deep) in a few levels of impl, fn and match bodies.
inline constexpr size_t MAX_OUTPUT_NESTING = 512;

/// A tree's kind byte.
inline constexpr uint8_t KIND_IDENT = 0;
inline constexpr uint8_t KIND_PUNCT = 1;
inline constexpr uint8_t KIND_LITERAL = 2;
inline constexpr uint8_t KIND_GROUP = 3;
/// A derived span entry's kind byte.
inline constexpr uint8_t ENTRY_LOCATED_AT = 0;
inline constexpr uint8_t ENTRY_JOIN = 1;

/// The smallest encodings of a tree (a punct) and a span entry (a located-at): a count is checked
/// against them before it drives any loop or allocation.
inline constexpr size_t MIN_TREE_BYTES = 7;
inline constexpr size_t MIN_ENTRY_BYTES = 13;

}  // namespace faultline::wire
