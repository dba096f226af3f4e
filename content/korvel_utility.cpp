#include "content/korvel_utility.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/data/numbers.h"

namespace korvel {

const ResourceTypeComparer ResourceTypeComparer::Instance{};

namespace {

constexpr const char* kLargeUnits[8] = {"k", "M", "G", "T", "P", "E", "Z", "Y"};
constexpr const char* kSmallUnits[8] = {"m", "\u03bc", "n", "p", "f", "a", "z", "y"};

double RoundTo2Decimals(double x) { return engine::RoundHalfEven(x * 100.0) / 100.0; }

// Texts for the values that have no digits.
const char* NonFiniteText(double x) {
  if (std::isnan(x)) return "NaN";
  return x > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

std::string KorvelUtility::GeneralNumberText(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (value == 0) return "0";  // also for -0
  char buf[64];
  // The decimal exponent of the shortest round-trip digits decides the
  // notation: plain digits from 1e-5 up to below 1e15, else 1.5E+15.
  auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(sci.ptr - buf)));
  // The buffer is not terminated: parse the exponent within its bounds.
  int exponent = 0;
  if (e) {
    const char* from = e + 1;
    if (*from == '+') ++from;
    std::from_chars(from, sci.ptr, exponent);
  }
  if (exponent >= -5 && exponent < 15) {
    auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, fixed.ptr);
  }
  std::string text(buf, sci.ptr);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string KorvelUtility::FormatNumber(double number, bool round) {
  if (!std::isfinite(number)) return NonFiniteText(number);
  if (std::fmod(number, 1.0) != 0 && !round) return GeneralNumberText(RoundTo2Decimals(number));
  if (number >= 10000) return HumanizeNumber(number, false, "");
  // Below 10000 only negative amounts can leave the 32-bit range; they keep
  // every digit (saturated at the ends of the 64-bit range).
  const int64_t whole = engine::FloatToInt64(engine::RoundHalfEven(number));
  return std::to_string(whole);
}

std::string KorvelUtility::HumanizeNumber(double d, bool longUnits, std::string_view format) {
  (void)longUnits;
  if (!std::isfinite(d)) return NonFiniteText(d);
  int degree = 0;
  if (d != 0) {
    const double raw = std::floor(std::log10(std::fabs(d)) / 3.0);
    // Past the last unit letters the number itself grows or shrinks.
    degree = raw > 8 ? 8 : raw < -8 ? -8 : static_cast<int>(raw);
  }
  const double scaled = RoundTo2Decimals(d * std::pow(1000.0, -degree));
  std::string text;
  if (format.size() >= 1 && (format[0] == 'F' || format[0] == 'f')) {
    int decimals = 2;
    if (format.size() > 1) {
      std::from_chars(format.data() + 1, format.data() + format.size(), decimals);
    }
    if (decimals < 0 || decimals > 15) decimals = 2;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, scaled);
    text = buf;
  } else {
    text = GeneralNumberText(scaled);
  }
  if (degree > 0) text += kLargeUnits[degree - 1];
  if (degree < 0) text += kSmallUnits[-degree - 1];
  return text;
}

std::string KorvelUtility::FormatSecondsToTimeString(double seconds, bool noHours, bool showDays) {
  // A duration without a value shows as zero.
  if (!std::isfinite(seconds)) seconds = 0;
  const int64_t ms = engine::FloatToInt64(std::round(seconds * 1000.0));
  // Negative durations are written once with a leading minus, not per field.
  const bool negative = ms < 0;
  const uint64_t mag = negative ? uint64_t(0) - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
  const unsigned long long days = mag / 86400000ull;
  const unsigned long long hours = (mag / 3600000ull) % 24ull;
  const unsigned long long minutes = (mag / 60000ull) % 60ull;
  const unsigned long long secs = (mag / 1000ull) % 60ull;
  char buf[96];
  // A larger unit is never dropped: days show whenever there are any, hours whenever there are
  // any or the short form was not asked for.
  if (showDays || days > 0) {
    std::snprintf(buf, sizeof buf, "%s%02llud %02llu:%02llu:%02llu", negative ? "-" : "", days, hours, minutes, secs);
  } else if (noHours && hours == 0) {
    std::snprintf(buf, sizeof buf, "%s%02llu:%02llu", negative ? "-" : "", minutes, secs);
  } else {
    std::snprintf(buf, sizeof buf, "%s%02llu:%02llu:%02llu", negative ? "-" : "", hours, minutes, secs);
  }
  return buf;
}

}  // namespace korvel
