/*
 * Assembles the shared menu pieces and picks the target of the cycle arrows. The builders create
 * nodes in a resting state (empty bars, blank texts, hidden groups) and store the widgets in the
 * component that later fills them, so callers work through the returned pointer. Offsets count
 * from the given anchor, which makes y negative for pieces hung from the top.
 */
#include "ui/building_menu_parts.h"

#include "engine/ui/layout.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/upgrade_panel.h"

namespace korvel::screen {

// A missing rect, background image or "Title" child is skipped, and the other steps still run.
void PrepareMenuPanel(engine::GameObject* panel, float height) {
  if (engine::RectTransform* rt = engine::GetRectTransform(panel)) rt->SetSizeDelta({kMenuWidth, height});
  if (auto* background = panel->GetComponent<engine::Image>()) {
    background->SetColor(Color{kPanel.r, kPanel.g, kPanel.b, 0.97f});
  }
  if (engine::Transform* title = panel->transform()->Find("Title")) title->gameObject()->SetActive(false);
}

ProgressBarController* MenuBar(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot,
                               glm::vec2 pos, glm::vec2 size, bool timeText, Color fill) {
  GameObject* go = Node(name, parent, anchor, pivot, pos, size);
  AddImage(go, kTrack, nullptr, false);
  GameObject* filler = Fill("Filler", go->transform());
  engine::Image* image = AddImage(filler, fill, nullptr, false);
  // Filled and Horizontal together make the fill amount act as a share of the width; the bar
  // starts at 0 until its controller is driven.
  image->SetType(engine::ImageType::Filled);
  image->SetFillMethod(engine::FillMethod::Horizontal);
  image->SetFillAmount(0.0f);
  auto* bar = go->AddComponent<ProgressBarController>();
  bar->FillerBar = image;
  // Without timeText, RemainingDurationText stays unset.
  if (timeText) bar->RemainingDurationText = Label("Time", go->transform(), "", kTinyFont);
  return bar;
}

UpgradePanelUpdater* UpgradeSection(Transform* parent, glm::vec2 pos, float width) {
  GameObject* upgrade = Node("UpgradePanel", parent, {0, 1}, {0, 1}, pos, {width, 200});
  AddImage(upgrade, Color{1, 1, 1, 0.05f}, nullptr, false);
  auto* panel = upgrade->AddComponent<UpgradePanelUpdater>();
  Transform* u = upgrade->transform();
  TextAt("UpgradeTitle", u, {0, 1}, {0, 1}, {12, -4}, {200, 40}, "Upgrade", kFont, kGold);
  TextAt("UpgradeLevelLabel", u, {1, 1}, {1, 1}, {-70, -4}, {140, 40}, "Level", kSmallFont, kDim,
         engine::TextAnchor::MiddleRight);
  panel->UpgradeCurrentLevel = TextAt("UpgradeCurrentLevel", u, {1, 1}, {1, 1}, {-12, -4}, {54, 40}, "1", kFont,
                                      Color::White(), engine::TextAnchor::MiddleRight);
  GameObject* costs = Node("UpgradeCosts", u, {0, 1}, {0, 1}, {12, -50}, {width - 24, 52});
  costs->AddComponent<engine::HorizontalLayoutGroup>()->SetSpacing(10);
  // Three rows of 172 with two gaps of 10 take 536 units; at a section width of kMenuInner (588)
  // the group has 564.
  for (int i = 0; i < 3; ++i) {
    panel->UpgradeCosts.emplace_back(CostRow("Cost" + std::to_string(i), costs->transform(), {172, 52}));
  }
  GameObject* milestone = Node("Milestone", u, {0, 1}, {0, 1}, {12, -110}, {width - 24, 36});
  Transform* m = milestone->transform();
  TextAt("NextLabel", m, {0, 0.5f}, {0, 0.5f}, {0, 0}, {96, 36}, "Next at", kTinyFont, kDim);
  panel->UpgradeNextRewardLevel =
      TextAt("UpgradeNextRewardLevel", m, {0, 0.5f}, {0, 0.5f}, {96, 0}, {50, 36}, "", kSmallFont);
  panel->UpgradeNextRewardType =
      TextAt("UpgradeNextRewardType", m, {0, 0.5f}, {0, 0.5f}, {150, 0}, {300, 36}, "", kTinyFont);
  panel->UpgradeNextRewardOutput = TextAt("UpgradeNextRewardOutput", m, {1, 0.5f}, {1, 0.5f}, {0, 0}, {100, 36}, "",
                                          kSmallFont, kMenuFill, engine::TextAnchor::MiddleRight);
  GameObject* energy = Node("EnergyUpgrade", u, {0, 1}, {0, 1}, {12, -110}, {width - 24, 36});
  TextAt("EnergyLabel", energy->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {240, 36}, "Energy per level", kTinyFont,
         kDim);
  panel->EnergyBonusOnUpgrade = TextAt("EnergyBonusOnUpgrade", energy->transform(), {0, 0.5f}, {0, 0.5f}, {240, 0},
                                       {120, 36}, "", kSmallFont, kMenuFill);
  // EnergyUpgrade lies in the same box as Milestone, so one of them has to be hidden; the section
  // starts with the milestone.
  energy->SetActive(false);
  panel->EnergyUpgrade = energy;
  // The 200 units taken off leave room for the button: at width 588 the bar runs from 12 to 376
  // and the button from 396 to 576.
  panel->UpgradeProgressBar =
      MenuBar("UpgradeProgressBar", u, {0, 0}, {0, 0}, {12, 22}, {width - 24 - 200, 20}, false, kGold);
  panel->UpgradeButton =
      SmallButton("UpgradeButton", u, {1, 0}, {1, 0}, {-12, 8}, {180, 52}, "Upgrade", panel, "BuyUpgrade");
  return panel;
}

// Both out pointers are written without a check and must not be null. Two 60-unit buttons in 136
// units leave a gap of 16.
GameObject* CycleArrows(Transform* menu, engine::Component* target, KorvelStandardButton** previous,
                        KorvelStandardButton** next) {
  GameObject* cycle = Node("CycleButtons", menu, {1, 1}, {1, 1}, {-12, -12}, {136, 60});
  *previous = SmallButton("CyclePrevious", cycle->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {60, 60}, "<", target,
                          "OnCyclePrevious");
  *next =
      SmallButton("CycleNext", cycle->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {60, 60}, ">", target, "OnCycleNext");
  cycle->SetActive(false);
  return cycle;
}

}  // namespace korvel::screen

namespace korvel::ui {

int CycleTarget(int index, size_t count, bool forward) {
  // Signed on purpose: compared with a size_t, an index of -1 would turn into a huge number.
  const int n = static_cast<int>(count);
  // Has to come first, as the modulo below would divide by zero.
  if (n == 0) return -1;
  if (index < 0 || index >= n) return forward ? 0 : n - 1;
  // Adding n before taking 1 off keeps the left side from going negative: from 0 in a list of 4,
  // back gives (0 + 4 - 1) % 4 = 3, whereas -1 % 4 is -1 in C++.
  return forward ? (index + 1) % n : (index + n - 1) % n;
}

}  // namespace korvel::ui
