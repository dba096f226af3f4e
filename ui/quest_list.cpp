/*
 * Keeps a small pool of quest rows in step with the active quests. StartCheckRoutine, run at
 * planet load, fills the rows and starts a poll; after that, game events either rebuild the row
 * assignment or only rewrite the values of the rows in use. RebuildEntries is the one place that
 * assigns quests to rows, and entriesOnScreen_ holds the rows it filled, which the refresh and the
 * poll then walk. BuildQuestList makes the objects and the pool beforehand.
 */
#include "ui/quest_list.h"

#include <algorithm>
#include <string>

#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/ui/layout.h"
#include "events/bug_farm_controller.h"
#include "events/random_events_manager.h"
#include "progress/quest_tracker.h"
#include "save/savegame.h"
#include "ui/hud_controller.h"
#include "ui/menu_controller.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

using namespace screen;

constexpr double kCheckInterval = 0.3;
constexpr int kRowCount = ContentManager::ACTIVE_QUEST_MAX_COUNT;
constexpr float kWidth = 470;
constexpr float kRowHeight = 52;

using QuestList = std::vector<std::pair<QuestId, const QuestDefinition*>>;

// Yields a copy of the active quests, or an empty list without a content manager, so callers can
// walk it without a null check.
QuestList ActiveQuests() {
  ContentManager* content = ContentManager::Instance();
  return content != nullptr ? CopyActiveQuests(*content) : QuestList{};
}

}  // namespace

void OnScreenQuestListEntryController::describe(engine::Fields& f) {
  f("QuestName", QuestName)("QuestProgress", QuestProgress)("Done", Done);
}

void OnScreenQuestController::Start() {
  // The HUD builds the list in code, after the scene's references were read: the random events,
  // which hide it while their button or bar shows, learn of it here.
  KorvelSystem* system = KorvelSystem::Instance();
  if (RandomEventsManager* events = system != nullptr ? system->RandomEvents.get() : nullptr) {
    // A list already set there is kept.
    if (!events->QuestList) events->QuestList = gameObject();
  }
  if (QuestTracker* tracker = QuestTracker::Find()) {
    // Held apart from whileEnabled_, so it outlives OnDisable: tracked changes still rewrite the
    // rows while the list is hidden. Start runs once, so putting it in the bag would lose it at
    // the first disable.
    trackerSubscription_ = tracker->OnTrackedQuestsChanged.Subscribe([this] { UpdateAllEntries(); });
  }
}

void OnScreenQuestController::OnEnable() {
  auto refresh = [this] { UpdateAllEntries(); };
  // A claim changes which quests are active, so the rows are assigned anew; the other events here
  // can only move progress and rewrite the values in place.
  whileEnabled_ += Savegame::OnQuestClaimed.Subscribe([this](QuestId) { RebuildEntries(); });
  whileEnabled_ +=
      Savegame::OnBuildingBought.Subscribe([refresh](const std::string&, BuildingId, int, int) { refresh(); });
  whileEnabled_ += Savegame::OnUpgradeBought.Subscribe([refresh](BuildingId, int) { refresh(); });
  whileEnabled_ += Savegame::OnDroneMissionStarted.Subscribe(refresh);
  whileEnabled_ += Savegame::OnUFOCaught.Subscribe(refresh);
  whileEnabled_ += Savegame::OnBugCaught.Subscribe([refresh](auto) { refresh(); });
  whileEnabled_ += BugFarmController::OnBugLevelChanged.Subscribe([refresh](int) { refresh(); });
  whileEnabled_ += Savegame::OnRobotArmBought.Subscribe([refresh](const std::string&, BuildingId, int) { refresh(); });
  // Events were not heard while disabled, so the rows are made anew on return. Before the first
  // StartCheckRoutine the flag is still false and nothing is built, as no planet is there to read
  // progress from.
  if (PlanetIsLoaded && KorvelSystem::Instance() != nullptr) RebuildEntries();
}

void OnScreenQuestController::OnDisable() { whileEnabled_.Clear(); }

void OnScreenQuestController::StartCheckRoutine() {
  // The old poll is stopped first; otherwise each planet load would add another one running beside
  // it.
  StopRoutine(poll_);
  poll_ = StartRoutine(CheckConsistency());
  RebuildEntries();
  PlanetIsLoaded = true;
}

void OnScreenQuestController::RebuildEntries(const QuestList* quests) {
  // The fetched copy lives in this local because the reference below points into it for the whole
  // rebuild.
  const QuestList fetched = quests == nullptr ? ActiveQuests() : QuestList{};
  const QuestList& list = quests != nullptr ? *quests : fetched;
  entriesOnScreen_.clear();
  size_t next = 0;
  for (const auto& [id, quest] : list) {
    if (next >= EntryPool.size()) break;
    OnScreenQuestListEntryController* row = EntryPool[next++].get();
    if (row == nullptr) continue;
    row->gameObject()->SetActive(true);
    row->Definition = quest;
    entriesOnScreen_.push_back(row);
    UpdateQuestEntryValues(*row);
  }
  for (size_t i = next; i < EntryPool.size(); ++i) {
    if (OnScreenQuestListEntryController* row = EntryPool[i].get()) {
      // Clearing the definition makes UpdateQuestEntryValues return early for a row out of use.
      row->Definition = nullptr;
      row->gameObject()->SetActive(false);
    }
  }
  // The icon goes away with the last row, so an empty list shows no quest picture.
  if (engine::Image* icon = Icon.get()) icon->SetEnabled(!entriesOnScreen_.empty());
}

