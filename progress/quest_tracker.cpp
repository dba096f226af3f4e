/*
 * Pays out quest claims and signals changes to the resources that active quests ask for. The
 * tracker keeps a list of resource types, rebuilt after a claim or a planet load, and its wallet
 * listener checks each reported change against that list before raising OnTrackedQuestsChanged.
 */
#include "progress/quest_tracker.h"

#include <algorithm>

#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "save/savegame.h"

namespace korvel {

QuestClaimOutcome ClaimQuestAndPay(ContentManager& content, ResourceWallet* wallet, QuestId id) {
  const QuestDefinition* quest = content.GetQuest(id);
  if (quest == nullptr) {
    engine::Log::Error("Claimed quest is not defined on this planet: " + std::string(engine::EnumName(id)));
    return QuestClaimOutcome::UnknownQuest;
  }
  // Tested before the requirement, so a claimed quest whose goal no longer holds still reports
  // AlreadyClaimed.
  if (Savegame::IsQuestClaimed(id)) return QuestClaimOutcome::AlreadyClaimed;
  if (!quest->CheckReached()) return QuestClaimOutcome::NotReached;
  // Copied before the claim: its listeners rebuild the views and may look the quest up again.
  const std::optional<Savegame::InventoryArtifact> artifact =
      quest->ArtifactReward && !quest->ArtifactReward->empty()
          ? std::optional<Savegame::InventoryArtifact>(quest->ArtifactReward->front())
          : std::nullopt;
  const ResourceAmounts reward = quest->Reward.value_or(ResourceAmounts{});
  // The claim is recorded before anything is paid, so a claim that fails here pays nothing.
  if (!Savegame::MarkQuestClaimed(id)) return QuestClaimOutcome::AlreadyClaimed;
  // An artifact takes the place of the resources: a quest that defines both gives the first
  // artifact only.
  if (artifact) {
    Savegame::AddArtifactToInventory(artifact->ID, artifact->Rarity, false, false);
  } else if (wallet != nullptr && !reward.empty()) {
    wallet->ChangeResources(reward);
  }
  return QuestClaimOutcome::Paid;
}

// Callers can loop over this copy while the content's own collection changes. Only the pairs are
// copied; the pointers still lead to the content's definitions.
std::vector<std::pair<QuestId, const QuestDefinition*>> CopyActiveQuests(ContentManager& content) {
  std::vector<std::pair<QuestId, const QuestDefinition*>> out;
  for (const auto& [id, quest] : content.GetActiveQuests()) {
    if (quest != nullptr) out.emplace_back(id, quest);
  }
  return out;
}

QuestTracker* QuestTracker::Find() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr && system->gameObject() != nullptr ? system->GetComponent<QuestTracker>() : nullptr;
}

void QuestTracker::OnEnable() { SubscribeToWallet(); }

// Only the wallet listener is dropped. The claim and planet subscriptions stay, so the monitored
// list is still rebuilt while the tracker is disabled.
void QuestTracker::OnDisable() { walletListener_.Reset(); }

void QuestTracker::Start() {
  // The wallet may wake after the tracker on the central object.
  SubscribeToWallet();
  if (started_) return;
  started_ = true;
  subscriptions_ += Savegame::OnQuestClaimed.Subscribe([this](QuestId) { GetActiveTrackedQuests(); });
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    subscriptions_ += system->OnPlanetLoaded.Subscribe([this](bool) { GetActiveTrackedQuests(); });
  }
  GetActiveTrackedQuests();
}

void QuestTracker::SubscribeToWallet() {
  // Both OnEnable and Start come through here, and this check keeps a change from being reported
  // twice. Without a wallet the listener stays inactive, so the next call tries again.
  if (walletListener_.active()) return;
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  if (wallet == nullptr) return;
  walletListener_ = wallet->Listen([this](ResourceType type, int64_t oldAmount, int64_t newAmount) {
    OnResourcesChanged(type, oldAmount, newAmount);
  });
}

void QuestTracker::GetActiveTrackedQuests() {
  monitored_.clear();
  ContentManager* content = ContentManager::Instance();
  if (content == nullptr) return;
  for (const auto& [id, quest] : CopyActiveQuests(*content)) {
    // Two quests for the same resource list it twice, yet a change raises one event, because the
    // search stops at the first match.
    if (quest->Type == RequirementType::OwnResources) monitored_.push_back(quest->Resource);
  }
}

void QuestTracker::OnResourcesChanged(ResourceType type, int64_t, int64_t) {
  if (std::find(monitored_.begin(), monitored_.end(), type) != monitored_.end()) OnTrackedQuestsChanged.Raise();
}

}  // namespace korvel
