// QuestTracker and quest claiming.
//
// Quest progress is never stored: every view asks `QuestDefinition::GetHaveProgress` when it
// redraws, which reads the save's counters, the building and upgrade counts, the bug farms, the
// domes and the wallet. What this file adds is the wallet side: the tracker lists the resources
// named by active `OwnResources` quests and raises `OnTrackedQuestsChanged` when one of them
// changes, so the HUD badge and the on-screen list redraw. The list is recomputed at planet load
// and after a claim, the only moments the active set changes.
//
// Claiming pays once: the reward goes out only when `Savegame::MarkQuestClaimed` really added the
// quest, so a second claim of the same quest (a double press, a stale view) pays nothing.
#pragma once

#include <vector>

#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace korvel {

// What a claim did.
enum class QuestClaimOutcome { Paid, NotReached, AlreadyClaimed, UnknownQuest };

// Claims a reached quest of the loaded planet and pays it: the first artifact of a non-empty
// `ArtifactReward`, otherwise every entry of `Reward` into the wallet (no wallet: nothing paid).
// Claim listeners run inside, before the reward, as the views rely on.
QuestClaimOutcome ClaimQuestAndPay(ContentManager& content, ResourceWallet* wallet, QuestId id);

// The active quests as a list of their own, so a walk survives a claim refilling the store's map.
std::vector<std::pair<QuestId, const QuestDefinition*>> CopyActiveQuests(ContentManager& content);

class QuestTracker : public engine::Component {
 public:
  using OnTrackedQuestsChangedDelegate = engine::Event<>;
  OnTrackedQuestsChangedDelegate OnTrackedQuestsChanged;

  // The tracker on the central object, or null.
  static QuestTracker* Find();

  // Lists the resource of every active OwnResources quest (a resource named twice is listed twice).
  void GetActiveTrackedQuests();
  void OnResourcesChanged(ResourceType type, int64_t oldAmount, int64_t newAmount);
  const std::vector<ResourceType>& MonitoredResources() const { return monitored_; }
  bool IsSubscribedToWallet() const { return walletListener_.active(); }

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void SubscribeToWallet();

  std::vector<ResourceType> monitored_;
  ResourceWallet::Listener walletListener_;
  engine::SubscriptionBag subscriptions_;
  bool started_ = false;
};

}  // namespace korvel
