/*
 * Queues referrer queries and answers them all on the next Update(), with the answer set at that
 * moment.
 */
#include "engine/platform/install_referrer.h"

namespace engine {

void LocalInstallReferrer::Query(std::function<void(const InstallReferrerDetails&)> onResult) {
  ++queries_;
  if (onResult) pending_.push_back(std::move(onResult));
}

void LocalInstallReferrer::Update() {
  std::vector<std::function<void(const InstallReferrerDetails&)>> batch;
  // Swapped out first, so a query made inside a callback waits for the next Update().
  batch.swap(pending_);
  for (auto& callback : batch) callback(answer_);
}

}  // namespace engine
