/*
 * Holds the string searches, buffer growth, UTF-8 decoding and hash probing behind the small
 * inline classes of the header. Str's writers call grow when the buffer is too short, write the
 * bytes, then let truncate set the new size and the closing NUL. The array code knows only an
 * element's size in bytes, so growth moves raw memory and runs no constructors. StrIndex keeps its
 * strings in one Vec and a power-of-two table of key numbers in another; lookup, insertion and
 * rehashing must follow the same probe order. A failed allocation aborts, so callers have no error
 * to check.
 */
#include "base/base.h"

namespace faultline {

size_t StrView::find(char c, size_t pos) const {
  if (pos >= size_) return npos;
  const void* hit = std::memchr(data_ + pos, c, size_ - pos);
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data_) : npos;
}

size_t StrView::find(StrView needle, size_t pos) const {
  // An empty needle matches at `pos` itself, even at the very end; returning here also keeps the
  // loop from reading needle.data_[0].
  if (needle.size_ == 0) return pos <= size_ ? pos : npos;
  // The bound is written as a sum because `size_ - needle.size_` would wrap around for a needle
  // longer than the view.
  for (size_t i = pos; i + needle.size_ <= size_; ++i) {
    if (data_[i] == needle.data_[0] && same(data_ + i, needle.data_, needle.size_)) return i;
  }
  return npos;
}

size_t StrView::rfind(char c) const {
  for (size_t i = size_; i > 0; --i) {
    if (data_[i - 1] == c) return i - 1;
  }
  return npos;
}

int StrView::compare(StrView other) const {
  size_t n = size_ < other.size_ ? size_ : other.size_;
  int order = n == 0 ? 0 : std::memcmp(data_, other.data_, n);
  if (order != 0) return order;
  // With equal common bytes the shorter view sorts first: "ab" against "abc" compares two bytes,
  // then gives -1.
  return size_ < other.size_ ? -1 : size_ > other.size_ ? 1 : 0;
}

void Str::grow(size_t n) {
  // Doubles until the text and its NUL fit: from 16, a request for 40 characters needs 41 bytes
  // and ends at 64.
  size_t capacity = capacity_ * 2;
  while (capacity < n + 1) capacity *= 2;
  // Text longer than the wire format can carry never reaches the engine.
  if (capacity > UINT32_MAX) std::abort();
  char* data = static_cast<char*>(heap_ ? std::realloc(heap_, capacity) : std::malloc(capacity));
  // The engine has no way to go on without memory; the C++ runtime would terminate too.
  if (data == nullptr) std::abort();
  // On the first move to the heap, malloc's block is blank, so the inline text is copied with its
  // NUL; later realloc carries the text over.
  if (heap_ == nullptr) std::memcpy(data, small_, size_ + 1);
  heap_ = data;
  capacity_ = static_cast<uint32_t>(capacity);
}

Str& Str::assign(StrView text) {
  // `text` may view this string itself.
  if (text.size() + 1 > capacity_) {
    Str copy(text);
    *this = FL_MOVE(copy);
    return *this;
  }
  char* at = buffer();
  if (text.size()) std::memmove(at, text.data(), text.size());
  truncate(text.size());
  return *this;
}

Str& Str::append(StrView text) {
  if (text.empty()) return *this;
  if (size_ + text.size() + 1 > capacity_) {
    // `text` may view this string: keep the old buffer alive until it is copied.
    const char* at = data();
    if (text.data() >= at && text.data() < at + size_) {
      // The copy has its own buffer, so the nested call cannot take this branch again and may grow
      // this string freely.
      Str copy(text);
      return append(copy.view());
    }
    grow(size_ + text.size());
  }
  char* at = buffer();
  std::memcpy(at + size_, text.data(), text.size());
  truncate(size_ + text.size());
  return *this;
}

Str& Str::append(size_t n, char c) {
  if (n == 0) return *this;
  if (size_ + n + 1 > capacity_) grow(size_ + n);
  std::memset(buffer() + size_, c, n);
  truncate(size_ + n);
  return *this;
}

Str operator+(StrView a, StrView b) {
  Str out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return out;
}

Str operator+(char a, StrView b) {
  Str out;
  out.reserve(1 + b.size());
  out.push_back(a);
  out.append(b);
  return out;
}

Str operator+(StrView a, char b) {
  Str out;
  out.reserve(a.size() + 1);
  out.append(a);
  out.push_back(b);
  return out;
}

Str to_str(uint64_t value) {
  // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
  char digits[20];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Str out;
  out.reserve(n);
  while (n > 0) out.push_back(digits[--n]);
  return out;
}

