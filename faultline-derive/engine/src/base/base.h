// The engine's own plain containers: a string view, an owning string, a growable array, an
// optional value and a string index.
//
// The engine is compiled inside every build of a crate that uses the derive, so it keeps the
// standard library's heavy headers off its include paths: these types are built on the C
// library and <new> and instantiate little. Vec relocates its elements with realloc, so an
// element type must not point into itself (no engine type does; none of them holds a standard
// container).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace faultline {

// The containers' one-line accessors are inlined even in unoptimised builds (g++ and clang honour
// the attribute at -O0): a call and an out-of-line copy per instance cost more than the load.
// For the same reason the templates here move and forward with casts: std::move and std::forward
// are calls at -O0 (g++ before 14), and one more function for every type moved.
#if defined(__GNUC__) || defined(__clang__)
#define FL_INLINE [[gnu::always_inline]]
#else
#define FL_INLINE
#endif

// The type traits the containers ask, straight from the compiler: <type_traits> and <utility>
// together take a third of the time every unit spends on the C++ library's headers, and the
// engine needs four traits and a cast from them. g++, clang and MSVC all have these built-ins
// (g++ before 14 names the destructor test by its older name).
#define FL_TRIVIALLY_COPYABLE(T) __is_trivially_copyable(T)
#define FL_TRIVIALLY_CONSTRUCTIBLE(T) __is_trivially_constructible(T)
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 14
#define FL_TRIVIALLY_DESTRUCTIBLE(T) __has_trivial_destructor(T)
#else
#define FL_TRIVIALLY_DESTRUCTIBLE(T) __is_trivially_destructible(T)
#endif

template <class T>
struct RemoveReference {
  using type = T;
};
template <class T>
struct RemoveReference<T&> {
  using type = T;
};
template <class T>
struct RemoveReference<T&&> {
  using type = T;
};

/// std::move as a cast, for the same reason: the code above the containers moves with it.
#define FL_MOVE(x) static_cast<typename ::faultline::RemoveReference<decltype(x)>::type&&>(x)

class Str;

/// A view of characters owned elsewhere.
class StrView {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  constexpr StrView() = default;
  FL_INLINE constexpr StrView(const char* data, size_t size) : data_(data), size_(size) {}
  /// A NUL-terminated string.
  constexpr StrView(const char* text)  // NOLINT(google-explicit-constructor)
      : data_(text), size_(text ? length_of(text) : 0) {}
  /// Anything that holds characters contiguously (Str, and the standard strings in tests).
  template <class S,
            class = decltype(static_cast<const char*>(static_cast<const S*>(nullptr)->data())),
            class = decltype(static_cast<const S*>(nullptr)->size())>
  StrView(const S& s)  // NOLINT(google-explicit-constructor)
      : data_(s.data()), size_(static_cast<size_t>(s.size())) {}

  FL_INLINE constexpr const char* data() const { return data_; }
  FL_INLINE constexpr size_t size() const { return size_; }
  FL_INLINE constexpr size_t length() const { return size_; }
  FL_INLINE constexpr bool empty() const { return size_ == 0; }
  FL_INLINE constexpr char operator[](size_t i) const { return data_[i]; }
  FL_INLINE constexpr char front() const { return data_[0]; }
  FL_INLINE constexpr char back() const { return data_[size_ - 1]; }
  FL_INLINE constexpr const char* begin() const { return data_; }
  FL_INLINE constexpr const char* end() const { return data_ + size_; }

