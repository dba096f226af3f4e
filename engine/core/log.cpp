/*
 * Formats nothing beyond a level tag: each line goes to stderr if that is switched on, then to the
 * subscribed sinks. The level calls all funnel into one write, two of them after marking the text,
 * so stderr and sinks get the same message. The switch and the sink list share one process-wide
 * state built on first use; a capture is just another sink that copies lines into its own list.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <string>

namespace engine {
namespace {

struct LogState {
  Event<LogLevel, std::string_view> sinks;
  bool stderrEnabled = true;
};

LogState& State() {
  // Never destroyed: objects torn down at exit may still log.
  static LogState* state = new LogState();
  return *state;
}

const char* LevelTag(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "I";
    case LogLevel::Warn:
      return "W";
    case LogLevel::Error:
      return "E";
  }
  return "?";
}

constexpr std::string_view kMark = "####";

// One "#### " in front, never two.
std::string Marked(std::string_view message) {
  // The test ignores the space, so "####Ready" stays as it is, while "Ready" becomes "#### Ready".
  // For a message shorter than the mark substr yields what there is, which compares unequal.
  if (message.substr(0, kMark.size()) == kMark) return std::string(message);
  std::string out;
  out.reserve(kMark.size() + 1 + message.size());
  out.append(kMark).append(" ").append(message);
  return out;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  if (s.stderrEnabled) {
    // A string_view need not end in a zero byte, so the precision bounds the read.
    std::fprintf(stderr, "[%s] %.*s\n", LevelTag(level), static_cast<int>(message.size()), message.data());
  }
  s.sinks.Raise(level, message);
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warn(std::string_view message) { Write(LogLevel::Warn, message); }
void Log::Milestone(std::string_view message) { Write(LogLevel::Info, Marked(message)); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, Marked(message)); }

Subscription Log::AddSink(std::function<void(LogLevel, std::string_view)> sink) {
  return State().sinks.Subscribe(std::move(sink));
}

void Log::SetStderrEnabled(bool enabled) { State().stderrEnabled = enabled; }
bool Log::StderrEnabled() { return State().stderrEnabled; }

// The sink holds `this`, so the capture must stay at its address while subscribed. lines_ is
// declared before sub_ and therefore exists before the sink can run.
LogCapture::LogCapture()
    : sub_(Log::AddSink(
          [this](LogLevel level, std::string_view line) { lines_.emplace_back(level, std::string(line)); })) {}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

// Counts lines, not occurrences: a line holding the fragment twice adds one, and an empty fragment
// matches every line.
size_t LogCapture::Count(std::string_view fragment) const {
  size_t n = 0;
  for (const auto& [level, line] : lines_) {
    if (line.find(fragment) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace engine
