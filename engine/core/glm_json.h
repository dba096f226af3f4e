// JSON codecs for GLM vectors and quaternions in component fields and records.
// Read from an object {"x":..,"y":..,"z":..(,"w")} (absent members keep their value) or an
// array [x, y, z(, w)]; written as an object.
#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/data/json.h"

namespace engine {

namespace detail {
template <class V, int N>
bool ReadGlm(const Json& j, V& out, JsonReader& r) {
  static const char* const kNames[4] = {"x", "y", "z", "w"};
  V v = out;  // a refused member leaves the whole value as it was
  if (j.is_array()) {
    if (j.size() != static_cast<size_t>(N)) return r.fail("expected " + std::to_string(N) + " numbers"), false;
    for (int i = 0; i < N; ++i) {
      JsonReader::Scope scope(r, static_cast<size_t>(i));
      if (!scope.ok()) return false;
      const Json& e = j[static_cast<size_t>(i)];
      if (!e.is_number()) return r.fail("expected number"), false;
      // Through the float codec: it refuses numbers beyond the float range.
      if (!ReadValue(e, v[i], r)) return false;
    }
    out = v;
    return true;
  }
  if (!j.is_object()) return r.fail("expected object"), false;
  for (int i = 0; i < N; ++i) {
    auto it = j.find(kNames[i]);
    if (it == j.end() || it->is_null()) continue;
    JsonReader::Scope scope(r, kNames[i]);
    if (!scope.ok()) return false;
    if (!ReadValue(*it, v[i], r)) return false;
  }
  out = v;
  return true;
}
template <class V, int N>
void WriteGlm(Json& j, const V& v, JsonWriter& w) {
  static const char* const kNames[4] = {"x", "y", "z", "w"};
  j = Json::object();
  for (int i = 0; i < N; ++i) WriteValue(j[kNames[i]], v[i], w);
}
}  // namespace detail

template <>
struct JsonCodec<glm::vec2> {
  static std::string typeName() { return "vector2"; }
  static bool read(const Json& j, glm::vec2& v, JsonReader& r) { return detail::ReadGlm<glm::vec2, 2>(j, v, r); }
  static void write(Json& j, const glm::vec2& v, JsonWriter& w) { detail::WriteGlm<glm::vec2, 2>(j, v, w); }
};
template <>
struct JsonCodec<glm::vec3> {
  static std::string typeName() { return "vector3"; }
  static bool read(const Json& j, glm::vec3& v, JsonReader& r) { return detail::ReadGlm<glm::vec3, 3>(j, v, r); }
  static void write(Json& j, const glm::vec3& v, JsonWriter& w) { detail::WriteGlm<glm::vec3, 3>(j, v, w); }
};
template <>
struct JsonCodec<glm::vec4> {
  static std::string typeName() { return "vector4"; }
  static bool read(const Json& j, glm::vec4& v, JsonReader& r) { return detail::ReadGlm<glm::vec4, 4>(j, v, r); }
  static void write(Json& j, const glm::vec4& v, JsonWriter& w) { detail::WriteGlm<glm::vec4, 4>(j, v, w); }
};
// Quaternions keep the x, y, z, w order of the text (glm stores w first internally).
template <>
struct JsonCodec<glm::quat> {
  static std::string typeName() { return "quaternion"; }
  static bool read(const Json& j, glm::quat& q, JsonReader& r) {
    glm::vec4 v(q.x, q.y, q.z, q.w);
    if (!detail::ReadGlm<glm::vec4, 4>(j, v, r)) return false;
    q = glm::quat(v.w, v.x, v.y, v.z);
    return true;
  }
  static void write(Json& j, const glm::quat& q, JsonWriter& w) {
    detail::WriteGlm<glm::vec4, 4>(j, glm::vec4(q.x, q.y, q.z, q.w), w);
  }
};

}  // namespace engine
