// Where the bases report gems spent. Until the analytics manager is linked into the simulation
// library this keeps the reports (the last 64) so tests and the debug log can see them; the one
// call site then forwards to AnalyticsManager::TrackPremiumSpent unchanged.
#pragma once

#include <string>
#include <vector>

namespace korvel {

struct PremiumSpentReport {
  std::string onWhat;
  std::string type;
  int amount = 0;
  bool operator==(const PremiumSpentReport&) const = default;
};

void TrackPremiumSpent(const std::string& onWhat, const std::string& type, int amount);
std::vector<PremiumSpentReport>& PremiumSpentReports();

}  // namespace korvel
