#pragma once
// The object type behind engine::Json: members in insertion order in one vector of movable
// pairs. nlohmann's own ordered map stores `pair<const Key, T>`, which cannot be moved, so every
// growth step of a large object deep-copied the members already written. Lookups are linear scans,
// as in nlohmann's ordered map; the mapper finds members through a cursor (see Fields).

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace engine {

// The allocator nlohmann hands in names `pair<const Key, T>`; members are stored as plain pairs.
template <class Key, class T, class IgnoredLess = std::less<Key>, class IgnoredAllocator = void>
struct JsonObjectMap : std::vector<std::pair<Key, T>> {
  using key_type = Key;
  using mapped_type = T;
  using Container = std::vector<std::pair<Key, T>>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using size_type = typename Container::size_type;
  using value_type = typename Container::value_type;
  using key_compare = std::equal_to<>;

  JsonObjectMap() noexcept = default;
  template <class Alloc>
  explicit JsonObjectMap(const Alloc&) noexcept {}
  template <class It>
  JsonObjectMap(It first, It last) : Container(first, last) {}
  JsonObjectMap(std::initializer_list<value_type> init) : Container(init) {}

  template <class K>
  iterator find(const K& key) {
    for (auto it = this->begin(); it != this->end(); ++it) {
      if (it->first == key) return it;
    }
    return this->end();
  }
  template <class K>
  const_iterator find(const K& key) const {
    for (auto it = this->begin(); it != this->end(); ++it) {
      if (it->first == key) return it;
    }
    return this->end();
  }
  template <class K>
  size_type count(const K& key) const {
    return find(key) == this->end() ? 0 : 1;
  }

  template <class K>
  std::pair<iterator, bool> emplace(K&& key, T&& value) {
    auto it = find(key);
    if (it != this->end()) return {it, false};
    Container::emplace_back(std::forward<K>(key), std::move(value));
    return {std::prev(this->end()), true};
  }

  template <class K>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key), T{}).first->second;
  }
  template <class K>
  const T& operator[](const K& key) const {
    return at(key);
  }

  template <class K>
  T& at(const K& key) {
    auto it = find(key);
    if (it == this->end()) throw std::out_of_range("key not found");
    return it->second;
  }
  template <class K>
  const T& at(const K& key) const {
    auto it = find(key);
    if (it == this->end()) throw std::out_of_range("key not found");
    return it->second;
  }

  template <class K>
  requires(!std::is_convertible_v<const K&, const_iterator>) size_type erase(const K& key) {
    auto it = find(key);
    if (it == this->end()) return 0;
    Container::erase(it);
    return 1;
  }
  iterator erase(iterator pos) { return Container::erase(pos); }
  iterator erase(const_iterator pos) { return Container::erase(pos); }
  iterator erase(iterator first, iterator last) { return Container::erase(first, last); }
  iterator erase(const_iterator first, const_iterator last) { return Container::erase(first, last); }

  std::pair<iterator, bool> insert(value_type&& value) {
    return emplace(std::move(value.first), std::move(value.second));
  }
  std::pair<iterator, bool> insert(const value_type& value) {
    auto it = find(value.first);
    if (it != this->end()) return {it, false};
    Container::push_back(value);
    return {std::prev(this->end()), true};
  }
  template <class InputIt>
  requires std::is_convertible_v<typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>
  void insert(InputIt first, InputIt last) {
    for (auto it = first; it != last; ++it) insert(*it);
  }
};

}  // namespace engine
