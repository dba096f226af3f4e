/*
 * Hands each line to one process-wide sink, or stderr when none is set, under a single mutex.
 */
#include "server/log.h"

#include <cstdio>
#include <mutex>

namespace korvel::server {

namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

void Write(bool error, std::string_view line) {
  // Stays held while the sink runs, so a sink must not log or call SetLogSink itself.
  std::lock_guard lock(SinkMutex());
  if (Sink()) {
    Sink()(error, line);
    return;
  }
  // A string_view need not end in NUL, so the precision bounds the read.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

void LogInfo(std::string_view line) { Write(false, line); }
void LogError(std::string_view line) { Write(true, line); }

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  LogSink old = std::move(Sink());
  Sink() = std::move(sink);
  return old;
}

}  // namespace korvel::server
