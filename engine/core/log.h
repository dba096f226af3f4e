// Log lines with pluggable sinks. Milestone and error lines begin with "####": Milestone and Error
// add it (a message that already starts with it keeps one), so callers never type it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"

namespace engine {

enum class LogLevel { Info, Warn, Error };

class Log {
 public:
  static void Info(std::string_view message);
  static void Warn(std::string_view message);
  // An info line marking a step of the game's start or flow: "#### " + message.
  static void Milestone(std::string_view message);
  // "#### " + message at error level.
  static void Error(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // Every line goes to every sink, in the order they were added.
  static Subscription AddSink(std::function<void(LogLevel, std::string_view)> sink);
  // The default sink prints to stderr; tests that capture lines may switch it off.
  static void SetStderrEnabled(bool enabled);
  static bool StderrEnabled();
};

// Keeps every line written while it lives; handy in tests.
class LogCapture {
 public:
  LogCapture();
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  const std::vector<std::pair<LogLevel, std::string>>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::pair<LogLevel, std::string>> lines_;
  Subscription sub_;
};

}  // namespace engine