void OnScreenQuestController::UpdateAllEntries() {
  for (OnScreenQuestListEntryController* row : entriesOnScreen_) UpdateQuestEntryValues(*row);
}

void OnScreenQuestController::UpdateQuestEntryValues(OnScreenQuestListEntryController& row) {
  const QuestDefinition* quest = row.Definition;
  if (quest == nullptr) return;
  if (engine::Text* t = row.QuestName.get()) t->SetText(quest->Name.value_or(""));
  const bool reached = quest->CheckReached();
  if (engine::GameObject* done = row.Done.get()) done->SetActive(reached);
  if (engine::Text* t = row.QuestProgress.get()) {
    // The count and the done mark exclude each other, as both sit at the row's right edge. The
    // text is turned on again here when a reused row gets a quest that is not yet reached.
    t->SetEnabled(!reached);
    if (!reached) {
      const auto [shown, target] = quest->GetProgress();
      t->SetText(KorvelUtility::FormatNumber(shown, true) + "/" + KorvelUtility::FormatNumber(target, true));
    }
  }
}

void OnScreenQuestController::OnListClicked() {
  KorvelSystem* system = KorvelSystem::Instance();
  // The menus are held behind an interface, so the cast finds the controller that can open the
  // quest menu; without a system or with another type the tap does nothing.
  if (auto* menus = system != nullptr ? dynamic_cast<MenuController*>(system->Menus.component()) : nullptr) {
    menus->OpenQuestMenu();
  }
}

engine::Routine OnScreenQuestController::CheckConsistency() {
  while (true) {
    // The wait comes first in the loop so that each `continue` below still passes through it; a
    // `continue` without a wait would spin forever and block the game.
    co_await engine::Seconds{kCheckInterval};
    KorvelSystem* system = KorvelSystem::Instance();
    if (!gameObject()->activeInHierarchy() || system == nullptr || !system->IsPlanetLoaded()) continue;
    const QuestList quests = ActiveQuests();
    // Sizes are compared first, then each row's definition is looked up by pointer in the active
    // set. Order is ignored: rows A, B against quests B, A stay as they are, while A, C rebuilds
    // because B is not found.
    bool differs = quests.size() != entriesOnScreen_.size();
    for (const OnScreenQuestListEntryController* row : entriesOnScreen_) {
      if (differs) break;
      differs = row->Definition == nullptr ||
                std::none_of(quests.begin(), quests.end(), [&](const auto& q) { return q.second == row->Definition; });
    }
    // The list just compared is passed on, so the rebuild works on the same set and needs no
    // second fetch.
    if (differs) RebuildEntries(&quests);
  }
}

void OnScreenQuestController::describe(engine::Fields& f) {
  f("EntryParent", EntryParent)("Icon", Icon)("EntryPool", EntryPool);
}

void BuildQuestList(HUDController& hud) {
  // A list from the scene, or from an earlier call, is kept, so calling this twice makes no second
  // one.
  if (hud.QuestList) return;
  GameObject* list =
      Node("QuestList", hud.transform(), {0, 1}, {0, 1}, {16, -160}, {kWidth, 60 + kRowCount * kRowHeight});
  engine::Image* panel = AddImage(list, kPanel);
  auto* button = list->AddComponent<engine::Button>();
  button->SetTargetGraphic(panel);
  auto* controller = list->AddComponent<OnScreenQuestController>();
  engine::BindClick(button, controller, "OnListClicked");
  controller->Icon = IconAt("Icon", list->transform(), {0, 1}, {0, 1}, {10, -6}, 44, "UI/Quest");
  TextAt("Title", list->transform(), {0, 1}, {0, 1}, {64, -6}, {300, 44}, "Quests", kSmallFont, kGold);
  GameObject* rows =
      Node("Entries", list->transform(), {0, 1}, {0, 1}, {10, -56}, {kWidth - 20, kRowCount * kRowHeight});
  rows->AddComponent<engine::VerticalLayoutGroup>();
  controller->EntryParent = rows;
  for (int i = 0; i < kRowCount; ++i) {
    GameObject* go =
        Node("Entry" + std::to_string(i), rows->transform(), {0, 1}, {0, 1}, {0, 0}, {kWidth - 20, kRowHeight});
    auto* row = go->AddComponent<OnScreenQuestListEntryController>();
    row->QuestName = TextAt("QuestName", go->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {330, 44}, "", kTinyFont);
    row->QuestProgress = TextAt("QuestProgress", go->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {110, 44}, "",
                                kTinyFont, kGold, engine::TextAnchor::MiddleRight);
    GameObject* done = Node("Done", go->transform(), {1, 0.5f}, {1, 0.5f}, {-30, 0}, {40, 40});
    AddImage(done, Color{0.35f, 0.8f, 0.45f, 1.0f}, "UI/Check", false);
    done->SetActive(false);
    row->Done = done;
    // Pool order is screen order: RebuildEntries fills from the front, so the first active quest
    // lands in the top row.
    controller->EntryPool.emplace_back(row);
    // Rows start hidden and stay so until RebuildEntries gives them a quest.
    go->SetActive(false);
  }
  hud.QuestList = list;
}

}  // namespace korvel
