#pragma once
// JSON mapping layer: codecs for built-in types, containers, reflected enums,
// records (types with describe(Fields&)), date-times and GUIDs.
//
// Reading never throws: it returns false and the error names the member path
// and the reason. An absent member keeps the record's default, unknown members
// are ignored, and null for a member that cannot hold null keeps the default.
// Floats are written in their shortest round-trip form, always with a fraction
// or exponent (1.0, 0.7). Map keys: strings as they are, integers as decimal
// text, enums by value name (read from a name or a decimal number text).

#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/data/json_core.h"
#include "engine/data/fields.h"
#include "engine/data/datetime.h"
#include "engine/data/enum_traits.h"
#include "engine/data/guid.h"
#include "engine/data/ordered_map.h"

namespace engine {

namespace json_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept HasNullableFlag = requires {
  JsonCodec<T>::nullable;
};

// Types whose codec gives null a meaning of its own; for every other type a
// null member keeps the current value.
template <class T>
constexpr bool IsNullable() {
  if constexpr (HasNullableFlag<T>) {
    return JsonCodec<T>::nullable;
  } else {
    return std::is_same_v<T, Json>;
  }
}

template <class T>
constexpr std::string_view RawTypeName() {
  return __PRETTY_FUNCTION__;
}

// Type name as the compiler spells it, e.g. "korvel::Formula".
template <class T>
std::string CompilerTypeName() {
  std::string_view s = RawTypeName<T>();
  auto start = s.find("T = ");
  if (start == std::string_view::npos) return std::string(s);
  start += 4;
  auto end = s.find_first_of(";]", start);
  if (end == std::string_view::npos) end = s.size();
  return std::string(s.substr(start, end - start));
}

template <class T>
std::string ShortTypeName() {
  std::string full = CompilerTypeName<T>();
  auto pos = full.rfind("::");
  return pos == std::string::npos ? full : full.substr(pos + 2);
}

template <class T>
concept HasTypeName = requires {
  { JsonCodec<T>::typeName() } -> std::convertible_to<std::string>;
};

// Integer range checks that also cover char types (std::in_range does not).
template <class T>
constexpr bool SignedFits(int64_t v) {
  if constexpr (std::is_signed_v<T>) {
    return v >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
           v <= static_cast<int64_t>(std::numeric_limits<T>::max());
  } else {
    return v >= 0 && static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<T>::max());
  }
}
template <class T>
constexpr bool UnsignedFits(uint64_t v) {
  return v <= static_cast<uint64_t>(std::numeric_limits<T>::max());
}

// Parses a whole decimal integer text ("-12", "7"); no spaces, no sign '+'.
inline bool ParseInt64(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  auto res = std::from_chars(text.data(), text.data() + text.size(), out);
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}
inline bool ParseUInt64(std::string_view text, uint64_t& out) {
  if (text.empty() || text[0] == '-') return false;
  auto res = std::from_chars(text.data(), text.data() + text.size(), out);
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// A text value and an object's members, from a tree or from a document view alike.
inline std::string_view TextOf(const Json& j) { return j.get_ref<const std::string&>(); }
inline std::string_view TextOf(const JsonNode& j) { return j.text(); }
inline const Json::object_t& MembersOf(const Json& j) { return j.get_ref<const Json::object_t&>(); }
inline JsonNode::Members MembersOf(const JsonNode& j) { return j.members(); }

// The value as a tree, for codecs that only read trees (json.cpp).
Json ToTree(const JsonNode& j);

// Reads any JSON integer (or an integral float) into T with a range check.
template <class T, class J>
bool ReadInteger(const J& j, T& out, JsonReader& r) {
  if (j.is_number_unsigned()) {
    uint64_t u = j.template get<uint64_t>();
    if (!UnsignedFits<T>(u)) return r.fail("number out of range"), false;
    out = static_cast<T>(u);
    return true;
  }
  if (j.is_number_integer()) {
    int64_t v = j.template get<int64_t>();
    if (!SignedFits<T>(v)) return r.fail("number out of range"), false;
    out = static_cast<T>(v);
    return true;
  }
  if (j.is_number_float()) {
    double d = j.template get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) return r.fail("expected integer"), false;
    constexpr double kTwo63 = 9223372036854775808.0;
    if (d >= -kTwo63 && d < kTwo63) {
      int64_t v = static_cast<int64_t>(d);
      if (!SignedFits<T>(v)) return r.fail("number out of range"), false;
      out = static_cast<T>(v);
      return true;
    }
    if (d >= 0 && d < 2 * kTwo63) {
      uint64_t u = static_cast<uint64_t>(d);
      if (!UnsignedFits<T>(u)) return r.fail("number out of range"), false;
      out = static_cast<T>(u);
      return true;
    }
    return r.fail("number out of range"), false;
  }
  r.fail(j.is_string() ? "expected integer, got text" : "expected integer");
  return false;
}

