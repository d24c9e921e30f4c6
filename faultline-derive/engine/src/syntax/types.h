// Paths and types: the syntax tree of the language's full type grammar and of expression paths,
// and their parser. Every node keeps the tokens it was parsed from (`tokens`), so printing a node
// gives back what the user wrote, with its spans.
#pragma once

#include "syntax/cursor.h"

namespace faultline {

struct Type;

/// A lifetime `'name`: `ident` holds the name without the apostrophe.
struct Lifetime {
  FL_MOVE_BUILT_MEMBERS(Lifetime);
  Span apostrophe;
  Ident ident;
  TokenStream tokens;
};

/// One generic argument inside `<...>`.
struct GenericArgument {
  FL_BUILT_MEMBERS(GenericArgument);
  enum class Kind : uint8_t {
    Lifetime,    // 'a
    Type,        // T
    Const,       // 3, { N + 1 }, -1
    AssocType,   // Item = T (also Item<'a> = T)
    AssocConst,  // N = 3
    Constraint,  // Item: Bound
  };
  Kind kind = Kind::Type;
  Lifetime lifetime;   // Lifetime
  Vec<Type> ty;        // Type: the type; AssocType: the bound type (one element)
  Ident ident;         // AssocType, AssocConst, Constraint: the name
  TokenStream tokens;  // the whole argument as written
};

/// One segment of a path: `ident`, `ident<args>`, `ident::<args>` or `ident(A, B) -> C`.
struct PathSegment {
  FL_BUILT_MEMBERS(PathSegment);
  enum class Arguments : uint8_t { None, AngleBracketed, Parenthesized };
  Ident ident;
  Arguments arguments = Arguments::None;
  bool turbofish = false;     // written `::<...>`
  Vec<GenericArgument> args;  // AngleBracketed
  Vec<Type> inputs;           // Parenthesized: the argument types
  Vec<Type> output;           // Parenthesized: the return type, if written (0 or 1)
  TokenStream tokens;
};

/// A path `a::b::<C>::d`, possibly with a leading `::`. In a qualified path `<Q as Trait>::x`
/// the segments are Trait's followed by `x`, and `tokens` holds the whole path from the `<`.
struct Path {
  FL_MOVE_BUILT_MEMBERS(Path);
  bool leading_colon = false;
  Vec<PathSegment> segments;
  TokenStream tokens;
};

/// The qualified-self part of `<Q as Trait>::rest` (or `<Q>::rest`): `ty` is Q, `position` the
/// number of segments of the path that belong to `Trait` (0 without `as`).
struct QSelf {
  FL_MOVE_BUILT_MEMBERS(QSelf);
  Vec<Type> ty;  // one element
  size_t position = 0;
};

/// A type of the language's full type grammar.
struct Type {
  FL_MOVE_BUILT_MEMBERS(Type);
  enum class Kind : uint8_t {
    Path,         // T, Vec<T>, <T as Trait>::Item
    Reference,    // &'a mut T
    Ptr,          // *const T, *mut T
    Slice,        // [T]
    Array,        // [T; N]
    Tuple,        // (), (T,), (A, B)
    Paren,        // (T)
    Never,        // !
    Infer,        // _
    BareFn,       // for<'a> unsafe extern "C" fn(A, ...) -> B
    TraitObject,  // dyn Trait + 'a, or a bare trait object
    ImplTrait,    // impl Trait
    Macro,        // m!(...)
    Group,        // an invisible group from a macro_rules fragment
  };
  Kind kind = Kind::Path;
  Opt<QSelf> qself;         // Path
  Path path;                // Path, Macro (the macro's path)
  Opt<Lifetime> lifetime;   // Reference: the explicit lifetime
  bool mutability = false;  // Reference, Ptr (`*mut`)
  Vec<Type> elems;          // Reference/Ptr/Slice/Array/Paren/Group: one; Tuple: all
  TokenStream len;          // Array: the length expression after the `;`
  TokenStream tokens;       // the whole type as written
};

/// The type an invisible group holds (through any number of them); `ty` itself otherwise.
const Type& strip_groups(const Type& ty);

/// An expression path `a::b`, `Vec::<u8>::new`, `<T as Trait>::f`.
struct ExprPath {
  FL_MOVE_BUILT_MEMBERS(ExprPath);
  Opt<QSelf> qself;
  Path path;
  TokenStream tokens;
};

/// A type; with `allow_plus` false, a top-level `dyn A + B` stops before the `+`.
Result<Type> parse_type(Cursor& cursor, bool allow_plus = true);

/// A path in expression position (turbofish generics, optional `<Q as Trait>::` qualification).
/// An invisible group that holds exactly such a path is read as the path; its tokens are then
/// the group itself.
Result<ExprPath> parse_expr_path(Cursor& cursor);

/// `::<args>` at the cursor, with the args parsed as generic arguments.
Result<Vec<GenericArgument>> parse_turbofish(Cursor& cursor);

/// Generic arguments between `<` and `>` (the cursor is at the `<`).
Result<Vec<GenericArgument>> parse_angle_bracketed_args(Cursor& cursor);

/// The type is a path whose last segment is `Backtrace` without generic arguments.
bool type_is_backtrace(const Type& ty);

/// The printed text of a type, e.g. for tests.
Str to_string(const Type& ty);

}  // namespace faultline