  FL_INLINE constexpr void remove_prefix(size_t n) {
    data_ += n;
    size_ -= n;
  }
  constexpr void remove_suffix(size_t n) { size_ -= n; }
  /// The characters from `pos`, at most `n` of them (`pos` clamped to the size).
  constexpr StrView substr(size_t pos, size_t n = npos) const {
    if (pos > size_) pos = size_;
    if (n > size_ - pos) n = size_ - pos;
    return StrView(data_ + pos, n);
  }
  /// The first index of `c` at or after `pos`, or npos.
  size_t find(char c, size_t pos = 0) const;
  /// The first index of `needle` at or after `pos`, or npos.
  size_t find(StrView needle, size_t pos = 0) const;
  /// The last index of `c`, or npos.
  size_t rfind(char c) const;
  bool starts_with(StrView prefix) const {
    return size_ >= prefix.size_ && same(data_, prefix.data_, prefix.size_);
  }
  bool starts_with(char c) const { return size_ > 0 && data_[0] == c; }
  bool ends_with(StrView suffix) const {
    return size_ >= suffix.size_ && same(data_ + size_ - suffix.size_, suffix.data_, suffix.size_);
  }
  /// Negative, zero or positive as this view sorts before, with or after `other` (bytewise).
  int compare(StrView other) const;

  /// Byte-for-byte equality.
  bool equals(StrView other) const {
    return size_ == other.size_ && same(data_, other.data_, size_);
  }

 private:
  static constexpr size_t length_of(const char* text) {
    // At run time the C library's strlen: templates and messages are measured on every use.
    if (!__builtin_is_constant_evaluated()) return std::strlen(text);
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
  }
  static bool same(const char* a, const char* b, size_t n) {
    return n == 0 || std::memcmp(a, b, n) == 0;
  }

  const char* data_ = nullptr;
  size_t size_ = 0;
};

// GCC's flow analysis cannot follow Opt's flag through inlined moves of a Str and warns that
// the moved-from members may be uninitialized; they never are when read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

/// An owning, growable string of bytes, always NUL-terminated. Up to SMALL - 1 bytes live
/// inside the object (most identifiers and literals), longer text on the heap. No member points
/// into the object itself, so a Vec may move it bitwise.
class Str {
 public:
  static constexpr size_t npos = StrView::npos;
  static constexpr uint32_t SMALL = 16;

