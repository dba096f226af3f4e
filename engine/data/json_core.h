#pragma once
// The JSON document type and the read/write contexts shared by fields.h and json.h.
// Include "engine/data/json.h" (or fields.h) rather than this header.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/json_object.h"

namespace engine {

// Ordered like nlohmann::ordered_json, but with members that move when an object grows.
using Json = nlohmann::basic_json<JsonObjectMap>;

struct JsonWriteOptions {
  int indent = -1;        // spaces per level; -1 = compact, one line
  bool omitNull = false;  // leave out object members whose value is null
};

// Read context: collects the first error together with the member path where it happened.
class JsonReader {
 public:
  // Deeper documents are refused instead of risking the stack.
  static constexpr int kMaxDepth = 256;

  JsonReader() = default;
  explicit JsonReader(void* context) : userContext(context) {}

  // Records the reason with the current path; only the first failure is kept.
  void fail(std::string reason) {
    if (failed_) return;
    failed_ = true;
    std::string p = path();
    if (p.empty()) {
      error_ = "document: " + std::move(reason);
    } else {
      error_ = "member \"" + p + "\": " + std::move(reason);
    }
  }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

  // Path helpers. Members are joined with '.', list positions are written [i].
  void pushMember(std::string_view name) { path_.push_back({std::string(name), false}); }
  void pushIndex(std::size_t index) { path_.push_back({std::to_string(index), true}); }
  void pop() {
    if (!path_.empty()) path_.pop_back();
  }
  std::size_t depth() const { return path_.size(); }

  std::string path() const {
    std::string out;
    for (const auto& seg : path_) {
      if (seg.isIndex) {
        out += '[';
        out += seg.text;
        out += ']';
      } else {
        if (!out.empty()) out += '.';
        out += seg.text;
      }
    }
    return out;
  }

  // RAII path segment; fails the read when the nesting gets too deep.
  class Scope {
   public:
    Scope(JsonReader& r, std::string_view member) : r_(r) {
      r_.pushMember(member);
      check();
    }
    Scope(JsonReader& r, std::size_t index) : r_(r) {
      r_.pushIndex(index);
      check();
    }
    ~Scope() { r_.pop(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // False when the depth limit was hit; the reader has already failed then.
    bool ok() const { return ok_; }

   private:
    void check() {
      if (r_.depth() > static_cast<std::size_t>(kMaxDepth)) {
        r_.fail("nesting too deep");
        ok_ = false;
      }
    }
    JsonReader& r_;
    bool ok_ = true;
  };

  // Free for the caller, e.g. the scene loader's reference resolver.
  void* userContext = nullptr;

 private:
  struct Segment {
    std::string text;
    bool isIndex;
  };
  std::vector<Segment> path_;
  std::string error_;
  bool failed_ = false;
};

// Write context.
class JsonWriter {
 public:
  JsonWriter() = default;
  explicit JsonWriter(const JsonWriteOptions& o) : options(o) {}
  JsonWriteOptions options;
  void* userContext = nullptr;
};

// Teach the mapper a type by specialising:
//   static bool read(const Json& j, T& out, JsonReader& r);   // false after r.fail(...)
//   static void write(Json& j, const T& v, JsonWriter& w);
template <class T, class Enable = void>
struct JsonCodec;

}  // namespace engine
