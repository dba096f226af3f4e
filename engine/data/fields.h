#pragma once
// Field visitor for records. A record is any type with a member
//
//   void describe(engine::Fields& f) { f("Type", Type)("A", A)("Values", Values); }
//
// The same describe() reads a record from JSON, writes it (members in call
// order) and lists its fields for the component registry. Code after the last
// call runs once every member is read, so a record may fix itself up with
// `if (f.reading()) ...`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/data/json_core.h"

namespace engine {

class Fields;

// Mapper entry points defined in json.h (included at the end of this header).
template <class T>
bool ReadValue(const Json& j, T& out, JsonReader& r);
template <class T>
bool ReadValue(const JsonNode& j, T& out, JsonReader& r);
template <class T>
void WriteValue(Json& j, const T& v, JsonWriter& w);
template <class T>
void WriteValueText(JsonTextWriter& t, const T& v);
template <class T>
std::string TypeNameOf();

template <class T>
concept Describable = requires(T& t, Fields& f) {
  t.describe(f);
};

enum class FieldsMode { Read, Write, List };

struct FieldInfo {
  std::string name;
  std::string typeName;  // "int32", "float", "string", "list<int32>", "korvel::Formula", ...
  void* address = nullptr;
};

class Fields {
 public:
  // Reads members of `object` (must be a JSON object) into the record.
  static Fields ForRead(const Json& object, JsonReader& r) {
    Fields f(FieldsMode::Read);
    f.in_ = &object;
    f.reader_ = &r;
    return f;
  }
  // The same, from a parsed document's object. A tree keeps the last of repeated keys; an object
  // that repeats one (or has too many members to check cheaply) fails the read here, and the
  // document's reader hands the text to the tree instead.
  static Fields ForRead(const JsonNode& object, JsonReader& r) {
    Fields f(FieldsMode::Read);
    f.node_ = object;
    f.fromNode_ = true;
    f.reader_ = &r;
    if (!f.filterKeys()) r.fail("repeated member");
    f.cursor_ = f.keyCount_ <= kKeySlots ? 0 : object.firstChild();
    return f;
  }
  // Appends members to `object` (made an object if it is not one yet).
  static Fields ForWrite(Json& object, JsonWriter& w) {
    if (!object.is_object()) object = Json::object();
    Fields f(FieldsMode::Write);
    f.out_ = &object;
    f.writer_ = &w;
    return f;
  }
  // Writes members straight into the text (see WriteJsonText).
  static Fields ForWriteText(JsonTextWriter& t) {
    Fields f(FieldsMode::Write);
    f.text_ = &t;
    f.writer_ = &t.writer;
    return f;
  }
  // Lists the record's fields.
  static Fields ForList(std::vector<FieldInfo>& out) {
    Fields f(FieldsMode::List);
    f.list_ = &out;
    return f;
  }

  FieldsMode mode() const { return mode_; }
  bool reading() const { return mode_ == FieldsMode::Read; }
  bool writing() const { return mode_ == FieldsMode::Write; }
  bool listing() const { return mode_ == FieldsMode::List; }
  JsonReader* reader() const { return reader_; }
  JsonWriter* writer() const { return writer_; }

  template <class T>
  [[gnu::always_inline]] Fields& operator()(std::string_view name, T& value) {
    // A member the document's key filter rules out is absent, which keeps the default.
    const unsigned bit = json_detail::KeyBitNumber(name);
    if (fromNode_ && ((keyBits_ >> bit) & 1) == 0) return *this;
    return visit(name, value, bit);
  }

 private:
  explicit Fields(FieldsMode mode) : mode_(mode) {}

  template <class T>
  Fields& visit(std::string_view name, T& value, unsigned bit) {
    switch (mode_) {
      case FieldsMode::Read: {
        if (reader_->failed()) break;
        if (fromNode_) {
          readNodeMember(name, value, bit);
          break;
        }
        const Json* member = findMember(name);
        if (member == nullptr) break;  // absent: keep the default
        JsonReader::Scope scope(*reader_, name);
        if (!scope.ok()) break;
        if (!ReadValue(*member, value, *reader_) && !reader_->failed()) reader_->fail("invalid value");
        break;
      }
      case FieldsMode::Write: {
        if (text_ != nullptr) {
          const auto mark = text_->Key(name);
          WriteValueText(*text_, static_cast<const T&>(value));
          text_->EndMember(mark);
          break;
        }
        auto& obj = out_->template get_ref<Json::object_t&>();
        obj.emplace_back(std::string(name), Json());
        WriteValue(obj.back().second, static_cast<const T&>(value), *writer_);
        if (writer_->options.omitNull && obj.back().second.is_null()) obj.pop_back();
        break;
      }
      case FieldsMode::List:
        list_->push_back(FieldInfo{std::string(name), TypeNameOf<T>(), static_cast<void*>(&value)});
        break;
    }
    return *this;
  }

