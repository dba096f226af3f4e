/*
 * Builds and fills the panel that sets how much of each resource a connector robot takes.
 * SetBuilding picks the robot and passes it to SetRobot, which matches one row to each entry of
 * ResourcesForGrab and calls MakeEntry only where no row exists yet. Init loads the stored ratio
 * into the row's slider, and slider changes go back through OnRatioSliderChanged into the robot's
 * SwitchRatios. OnHide drops the handed-over references and unfocuses the building. Rows need
 * EntryParent, which BuildConnectorRobotMenu sets.
 */
#include "ui/connector_robot_menu.h"

#include <string>

#include "bases/building_model.h"
#include "content/loca.h"
#include "engine/data/json.h"
#include "engine/ui/layout.h"
#include "logistics/connector_belt.h"
#include "ui/building_menu_parts.h"
#include "ui/clickable_building.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/switches.h"

namespace korvel {

namespace {

constexpr float kRowHeight = 96;
constexpr float kSliderWidth = 300;

}  // namespace

// ---- one row ----------------------------------------------------------------------------------

void ConnectorRobotMenuEntry::Init(ResourceType resource, ConnectorRobotController* robot) {
  // A reused row gets a new resource or robot here. Both are stored before the slider is touched,
  // because its change handler reads them.
  resource_ = resource;
  robot_ = robot;
  if (engine::Image* icon = ResourceIcon.get()) icon->SetSprite(ui::ResourceIconPath(resource));
  if (engine::Text* name = ResourceName.get()) name->SetText(Loca::GetResourceName(resource));
  TouchSliderController* slider = RatioSlider.get();
  if (slider == nullptr) return;
  // A resource without a stored ratio shows 0, and opening the menu does not itself create the
  // map.
  float value = 0.0f;
  if (robot != nullptr && robot->SwitchRatios) {
    auto it = robot->SwitchRatios->find(resource);
    if (it != robot->SwitchRatios->end()) value = it->second;
  }
  // On a fresh row the value goes in before the handler exists, so loading it is not taken for a
  // player's change. A reused row still has its earlier handler, but that one reads resource_ and
  // robot_, which already name the new pair.
  slider->SetValue(value);
  slider->SetOnValueChangedHandler(std::function<void(float)>([this](float v) { OnRatioSliderChanged(v); }));
}

void ConnectorRobotMenuEntry::OnRatioSliderChanged(float value) {
  ConnectorRobotController* robot = robot_.get();
  if (robot == nullptr) return;
  // The map is made at the first change. An existing one is written in place, so whoever shares
  // the pointer sees the new ratio.
  if (!robot->SwitchRatios) robot->SwitchRatios = std::make_shared<SwitchRatioMap>();
  (*robot->SwitchRatios)[resource_] = value;
  // Called after the write, so the robot works from the new ratio.
  robot->SetItemTypes();
}

void ConnectorRobotMenuEntry::describe(engine::Fields& f) {
  f("ResourceIcon", ResourceIcon)("ResourceName", ResourceName)("RatioSlider", RatioSlider)("State", State);
}

// ---- the menu ---------------------------------------------------------------------------------

void ConnectorRobotMenuController::SetBuilding(BuildingModel* model, MenuController*) {
  building = model;
  ++shows;
  auto* given = dynamic_cast<ConnectorRobotController*>(robot.get());
  // A component of another kind casts to null just as an empty reference does, and both lead to
  // this search. If it finds nothing, SetRobot gets null and hides the rows.
  if (given == nullptr && model != nullptr) given = model->GetComponentInChildren<ConnectorRobotController>(true);
  SetRobot(given);
}

void ConnectorRobotMenuController::SetRobot(ConnectorRobotController* r) {
  robot_ = r;
  // A named local, because the reference below binds to it when there is no robot and needs it
  // alive to the end of the method.
  const std::vector<ResourceType> none;
  const std::vector<ResourceType>& resources = r != nullptr ? r->ResourcesForGrab : none;
  // With 3 rows from an earlier robot and 5 resources now, rows 0 to 2 are refilled and rows 3 and
  // 4 are made. With 2 resources, row 2 is hidden by the loop below.
  for (size_t i = 0; i < resources.size(); ++i) {
    ConnectorRobotMenuEntry* entry = i < entries_.size() ? entries_[i].get() : nullptr;
    if (entry == nullptr) entry = MakeEntry(static_cast<int>(i));
    if (entry == nullptr) continue;
    entry->gameObject()->SetActive(true);
    entry->transform()->SetLocalScale({1, 1, 1});
    entry->Init(resources[i], r);
  }
  for (size_t i = resources.size(); i < entries_.size(); ++i) {
    if (ConnectorRobotMenuEntry* e = entries_[i].get()) e->gameObject()->SetActive(false);
  }
}

std::vector<ConnectorRobotMenuEntry*> ConnectorRobotMenuController::ShownEntries() const {
  std::vector<ConnectorRobotMenuEntry*> out;
  for (const auto& ref : entries_) {
    if (ConnectorRobotMenuEntry* e = ref.get(); e != nullptr && e->gameObject()->activeSelf()) out.push_back(e);
  }
  return out;
}

ConnectorRobotMenuEntry* ConnectorRobotMenuController::MakeEntry(int index) {
  using namespace screen;
  engine::GameObject* parent = EntryParent.get();
  if (parent == nullptr) return nullptr;
  constexpr float w = kMenuInner;
  // Built inactive: the slider takes its ends when it wakes, after its fields are set.
  GameObject* row = Node("Entry" + std::to_string(index), parent->transform(), {0, 1}, {0, 1}, {0, 0}, {w, kRowHeight});
  row->SetActive(false);
  AddImage(row, Color{1, 1, 1, 0.05f}, nullptr, false);
  auto* entry = row->AddComponent<ConnectorRobotMenuEntry>();
  Transform* t = row->transform();
  entry->ResourceIcon = IconAt("ResourceIcon", t, {0, 0.5f}, {0, 0.5f}, {8, 0}, 60);
  entry->ResourceName = TextAt("ResourceName", t, {0, 1}, {0, 1}, {80, -6}, {200, 40}, "", kSmallFont);
  GameObject* sliderGo = Node("RatioSlider", t, {1, 0.5f}, {1, 0.5f}, {-110, 0}, {kSliderWidth, 36});
  AddImage(sliderGo, kTrack);
  auto* slider = sliderGo->AddComponent<TouchSliderController>();
  // Start and End sit on the left and right edges of the 300 wide track and mark the ends of the
  // handle's travel.
  GameObject* start = Node("Start", sliderGo->transform(), {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {2, 2});
  GameObject* end = Node("End", sliderGo->transform(), {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {2, 2});
  GameObject* handleGo = Node("Handle", sliderGo->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 56});
  AddImage(handleGo, kGold);
  auto* handle = handleGo->AddComponent<TouchSliderHandle>();
  slider->Handle = handle;
  slider->NoSnapStartPoint = engine::GetRectTransform(start);
  slider->NoSnapEndPoint = engine::GetRectTransform(end);
  slider->ValueText = TextAt("ValueText", t, {1, 0.5f}, {1, 0.5f}, {-8, 0}, {90, 40}, "0 %", kSmallFont, Color::White(),
                             engine::TextAnchor::MiddleRight);
  slider->TextSuffix = " %";
  entry->RatioSlider = slider;
  // The row leaves here still inactive. SetRobot switches it on and then calls Init, so the slider
  // has its fields when it wakes and its value comes afterwards.
  entries_.emplace_back(entry);
  return entry;
}

void ConnectorRobotMenuController::OnHide() {
  ConnectorRobotController* r = robot_.get();
  building = nullptr;
  // Without this, a later SetBuilding that is handed no robot would take this one instead of
  // searching the new building.
  robot = nullptr;
  if (r == nullptr) return;
  engine::Transform* parent = r->transform()->parent();
  if (parent == nullptr) return;
  // The clickable may sit on the robot's parent or on one of the parent's children, so both are
  // tried.
  ClickableBuilding* clickable = parent->gameObject()->GetComponent<ClickableBuilding>();
  if (clickable == nullptr) clickable = parent->gameObject()->GetComponentInChildren<ClickableBuilding>();
  if (clickable != nullptr) clickable->Unfocus();
}

void ConnectorRobotMenuController::describe(engine::Fields& f) { f("EntryParent", EntryParent); }

void BuildConnectorRobotMenu(ConnectorRobotMenuController& menu) {
  using namespace screen;
  constexpr float kHeight = 520;
  constexpr float w = kMenuInner;
  PrepareMenuPanel(menu.gameObject(), kHeight);
  Transform* root = menu.transform();
  TextAt("Headline", root, {0, 1}, {0, 1}, {16, -16}, {w, 56}, "Connector robot", 38, kGold);
  TextAt("Subline", root, {0, 1}, {0, 1}, {16, -72}, {w, 36}, "Share of each resource the robot sends along", kTinyFont,
         kDim);
  // The list is 520 - 132 = 388 units high: it begins 116 below the top and leaves 16 free at the
  // bottom.
  GameObject* entries = Node("EntryParent", root, {0, 1}, {0, 1}, {16, -116}, {w, kHeight - 132});
  entries->AddComponent<engine::VerticalLayoutGroup>()->SetSpacing(8);
  menu.EntryParent = entries;
}

}  // namespace korvel
