/*
 * Each event becomes one timestamped JSON line appended to a file through the data folder. The
 * event methods only build the fields, and Write adds the time and serialises them.
 */
#include "engine/platform/analytics.h"

#include "engine/platform/data_folder.h"

namespace engine {

// An empty utcNow falls back to the system clock. The folder is held by reference and must outlive
// the sink.
JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(IDataFolder& folder, std::function<DateTime()> utcNow, std::string file)
    : folder_(folder), utcNow_(utcNow ? std::move(utcNow) : SystemUtcNow), file_(std::move(file)) {}

void JsonLinesAnalyticsSink::Write(nlohmann::ordered_json line) {
  nlohmann::ordered_json out;
  out["time"] = utcNow_().ToIso8601();
  // Copied after the time, so the ordered object prints the time first.
  for (auto& [k, v] : line.items()) out[k] = v;
  // Invalid UTF-8 in a payload is replaced rather than losing the whole line.
  folder_.AppendText(file_, out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

void JsonLinesAnalyticsSink::CustomEvent(std::string_view name, const nlohmann::ordered_json& payload) {
  // A null payload is written as {}, so readers find an object there.
  Write({{"event", std::string(name)}, {"payload", payload.is_null() ? nlohmann::ordered_json::object() : payload}});
}

void JsonLinesAnalyticsSink::TutorialStart() { Write({{"event", "tutorial_start"}}); }

void JsonLinesAnalyticsSink::TutorialStep(int index) { Write({{"event", "tutorial_step"}, {"index", index}}); }

void JsonLinesAnalyticsSink::TutorialComplete() { Write({{"event", "tutorial_complete"}}); }

}  // namespace engine