  // Members usually come in the order they were written, so look from the slot after the
  // previous hit and wrap around once: one pass over the object at most.
  const Json* findMember(std::string_view name) {
    if (in_ == nullptr || !in_->is_object()) return nullptr;
    const auto& map = in_->template get_ref<const Json::object_t&>();
    const std::size_t n = map.size();
    if (n == 0) return nullptr;
    const auto* obj = map.data();
    std::size_t i = cursor_ < n ? cursor_ : 0;
    for (std::size_t seen = 0; seen < n; ++seen) {
      if (obj[i].first == name) {
        cursor_ = i + 1;
        return &obj[i].second;
      }
      if (++i == n) i = 0;
    }
    return nullptr;
  }

  template <class T>
  void readNodeMember(std::string_view name, T& value, unsigned bit) {
    JsonNode member;
    if (!findNodeMember(name, bit, member)) return;  // absent: keep the default
    JsonReader::Scope scope(*reader_, name);
    if (!scope.ok()) return;
    if (!ReadValue(member, value, *reader_) && !reader_->failed()) reader_->fail("invalid value");
  }

  // Sets one filter bit per key of the document's object and lists the keys with their bits; false
  // when a key repeats or when the object is too large for the filter to keep the check short.
  bool filterKeys() {
    constexpr std::size_t kMaxMembers = 64;
    if (!node_.is_object()) return true;  // no members: every one reads as absent
    if (node_.size() > kMaxMembers) return false;
    const std::size_t first = node_.firstChild();
    const std::size_t end = node_.closing();
    uint64_t bits = 0;
    for (std::size_t key = first; key != end; key = node_.at(key + 1).after()) {
      const std::string_view text = node_.at(key).text();
      const unsigned number = json_detail::KeyBitNumber(text);
      const uint64_t bit = uint64_t{1} << number;
      if (keyCount_ < kKeySlots) {
        keyAt_[keyCount_] = static_cast<uint32_t>(key);
        keyBit_[keyCount_] = static_cast<uint8_t>(number);
      }
      ++keyCount_;
      if ((bits & bit) != 0) {
        for (std::size_t earlier = first; earlier != key; earlier = node_.at(earlier + 1).after()) {
          if (node_.at(earlier).textEquals(text)) return false;
        }
      }
      bits |= bit;
    }
    keyBits_ = bits;
    return true;
  }

  // The same cursor walk over the document's keys, for names the key filter has not ruled out: over
  // the listed keys, where a key's bit tells most others apart before any byte is compared.
  bool findNodeMember(std::string_view name, unsigned bit, JsonNode& out) {
    if (keyBits_ == 0) return false;
    if (keyCount_ <= kKeySlots) {
      const std::size_t n = keyCount_;
      std::size_t i = cursor_ < n ? cursor_ : 0;
      for (std::size_t seen = 0; seen < n; ++seen) {
        if (keyBit_[i] == bit && node_.at(keyAt_[i]).textEquals(name)) {
          cursor_ = i + 1;
          out = node_.at(keyAt_[i] + 1);
          return true;
        }
        if (++i == n) i = 0;
      }
      return false;
    }
    const std::size_t first = node_.firstChild();
    const std::size_t end = node_.closing();
    std::size_t key = cursor_;
    if (key == end) key = first;
    const std::size_t start = key;
    do {
      const JsonNode value = node_.at(key + 1);
      const std::size_t next = value.after();
      if (node_.at(key).textEquals(name)) {
        cursor_ = next;
        out = value;
        return true;
      }
      key = next == end ? first : next;
    } while (key != start);
    return false;
  }

  FieldsMode mode_;
  bool fromNode_ = false;
  JsonNode node_;
  const Json* in_ = nullptr;
  JsonReader* reader_ = nullptr;
  Json* out_ = nullptr;
  JsonWriter* writer_ = nullptr;
  JsonTextWriter* text_ = nullptr;
  std::vector<FieldInfo>* list_ = nullptr;
  // A document's object: the cursor is a key's tape position, or a slot of the list when the
  // object's keys are listed (no more than kKeySlots of them).
  std::size_t cursor_ = 0;
  uint64_t keyBits_ = 0;
  static constexpr std::size_t kKeySlots = 32;
  std::size_t keyCount_ = 0;
  uint32_t keyAt_[kKeySlots];
  uint8_t keyBit_[kKeySlots];
};

// The fields of a record type, in describe() order.
template <Describable T>
std::vector<FieldInfo> ListFields(T& record) {
  std::vector<FieldInfo> out;
  Fields f = Fields::ForList(out);
  record.describe(f);
  return out;
}

}  // namespace engine

#include "engine/data/json.h"