  Str() { small_[0] = 0; }
  Str(const char* text) : Str(StrView(text)) {}  // NOLINT(google-explicit-constructor)
  Str(const char* data, size_t size) : Str(StrView(data, size)) {}
  explicit Str(StrView text) {
    if (text.size() < SMALL) {
      // Most text is short: copied inline without a call.
      if (text.size()) std::memcpy(small_, text.data(), text.size());
      small_[text.size()] = 0;
      size_ = static_cast<uint32_t>(text.size());
    } else {
      small_[0] = 0;
      append(text);
    }
  }
  /// From the standard strings and views (for the tests, which use them).
  template <class S, class = typename S::traits_type>
  Str(const S& text) : Str(StrView(text.data(), text.size())) {}  // NOLINT
  Str(size_t n, char c) : Str() { append(n, c); }
  Str(const Str& other) {
    if (other.heap_ == nullptr) {
      size_ = other.size_;
      std::memcpy(small_, other.small_, SMALL);
    } else {
      small_[0] = 0;
      append(other.view());
    }
  }
  Str(Str&& other) noexcept { take(other); }
  Str& operator=(const Str& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  Str& operator=(Str&& other) noexcept {
    if (this != &other) {
      if (heap_) std::free(heap_);
      take(other);
    }
    return *this;
  }
  Str& operator=(StrView text) { return assign(text); }
  Str& operator=(const char* text) { return assign(StrView(text)); }
  ~Str() {
    if (heap_) std::free(heap_);
  }

  FL_INLINE const char* data() const { return heap_ ? heap_ : small_; }
  const char* c_str() const { return data(); }
  FL_INLINE size_t size() const { return size_; }
  FL_INLINE size_t length() const { return size_; }
  FL_INLINE bool empty() const { return size_ == 0; }
  char operator[](size_t i) const { return data()[i]; }
  char& operator[](size_t i) { return buffer()[i]; }
  char front() const { return data()[0]; }
  char back() const { return data()[size_ - 1]; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }
  FL_INLINE StrView view() const { return StrView(heap_ ? heap_ : small_, size_); }
  /// Converts to the standard strings and views (for the tests, which use them).
  template <class S, class = typename S::traits_type>
  operator S() const {  // NOLINT(google-explicit-constructor)
    return S(data(), size_);
  }

  Str& assign(StrView text);
  Str& append(StrView text);
  Str& append(const char* data, size_t n) { return append(StrView(data, n)); }
  Str& append(size_t n, char c);
  void push_back(char c) {
    if (size_ + 2 > capacity_) grow(size_ + 1);
    char* at = buffer();
    at[size_++] = c;
    at[size_] = 0;
  }
  void pop_back() { buffer()[--size_] = 0; }
  void clear() { truncate(0); }
  void reserve(size_t n) {
    if (n + 1 > capacity_) grow(n);
  }
  /// Shortens the string to `n` characters (n must not exceed the size).
  void truncate(size_t n) {
    size_ = static_cast<uint32_t>(n);
    buffer()[n] = 0;
  }
  Str& operator+=(StrView text) { return append(text); }
  Str& operator+=(const char* text) { return append(StrView(text)); }
  Str& operator+=(const Str& text) { return append(text.view()); }
  Str& operator+=(char c) {
    push_back(c);
    return *this;
  }

  Str substr(size_t pos, size_t n = npos) const { return Str(view().substr(pos, n)); }
  size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
  size_t find(StrView needle, size_t pos = 0) const { return view().find(needle, pos); }
  size_t rfind(char c) const { return view().rfind(c); }
  bool starts_with(StrView prefix) const { return view().starts_with(prefix); }
  bool ends_with(StrView suffix) const { return view().ends_with(suffix); }
  int compare(StrView other) const { return view().compare(other); }

 private:
  char* buffer() { return heap_ ? heap_ : small_; }
  // Makes room for `n` characters and the NUL.
  void grow(size_t n);
  // Takes over `other`'s text and leaves it empty.
  void take(Str& other) {
    heap_ = other.heap_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    std::memcpy(small_, other.small_, SMALL);
    other.heap_ = nullptr;
    other.size_ = 0;
    other.capacity_ = SMALL;
    other.small_[0] = 0;
  }

  char* heap_ = nullptr;  // null while the text fits in small_
  uint32_t size_ = 0;
  uint32_t capacity_ = SMALL;  // bytes of the current buffer, NUL included
  char small_[SMALL];
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Free functions rather than friends, so that Str and the standard strings of the tests find them
// and convert to StrView.
inline bool operator==(StrView a, StrView b) { return a.equals(b); }
inline bool operator!=(StrView a, StrView b) { return !a.equals(b); }
inline bool operator<(StrView a, StrView b) { return a.compare(b) < 0; }

Str operator+(StrView a, StrView b);
Str operator+(char a, StrView b);
Str operator+(StrView a, char b);

/// The decimal text of `value`.
Str to_str(uint64_t value);

/// What decode_utf8 returns for a malformed sequence.
inline constexpr uint32_t INVALID_CODE_POINT = 0xFFFFFFFF;
/// Decodes the UTF-8 sequence at `at` (which must be inside `s`) and sets `len` to its length;
/// INVALID_CODE_POINT with length 1 for malformed bytes: a stray continuation byte, an overlong
/// form, a surrogate, a code point past U+10FFFF or a sequence cut short.
uint32_t decode_utf8(StrView s, size_t at, size_t* len);
/// The offset of the first byte that does not start a well-formed UTF-8 sequence, or npos.
size_t first_invalid_utf8(StrView s);

namespace detail {

// The untyped half of Vec: the block, the count and the room, and what needs no more of the
// element type than its size. Unoptimised, each member of a class template is one function per
// element type, so what can be shared is kept here, once for all of them.
class VecBase {
 public:
  FL_INLINE size_t size() const { return size_; }
  FL_INLINE bool empty() const { return size_ == 0; }

 protected:
  // Made, copied and dropped as plain data (Vec sets and frees the fields itself): a constructor
  // or destructor here would be one more call per array unoptimised.
  VecBase() = default;

  // Room for `n` elements: exactly `n` when `exact`, else growing geometrically so that a loop
  // of appends stays linear.
  void reserve_bytes(size_t n, size_t element, bool exact) {
    if (n > capacity_) grow(n, element, exact);
  }
  // Room for one more element; `item` may point into the block, so it is returned as it is
  // after the block moved.
  const void* grow_for(const void* item, size_t element);
  void grow(size_t n, size_t element, bool exact);

  void* data_;
  size_t size_;
  size_t capacity_;
};

}  // namespace detail

/// A growable array. Elements move by realloc (see the note at the top of this file).
template <class T>
class Vec : public detail::VecBase {
 public:
  Vec() {
    data_ = nullptr;
    size_ = capacity_ = 0;
  }
  Vec(std::initializer_list<T> items) : Vec() {
    reserve(items.size());
    for (const T& item : items) new (static_cast<T*>(data_) + size_++) T(item);
  }
  Vec(size_t n, const T& value) : Vec() {
    reserve(n);
    for (size_t i = 0; i < n; ++i) new (static_cast<T*>(data_) + size_++) T(value);
  }
  Vec(const Vec& other) : Vec() { append(other); }
  Vec(Vec&& other) noexcept : VecBase(other) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  Vec& operator=(const Vec& other) {
    if (this != &other) {
      clear();
      append(other);
    }
    return *this;
  }
  Vec& operator=(Vec&& other) noexcept {
    if (this != &other) {
      clear();
      if (data_ != nullptr) std::free(data_);
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = other.capacity_ = 0;
    }
    return *this;
  }
  ~Vec() {
    clear();
    if (data_ != nullptr) std::free(data_);
  }

  // The members below cast data_ themselves: unoptimised, a call to data() would cost a call
  // on every access.
  FL_INLINE T* data() { return static_cast<T*>(data_); }
  FL_INLINE const T* data() const { return static_cast<const T*>(data_); }
  FL_INLINE T& operator[](size_t i) { return static_cast<T*>(data_)[i]; }
  FL_INLINE const T& operator[](size_t i) const { return static_cast<const T*>(data_)[i]; }
  /// Like operator[], but a bad index aborts.
  const T& at(size_t i) const {
    if (i >= size_) std::abort();
    return static_cast<const T*>(data_)[i];
  }
  /// Converts to a standard container (for the tests, which use them).
  template <class V, class = typename V::allocator_type>
  operator V() const {  // NOLINT(google-explicit-constructor)
    return V(begin(), end());
  }
  FL_INLINE T& front() { return static_cast<T*>(data_)[0]; }
  FL_INLINE const T& front() const { return static_cast<const T*>(data_)[0]; }
  FL_INLINE T& back() { return static_cast<T*>(data_)[size_ - 1]; }
  FL_INLINE const T& back() const { return static_cast<const T*>(data_)[size_ - 1]; }
  FL_INLINE T* begin() { return static_cast<T*>(data_); }
  FL_INLINE T* end() { return static_cast<T*>(data_) + size_; }
  FL_INLINE const T* begin() const { return static_cast<const T*>(data_); }
  FL_INLINE const T* end() const { return static_cast<const T*>(data_) + size_; }

  /// Makes room for exactly `n` elements (at least), without the geometric growth of appends.
  void reserve(size_t n) { reserve_bytes(n, sizeof(T), true); }
  void push_back(const T& value) {
    // `value` may live in this array: grow_for tells where it is once the array moved.
    const T* from = &value;
    if (size_ == capacity_) from = static_cast<const T*>(grow_for(from, sizeof(T)));
    new (static_cast<T*>(data_) + size_) T(*from);
    ++size_;
  }
  void push_back(T&& value) {
    T* from = &value;
    if (size_ == capacity_) from = static_cast<T*>(const_cast<void*>(grow_for(from, sizeof(T))));
    new (static_cast<T*>(data_) + size_) T(static_cast<T&&>(*from));
    ++size_;
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    reserve_bytes(size_ + 1, sizeof(T), false);
    T* slot = new (static_cast<T*>(data_) + size_) T(static_cast<Args&&>(args)...);
    ++size_;
    return *slot;
  }
  void pop_back() { static_cast<T*>(data_)[--size_].~T(); }
  void clear() {
    if constexpr (!FL_TRIVIALLY_DESTRUCTIBLE(T)) {
      for (size_t i = 0; i < size_; ++i) static_cast<T*>(data_)[i].~T();
    }
    size_ = 0;
  }
  /// Shrinks to `n` elements or grows with default-made ones.
  void resize(size_t n) {
    while (size_ > n) pop_back();
    if (size_ < n) append_default(n - size_);
  }
  /// Shortens a plain array to its first `n` elements (n must not exceed the size).
  void truncate(size_t n) {
    static_assert(FL_TRIVIALLY_DESTRUCTIBLE(T), "only plain elements may be dropped");
    size_ = n;
  }
  /// Appends `n` elements of a plain type, left for the caller to write; returns the first.
  T* append_uninit(size_t n) {
    static_assert(FL_TRIVIALLY_COPYABLE(T), "only plain elements may start unwritten");
    reserve_bytes(size_ + n, sizeof(T), false);
    T* first = static_cast<T*>(data_) + size_;
    size_ += n;
    return first;
  }
  /// Hands the elements' block (allocated with malloc, released with free) to the caller and
  /// leaves the array empty; null when nothing was ever allocated. Plain types only.
  T* release() {
    static_assert(FL_TRIVIALLY_COPYABLE(T), "only plain elements may be released");
    T* block = static_cast<T*>(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    return block;
  }
  /// Appends `n` default-made (for plain types: zeroed) elements; returns the first of them.
  T* append_default(size_t n) {
    reserve_bytes(size_ + n, sizeof(T), false);
    T* first = static_cast<T*>(data_) + size_;
    if constexpr (FL_TRIVIALLY_CONSTRUCTIBLE(T)) {
      if (n) std::memset(static_cast<void*>(first), 0, n * sizeof(T));
    } else {
      for (size_t i = 0; i < n; ++i) new (first + i) T();
    }
    size_ += n;
    return first;
  }
  friend bool operator==(const Vec& a, const Vec& b) {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.size_; ++i) {
      if (!(static_cast<const T*>(a.data_)[i] == static_cast<const T*>(b.data_)[i])) return false;
    }
    return true;
  }
  /// Appends copies of every element of `other`.
  void append(const Vec& other) {
    reserve_bytes(size_ + other.size_, sizeof(T), false);
    if constexpr (FL_TRIVIALLY_COPYABLE(T)) {
      if (other.size_) {
        std::memcpy(static_cast<void*>(static_cast<T*>(data_) + size_),
                    static_cast<const T*>(other.data_), other.size_ * sizeof(T));
      }
    } else {
      for (size_t i = 0; i < other.size_; ++i)
        new (static_cast<T*>(data_) + size_ + i) T(static_cast<const T*>(other.data_)[i]);
    }
    size_ += other.size_;
  }
  /// Appends the elements of `other` by moving them (bitwise) and leaves it empty.
  void append_moved(Vec&& other) {
    if (size_ == 0) {
      *this = static_cast<Vec&&>(other);
      return;
    }
    reserve_bytes(size_ + other.size_, sizeof(T), false);
    if (other.size_) {
      std::memcpy(static_cast<void*>(static_cast<T*>(data_) + size_), other.data_,
                  other.size_ * sizeof(T));
    }
    size_ += other.size_;
    other.size_ = 0;
  }
  /// Inserts `value` before index `at`.
  void insert_at(size_t at, T value) {
    reserve_bytes(size_ + 1, sizeof(T), false);
    T* slot = static_cast<T*>(data_) + at;
    std::memmove(static_cast<void*>(slot + 1), slot, (size_ - at) * sizeof(T));
    new (slot) T(static_cast<T&&>(value));
    ++size_;
  }
  /// Removes the element at index `at`.
  void erase_at(size_t at) {
    T* slot = static_cast<T*>(data_) + at;
    slot->~T();
    std::memmove(static_cast<void*>(slot), slot + 1, (size_ - at - 1) * sizeof(T));
    --size_;
  }
};

/// The empty value of Opt.
struct NullOpt {};
inline constexpr NullOpt nullopt{};

/// A value or nothing.
template <class T>
class Opt {
 public:
  Opt() : empty_() {}
  Opt(NullOpt) : empty_() {}  // NOLINT(google-explicit-constructor)
  Opt(const T& value) : has_(true) { new (&value_) T(value); }               // NOLINT
  Opt(T&& value) : has_(true) { new (&value_) T(static_cast<T&&>(value)); }  // NOLINT
  // The members construct in place rather than through emplace: unoptimised, that is one
  // function less per value type and use.
  Opt(const Opt& other) : empty_(), has_(other.has_) {
    if (has_) new (&value_) T(other.value_);
  }
  Opt(Opt&& other) noexcept : empty_(), has_(other.has_) {
    if (has_) new (&value_) T(static_cast<T&&>(other.value_));
  }
  Opt& operator=(const Opt& other) {
    if (this != &other) {
      reset();
      if (other.has_) new (&value_) T(other.value_);
      has_ = other.has_;
    }
    return *this;
  }
  Opt& operator=(Opt&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.has_) new (&value_) T(static_cast<T&&>(other.value_));
      has_ = other.has_;
    }
    return *this;
  }
  Opt& operator=(NullOpt) {
    reset();
    return *this;
  }
  ~Opt() { reset(); }

