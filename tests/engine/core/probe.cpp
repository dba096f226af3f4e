/*
 * Holds the one process-wide log of hook calls that probes append to, filters it by label, and
 * registers the probe type by name.
 */
#include "probe.h"

#include "engine/core/component_registry.h"

namespace coretest {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

std::vector<std::string> CallsOf(const std::string& label) {
  std::vector<std::string> out;
  const std::string prefix = label + ":";
  for (const auto& c : Calls()) {
    // A match at position 0 is a prefix test: for label "b1", "b1:Awake" gives "Awake".
    if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size()));
  }
  return out;
}

}  // namespace coretest

void RegisterTestTypes(engine::ComponentRegistry& r) { r.Add<coretest::Probe>("Probe"); }
