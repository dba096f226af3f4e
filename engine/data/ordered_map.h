#pragma once
// A map that iterates in insertion order. Content and savegame maps use it
// because iteration order decides results in several places.
//
// Entries live contiguously in a vector; a hash index is kept only once the map
// grows past a handful of entries (small maps are searched linearly, which is
// faster and cheaper to copy). The index is one flat array of positions, so a
// large map costs one allocation for it rather than one per entry. Erasing keeps the order of the other entries.
// Like a vector, inserting or erasing invalidates iterators and references.
// Equality compares entries in order.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

namespace ordered_map_detail {

template <class K>
struct Hash : std::hash<K> {};

// Strings hash transparently so lookups by string_view need no allocation.
template <>
struct Hash<std::string> {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

}  // namespace ordered_map_detail

template <class K, class V>
class OrderedMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;
  using size_type = std::size_t;
  using container_type = std::vector<value_type>;
  using iterator = typename container_type::iterator;
  using const_iterator = typename container_type::const_iterator;

  // Past this size lookups go through the hash index.
  static constexpr size_type kIndexThreshold = 12;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> init) {
    for (const auto& e : init) insert_or_assign(e.first, e.second);
  }
  OrderedMap(const OrderedMap&) = default;
  OrderedMap(OrderedMap&&) noexcept = default;
  OrderedMap& operator=(const OrderedMap& other) {
    if (this != &other) {
      OrderedMap copy(other);
      swap(copy);
    }
    return *this;
  }
  OrderedMap& operator=(OrderedMap&& other) noexcept {
    entries_.swap(other.entries_);
    index_.swap(other.index_);
    other.clear();
    return *this;
  }

  void swap(OrderedMap& other) noexcept {
    entries_.swap(other.entries_);
    index_.swap(other.index_);
  }

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  const_iterator cbegin() const noexcept { return entries_.begin(); }
  const_iterator cend() const noexcept { return entries_.end(); }

  size_type size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  void reserve(size_type n) { entries_.reserve(n); }

  void clear() noexcept {
    entries_.clear();
    index_.clear();
  }

  template <class Q>
  iterator find(const Q& key) {
    return begin() + static_cast<std::ptrdiff_t>(position(key));
  }
  template <class Q>
  const_iterator find(const Q& key) const {
    return begin() + static_cast<std::ptrdiff_t>(position(key));
  }
  iterator find(const K& key) { return find<K>(key); }
  const_iterator find(const K& key) const { return find<K>(key); }

  template <class Q>
  bool contains(const Q& key) const {
    return position(key) != entries_.size();
  }
  bool contains(const K& key) const { return contains<K>(key); }
  size_type count(const K& key) const { return contains(key) ? 1 : 0; }

  V& at(const K& key) {
    auto pos = position(key);
    if (pos == entries_.size()) throw std::out_of_range("OrderedMap::at: key not found");
    return entries_[pos].second;
  }
  const V& at(const K& key) const {
    auto pos = position(key);
    if (pos == entries_.size()) throw std::out_of_range("OrderedMap::at: key not found");
    return entries_[pos].second;
  }

  // Inserts a default value at the end when the key is new.
  V& operator[](const K& key) { return try_emplace(key).first->second; }
  V& operator[](K&& key) { return try_emplace(std::move(key)).first->second; }

  template <class... Args>
  std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
    auto pos = position(key);
    if (pos != entries_.size()) return {begin() + static_cast<std::ptrdiff_t>(pos), false};
    return {append(std::piecewise_construct, std::forward_as_tuple(key),
                   std::forward_as_tuple(std::forward<Args>(args)...)),
            true};
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
    auto pos = position(key);
    if (pos != entries_.size()) return {begin() + static_cast<std::ptrdiff_t>(pos), false};
    return {append(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                   std::forward_as_tuple(std::forward<Args>(args)...)),
            true};
  }

  template <class... Args>
  std::pair<iterator, bool> emplace(const K& key, Args&&... args) {
    return try_emplace(key, std::forward<Args>(args)...);
  }

  std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
  std::pair<iterator, bool> insert(value_type&& entry) { return try_emplace(entry.first, std::move(entry.second)); }

  template <class M>
  std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
    auto [it, inserted] = try_emplace(key, std::forward<M>(value));
    if (!inserted) it->second = std::forward<M>(value);
    return {it, inserted};
  }

  // Removes the key; the remaining entries keep their order.
  size_type erase(const K& key) {
    auto pos = position(key);
    if (pos == entries_.size()) return 0;
    erase_at(pos);
    return 1;
  }
  iterator erase(const_iterator it) {
    auto pos = static_cast<size_type>(it - cbegin());
    erase_at(pos);
    return begin() + static_cast<std::ptrdiff_t>(pos);
  }
  iterator erase(iterator it) { return erase(const_iterator(it)); }

  value_type& front() { return entries_.front(); }
  const value_type& front() const { return entries_.front(); }
  value_type& back() { return entries_.back(); }
  const value_type& back() const { return entries_.back(); }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
    if (a.size() != b.size()) return false;
    for (size_type i = 0; i < a.size(); ++i) {
      if (!(a.entries_[i].first == b.entries_[i].first) || !(a.entries_[i].second == b.entries_[i].second)) {
        return false;
      }
    }
    return true;
  }
  friend bool operator!=(const OrderedMap& a, const OrderedMap& b) { return !(a == b); }

 private:
  template <class Q>
  static std::size_t slot_of(const Q& key) {
    uint64_t h = static_cast<uint64_t>(ordered_map_detail::Hash<K>{}(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }

  template <class Q>
  size_type position(const Q& key) const {
    if (!index_.empty()) {
      const std::size_t mask = index_.size() - 1;
      for (std::size_t slot = slot_of(key) & mask;; slot = (slot + 1) & mask) {
        const uint32_t at = index_[slot];
        if (at == 0) return entries_.size();
        if (entries_[at - 1].first == key) return at - 1;
      }
    }
    for (size_type i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == key) return i;
    }
    return entries_.size();
  }

  template <class... Args>
  iterator append(Args&&... args) {
    entries_.emplace_back(std::forward<Args>(args)...);
    size_type pos = entries_.size() - 1;
    if (!index_.empty()) {
      if (entries_.size() * 2 > index_.size()) {
        rebuild_index();
      } else {
        place(pos);
      }
    } else if (entries_.size() > kIndexThreshold) {
      rebuild_index();
    }
    return begin() + static_cast<std::ptrdiff_t>(pos);
  }

  // At most half the slots are taken, so every probe meets a free slot.
  void rebuild_index() {
    index_.assign(std::bit_ceil(entries_.size() * 2), 0);
    for (size_type i = 0; i < entries_.size(); ++i) place(i);
  }
  void place(size_type pos) {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = slot_of(entries_[pos].first) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<uint32_t>(pos + 1);
  }

  // Entries hold a const key, so they cannot be move-assigned; shift by
  // destroying each slot and constructing it again from its successor.
  void erase_at(size_type pos) {
    for (size_type i = pos; i + 1 < entries_.size(); ++i) {
      value_type* slot = &entries_[i];
      slot->~value_type();
      ::new (static_cast<void*>(slot))
          value_type(std::move(const_cast<K&>(entries_[i + 1].first)), std::move(entries_[i + 1].second));
    }
    entries_.pop_back();
    if (!index_.empty()) {
      if (entries_.size() <= kIndexThreshold / 2) {
        index_.clear();
      } else {
        rebuild_index();
      }
    }
  }

  container_type entries_;
  // Per slot an entry's position + 1, 0 for a free slot; empty while the map is small.
  std::vector<uint32_t> index_;
};

}  // namespace engine