template <ReflectedEnum E>
bool EnumFromText(std::string_view text, E& out) {
  if (auto v = EnumFromNameIgnoreCase<E>(text)) {
    out = *v;
    return true;
  }
  int64_t n = 0;
  if (ParseInt64(text, n)) {
    if (auto v = EnumFromNumber<E>(n)) {
      out = *v;
      return true;
    }
  }
  return false;
}

template <ReflectedEnum E>
std::string EnumToText(E v) {
  std::string_view name = EnumName(v);
  if (!name.empty()) return std::string(name);
  return std::to_string(static_cast<long long>(v));
}

bool ExceedsDepth(std::string_view text, int maxDepth);
std::optional<Json> Parse(std::string_view text, std::string* error);

}  // namespace json_detail

// ---- entry points used by Fields and the codecs ------------------------------

template <class T>
bool ReadValue(const Json& j, T& out, JsonReader& r) {
  if constexpr (!json_detail::IsNullable<T>()) {
    if (j.is_null()) return true;
  }
  return JsonCodec<T>::read(j, out, r);
}

template <class T>
bool ReadValue(const JsonNode& j, T& out, JsonReader& r) {
  if constexpr (requires { JsonCodec<T>::read(j, out, r); }) {
    if constexpr (!json_detail::IsNullable<T>()) {
      if (j.is_null()) return true;
    }
    return JsonCodec<T>::read(j, out, r);
  } else {
    // A codec that reads only trees may name the member path (in a log line, say); a reader that
    // keeps none hands the text to the tree instead.
    if (!r.keepsPath()) return r.fail("read through the tree"), false;
    return ReadValue(json_detail::ToTree(j), out, r);
  }
}

template <class T>
void WriteValue(Json& j, const T& v, JsonWriter& w) {
  JsonCodec<T>::write(j, v, w);
}

template <class T>
concept HasTextForm = requires(JsonTextWriter& t, const T& v) {
  JsonCodec<T>::writeText(t, v);
};

// Text straight from the value; a type whose codec only builds trees is built and printed.
template <class T>
void WriteValueText(JsonTextWriter& t, const T& v) {
  if constexpr (HasTextForm<T>) {
    JsonCodec<T>::writeText(t, v);
  } else {
    Json j;
    JsonCodec<T>::write(j, v, t.writer);
    t.Value(j);
  }
}

template <class T>
std::string TypeNameOf() {
  if constexpr (json_detail::HasTypeName<T>) {
    return JsonCodec<T>::typeName();
  } else {
    return json_detail::CompilerTypeName<T>();
  }
}

// ---- map keys ------------------------------------------------------------------

template <class K, class Enable = void>
struct JsonKey;

template <>
struct JsonKey<std::string> {
  static std::string toText(const std::string& k) { return k; }
  static bool fromText(std::string_view text, std::string& out) {
    out.assign(text.data(), text.size());
    return true;
  }
};