  /// Converts to a standard optional (for the tests, which use them).
  template <class O, class = typename O::value_type>
  operator O() const {  // NOLINT(google-explicit-constructor)
    return has_ ? O(value_) : O();
  }
  FL_INLINE bool has_value() const { return has_; }
  FL_INLINE explicit operator bool() const { return has_; }
  FL_INLINE T& operator*() { return value_; }
  FL_INLINE const T& operator*() const { return value_; }
  FL_INLINE T* operator->() { return &value_; }
  FL_INLINE const T* operator->() const { return &value_; }
  FL_INLINE T& value() { return value_; }
  FL_INLINE const T& value() const { return value_; }
  /// The value, or `fallback` when empty; moves the value out of an rvalue.
  T value_or(T fallback) const& { return has_ ? value_ : fallback; }
  T value_or(T fallback) && { return has_ ? static_cast<T&&>(value_) : static_cast<T&&>(fallback); }
  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    new (&value_) T(static_cast<Args&&>(args)...);
    has_ = true;
    return value_;
  }
  void reset() {
    if (has_) value_.~T();
    has_ = false;
  }

  friend bool operator==(const Opt& a, NullOpt) { return !a.has_; }
  friend bool operator!=(const Opt& a, NullOpt) { return a.has_; }
  friend bool operator==(const Opt& a, const Opt& b) {
    return a.has_ == b.has_ && (!a.has_ || a.value_ == b.value_);
  }

 private:
  // The empty member gives the storage a defined state, which keeps the compiler's flow
  // analysis from seeing an uninitialized value behind has_.
  union {
    char empty_;
    T value_;
  };
  bool has_ = false;
};