uint32_t decode_utf8(StrView s, size_t at, size_t* len) {
  *len = 1;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t b0 = byte(at);
  if (b0 < 0x80) return b0;
  size_t n = 0;
  uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1Fu;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0Fu;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07u;
  } else {
    return INVALID_CODE_POINT;
  }
  // Checked before any continuation byte is read, so a sequence cut short never reads past the
  // view.
  if (at + n > s.size()) return INVALID_CODE_POINT;
  for (size_t i = 1; i < n; ++i) {
    uint8_t b = byte(at + i);
    if ((b & 0xC0) != 0x80) return INVALID_CODE_POINT;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3Fu);
  }
  static constexpr uint32_t MIN_FOR_LENGTH[5] = {0, 0, 0x80, 0x800, 0x10000};
  // The minimum per length rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two
  // bytes require.
  if (cp < MIN_FOR_LENGTH[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return INVALID_CODE_POINT;
  }
  *len = n;
  return cp;
}

size_t first_invalid_utf8(StrView s) {
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<uint8_t>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    if (decode_utf8(s, i, &len) == INVALID_CODE_POINT) return i;
    i += len;
  }
  return StrView::npos;
}

namespace detail {

void VecBase::grow(size_t n, size_t element, bool exact) {
  size_t grown = exact ? n : capacity_ < 4 ? 4 : capacity_ * 2;
  // Doubling may fall short of a bulk append: capacity 4 doubles to 8, but a request for 10 gets
  // 10.
  if (grown < n) grown = n;
  void* moved = std::realloc(data_, grown * element);
  if (moved == nullptr) std::abort();
  data_ = moved;
  capacity_ = grown;
}

const void* VecBase::grow_for(const void* item, size_t element) {
  // Compared as integers: `item` need not point into the block at all.
  auto at = reinterpret_cast<uintptr_t>(item);
  auto first = reinterpret_cast<uintptr_t>(data_);
  // Must be worked out before grow, which may free the old block; afterwards only the offset `at -
  // first` is still usable.
  bool inside = data_ != nullptr && at >= first && at < first + size_ * element;
  grow(size_ + 1, element, false);
  if (!inside) return item;
  return static_cast<const char*>(data_) + (at - first);
}

}  // namespace detail

namespace {

uint64_t str_index_hash(StrView key) {
  // FNV-1a: short keys, no need for more.
  uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : key) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
  return h;
}

}  // namespace

// Buckets hold key numbers, not pointers, so a plain copy of both arrays is a working index.
StrIndex::StrIndex(const StrIndex& other) : keys_(other.keys_), buckets_(other.buckets_) {}

StrIndex& StrIndex::operator=(const StrIndex& other) {
  keys_ = other.keys_;
  buckets_ = other.buckets_;
  return *this;
}

uint32_t StrIndex::find(StrView key) const {
  if (buckets_.empty()) return NONE;
  size_t mask = buckets_.size() - 1;
  // Linear probing ends because insert keeps at least half the buckets empty; the mask wraps the
  // index since the bucket count is a power of two.
  for (size_t i = str_index_hash(key) & mask;; i = (i + 1) & mask) {
    uint32_t slot = buckets_[i];
    if (slot == 0) return NONE;
    if (keys_[slot - 1].view() == key) return slot - 1;
  }
}

uint32_t StrIndex::insert(StrView key, bool* added) {
  uint32_t found = find(key);
  if (added) *added = found == NONE;
  if (found != NONE) return found;
  keys_.push_back(Str(key));
  // The ninth key makes 18 > 16 and doubles the table to 32. The key is already in keys_, so
  // rehash places it too.
  if (keys_.size() * 2 > buckets_.size()) {
    rehash(buckets_.empty() ? 16 : buckets_.size() * 2);
  } else {
    size_t mask = buckets_.size() - 1;
    size_t i = str_index_hash(key) & mask;
    while (buckets_[i] != 0) i = (i + 1) & mask;
    buckets_[i] = static_cast<uint32_t>(keys_.size());
  }
  return static_cast<uint32_t>(keys_.size() - 1);
}

void StrIndex::rehash(size_t buckets) {
  buckets_.clear();
  buckets_.resize(buckets);
  for (uint32_t i = 0; i < buckets_.size(); ++i) buckets_[i] = 0;
  size_t mask = buckets - 1;
  for (size_t k = 0; k < keys_.size(); ++k) {
    size_t i = str_index_hash(keys_[k].view()) & mask;
    while (buckets_[i] != 0) i = (i + 1) & mask;
    buckets_[i] = static_cast<uint32_t>(k + 1);
  }
}

}  // namespace faultline