template <class K>
struct JsonKey<K, std::enable_if_t<std::is_integral_v<K> && !std::is_same_v<K, bool>>> {
  static std::string toText(K k) {
    if constexpr (std::is_signed_v<K>) {
      return std::to_string(static_cast<long long>(k));
    } else {
      return std::to_string(static_cast<unsigned long long>(k));
    }
  }
  static bool fromText(std::string_view text, K& out) {
    if constexpr (std::is_signed_v<K>) {
      int64_t v = 0;
      if (!json_detail::ParseInt64(text, v) || !json_detail::SignedFits<K>(v)) return false;
      out = static_cast<K>(v);
    } else {
      uint64_t v = 0;
      if (!json_detail::ParseUInt64(text, v) || !json_detail::UnsignedFits<K>(v)) return false;
      out = static_cast<K>(v);
    }
    return true;
  }
};

template <class K>
struct JsonKey<K, std::enable_if_t<ReflectedEnum<K>>> {
  static std::string toText(K k) { return json_detail::EnumToText(k); }
  static bool fromText(std::string_view text, K& out) { return json_detail::EnumFromText(text, out); }
};

// ---- scalar codecs -------------------------------------------------------------

template <>
struct JsonCodec<bool> {
  static std::string typeName() { return "bool"; }
  template <class J>
  static bool read(const J& j, bool& out, JsonReader& r) {
    if (!j.is_boolean()) return r.fail("expected boolean"), false;
    out = j.template get<bool>();
    return true;
  }
  static void write(Json& j, bool v, JsonWriter&) { j = v; }
  static void writeText(JsonTextWriter& t, bool v) { t.Bool(v); }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string typeName() {
    std::string base = std::is_signed_v<T> ? "int" : "uint";
    return base + std::to_string(sizeof(T) * 8);
  }
  template <class J>
  static bool read(const J& j, T& out, JsonReader& r) {
    return json_detail::ReadInteger(j, out, r);
  }
  static void write(Json& j, T v, JsonWriter&) {
    if constexpr (std::is_signed_v<T>) {
      j = static_cast<int64_t>(v);
    } else {
      j = static_cast<uint64_t>(v);
    }
  }
  static void writeText(JsonTextWriter& t, T v) {
    if constexpr (std::is_signed_v<T>) {
      t.Int(static_cast<int64_t>(v));
    } else {
      t.UInt(static_cast<uint64_t>(v));
    }
  }
};

// JSON has no NaN or infinity, and a null inside a list would make a whole text unreadable for
// its own reader: NaN is written as 0 and an infinity as the largest finite value of its sign.
inline double FiniteStandIn(double v, double largest) {
  if (std::isnan(v)) return 0.0;
  return v > 0 ? largest : -largest;
}

