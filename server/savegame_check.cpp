/*
 * Reads savegame JSON in two ways. The checks parse the text with simdjson and look at the
 * resulting elements, which live in the calling thread's parser and are gone after its next parse.
 * The scanners from SkipSpace to KeyEquals walk the raw bytes instead and return positions, which
 * lets a save's time be replaced without writing the rest out again. The scanners do not validate,
 * so their text must have passed a parse first.
 */
#include "server/savegame_check.h"

#include "engine/data/datetime.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel::server {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// One parser per thread: its buffers are reused from request to request. simdjson's stage 2
// is iterative and stops at the depth limit, so a hostile body costs no stack.
simdjson::dom::parser& Parser() {
  thread_local simdjson::dom::parser parser = [] {
    simdjson::dom::parser p;
    // The depth limit is set here, once per thread; 64 KiB is only the starting capacity, which
    // simdjson raises for a longer body.
    if (p.allocate(64 * 1024, kMaxJsonDepth) != simdjson::SUCCESS) {
      // Leaves the parser unallocated; its first parse then reports the failure.
    }
    return p;
  }();
  return parser;
}

std::string ReasonFor(simdjson::error_code e) {
  switch (e) {
    case simdjson::DEPTH_ERROR:
      return "body nested too deeply";
    case simdjson::NUMBER_ERROR:
      return "body holds a number outside the 64-bit range";
    case simdjson::UTF8_ERROR:
      return "body is not UTF-8";
    default:
      return "body is not valid JSON";
  }
}

// Parses text into the thread's parser; the element lives until the next parse.
bool Parse(std::string_view text, element& out, std::string& reason) {
  // simdjson reads a little past the end of its input. The last argument lets it copy the text to
  // a padded buffer, since a string_view promises no spare bytes.
  auto result = Parser().parse(text.data(), text.size(), true);
  if (result.error()) {
    reason = ReasonFor(result.error());
    return false;
  }
  out = result.value_unsafe();
  return true;
}

// Shared by ReadTicks and HasKind, so both accept the same date-time texts.
std::optional<int64_t> SaveTimeTicks(std::string_view text) {
  std::optional<engine::DateTime> t = engine::DateTime::ParseIso8601(text);
  if (!t) return std::nullopt;
  return t->Ticks();
}

// Date-time members: absent or null is the never-set time.
bool ReadTicks(simdjson::dom::object root, const char* name, int64_t& out, std::string& reason) {
  element v;
  if (root[name].get(v) != simdjson::SUCCESS || v.is_null()) {
    out = 0;
    return true;
  }
  std::string_view text;
  if (v.get(text) == simdjson::SUCCESS) {
    if (auto ticks = SaveTimeTicks(text)) {
      out = *ticks;
      return true;
    }
  }
  reason = std::string("savegame member ") + name + " is not a date-time";
  return false;
}

bool ReadOrder(element root, SaveOrder& out, std::string& reason) {
  simdjson::dom::object object;
  if (root.get(object) != simdjson::SUCCESS) {
    reason = "savegame is not a JSON object";
    return false;
  }
  // Stops at the first bad member, so the reason names that one and savedTicks may be left unset.
  return ReadTicks(object, "PlanetStarted", out.planetStartedTicks, reason) &&
         ReadTicks(object, "Saved", out.savedTicks, reason);
}

// DateTime, Object and Array also accept null; Integer, Text and Bool do not.
enum class Kind { Integer, DateTime, Text, Bool, Object, Array };

struct Member {
  std::string_view name;
  Kind kind;
};

// The savegame root's members and the JSON form each is written in.
constexpr std::array<Member, 29> kRootMembers = {{
    {"SavegameVersion", Kind::Integer},
    {"Loaded", Kind::DateTime},
    {"Saved", Kind::DateTime},
    {"Created", Kind::DateTime},
    {"FirstInstallVersion", Kind::Text},
    {"LatestVersion", Kind::Text},
    {"HasGotStartResources", Kind::Bool},
    {"PlanetStarted", Kind::DateTime},
    {"PlanetScene", Kind::Text},
    {"PlayDurations", Kind::Object},
    {"Shop", Kind::Object},
    {"Bases", Kind::Object},
    {"BuildingUpgrades", Kind::Object},
    {"BuildingsBoughtWithGems", Kind::Object},
    {"Wallet", Kind::Object},
    {"TutorialFinished", Kind::Bool},
    {"FinishedTutorials", Kind::Array},
    {"Quality", Kind::Object},
    {"Progress", Kind::Object},
    {"DroneRewardQueue", Kind::Array},
    {"Researches", Kind::Object},
    {"ClaimedQuests", Kind::Array},
    {"SolvedTutorialSteps", Kind::Array},
    {"CustomEvents", Kind::Array},
    {"Artifacts", Kind::Array},
    {"QuestCounter", Kind::Object},
    {"BoughtOfflineStorage", Kind::Object},
    {"AdBoostActive", Kind::DateTime},
    {"PendingGains", Kind::Object},
}};

