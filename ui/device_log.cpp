#include "ui/device_log.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace korvel {

namespace {

constexpr std::string_view kMark = "####";
constexpr std::array<std::string_view, 6> kSecretKeys = {"token",    "secret", "salt",
                                                         "password", "digest", "credentials"};

bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

std::string RedactSecrets(std::string_view text) {
  const std::string lower = Lower(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // A key is a run of name characters; it counts when it holds one of the secret words.
    if (!IsKeyChar(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsKeyChar(text[end])) ++end;
    const std::string_view key = std::string_view(lower).substr(i, end - i);
    out.append(text.substr(i, end - i));
    i = end;
    const bool secret = std::any_of(kSecretKeys.begin(), kSecretKeys.end(),
                                    [&](std::string_view k) { return key.find(k) != key.npos; });
    if (!secret) continue;
    // Closing quote of a JSON key, then spaces, then ':' or '=', then spaces and an opening quote.
    size_t j = i;
    if (j < text.size() && text[j] == '"') ++j;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j >= text.size() || (text[j] != ':' && text[j] != '=')) continue;
    ++j;
    while (j < text.size() && text[j] == ' ') ++j;
    const bool quoted = j < text.size() && text[j] == '"';
    if (quoted) ++j;
    size_t valueEnd = j;
    if (quoted) {
      while (valueEnd < text.size() && text[valueEnd] != '"') valueEnd += text[valueEnd] == '\\' ? 2 : 1;
      valueEnd = std::min(valueEnd, text.size());
    } else {
      while (valueEnd < text.size() && text[valueEnd] != ' ' && text[valueEnd] != ',' && text[valueEnd] != '}' &&
             text[valueEnd] != ';' && text[valueEnd] != '&' && text[valueEnd] != '\n')
        ++valueEnd;
    }
    if (valueEnd == j) continue;
    out.append(text.substr(i, j - i));
    out += "***";
    i = valueEnd;
  }
  return out;
}

void DeviceLogController::OnEnable() {
  sink_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view message) { HandleLog(level, message); });
  // The list always begins with this entry, so an error report is never empty.
  engine::Log::Milestone("This is an error test log entry");
}

void DeviceLogController::OnDisable() { sink_.Reset(); }

void DeviceLogController::HandleLog(engine::LogLevel level, std::string_view message) {
  const bool isError = level == engine::LogLevel::Error;
  if (!isError && message.substr(0, kMark.size()) != kMark) return;
  if (inHandler_) return;  // a line written while keeping one is not kept again
  inHandler_ = true;
  if (isError) ++exceptionCounter;
  std::string entry = RedactSecrets(message.substr(0, kMaxEntryChars));
  if (message.size() > kMaxEntryChars) entry += " ...";
  Errors.push_back(std::move(entry));
  while (Errors.size() > kMaxEntries) {
    Errors.pop_front();
    ++dropped_;
  }
  inHandler_ = false;
}

}  // namespace korvel