template <>
struct JsonCodec<float> {
  static std::string typeName() { return "float"; }
  template <class J>
  static bool read(const J& j, float& out, JsonReader& r) {
    if (!j.is_number()) return r.fail("expected number"), false;
    double d = j.template get<double>();
    // Values below this bound round to the largest float; above it they overflow.
    const double limit = (2.0 - std::ldexp(1.0, -24)) * std::ldexp(1.0, 127);
    if (!(std::fabs(d) < limit)) return r.fail("number out of range"), false;
    const double maxFloat = static_cast<double>(std::numeric_limits<float>::max());
    if (d > maxFloat) d = maxFloat;
    if (d < -maxFloat) d = -maxFloat;
    float f = static_cast<float>(d);
    // A double that sits exactly between two floats was itself rounded from the
    // text, and rounding it again can pick the wrong float (7.038531e-26 is one).
    // Its shortest text is the original digits; round those to float instead.
    const double back = static_cast<double>(f);
    if (back != d) {
      const float other = std::nextafter(
          f, d > back ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
      if (std::fabs(static_cast<double>(other) - d) == std::fabs(d - back)) {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof(buf), d);
        if (res.ec == std::errc()) std::from_chars(buf, res.ptr, f);
      }
    }
    out = f;
    return true;
  }
  // Stores the double that the float's shortest text reads as, so the document
  // prints that short text (0.7f -> 0.7, not 0.699999988079071).
  static void write(Json& j, float v, JsonWriter&) {
    if (!std::isfinite(v)) {
      j = FiniteStandIn(static_cast<double>(v), std::numeric_limits<float>::max());
      return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    double d = static_cast<double>(v);
    if (res.ec == std::errc()) std::from_chars(buf, res.ptr, d);
    j = d;
  }
  static void writeText(JsonTextWriter& t, float v) {
    if (!std::isfinite(v)) {
      t.Double(FiniteStandIn(static_cast<double>(v), std::numeric_limits<float>::max()));
      return;
    }
    t.Float(v);
  }
};

template <>
struct JsonCodec<double> {
  static std::string typeName() { return "double"; }
  template <class J>
  static bool read(const J& j, double& out, JsonReader& r) {
    if (!j.is_number()) return r.fail("expected number"), false;
    out = j.template get<double>();
    return true;
  }
  static void write(Json& j, double v, JsonWriter&) {
    j = std::isfinite(v) ? v : FiniteStandIn(v, std::numeric_limits<double>::max());
  }
  static void writeText(JsonTextWriter& t, double v) {
    t.Double(std::isfinite(v) ? v : FiniteStandIn(v, std::numeric_limits<double>::max()));
  }
};

template <>
struct JsonCodec<std::string> {
  static std::string typeName() { return "string"; }
  template <class J>
  static bool read(const J& j, std::string& out, JsonReader& r) {
    if (!j.is_string()) return r.fail("expected text"), false;
    out = json_detail::TextOf(j);
    return true;
  }
  static void write(Json& j, const std::string& v, JsonWriter&) { j = v; }
  static void writeText(JsonTextWriter& t, const std::string& v) { t.String(v); }
};

template <>
struct JsonCodec<Json> {
  static constexpr bool nullable = true;
  static std::string typeName() { return "json"; }
  static bool read(const Json& j, Json& out, JsonReader&) {
    out = j;
    return true;
  }
  static bool read(const JsonNode& j, Json& out, JsonReader&) {
    out = json_detail::ToTree(j);
    return true;
  }
  static void write(Json& j, const Json& v, JsonWriter&) { j = v; }
  static void writeText(JsonTextWriter& t, const Json& v) { t.Value(v); }
};

template <ReflectedEnum E>
struct JsonCodec<E> {
  template <class J>
  static bool read(const J& j, E& out, JsonReader& r) {
    if (j.is_string()) {
      const std::string_view text = json_detail::TextOf(j);
      if (json_detail::EnumFromText(text, out)) return true;
      r.fail("unknown " + json_detail::ShortTypeName<E>() + " value \"" + std::string(text) + "\"");
      return false;
    }
    if (j.is_number()) {
      int64_t n = 0;
      JsonReader probe;
      if (!json_detail::ReadInteger(j, n, probe)) {
        r.fail("expected " + json_detail::ShortTypeName<E>() + " name or number");
        return false;
      }
      if (auto v = EnumFromNumber<E>(n)) {
        out = *v;
        return true;
      }
      r.fail("unknown " + json_detail::ShortTypeName<E>() + " number " + std::to_string(n));
      return false;
    }
    r.fail("expected " + json_detail::ShortTypeName<E>() + " name or number");
    return false;
  }
  static void write(Json& j, E v, JsonWriter&) {
    if constexpr (EnumTraits<E>::form == EnumJsonForm::Name) {
      std::string_view name = EnumName(v);
      if (!name.empty()) {
        j = std::string(name);
        return;
      }
    }
    j = static_cast<int64_t>(v);
  }
  static void writeText(JsonTextWriter& t, E v) {
    if constexpr (EnumTraits<E>::form == EnumJsonForm::Name) {
      std::string_view name = EnumName(v);
      if (!name.empty()) {
        t.String(name);
        return;
      }
    }
    t.Int(static_cast<int64_t>(v));
  }
};

template <>
struct JsonCodec<DateTime> {
  static std::string typeName() { return "datetime"; }
  template <class J>
  static bool read(const J& j, DateTime& out, JsonReader& r) {
    if (!j.is_string()) return r.fail("expected date-time text"), false;
    auto v = DateTime::ParseIso8601(json_detail::TextOf(j));
    if (!v) return r.fail("invalid date-time \"" + std::string(json_detail::TextOf(j)) + "\""), false;
    out = *v;
    return true;
  }
  static void write(Json& j, const DateTime& v, JsonWriter&) { j = v.ToIso8601(); }
  static void writeText(JsonTextWriter& t, const DateTime& v) { t.String(v.ToIso8601()); }
};

template <>
struct JsonCodec<TimeSpan> {
  static std::string typeName() { return "timespan"; }
  template <class J>
  static bool read(const J& j, TimeSpan& out, JsonReader& r) {
    if (!j.is_string()) return r.fail("expected time-span text"), false;
    auto v = TimeSpan::Parse(json_detail::TextOf(j));
    if (!v) return r.fail("invalid time span \"" + std::string(json_detail::TextOf(j)) + "\""), false;
    out = *v;
    return true;
  }
  static void write(Json& j, const TimeSpan& v, JsonWriter&) { j = v.ToString(); }
  static void writeText(JsonTextWriter& t, const TimeSpan& v) { t.String(v.ToString()); }
};

template <>
struct JsonCodec<Guid> {
  static std::string typeName() { return "guid"; }
  template <class J>
  static bool read(const J& j, Guid& out, JsonReader& r) {
    if (!j.is_string()) return r.fail("expected GUID text"), false;
    auto v = Guid::Parse(json_detail::TextOf(j));
    if (!v) return r.fail("invalid GUID \"" + std::string(json_detail::TextOf(j)) + "\""), false;
    out = *v;
    return true;
  }
  static void write(Json& j, const Guid& v, JsonWriter&) { j = v.ToString(); }
  static void writeText(JsonTextWriter& t, const Guid& v) { t.String(v.ToString()); }
};

// ---- nullable wrappers ---------------------------------------------------------

template <class T>
struct JsonCodec<std::optional<T>> {
  static constexpr bool nullable = true;
  static std::string typeName() { return "optional<" + TypeNameOf<T>() + ">"; }
  template <class J>
  static bool read(const J& j, std::optional<T>& out, JsonReader& r) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    std::optional<T> value;
    value.emplace();
    if (!ReadValue(j, *value, r)) return false;
    out = std::move(value);
    return true;
  }
  static void write(Json& j, const std::optional<T>& v, JsonWriter& w) {
    if (v) {
      WriteValue(j, *v, w);
    } else {
      j = nullptr;
    }
  }
  static void writeText(JsonTextWriter& t, const std::optional<T>& v) {
    if (v) {
      WriteValueText(t, *v);
    } else {
      t.Null();
    }
  }
};