/// Declares a value type's construction, copy, move and destruction out of line. A type with
/// many members would otherwise have them generated and inlined into every function that makes,
/// copies or drops one; FL_VALUE_MEMBERS_DEFINE in one .cpp defines them once.
#define FL_VALUE_MEMBERS(T)   \
  T();                        \
  T(const T&);                \
  T(T&&) noexcept;            \
  T& operator=(const T&);     \
  T& operator=(T&&) noexcept; \
  ~T()
#define FL_VALUE_MEMBERS_DEFINE(T)         \
  T::T() = default;                        \
  T::T(const T&) = default;                \
  T::T(T&&) noexcept = default;            \
  T& T::operator=(const T&) = default;     \
  T& T::operator=(T&&) noexcept = default; \
  T::~T() = default

/// The same for a record that is built once and then read in place, as syntax nodes and model
/// records are (the model points into the tree): moves only, so no copy code is emitted for
/// these nested records (at -O0 every copy constructor was emitted for nothing).
/// Defined out of line with FL_MOVE_MEMBERS_DEFINE.
#define FL_MOVE_MEMBERS(T)         \
  T();                             \
  T(const T&) = delete;            \
  T(T&&) noexcept;                 \
  T& operator=(const T&) = delete; \
  T& operator=(T&&) noexcept;      \
  ~T()
