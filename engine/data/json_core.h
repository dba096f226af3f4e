#pragma once
// The JSON document type and the read/write contexts shared by fields.h and json.h.
// Include "engine/data/json.h" (or fields.h) rather than this header.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/json_node.h"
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

  // Path helpers. Members are joined with '.', list positions are written [i]. A member name is
  // kept as a view (describe() names and document keys outlive their scope), so the text of the
  // path is only built when a read fails.
  void pushMember(std::string_view name) {
    if (keepsPath_) path_.push_back({name, 0, false});
  }
  void pushIndex(std::size_t index) {
    if (keepsPath_) path_.push_back({{}, index, true});
  }
  // For a read whose failures are never shown: the document's, which hands any failure to the
  // tree. Its depth stays within the limit by the document's own (see DocumentLease).
  void keepNoPath() { keepsPath_ = false; }
  bool keepsPath() const { return keepsPath_; }
  void pop() {
    if (!path_.empty()) path_.pop_back();
  }
  std::size_t depth() const { return path_.size(); }

  std::string path() const {
    std::string out;
    for (const auto& seg : path_) {
      if (seg.isIndex) {
        out += '[';
        out += std::to_string(seg.index);
        out += ']';
      } else {
        if (!out.empty()) out += '.';
        out += seg.name;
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
    std::string_view name;
    std::size_t index;
    bool isIndex;
  };
  std::vector<Segment> path_;
  std::string error_;
  bool failed_ = false;
  bool keepsPath_ = true;
};

// Write context.
class JsonWriter {
 public:
  JsonWriter() = default;
  explicit JsonWriter(const JsonWriteOptions& o) : options(o) {}
  JsonWriteOptions options;
  void* userContext = nullptr;
};

namespace json_detail {

// The length of the start of s that a JSON text carries as it stands: printable ASCII other than
// '"' and '\\'. Eight bytes are looked at a step.
inline std::size_t PlainPrefix(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    const uint64_t quote = w ^ (kOnes * '"');
    const uint64_t slash = w ^ (kOnes * '\\');
    // A high bit per byte below 0x20, equal to '"' or '\\', or at 0x80 and above.
    const uint64_t special = ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) | w;
    if ((special & kHigh) != 0) break;
  }
  while (i < n) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
    ++i;
  }
  return i;
}

// Text pieces shared by DumpJson and the direct writer (json.cpp).
void AppendString(std::string& out, std::string_view s);
void AppendDouble(std::string& out, double d);
void AppendFloat(std::string& out, float f);
void AppendInt(std::string& out, int64_t v);
void AppendUInt(std::string& out, uint64_t v);
void AppendJson(std::string& out, const Json& j, int indent, int level, bool omitNull);
}  // namespace json_detail

// Writes a document's text while describe() and the codecs run, with no tree in between; the text
// is exactly what DumpJson prints for the tree the same values would build.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(const JsonWriteOptions& o) : writer(o) {}

  // Handed to codecs that only know how to build a tree.
  JsonWriter writer;
  std::string out;

  void Null() { out.append("null", 4); }
  void Bool(bool v) { v ? out.append("true", 4) : out.append("false", 5); }
  void Int(int64_t v) { json_detail::AppendInt(out, v); }
  void UInt(uint64_t v) { json_detail::AppendUInt(out, v); }
  void Double(double v) { json_detail::AppendDouble(out, v); }
  void Float(float v) { json_detail::AppendFloat(out, v); }
  void String(std::string_view s) { json_detail::AppendString(out, s); }
  // A built value, printed at the current depth.
  void Value(const Json& j) {
    json_detail::AppendJson(out, j, writer.options.indent, static_cast<int>(open_.size()), writer.options.omitNull);
  }

  void BeginArray() {
    out += '[';
    open_.push_back(0);
  }
  void Element() { Separate(); }
  void EndArray() { Close(']'); }

  void BeginObject() {
    out += '{';
    open_.push_back(0);
  }
  // Where a member starts, so that a null value can take its member back out.
  struct Mark {
    std::size_t start = 0;
    std::size_t value = 0;
    uint32_t count = 0;
  };
  Mark Key(std::string_view name) {
    Mark m{out.size(), 0, open_.back()};
    Separate();
    String(name);
    out.append(": ", writer.options.indent >= 0 ? 2 : 1);
    m.value = out.size();
    return m;
  }
  void EndMember(const Mark& m) {
    if (writer.options.omitNull && out.size() - m.value == 4 && std::memcmp(out.data() + m.value, "null", 4) == 0) {
      out.resize(m.start);
      open_.back() = m.count;
    }
  }
  void EndObject() { Close('}'); }

 private:
  void Separate() {
    if (open_.back()++ > 0) out += ',';
    if (writer.options.indent >= 0) Newline(open_.size());
  }
  void Close(char c) {
    const uint32_t count = open_.back();
    open_.pop_back();
    if (count > 0 && writer.options.indent >= 0) Newline(open_.size());
    out += c;
  }
  void Newline(std::size_t level) {
    const std::size_t width = static_cast<std::size_t>(writer.options.indent) * level;
    if (width < kBreak.size()) {
      out.append(kBreak.data(), width + 1);
    } else {
      out += '\n';
      out.append(width, ' ');
    }
  }
  // A line break and the indentation of the usual depths in one piece.
  static constexpr std::string_view kBreak =
      "\n                                                                                ";

  // Members or elements written so far, per open object or list.
  std::vector<uint32_t> open_;
};

// Teach the mapper a type by specialising:
//   static bool read(const Json& j, T& out, JsonReader& r);   // false after r.fail(...)
//   static void write(Json& j, const T& v, JsonWriter& w);
// and optionally, to skip the tree when writing text:
//   static void writeText(JsonTextWriter& t, const T& v);
template <class T, class Enable = void>
struct JsonCodec;

}  // namespace engine