bool HasKind(element v, Kind kind) {
  const element_type t = v.type();
  switch (kind) {
    case Kind::Integer:
      // simdjson uses UINT64 only for values above the int64 range. A number written 11.0 is a
      // double and fails here.
      return t == element_type::INT64 || t == element_type::UINT64;
    case Kind::DateTime: {
      // The never-set time may also come as null, which the game reads as absent.
      if (t == element_type::NULL_VALUE) return true;
      std::string_view text;
      return v.get(text) == simdjson::SUCCESS && SaveTimeTicks(text).has_value();
    }
    case Kind::Text:
      return t == element_type::STRING;
    case Kind::Bool:
      return t == element_type::BOOL;
    case Kind::Object:
      return t == element_type::OBJECT || t == element_type::NULL_VALUE;
    case Kind::Array:
      return t == element_type::ARRAY || t == element_type::NULL_VALUE;
  }
  return false;
}

// Returns s.size() when only space is left, so callers must check the bound before they read s[i].
size_t SkipSpace(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  return i;
}

// The first byte at or after p that is one of Cs (end when none). A save is scanned once per
// upload to stamp its time, so 16 bytes are compared a step where SSE2 is there.
template <char... Cs>
const char* FindAny(const char* p, const char* end) {
#if defined(__SSE2__)
  // Runs only while 16 whole bytes remain, so the load never reads past end; the byte loop below
  // takes the rest.
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, _mm_set1_epi8(Cs)))), ...);
    const int mask = _mm_movemask_epi8(hit);
    // The mask has one bit per byte, lowest address first, so the count of trailing zeros is the
    // offset of the first hit: mask 0b101000 gives p + 3.
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p)
    if (((*p == Cs) || ...)) return p;
  return end;
}

// Index just past the string starting at s[i] == '"'.
size_t SkipString(std::string_view s, size_t i) {
  const char* const end = s.data() + s.size();
  const char* p = s.data() + i + 1;
  while (p < end) {
    p = FindAny<'"', '\\'>(p, end);
    if (p >= end) break;
    if (*p == '"') return static_cast<size_t>(p - s.data()) + 1;
    p += 2;  // an escape and the character it escapes
  }
  return s.size();
}

// Index just past the value starting at s[i]; counts brackets instead of recursing.
size_t SkipValue(std::string_view s, size_t i) {
  if (i >= s.size()) return i;
  if (s[i] == '"') return SkipString(s, i);
  if (s[i] == '{' || s[i] == '[') {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    const char* p = begin + i;
    // For {"a":[1,2]} depth goes 1, 2, 1, 0 and the result is i + 11. The kinds of bracket are not
    // matched with each other; the earlier parse has done that.
    size_t depth = 0;
    while ((p = FindAny<'"', '{', '}', '[', ']'>(p, end)) < end) {
      const char c = *p;
      if (c == '"') {
        // Strings are jumped whole, so brackets inside them do not count.
        p = begin + SkipString(s, static_cast<size_t>(p - begin));
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      // The scan starts on an opening bracket, so depth is at least 1 at the first closing one and
      // cannot wrap below zero.
      if ((c == '}' || c == ']') && --depth == 0) return static_cast<size_t>(p - begin) + 1;
      ++p;
    }
    return s.size();
  }
  // A number, true, false or null runs to the next comma, closing bracket or space.
  while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' &&
         s[i] != '\r')
    ++i;
  return i;
}

bool KeyEquals(std::string_view rawKey, std::string_view name) {
  // rawKey holds its quotes; escapes are rare in keys, so only then is the key decoded.
  if (rawKey.size() < 2) return false;
  std::string_view inner = rawKey.substr(1, rawKey.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner == name;
  nlohmann::json key = nlohmann::json::parse(rawKey, nullptr, false);
  return key.is_string() && key.get_ref<const std::string&>() == name;
}

}  // namespace

bool CheckJsonText(std::string_view text, std::string& reason) {
  element root;
  return Parse(text, root, reason);
}