#define FL_MOVE_MEMBERS_DEFINE(T)          \
  T::T() = default;                        \
  T::T(T&&) noexcept = default;            \
  T& T::operator=(T&&) noexcept = default; \
  T::~T() = default

/// For a record that is never moved either: built where it lives (a Vec grows by moving its
/// elements bitwise), read in place and dropped. Only its construction and destruction are
/// emitted, out of line with FL_BUILT_MEMBERS_DEFINE.
#define FL_BUILT_MEMBERS(T)        \
  T();                             \
  T(const T&) = delete;            \
  T& operator=(const T&) = delete; \
  ~T()
#define FL_BUILT_MEMBERS_DEFINE(T) \
  T::T() = default;                \
  T::~T() = default

/// Between the two: moved into a result or an option, never assigned.
#define FL_MOVE_BUILT_MEMBERS(T)   \
  T();                             \
  T(const T&) = delete;            \
  T(T&&) noexcept;                 \
  T& operator=(const T&) = delete; \
  ~T()
#define FL_MOVE_BUILT_MEMBERS_DEFINE(T) \
  T::T() = default;                     \
  T::T(T&&) noexcept = default;         \
  T::~T() = default

/// A read-only run of elements: a pointer and a length.
template <class T>
struct Slice {
  const T* ptr = nullptr;
  size_t len = 0;

