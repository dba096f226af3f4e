#include "engine/data/json.h"

#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <simdjson.h>

namespace engine {
namespace json_detail {

bool ExceedsDepth(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

namespace {

// nlohmann's parser is the reference: it decides what an invalid text's error says.
std::optional<Json> ParseSlow(std::string_view text, std::string* error) {
  if (ExceedsDepth(text, JsonReader::kMaxDepth)) {
    if (error != nullptr) *error = "invalid JSON: nesting too deep";
    return std::nullopt;
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    if (error != nullptr) *error = std::string("invalid JSON: ") + e.what();
  } catch (...) {
    if (error != nullptr) *error = "invalid JSON";
  }
  return std::nullopt;
}

uint64_t KeyHash(std::string_view key) {
  uint64_t h = 14695981039346656037ull;
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Builds the tree from simdjson's parsed document. False when the text nests deeper than the
// mapper allows, so the caller reports it as the slow path would.
bool Convert(simdjson::dom::element e, Json& out, int depth) {
  switch (e.type()) {
    case simdjson::dom::element_type::ARRAY: {
      if (depth >= JsonReader::kMaxDepth) return false;
      const simdjson::dom::array arr = e.get_array().value_unsafe();
      out = Json::array();
      auto& items = out.get_ref<Json::array_t&>();
      items.reserve(arr.size());
      for (simdjson::dom::element item : arr) {
        items.emplace_back();
        if (!Convert(item, items.back(), depth + 1)) return false;
      }
      return true;
    }
    case simdjson::dom::element_type::OBJECT: {
      if (depth >= JsonReader::kMaxDepth) return false;
      const simdjson::dom::object obj = e.get_object().value_unsafe();
      out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      members.reserve(obj.size());
      // A repeated key keeps its first place and takes the last value, as nlohmann's parser does;
      // the filter keeps the check for repeats off the common path.
      std::bitset<1024> seen;
      for (simdjson::dom::key_value_pair member : obj) {
        const std::size_t bit = static_cast<std::size_t>(KeyHash(member.key)) & 1023u;
        Json* slot = nullptr;
        if (seen.test(bit)) {
          auto it = members.find(member.key);
          if (it != members.end()) {
            it->second = Json();
            slot = &it->second;
          }
        }
        seen.set(bit);
        if (slot == nullptr) {
          members.emplace_back(std::string(member.key), Json());
          slot = &members.back().second;
        }
        if (!Convert(member.value, *slot, depth + 1)) return false;
      }
      return true;
    }
    case simdjson::dom::element_type::INT64: {
      // nlohmann keeps non-negative integers unsigned.
      const int64_t v = e.get_int64().value_unsafe();
      if (v >= 0) {
        out = static_cast<uint64_t>(v);
      } else {
        out = v;
      }
      return true;
    }
    case simdjson::dom::element_type::UINT64:
      out = e.get_uint64().value_unsafe();
      return true;
    case simdjson::dom::element_type::DOUBLE:
      out = e.get_double().value_unsafe();
      return true;
    case simdjson::dom::element_type::STRING: {
      const std::string_view text = e.get_string().value_unsafe();
      out = std::string(text);
      return true;
    }
    case simdjson::dom::element_type::BOOL:
      out = e.get_bool().value_unsafe();
      return true;
    case simdjson::dom::element_type::NULL_VALUE:
      out = nullptr;
      return true;
  }
  return false;
}

}  // namespace

// simdjson reads valid texts; anything it refuses (or anything too deep) goes through nlohmann's
// parser, so what is accepted and every error message stay as they were.
std::optional<Json> Parse(std::string_view text, std::string* error) {
  thread_local simdjson::dom::parser parser;
  thread_local bool ready = false;
  if (!ready) {
    // A little above the mapper's limit, so that depth errors are left to the slow path.
    ready = parser.allocate(1 << 16, static_cast<std::size_t>(JsonReader::kMaxDepth) + 8) == simdjson::SUCCESS;
  }
  if (ready) {
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS) {
      Json out;
      if (Convert(root, out, 0)) return out;
    }
  }
  return ParseSlow(text, error);
}

namespace {

// The document reads of this thread: their own parser, so that a parse inside a read (a codec
// reading a nested text) cannot overwrite the document being read.
//
// simdjson counts the depth of lists and objects that hold something, so an empty one adds a level
// the tree counts and simdjson does not. The first parser's limit therefore sits one level below
// the tree's: what it takes the tree takes. A text it refuses as too deep may still sit right at
// the limit; a second parser one level deeper reads it, and its depth is counted on the tape.
struct DocumentState {
  simdjson::dom::parser parser;
  std::unique_ptr<simdjson::dom::parser> deep;
  bool ready = false;
  bool busy = false;
};
thread_local DocumentState tDocument;

constexpr std::size_t kDocumentCapacity = 1 << 16;

// The deepest nesting of lists and objects on the tape, empty ones included, is within the limit.
bool WithinDepth(const simdjson::dom::document& doc) {
  const uint64_t* tape = doc.tape.get();
  const std::size_t end = static_cast<std::size_t>(tape[0] & 0x00FFFFFFFFFFFFFFull);
  int depth = 0;
  for (std::size_t i = 1; i + 1 < end; ++i) {
    switch (static_cast<char>(tape[i] >> 56)) {
      case '[':
      case '{':
        if (++depth > JsonReader::kMaxDepth) return false;
        break;
      case ']':
      case '}':
        --depth;
        break;
      case 'l':
      case 'u':
      case 'd':
        ++i;  // the number's own word
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

// Builds what Convert builds for the same value, repeated keys included.
Json ToTree(const JsonNode& j) {
  switch (j.tag()) {
    case '[': {
      Json out = Json::array();
      auto& items = out.get_ref<Json::array_t&>();
      items.reserve(j.size());
      for (const JsonNode& item : j) items.push_back(ToTree(item));
      return out;
    }
    case '{': {
      Json out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      members.reserve(j.size());
      std::bitset<1024> seen;
      for (const auto& [key, value] : j.members()) {
        const std::size_t bit = static_cast<std::size_t>(KeyHash(key)) & 1023u;
        if (seen.test(bit)) {
          auto it = members.find(key);
          if (it != members.end()) {
            it->second = ToTree(value);
            continue;
          }
        }
        seen.set(bit);
        members.emplace_back(std::string(key), ToTree(value));
      }
      return out;
    }
    case 'l': {
      const int64_t v = j.get<int64_t>();
      if (v >= 0) return Json(static_cast<uint64_t>(v));
      return Json(v);
    }
    case 'u':
      return Json(j.get<uint64_t>());
    case 'd':
      return Json(j.get<double>());
    case '"':
      return Json(std::string(j.text()));
    case 't':
      return Json(true);
    case 'f':
      return Json(false);
    default:
      return Json(nullptr);
  }
}

DocumentLease::DocumentLease(std::string_view text) {
  DocumentState& state = tDocument;
  if (state.busy) return;
  if (!state.ready) {
    state.ready =
        state.parser.allocate(kDocumentCapacity, static_cast<std::size_t>(JsonReader::kMaxDepth)) == simdjson::SUCCESS;
  }
  if (!state.ready) return;
  simdjson::dom::element parsed;
  simdjson::dom::parser* used = &state.parser;
  const simdjson::error_code error = state.parser.parse(text.data(), text.size()).get(parsed);
  if (error == simdjson::DEPTH_ERROR) {
    if (!state.deep) {
      auto deep = std::make_unique<simdjson::dom::parser>();
      if (deep->allocate(kDocumentCapacity, static_cast<std::size_t>(JsonReader::kMaxDepth) + 1) != simdjson::SUCCESS) {
        return;
      }
      state.deep = std::move(deep);
    }
    used = state.deep.get();
    if (used->parse(text.data(), text.size()).get(parsed) != simdjson::SUCCESS) return;
    if (!WithinDepth(used->doc)) return;
  } else if (error != simdjson::SUCCESS) {
    return;
  }
  const simdjson::dom::document& doc = used->doc;
  // The root value follows the tape's opening word.
  JsonNode node(doc.tape.get(), doc.string_buf.get(), 1);
  state.busy = true;
  root = node;
}

DocumentLease::~DocumentLease() {
  if (root) tDocument.busy = false;
}

namespace {

void AppendReplacement(std::string& out) { out += "\xEF\xBF\xBD"; }

}  // namespace

// Escapes quotes, backslashes and control characters; copies valid UTF-8 as is.
void AppendString(std::string& out, std::string_view s) {
  static const char* const kHex = "0123456789abcdef";
  const std::size_t plain = PlainPrefix(s);
  if (plain == s.size()) {
    // Most texts need no escape at all.
    const std::size_t at = out.size();
    out.resize(at + plain + 2);
    char* to = out.data() + at;
    to[0] = '"';
    std::memcpy(to + 1, s.data(), plain);
    to[plain + 1] = '"';
    return;
  }
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  out.append(s.data(), plain);
  std::size_t i = plain;
  while (i < n) {
    // Plain characters go over in runs; only the rest is looked at one by one.
    const std::size_t run = i;
    while (i < n && p[i] >= 0x20 && p[i] < 0x80 && p[i] != '"' && p[i] != '\\') ++i;
    if (i > run) out.append(s.data() + run, i - run);
    if (i == n) break;
    unsigned char c = p[i];
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // Multi-byte sequence: check lead byte, continuation bytes, overlongs and surrogates.
    std::size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    }
    bool valid = len != 0 && i + len <= n;
    for (std::size_t k = 1; valid && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) {
        valid = false;
      } else {
        cp = (cp << 6) | (p[i + k] & 0x3F);
      }
    }
    if (valid) {
      if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
          (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
        valid = false;
      }
    }
    if (valid) {
      out.append(s.data() + i, len);
      i += len;
    } else {
      AppendReplacement(out);
      ++i;
    }
  }
  out += '"';
}

void AppendDouble(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), d);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// The float codec stores the double its shortest text reads as; that double prints as the same
// digits, so the text is taken from the float directly.
void AppendFloat(std::string& out, float f) {
  if (!std::isfinite(f)) {
    out += "null";
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), f);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void AppendInt(std::string& out, int64_t v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof(buf), v);
  out.append(buf, res.ptr);
}

void AppendUInt(std::string& out, uint64_t v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof(buf), v);
  out.append(buf, res.ptr);
}

namespace {

void Newline(std::string& out, int indent, int level) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

}  // namespace

void AppendJson(std::string& out, const Json& j, int indent, int level, bool omitNull) {
  switch (j.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += j.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      AppendInt(out, j.get<int64_t>());
      return;
    case Json::value_t::number_unsigned:
      AppendUInt(out, j.get<uint64_t>());
      return;
    case Json::value_t::number_float:
      AppendDouble(out, j.get<double>());
      return;
    case Json::value_t::string:
      AppendString(out, j.get_ref<const std::string&>());
      return;
    case Json::value_t::binary:
      out += "null";
      return;
    case Json::value_t::array: {
      const auto& arr = j.get_ref<const Json::array_t&>();
      if (arr.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& e : arr) {
        if (!first) out += ',';
        first = false;
        if (indent >= 0) Newline(out, indent, level + 1);
        AppendJson(out, e, indent, level + 1, omitNull);
      }
      if (indent >= 0) Newline(out, indent, level);
      out += ']';
      return;
    }
    case Json::value_t::object: {
      const auto& obj = j.get_ref<const Json::object_t&>();
      out += '{';
      bool first = true;
      for (const auto& [key, value] : obj) {
        if (omitNull && value.is_null()) continue;
        if (!first) out += ',';
        first = false;
        if (indent >= 0) Newline(out, indent, level + 1);
        AppendString(out, key);
        out += indent >= 0 ? ": " : ":";
        AppendJson(out, value, indent, level + 1, omitNull);
      }
      if (!first && indent >= 0) Newline(out, indent, level);
      out += '}';
      return;
    }
  }
  out += "null";
}

}  // namespace json_detail

std::string DumpJson(const Json& j, const JsonWriteOptions& o) {
  std::string out;
  json_detail::AppendJson(out, j, o.indent, 0, o.omitNull);
  return out;
}

}  // namespace engine