bool ReadSaveOrderText(std::string_view text, SaveOrder& out, std::string& reason) {
  element root;
  if (!Parse(text, root, reason)) return false;
  return ReadOrder(root, out, reason);
}

bool CheckSavegameText(std::string_view text, UnixMillis now, SaveOrder& out, std::string& reason) {
  element root;
  if (!Parse(text, root, reason) || !ReadOrder(root, out, reason)) return false;
  // ReadOrder has already succeeded in reading root as an object, so the unchecked access holds.
  simdjson::dom::object object = root.get_object().value_unsafe();
  for (const Member& m : kRootMembers) {
    element v;
    // Absent members pass, and members outside the table are not looked at.
    if (object[m.name].get(v) != simdjson::SUCCESS) continue;
    if (!HasKind(v, m.kind)) {
      reason = "savegame member " + std::string(m.name) + " has the wrong type";
      return false;
    }
  }
  int64_t version = 0;
  // The loop lets a missing version through; here it is refused.
  if (object["SavegameVersion"].get(version) != simdjson::SUCCESS || version != kSavegameVersion) {
    reason = "savegame version is not 11";
    return false;
  }
  const int64_t latest =
      DateTimeFromUnixMillis(now).Ticks() + kSaveFutureToleranceMs * engine::TimeSpan::kTicksPerMillisecond;
  // A time exactly at the limit still passes. By now out is filled, even if the result is false.
  if (out.planetStartedTicks > latest || out.savedTicks > latest) {
    reason = "savegame time lies in the future";
    return false;
  }
  return true;
}

std::optional<std::string_view> TopLevelMemberText(std::string_view s, std::string_view name) {
  size_t i = SkipSpace(s, 0);
  if (i >= s.size() || s[i] != '{') return std::nullopt;
  std::optional<std::string_view> found;
  i = SkipSpace(s, i + 1);
  while (i < s.size() && s[i] == '"') {
    const size_t keyEnd = SkipString(s, i);
    const std::string_view key = s.substr(i, keyEnd - i);
    i = SkipSpace(s, keyEnd);
    if (i >= s.size() || s[i] != ':') return std::nullopt;
    i = SkipSpace(s, i + 1);
    const size_t valueEnd = SkipValue(s, i);
    // No early exit: a repeated name overwrites the earlier find. The view points into s, which
    // WithSavedTime needs to work out its offset.
    if (KeyEquals(key, name)) found = s.substr(i, valueEnd - i);
    i = SkipSpace(s, valueEnd);
    if (i < s.size() && s[i] == ',') i = SkipSpace(s, i + 1);
  }
  return found;
}

std::string WithSavedTime(std::string_view text, std::string_view isoTime) {
  // dump adds the quotes and any escapes; it throws if isoTime is not UTF-8.
  const std::string quoted = nlohmann::json(std::string(isoTime)).dump();
  std::string out;
  if (std::optional<std::string_view> saved = TopLevelMemberText(text, "Saved")) {
    const size_t at = static_cast<size_t>(saved->data() - text.data());
    out.reserve(text.size() + quoted.size());
    // For {"Saved":null,"A":1} at is 9 and the old value 4 bytes long, so bytes 0 to 8 are kept,
    // the new time follows, and copying resumes at byte 13.
    out.append(text.substr(0, at)).append(quoted).append(text.substr(at + saved->size()));
    return out;
  }
  // Only space can precede the root of a JSON object, so the first brace is the root's own.
  const size_t open = text.find('{');
  if (open == std::string_view::npos) return std::string(text);
  const size_t next = SkipSpace(text, open + 1);
  const bool empty = next < text.size() && text[next] == '}';
  out.reserve(text.size() + quoted.size() + 12);
  out.append(text.substr(0, open + 1)).append("\"Saved\":").append(quoted);
  // {"A":1} needs the comma before its old first member; in {} it would leave a trailing comma,
  // which is not valid JSON.
  if (!empty) out.append(",");
  out.append(text.substr(open + 1));
  return out;
}

std::optional<std::string> TopLevelString(std::string_view json, std::string_view name) {
  element root;
  std::string reason;
  if (!Parse(json, root, reason)) return std::nullopt;
  std::string_view text;
  // The lookup also fails when root is not an object, so that case needs no check of its own.
  if (root[name].get(text) != simdjson::SUCCESS) return std::nullopt;
  // Copied because the view points into the parser's buffers, which the next parse on this thread
  // overwrites.
  return std::string(text);
}

}  // namespace korvel::server