  FL_INLINE constexpr size_t size() const { return len; }
  FL_INLINE constexpr bool empty() const { return len == 0; }
  FL_INLINE constexpr const T& operator[](size_t i) const { return ptr[i]; }
  FL_INLINE constexpr const T* begin() const { return ptr; }
  FL_INLINE constexpr const T* end() const { return ptr + len; }
};

/// Distinct strings numbered in insertion order, found by hashing: a set of strings, or the
/// keys of a map whose values sit in a parallel Vec.
class StrIndex {
 public:
  StrIndex() = default;
  StrIndex(const StrIndex& other);
  StrIndex& operator=(const StrIndex& other);
  StrIndex(StrIndex&&) noexcept = default;
  StrIndex& operator=(StrIndex&&) noexcept = default;

  static constexpr uint32_t NONE = UINT32_MAX;
  /// The number of `key`, or NONE.
  uint32_t find(StrView key) const;
  /// The number of `key`, adding it first when new; `added` says which.
  uint32_t insert(StrView key, bool* added = nullptr);
  bool contains(StrView key) const { return find(key) != NONE; }
  size_t size() const { return keys_.size(); }
  /// The keys in insertion order.
  const Vec<Str>& keys() const { return keys_; }

 private:
  void rehash(size_t buckets);

  Vec<Str> keys_;
  Vec<uint32_t> buckets_;  // key number + 1, 0 for an empty bucket
};

}  // namespace faultline