template <class T>
struct JsonCodec<std::shared_ptr<T>> {
  static constexpr bool nullable = true;
  static std::string typeName() { return "optional<" + TypeNameOf<T>() + ">"; }
  // Always a fresh object, so a read never changes an object shared elsewhere.
  template <class J>
  static bool read(const J& j, std::shared_ptr<T>& out, JsonReader& r) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    auto value = std::make_shared<T>();
    if (!ReadValue(j, *value, r)) return false;
    out = std::move(value);
    return true;
  }
  static void write(Json& j, const std::shared_ptr<T>& v, JsonWriter& w) {
    if (v) {
      WriteValue(j, *v, w);
    } else {
      j = nullptr;
    }
  }
  static void writeText(JsonTextWriter& t, const std::shared_ptr<T>& v) {
    if (v) {
      WriteValueText(t, *v);
    } else {
      t.Null();
    }
  }
};

template <class T>
struct JsonCodec<std::unique_ptr<T>> {
  static constexpr bool nullable = true;
  static std::string typeName() { return "optional<" + TypeNameOf<T>() + ">"; }
  template <class J>
  static bool read(const J& j, std::unique_ptr<T>& out, JsonReader& r) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    auto value = std::make_unique<T>();
    if (!ReadValue(j, *value, r)) return false;
    out = std::move(value);
    return true;
  }
  static void write(Json& j, const std::unique_ptr<T>& v, JsonWriter& w) {
    if (v) {
      WriteValue(j, *v, w);
    } else {
      j = nullptr;
    }
  }
  static void writeText(JsonTextWriter& t, const std::unique_ptr<T>& v) {
    if (v) {
      WriteValueText(t, *v);
    } else {
      t.Null();
    }
  }
};

