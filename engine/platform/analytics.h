#pragma once
// The engine's analytics service: custom events with a key-value payload and the
// standard tutorial events. The local sink appends one JSON object per line to a
// file in the data folder.

#include "engine/data/datetime.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class IDataFolder;

class IAnalyticsSink {
 public:
  virtual ~IAnalyticsSink() = default;
  // payload: a JSON object of the event's keys and values.
  virtual void CustomEvent(std::string_view name, const nlohmann::ordered_json& payload) = 0;
  virtual void TutorialStart() = 0;
  virtual void TutorialStep(int index) = 0;
  virtual void TutorialComplete() = 0;
};

// Lines like {"time":"2026-12-26T05:18:27Z","event":"BuildingBought","payload":{...}};
// tutorial events are "tutorial_start", "tutorial_step" (with "index") and "tutorial_complete".
class JsonLinesAnalyticsSink final : public IAnalyticsSink {
 public:
  JsonLinesAnalyticsSink(IDataFolder& folder, std::function<DateTime()> utcNow = {},
                         std::string file = "analytics.jsonl");
  void CustomEvent(std::string_view name, const nlohmann::ordered_json& payload) override;
  void TutorialStart() override;
  void TutorialStep(int index) override;
  void TutorialComplete() override;

 private:
  void Write(nlohmann::ordered_json line);
  IDataFolder& folder_;
  std::function<DateTime()> utcNow_;
  std::string file_;
};

// Fake for tests: keeps every event in memory.
class RecordingAnalyticsSink final : public IAnalyticsSink {
 public:
  struct Record {
    std::string name;  // the custom event name, or "tutorial_start" / "tutorial_step" / "tutorial_complete"
    nlohmann::ordered_json payload;
  };
  void CustomEvent(std::string_view name, const nlohmann::ordered_json& payload) override {
    records.push_back({std::string(name), payload});
  }
  void TutorialStart() override { records.push_back({"tutorial_start", nlohmann::ordered_json::object()}); }
  void TutorialStep(int index) override { records.push_back({"tutorial_step", {{"index", index}}}); }
  void TutorialComplete() override { records.push_back({"tutorial_complete", nlohmann::ordered_json::object()}); }

  std::vector<Record> records;
};

}  // namespace engine
