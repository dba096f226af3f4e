// The on-screen quest list of the HUD (`HUDController::QuestList`): each active quest's name with
// "shown/target", or a done mark once it is reached. A tap on the list opens the quest menu.
//
// Rows are made once under `EntryParent` and reused; rows beyond the active quests are hidden.
// Game events refresh the rows in place (a quest that becomes reached keeps its place); a claim
// rebuilds them in the active map's order (reached quests first). A poll every 0.3 s rebuilds
// when the active set's membership differs from the rows, so no change of the set is missed.
#pragma once

#include <vector>

#include "content/definitions.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace korvel {

class HUDController;

class OnScreenQuestListEntryController : public engine::Component {
 public:
  engine::Ref<engine::Text> QuestName, QuestProgress;
  engine::Ref<engine::GameObject> Done;
  const QuestDefinition* Definition = nullptr;

  void describe(engine::Fields& f) override;
};

class OnScreenQuestController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> EntryParent;
  engine::Ref<engine::Image> Icon;
  // The rows made once by the screen builder, in screen order.
  std::vector<engine::Ref<OnScreenQuestListEntryController>> EntryPool;
  bool PlanetIsLoaded = false;

  // Called by the HUD on every planet load.
  void StartCheckRoutine();
  // Without quests given, the active map is fetched.
  void RebuildEntries(const std::vector<std::pair<QuestId, const QuestDefinition*>>* quests = nullptr);
  void UpdateAllEntries();
  void UpdateQuestEntryValues(OnScreenQuestListEntryController& row);
  // The list's tap: opens the quest menu.
  void OnListClicked();
  const std::vector<OnScreenQuestListEntryController*>& EntriesOnScreen() const { return entriesOnScreen_; }

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine CheckConsistency();

  std::vector<OnScreenQuestListEntryController*> entriesOnScreen_;
  engine::RoutineHandle poll_;
  engine::SubscriptionBag whileEnabled_;
  engine::Subscription trackerSubscription_;
};

// Makes the list under the HUD when the scene carries none.
void BuildQuestList(HUDController& hud);

}  // namespace korvel
