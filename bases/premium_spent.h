// Where the bases report gems spent: forwarded to AnalyticsManager::TrackPremiumSpent when the
// analytics manager is up, and the last 64 reports kept for tests and the debug popup.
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
