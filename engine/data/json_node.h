#pragma once
// A read-only view of one value in a parsed document's tape (simdjson's DOM layout: one 64-bit word
// per value, the type in the top byte, a second word for numbers, strings in a side buffer behind a
// 32-bit length). The mapper reads records from it without building a tree first. Only json.cpp
// makes views; the header needs no parser of its own.
//
// The query names follow engine::Json's (is_null, get<T>, size, ...) so that one codec body reads
// either form.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <string_view>
#include <utility>

#include "engine/data/same_bytes.h"

namespace engine {

class JsonNode {
 public:
  JsonNode() = default;
  JsonNode(const uint64_t* tape, const uint8_t* strings, std::size_t index)
      : tape_(tape), strings_(strings), index_(index) {}

  char tag() const { return static_cast<char>(tape_[index_] >> 56); }
  bool is_null() const { return tag() == 'n'; }
  bool is_boolean() const { return tag() == 't' || tag() == 'f'; }
  bool is_number() const { return tag() == 'l' || tag() == 'u' || tag() == 'd'; }
  // Non-negative integers count as unsigned, as engine::Json keeps them.
  bool is_number_unsigned() const { return tag() == 'u' || (tag() == 'l' && signedWord() >= 0); }
  bool is_number_integer() const { return tag() == 'l' || tag() == 'u'; }
  bool is_number_float() const { return tag() == 'd'; }
  bool is_string() const { return tag() == '"'; }
  bool is_array() const { return tag() == '['; }
  bool is_object() const { return tag() == '{'; }

  template <class T>
  T get() const {
    if constexpr (std::is_same_v<T, bool>) {
      return tag() == 't';
    } else if constexpr (std::is_same_v<T, double>) {
      if (tag() == 'd') {
        double d;
        std::memcpy(&d, &tape_[index_ + 1], sizeof d);
        return d;
      }
      return tag() == 'u' ? static_cast<double>(tape_[index_ + 1]) : static_cast<double>(signedWord());
    } else if constexpr (std::is_same_v<T, int64_t>) {
      if (tag() == 'd') return static_cast<int64_t>(get<double>());
      return signedWord();
    } else {
      static_assert(std::is_same_v<T, uint64_t>, "get<T>: bool, int64_t, uint64_t or double");
      if (tag() == 'd') return static_cast<uint64_t>(get<double>());
      return tape_[index_ + 1];
    }
  }

  std::string_view text() const {
    const uint8_t* at = strings_ + (tape_[index_] & kPayload);
    uint32_t length;
    std::memcpy(&length, at, sizeof length);
    return {reinterpret_cast<const char*>(at + sizeof length), length};
  }
  // The same as text() == s; the length is compared before any byte is.
  bool textEquals(std::string_view s) const {
    const uint8_t* at = strings_ + (tape_[index_] & kPayload);
    uint32_t length;
    std::memcpy(&length, at, sizeof length);
    return length == s.size() && SameBytes(reinterpret_cast<const char*>(at + sizeof length), s.data(), length);
  }

  // Elements or members of a list or object; a hint only above 16 million.
  std::size_t size() const { return static_cast<std::size_t>((tape_[index_] >> 32) & 0xFFFFFF); }

  // The tape position right after this value.
  std::size_t after() const {
    switch (tag()) {
      case '[':
      case '{':
        return static_cast<uint32_t>(tape_[index_]);
      case 'l':
      case 'u':
      case 'd':
        return index_ + 2;
      default:
        return index_ + 1;
    }
  }
  std::size_t index() const { return index_; }
  JsonNode at(std::size_t index) const { return JsonNode(tape_, strings_, index); }
  // For a list or object: where its first element or key sits, and where its closing mark sits.
  std::size_t firstChild() const { return index_ + 1; }
  std::size_t closing() const { return static_cast<uint32_t>(tape_[index_]) - 1; }

  // List elements, and object members as (key, value) pairs.
  class ElementIterator;
  class MemberIterator;
  struct Members;
  ElementIterator begin() const;
  ElementIterator end() const;
  Members members() const;

 private:
  static constexpr uint64_t kPayload = 0x00FFFFFFFFFFFFFFull;
  int64_t signedWord() const {
    int64_t v;
    std::memcpy(&v, &tape_[index_ + 1], sizeof v);
    return v;
  }

  const uint64_t* tape_ = nullptr;
  const uint8_t* strings_ = nullptr;
  std::size_t index_ = 0;
};

class JsonNode::ElementIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = JsonNode;
  using difference_type = std::ptrdiff_t;
  using pointer = const JsonNode*;
  using reference = JsonNode;
  explicit ElementIterator(JsonNode at) : at_(at) {}
  JsonNode operator*() const { return at_; }
  ElementIterator& operator++() {
    at_ = at_.at(at_.after());
    return *this;
  }
  bool operator==(const ElementIterator& o) const { return at_.index() == o.at_.index(); }

 private:
  JsonNode at_;
};

class JsonNode::MemberIterator {
 public:
  explicit MemberIterator(JsonNode key) : key_(key) {}
  std::pair<std::string_view, JsonNode> operator*() const { return {key_.text(), key_.at(key_.index() + 1)}; }
  MemberIterator& operator++() {
    key_ = key_.at(key_.at(key_.index() + 1).after());
    return *this;
  }
  bool operator==(const MemberIterator& o) const { return key_.index() == o.key_.index(); }

 private:
  JsonNode key_;
};

struct JsonNode::Members {
  JsonNode object;
  MemberIterator begin() const { return MemberIterator(object.at(object.firstChild())); }
  MemberIterator end() const { return MemberIterator(object.at(object.closing())); }
};

namespace json_detail {

// The first bytes of a key packed into a word without reading past its end; with the key's length
// the word stands for the whole key up to 8 bytes.
[[gnu::always_inline]] inline uint64_t KeyHead(std::string_view key) {
  const char* p = key.data();
  const std::size_t n = key.size();
  if (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  if (n >= 4) {
    uint32_t lo;
    uint32_t hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return lo | (static_cast<uint64_t>(hi) << 32);
  }
  if (n == 0) return 0;
  return static_cast<uint64_t>(static_cast<uint8_t>(p[0])) |
         static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8 |
         static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16;
}

// Which bit of a 64-bit filter a key sets, from its length and its first and last eight bytes
// (member names often share their first eight): a clear bit proves a key absent from an object.
// Inline, so that the bit of a literal name folds to a constant.
[[gnu::always_inline]] inline unsigned KeyBitNumber(std::string_view key) {
  uint64_t tail = 0;
  if (key.size() > 8) std::memcpy(&tail, key.data() + key.size() - 8, 8);
  const uint64_t h =
      (KeyHead(key) ^ (key.size() * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull ^ tail * 0xFF51AFD7ED558CCDull;
  return static_cast<unsigned>(h >> 58);
}

}  // namespace json_detail

inline JsonNode::ElementIterator JsonNode::begin() const { return ElementIterator(at(firstChild())); }
inline JsonNode::ElementIterator JsonNode::end() const { return ElementIterator(at(closing())); }
inline JsonNode::Members JsonNode::members() const { return Members{*this}; }

}  // namespace engine
