#include "engine/data/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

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

std::optional<Json> Parse(std::string_view text, std::string* error) {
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

namespace {

void AppendReplacement(std::string& out) { out += "\xEF\xBF\xBD"; }

}  // namespace

// Escapes quotes, backslashes and control characters; copies valid UTF-8 as is.
void AppendString(std::string& out, std::string_view s) {
  static const char* const kHex = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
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