// ---- sequences -----------------------------------------------------------------

namespace json_detail {

// A null list element or map value of a plain type has no value to keep (unlike a null member,
// which keeps the record's default), so it is refused instead of being read as a made-up default.
template <class T, class J>
bool ReadElement(const J& element, T& value, JsonReader& r) {
  if constexpr (!IsNullable<T>()) {
    if (element.is_null()) return r.fail("null is not a " + TypeNameOf<T>()), false;
  }
  return ReadValue(element, value, r);
}

template <class Seq, class J>
bool ReadSequence(const J& j, Seq& out, JsonReader& r) {
  using T = typename Seq::value_type;
  if (!j.is_array()) return r.fail("expected list"), false;
  Seq result;
  if constexpr (requires { result.reserve(std::size_t{}); }) result.reserve(j.size());
  std::size_t i = 0;
  for (const auto& element : j) {
    JsonReader::Scope scope(r, i++);
    if (!scope.ok()) return false;
    T value{};
    if (!ReadElement(element, value, r)) return false;
    result.push_back(std::move(value));
  }
  out = std::move(result);
  return true;
}

template <class Seq>
void WriteSequence(Json& j, const Seq& v, JsonWriter& w) {
  j = Json::array();
  auto& arr = j.get_ref<Json::array_t&>();
  arr.reserve(v.size());
  for (const auto& element : v) {
    arr.emplace_back();
    WriteValue(arr.back(), static_cast<const typename Seq::value_type&>(element), w);
  }
}

template <class Seq>
void WriteSequenceText(JsonTextWriter& t, const Seq& v) {
  t.BeginArray();
  for (const auto& element : v) {
    t.Element();
    WriteValueText(t, static_cast<const typename Seq::value_type&>(element));
  }
  t.EndArray();
}

template <class Map, class J>
bool ReadMap(const J& j, Map& out, JsonReader& r) {
  using K = typename Map::key_type;
  using V = typename Map::mapped_type;
  if (!j.is_object()) return r.fail("expected object"), false;
  Map result;
  if constexpr (requires { result.reserve(std::size_t{}); }) result.reserve(j.size());
  for (const auto& [text, element] : MembersOf(j)) {
    JsonReader::Scope scope(r, text);
    if (!scope.ok()) return false;
    K key{};
    if (!JsonKey<K>::fromText(text, key)) return r.fail("invalid key, expected " + TypeNameOf<K>()), false;
    V value{};
    if (!ReadElement(element, value, r)) return false;
    result.insert_or_assign(std::move(key), std::move(value));
  }
  out = std::move(result);
  return true;
}

template <class Map>
void WriteMap(Json& j, const Map& v, JsonWriter& w) {
  using K = typename Map::key_type;
  j = Json::object();
  auto& obj = j.get_ref<Json::object_t&>();
  obj.reserve(v.size());
  for (const auto& [key, value] : v) {
    obj.emplace_back(JsonKey<K>::toText(key), Json());
    WriteValue(obj.back().second, value, w);
  }
}

template <class Map>
void WriteMapText(JsonTextWriter& t, const Map& v) {
  using K = typename Map::key_type;
  t.BeginObject();
  for (const auto& [key, value] : v) {
    JsonTextWriter::Mark mark;
    if constexpr (ReflectedEnum<K>) {
      // Listed values print their name without building a text first.
      const std::string_view name = EnumName(key);
      mark = name.empty() ? t.Key(JsonKey<K>::toText(key)) : t.Key(name);
    } else {
      mark = t.Key(JsonKey<K>::toText(key));
    }
    WriteValueText(t, value);
    t.EndMember(mark);
  }
  t.EndObject();
}

}  // namespace json_detail

