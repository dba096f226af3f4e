// The quest menu (MenuType QuestMenu), opened by the HUD's quest button rather than a building.
//
// QuestMenuController shows one entry per active quest: name, description, reward with its icon
// (or the artifact tile of an artifact reward), a progress bar with "shown / target" and a claim
// button that shows while the quest is reached. Progress is read from the game state at every
// refresh. The entries are made once under `EntryParent` and reused in the active map's order;
// entries beyond the active quests are hidden. Rebuilds walk a copy of the active map, since a
// claim refills the store's own map.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "content/definitions.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/data/json_core.h"
#include "engine/ui/effects.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/building_menu.h"
#include "ui/korvel_standard_button.h"
#include "ui/progress_bar.h"

namespace korvel {

class QuestMenuController;

class QuestMenuEntryController : public engine::Component {
 public:
  engine::Ref<engine::Text> Name, Description, RewardAmount, ProgressText;
  engine::Ref<engine::Image> RewardIcon;
  // Stands in for the artifact tile: the artifact's picture on its rarity's colour, not tappable.
  engine::Ref<engine::Image> ArtifactReward;
  engine::Ref<ProgressBarController> ProgressBar;
  engine::Ref<KorvelStandardButton> ClaimButton;
  engine::Ref<engine::ShineEffect> ShinyEffect;
  engine::Ref<QuestMenuController> Menu;
  const QuestDefinition* Definition = nullptr;

  void Init(QuestMenuController* menu, const QuestDefinition* def);
  bool Solved() const { return solved_; }
  // Shows or hides the claim button and starts or stops the shine.
  void SetSolved(bool solved);
  // Bar and progress text from the game state.
  void Refresh();
  void OnClaimButton();

  void describe(engine::Fields& f) override;

 private:
  bool solved_ = false;
};

class QuestMenuController : public BuildingMenu {
 public:
  engine::Ref<engine::GameObject> EntryParent;
  // The entries made once by the screen builder, in screen order.
  std::vector<engine::Ref<QuestMenuEntryController>> EntryPool;
  // The entries shown, by quest.
  std::map<QuestId, engine::Ref<QuestMenuEntryController>> Entries;

  void OnShow();
  void SetupButtons();
  void CheckButtons();
  // Claims a reached quest and pays its reward once.
  void ClaimQuest(QuestId id);
  // The entry showing the quest, or null.
  QuestMenuEntryController* EntryOf(QuestId id) const;

  void describe(engine::Fields& f) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::pair<QuestId, const QuestDefinition*>> _availableQuests;
  engine::SubscriptionBag subscriptions_;
};

void BuildQuestMenu(QuestMenuController& menu);

// `activeQuests` (ids in screen order) and `quests` (id, progress, value, claimable and, while
// claimable, the path of the claim button the menu shows for it) for `--state`.
void AddQuestState(engine::Json& state);

}  // namespace korvel