template <class T>
struct JsonCodec<std::vector<T>> {
  static std::string typeName() { return "list<" + TypeNameOf<T>() + ">"; }
  template <class J>
  static bool read(const J& j, std::vector<T>& out, JsonReader& r) {
    return json_detail::ReadSequence(j, out, r);
  }
  static void write(Json& j, const std::vector<T>& v, JsonWriter& w) {
    if constexpr (std::is_same_v<T, bool>) {
      j = Json::array();
      for (bool b : v) j.push_back(b);
    } else {
      json_detail::WriteSequence(j, v, w);
    }
  }
  static void writeText(JsonTextWriter& t, const std::vector<T>& v) {
    if constexpr (std::is_same_v<T, bool>) {
      t.BeginArray();
      for (bool b : v) {
        t.Element();
        t.Bool(b);
      }
      t.EndArray();
    } else {
      json_detail::WriteSequenceText(t, v);
    }
  }
};

template <class T>
struct JsonCodec<std::deque<T>> {
  static std::string typeName() { return "list<" + TypeNameOf<T>() + ">"; }
  template <class J>
  static bool read(const J& j, std::deque<T>& out, JsonReader& r) {
    return json_detail::ReadSequence(j, out, r);
  }
  static void write(Json& j, const std::deque<T>& v, JsonWriter& w) { json_detail::WriteSequence(j, v, w); }
  static void writeText(JsonTextWriter& t, const std::deque<T>& v) { json_detail::WriteSequenceText(t, v); }
};

template <class K, class V, class C, class A>
struct JsonCodec<std::map<K, V, C, A>> {
  static std::string typeName() { return "map<" + TypeNameOf<K>() + "," + TypeNameOf<V>() + ">"; }
  template <class J>
  static bool read(const J& j, std::map<K, V, C, A>& out, JsonReader& r) {
    return json_detail::ReadMap(j, out, r);
  }
  static void write(Json& j, const std::map<K, V, C, A>& v, JsonWriter& w) { json_detail::WriteMap(j, v, w); }
  static void writeText(JsonTextWriter& t, const std::map<K, V, C, A>& v) { json_detail::WriteMapText(t, v); }
};

template <class K, class V>
struct JsonCodec<OrderedMap<K, V>> {
  static std::string typeName() { return "map<" + TypeNameOf<K>() + "," + TypeNameOf<V>() + ">"; }
  template <class J>
  static bool read(const J& j, OrderedMap<K, V>& out, JsonReader& r) {
    return json_detail::ReadMap(j, out, r);
  }
  static void write(Json& j, const OrderedMap<K, V>& v, JsonWriter& w) { json_detail::WriteMap(j, v, w); }
  static void writeText(JsonTextWriter& t, const OrderedMap<K, V>& v) { json_detail::WriteMapText(t, v); }
};

// ---- records -------------------------------------------------------------------

template <Describable T>
struct JsonCodec<T> {
  template <class J>
  static bool read(const J& j, T& out, JsonReader& r) {
    if (!j.is_object()) return r.fail("expected object"), false;
    Fields f = Fields::ForRead(j, r);
    out.describe(f);
    return !r.failed();
  }
  // describe() is non-const because it also reads; writing does not modify.
  static void write(Json& j, const T& v, JsonWriter& w) {
    j = Json::object();
    Fields f = Fields::ForWrite(j, w);
    const_cast<T&>(v).describe(f);
  }
  static void writeText(JsonTextWriter& t, const T& v) {
    t.BeginObject();
    Fields f = Fields::ForWriteText(t);
    const_cast<T&>(v).describe(f);
    t.EndObject();
  }
};

// ---- top level -----------------------------------------------------------------

// Reads j into out. On failure returns false, sets *error and, for copyable
// types, leaves out unchanged. Never throws.
template <class T>
bool ReadJson(const Json& j, T& out, std::string* error = nullptr, void* userContext = nullptr) {
  try {
    JsonReader r(userContext);
    bool ok = false;
    if constexpr (std::is_copy_constructible_v<T> && std::is_move_assignable_v<T>) {
      T value = out;
      ok = ReadValue(j, value, r) && !r.failed();
      if (ok) out = std::move(value);
    } else {
      ok = ReadValue(j, out, r) && !r.failed();
    }
    if (!ok && error != nullptr) *error = r.failed() ? r.error() : std::string("document: invalid value");
    return ok;
  } catch (const std::exception& e) {
    if (error != nullptr) *error = std::string("document: ") + e.what();
  } catch (...) {
    if (error != nullptr) *error = "document: unexpected failure";
  }
  return false;
}

// Parses without throwing; null with *error set for invalid or too deeply nested text.
inline std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr) {
  return json_detail::Parse(text, error);
}

template <class T>
bool ReadJsonText(std::string_view text, T& out, std::string* error = nullptr, void* userContext = nullptr) {
  std::optional<Json> j = json_detail::Parse(text, error);
  if (!j) return false;
  return ReadJson(*j, out, error, userContext);
}

template <class T>
Json WriteJson(const T& v, const JsonWriteOptions& o = {}) {
  JsonWriter w(o);
  Json j;
  WriteValue(j, v, w);
  return j;
}

// indent N: N spaces per level, one member or element per line; -1: one line.
// omitNull drops null object members at every depth. Floats print shortest
// with a fraction or exponent; invalid UTF-8 in texts is replaced by U+FFFD.
std::string DumpJson(const Json& j, const JsonWriteOptions& o = {});

namespace json_detail {

// Holds the thread's parsed document while one read runs from it. `root` is empty when simdjson
// refuses the text, when it nests deeper than the mapper allows, or when a read from a document is
// already running on this thread.
class DocumentLease {
 public:
  explicit DocumentLease(std::string_view text);
  ~DocumentLease();
  DocumentLease(const DocumentLease&) = delete;
  DocumentLease& operator=(const DocumentLease&) = delete;
  std::optional<JsonNode> root;
};

// Reads `out` from the parsed document; true only when that read gives what a read through the
// tree gives. Anything else is false with `out` unchanged: no document, a failed read (the tree
// words every error) or a record object that repeats a key (the tree keeps the last value). A map
// may meet a repeated key: the last value replaces the first at the first one's place, as in the
// tree.
template <class T>
bool ReadFromDocument(std::string_view text, T& out, void* userContext = nullptr) {
  static_assert(std::is_copy_constructible_v<T> && std::is_move_assignable_v<T>);
  DocumentLease document(text);
  if (!document.root) return false;
  try {
    JsonReader r(userContext);
    r.keepNoPath();
    T value = out;
    if (!ReadValue(*document.root, value, r) || r.failed()) return false;
    out = std::move(value);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace json_detail

// ReadJsonText with no tree in between where it can: records are read straight from the parsed
// document. Values, defaults, refusals and error texts are those of ReadJsonText, which reads
// every text the document leaves to it. A type that cannot be copied always takes the tree: a
// failed read from the document could not be undone before the second one.
template <class T>
bool ReadJsonTextDirect(std::string_view text, T& out, std::string* error = nullptr, void* userContext = nullptr) {
  if constexpr (std::is_copy_constructible_v<T> && std::is_move_assignable_v<T>) {
    if (json_detail::ReadFromDocument(text, out, userContext)) return true;
  }
  return ReadJsonText(text, out, error, userContext);
}

// Same text as DumpJson(WriteJson(v, o), o), written without building the tree.
template <class T>
std::string WriteJsonText(const T& v, const JsonWriteOptions& o = {}) {
  // The last document's size is a good guess for the next one (saves repeat), so the text
  // rarely grows while it is written.
  thread_local std::size_t expected = 256;
  JsonTextWriter t(o);
  t.out.reserve(expected + expected / 8);
  WriteValueText(t, v);
  expected = t.out.size();
  return std::move(t.out);
}

}  // namespace engine
