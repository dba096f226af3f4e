/*
 * Builds the widget trees of the production menus in code and completes the speed button with the
 * parts it lacks. BuildProductionMenu sizes the panel for the building type, then adds one
 * fixed-height section after another under a vertical layout, storing the widgets its menu needs
 * in the menu's fields as it goes. Recipe, storage, robot arm and vehicle sections exist only for
 * the types that use them, so their fields are filled only there. Texts and bars start with
 * placeholders, and buttons are tied to the menu by handler name.
 */
#include "ui/menu_screens.h"

#include <string>

#include "engine/ui/effects.h"
#include "engine/ui/layout.h"
#include "ui/production_building_menu.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/speed_up_button.h"

namespace korvel {

namespace {

using namespace screen;

constexpr Color kFill{0.35f, 0.8f, 0.45f, 1.0f};
constexpr int kTitleFont = 38;

// A fixed-height section of a vertical layout, full width.
GameObject* Section(const std::string& name, Transform* parent, float width, float height) {
  // The position stays at zero because the parent's layout places the section, so the order in
  // which sections are created is their order from top to bottom.
  return Node(name, parent, {0, 1}, {0, 1}, {0, 0}, {width, height});
}

// A bar: a dim track with a filled image over it and, optionally, a time text on top.
ProgressBarController* Bar(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                           glm::vec2 size, bool timeText, Color fill = kFill) {
  // The track image sits on the bar's own object, with the filler and then the label as its
  // children. Keep that order, so the time text is not covered by the fill.
  GameObject* go = Node(name, parent, anchor, pivot, pos, size);
  AddImage(go, kTrack, nullptr, false);
  GameObject* filler = Fill("Filler", go->transform());
  engine::Image* image = AddImage(filler, fill, nullptr, false);
  // A filled image shows a share of itself between 0 and 1, so progress changes the fill amount
  // and leaves the rectangle alone. It starts at 0, an empty bar.
  image->SetType(engine::ImageType::Filled);
  image->SetFillMethod(engine::FillMethod::Horizontal);
  image->SetFillAmount(0.0f);
  auto* bar = go->AddComponent<ProgressBarController>();
  bar->FillerBar = image;
  // Without timeText the bar gets no label and RemainingDurationText is not assigned here. The
  // storage rows rely on that and put their own label on the bar.
  if (timeText) {
    bar->RemainingDurationText = Label("Time", go->transform(), "", kTinyFont);
  }
  return bar;
}

// The height has to hold the sections, 10 between them and 32 of margin. The default type stacks
// 96 + 48 + 60 + 36 + 200 = 440, plus 4 gaps and the margin, 512 inside 580. The harvester's 56
// row and its gap bring that to 578 inside 640. Count a new section here too.
float MenuHeight(BuildingType kind) {
  switch (kind) {
    case BuildingType::ProductionTier2:
      return 720;
    case BuildingType::ProductionHarvester:
      return 640;
    default:
      return 580;
  }
}

}  // namespace

// Call this once per menu: it creates its objects without looking for earlier ones and appends to
// UpgradeCosts and OnlyOnMultiInput, so a second call would double both the widgets and the list
// entries.
void BuildProductionMenu(ProductionBuildingMenu& menu, BuildingType kind) {
  GameObject* panel = menu.gameObject();
  Transform* root = menu.transform();
  constexpr float kWidth = 620;
  // 620 - 32 = 588, which leaves 16 on either side and matches the offset at which the Sections
  // object is placed below.
  constexpr float kInner = kWidth - 32;
  if (engine::RectTransform* rt = engine::GetRectTransform(panel)) rt->SetSizeDelta({kWidth, MenuHeight(kind)});
  // The builder's placeholder title makes way for the headline.
  if (Transform* title = root->Find("Title")) title->gameObject()->SetActive(false);
  // Opaque, so the world does not show through the numbers.
  if (auto* background = panel->GetComponent<engine::Image>())
    background->SetColor(Color{kPanel.r, kPanel.g, kPanel.b, 0.97f});

  // Cycle arrows in the top-right corner, outside the layout.
  GameObject* cycle = Node("CycleButtons", root, {1, 1}, {1, 1}, {-12, -12}, {136, 60});
  // The handler is passed as a string, so the compiler does not notice when the menu's method is
  // renamed. Change both together, here and for the other buttons.
  menu.CyclePrevious = SmallButton("CyclePrevious", cycle->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {60, 60}, "<",
                                   &menu, "OnCyclePrevious");
  menu.CycleNext =
      SmallButton("CycleNext", cycle->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {60, 60}, ">", &menu, "OnCycleNext");
  menu.CycleButtons = cycle;
  // The arrows start hidden, and CycleButtons is the one object to switch on when there is
  // something to cycle through.
  cycle->SetActive(false);

  GameObject* sections = Node("Sections", root, {0, 1}, {0, 1}, {16, -16}, {kInner, MenuHeight(kind) - 32});
  auto* layout = sections->AddComponent<engine::VerticalLayoutGroup>();
  layout->SetSpacing(10);
  menu.LayoutParent = sections;
  Transform* s = sections->transform();

  // Header: icon, name, level.
  GameObject* header = Section("Header", s, kInner, 96);
  menu.BuildingIcon = IconAt("BuildingIcon", header->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 92);
  // The headline is 588 - 260 = 328 wide and ends at 16 + 108 + 328 = 452 in the panel. The cycle
  // arrows begin at 620 - 12 - 136 = 472, so a long name has 20 to spare before them.
  menu.Headline =
      TextAt("Headline", header->transform(), {0, 1}, {0, 1}, {108, 0}, {kInner - 260, 52}, "", kTitleFont, kGold);
  TextAt("LevelLabel", header->transform(), {0, 0}, {0, 0}, {108, 4}, {90, 40}, "Level", kSmallFont, kDim);
  menu.Level = TextAt("Level", header->transform(), {0, 0}, {0, 0}, {196, 4}, {120, 40}, "1", kFont);

  GameObject* desc = Section("DescriptionSection", s, kInner, 48);
  menu.Description =
      AddText(Fill("Description", desc->transform()), "", kTinyFont, kDim, engine::TextAnchor::MiddleLeft);

  // What one cycle yields and how long it takes.
  GameObject* production = Section("Production", s, kInner, 60);
  Transform* p = production->transform();
  menu.OutputIcon = IconAt("OutputIcon", p, {0, 0.5f}, {0, 0.5f}, {0, 0}, 52);
  menu.OutputAmount = TextAt("OutputAmount", p, {0, 0.5f}, {0, 0.5f}, {60, 0}, {90, 50}, "0", kFont);
  menu.ProgressBar = Bar("ProgressBar", p, {0, 0.5f}, {0, 0.5f}, {160, 0}, {kInner - 290, 34}, true);
  TextAt("CycleLabel", p, {1, 0.5f}, {1, 0.5f}, {-74, 0}, {60, 40}, "cycle", kTinyFont, kDim,
         engine::TextAnchor::MiddleRight);
  menu.ProductionDurationText = TextAt("ProductionDurationText", p, {1, 0.5f}, {1, 0.5f}, {0, 0}, {66, 40}, "00:00",
                                       kSmallFont, Color::White(), engine::TextAnchor::MiddleRight);

  if (kind == BuildingType::ProductionBugFarm) {
    // A bug farm's cycle belongs to its bugs; its own section shows them.
    menu.ProgressBar->gameObject()->SetActive(false);
    // The bar object still exists, only hidden. Clearing the field as well means that code working
    // through ProgressBar must check for null before it uses it.
    menu.ProgressBar = nullptr;
  }

  GameObject* over = Section("Overcharge", s, kInner, 36);
  TextAt("OverchargeLabel", over->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {150, 36}, "Overcharge", kTinyFont, kDim);
  menu.OverchargeBar =
      Bar("OverchargeBar", over->transform(), {0, 0.5f}, {0, 0.5f}, {160, 0}, {kInner - 160, 24}, false, kGold);

  if (kind == BuildingType::ProductionTier2) {
    // The recipe: per-cycle inputs and the recipe button.
    GameObject* recipe = Section("Recipe", s, kInner, 56);
    Transform* r = recipe->transform();
    TextAt("NeedsLabel", r, {0, 0.5f}, {0, 0.5f}, {0, 0}, {90, 40}, "Needs", kTinyFont, kDim);
    menu.InputIcon1 = IconAt("InputIcon1", r, {0, 0.5f}, {0, 0.5f}, {90, 0}, 48);
    menu.InputAmount1Text = TextAt("InputAmount1Text", r, {0, 0.5f}, {0, 0.5f}, {142, 0}, {64, 40}, "0", kSmallFont);
    // Icon and amount of the second input share one parent, so a recipe with a single input can
    // hide both by switching off this object. It goes into OnlyOnMultiInput together with the
    // second storage row.
    GameObject* second = Node("SecondInput", r, {0, 0.5f}, {0, 0.5f}, {206, 0}, {120, 56});
    menu.InputIcon2 = IconAt("InputIcon2", second->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 48);
    menu.InputAmount2Text =
        TextAt("InputAmount2Text", second->transform(), {0, 0.5f}, {0, 0.5f}, {52, 0}, {64, 40}, "0", kSmallFont);
    menu.OnlyOnMultiInput.emplace_back(second);
    menu.ChooseRecipeButton = SmallButton("ChooseRecipeButton", r, {1, 0.5f}, {1, 0.5f}, {0, 0}, {210, 52},
                                          "Change recipe", &menu, "OnChooseRecipeButton");

    // Stocks of the two inputs with their fill buttons.
    auto stock = [&](int i) {
      // The index serves as the suffix of the object names and picks the set of menu fields below.
      // Only 1 and 2 make sense, as anything other than 1 lands in the second set.
      const std::string n = std::to_string(i);
      GameObject* row = Section("Storage" + n, s, kInner, 50);
      Transform* t = row->transform();
      engine::Image* icon = IconAt("StorageResourceIcon" + n, t, {0, 0.5f}, {0, 0.5f}, {0, 0}, 44);
      // The bar is 588 - 54 - 140 = 394 wide and ends at 448. The fill button starts at 588 - 128
      // = 460, which leaves a gap of 12.
      ProgressBarController* bar =
          Bar("StorageProgressBar" + n, t, {0, 0.5f}, {0, 0.5f}, {54, 0}, {kInner - 54 - 140, 34}, false);
      engine::Text* loaded = Label("LoadedAmount" + n, bar->transform(), "0/0", kTinyFont);
      SmallButton("FillButton" + n, t, {1, 0.5f}, {1, 0.5f}, {0, 0}, {128, 48}, "Fill", &menu,
                  i == 1 ? "OnFillButton1" : "OnFillButton2");
      if (i == 1) {
        menu.StorageResourceIcon1 = icon;
        menu.StorageProgressBar1 = bar;
        menu.LoadedAmount1 = loaded;
      } else {
        menu.StorageResourceIcon2 = icon;
        menu.StorageProgressBar2 = bar;
        menu.LoadedAmount2 = loaded;
        menu.OnlyOnMultiInput.emplace_back(row);
      }
    };
    stock(1);
    stock(2);

    // The robot arm: for sale, or its grab ratio once bought.
    GameObject* arm = Section("RobotArm", s, kInner, 60);
    Transform* a = arm->transform();
    // The sale view and the owned view both fill the same section, so only one may be active at a
    // time. The sale view starts visible and the owned one is switched off at the end of this
    // block.
    GameObject* sale = Fill("RobotArmPriceDisplay", a);
    TextAt("RobotArmLabel", sale->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {170, 40}, "Robot arm", kSmallFont, kDim);
    GameObject* price = Node("RobotArmPrice1", sale->transform(), {0, 0.5f}, {0, 0.5f}, {180, 0}, {170, 52});
    auto* priceDisplay = price->AddComponent<PriceDisplayNew>();
    priceDisplay->Icon = IconAt("Icon", price->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 44);
    priceDisplay->AmountText =
        TextAt("Amount", price->transform(), {0, 0.5f}, {0, 0.5f}, {52, 0}, {118, 44}, "0", kSmallFont);
    menu.RobotArmPrice1 = priceDisplay;
    GameObject* buy = Node("RobotArmBuyButton", sale->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {180, 52});
    engine::Image* buyPanel = AddImage(buy, kButton);
    // This button is put together by hand, and the menu keeps the button, its text and its shine
    // in separate fields so that each can be changed alone.
    auto* buyButton = buy->AddComponent<engine::Button>();
    buyButton->SetTargetGraphic(buyPanel);
    engine::BindClick(buyButton, &menu, "OnBuyRobotArmButton");
    menu.RobotArmBuyButton = buyButton;
    menu.RobotArmButtonText = Label("RobotArmButtonText", buy->transform(), "Buy arm", kSmallFont, kGold);
    auto* shine = buy->AddComponent<engine::ShineEffect>();
    // The shine is attached but disabled, so the button stays plain until
    // RobotArmBuyButtonShinyEffect is enabled.
    shine->SetEnabled(false);
    menu.RobotArmBuyButtonShinyEffect = shine;
    menu.RobotArmPriceDisplay = sale;

    GameObject* owned = Fill("RobotArmBoughtDisplay", a);
    TextAt("RobotArmLabel", owned->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {170, 40}, "Robot arm", kSmallFont, kDim);
    GameObject* sliderGo = Node("RobotArmSlider", owned->transform(), {0, 0.5f}, {0, 0.5f}, {180, 0}, {280, 30});
    AddImage(sliderGo, kTrack);
    GameObject* fillArea = Fill("Fill", sliderGo->transform());
    AddImage(fillArea, kFill, nullptr, false);
    // The pivot lies in the middle of the handle while its anchor is the track's left edge, so the
    // handle's centre, not its side, marks the value.
    GameObject* handle = Node("Handle", sliderGo->transform(), {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {30, 44});
    AddImage(handle, Color::White(), nullptr, false);
    auto* slider = sliderGo->AddComponent<engine::Slider>();
    // The fill and handle objects must exist before this point, since the slider is given their
    // rectangles. No range and no change handler are set here.
    slider->SetFillRect(engine::GetRectTransform(fillArea));
    slider->SetHandleRect(engine::GetRectTransform(handle));
    menu.RobotArmSlider = slider;
    menu.RobotArmPercentSliderValue =
        TextAt("RobotArmPercentSliderValue", owned->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {100, 40}, "100 %",
               kSmallFont, Color::White(), engine::TextAnchor::MiddleRight);
    menu.RobotArmBoughtDisplay = owned;
    owned->SetActive(false);
  }

  if (kind == BuildingType::ProductionHarvester) {
    GameObject* vehicle = Section("Vehicle", s, kInner, 56);
    menu.HarvesterStatusText = TextAt("HarvesterStatusText", vehicle->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0},
                                      {200, 44}, "Idle", kSmallFont);
    GameObject* load = Node("HarvesterLoadBar", vehicle->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {360, 40});
    auto* loadLayout = load->AddComponent<engine::HorizontalLayoutGroup>();
    loadLayout->SetSpacing(8);
    // Six slots of 52 and five gaps of 8 take 312 + 40 = 352, which fits the 360 of the load bar.
    // More or wider slots need a wider bar.
    for (int i = 0; i < 6; ++i) {
      GameObject* slot = Node("Slot" + std::to_string(i), load->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {52, 36});
      AddImage(slot, Color::White(), nullptr, false);
      auto* c = slot->AddComponent<LoadBarSlotController>();
      c->ActiveColor = kFill;
      c->InactiveColor = kTrack;
      c->GemColor = Color{1.0f, 0.45f, 0.8f, 1.0f};
      // The three colours are assigned first, so that anything this call paints already uses them.
      c->SetActiveStatus(false, false);
    }
    // Only the row is kept, so the slots have to be reached through its children.
    menu.HarvesterLoadBar = load;
  }

  // Upgrade: level, costs, the next milestone and the button.
  GameObject* upgrade = Section("UpgradePanel", s, kInner, 200);
  Transform* u = upgrade->transform();
  AddImage(upgrade, Color{1, 1, 1, 0.05f}, nullptr, false);
  TextAt("UpgradeTitle", u, {0, 1}, {0, 1}, {12, -4}, {200, 40}, "Upgrade", kFont, kGold);
  TextAt("UpgradeLevelLabel", u, {1, 1}, {1, 1}, {-70, -4}, {140, 40}, "Level", kSmallFont, kDim,
         engine::TextAnchor::MiddleRight);
  menu.UpgradeCurrentLevel = TextAt("UpgradeCurrentLevel", u, {1, 1}, {1, 1}, {-12, -4}, {54, 40}, "1", kFont,
                                    Color::White(), engine::TextAnchor::MiddleRight);
  GameObject* costs = Node("UpgradeCosts", u, {0, 1}, {0, 1}, {12, -50}, {kInner - 24, 52});
  auto* costLayout = costs->AddComponent<engine::HorizontalLayoutGroup>();
  costLayout->SetSpacing(10);
  // Three cost rows of 172 and two gaps of 10 take 536 of the 564 available. They are appended
  // from left to right, so the index in UpgradeCosts is the place on screen.
  for (int i = 0; i < 3; ++i) {
    menu.UpgradeCosts.emplace_back(CostRow("Cost" + std::to_string(i), costs->transform(), {172, 52}));
  }
  GameObject* milestone = Node("Milestone", u, {0, 1}, {0, 1}, {12, -110}, {kInner - 24, 36});
  TextAt("NextLabel", milestone->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {96, 36}, "Next at", kTinyFont, kDim);
  menu.UpgradeNextRewardLevel =
      TextAt("UpgradeNextRewardLevel", milestone->transform(), {0, 0.5f}, {0, 0.5f}, {96, 0}, {50, 36}, "", kSmallFont);
  menu.UpgradeNextRewardType =
      TextAt("UpgradeNextRewardType", milestone->transform(), {0, 0.5f}, {0, 0.5f}, {150, 0}, {300, 36}, "", kTinyFont);
  menu.UpgradeNextRewardOutput = TextAt("UpgradeNextRewardOutput", milestone->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0},
                                        {100, 36}, "", kSmallFont, kFill, engine::TextAnchor::MiddleRight);
  // The bar is 588 - 24 - 200 = 364 wide and ends at 376, 20 before the upgrade button's left edge
  // at 396.
  menu.UpgradeProgressBar =
      Bar("UpgradeProgressBar", u, {0, 0}, {0, 0}, {12, 22}, {kInner - 24 - 200, 20}, false, kGold);
  menu.UpgradeButton =
      SmallButton("UpgradeButton", u, {1, 0}, {1, 0}, {-12, 8}, {180, 52}, "Upgrade", &menu, "BuyUpgrade");
  menu.UpgradePanel = upgrade;
}

// Each part is made only while its field is empty, so parts supplied by the scene are kept and
// calling this again does not duplicate them.
void BuildSpeedButtonParts(SpeedUpButtonController& button) {
  GameObject* go = button.gameObject();
  if (!button.ButtonPanel) button.ButtonPanel = go->GetComponent<engine::Image>();
  if (!button.BackgroundIcon) {
    button.BackgroundIcon =
        IconAt("BackgroundIcon", go->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 6}, 80, "UI/SpeedUp");
    button.BackgroundIcon->SetColor(Color{1, 1, 1, 0.6f});
  }
  if (!button.ButtonFeedbackPanel) {
    // This is the same filled image as in Bar but without a ProgressBarController: the field holds
    // the image itself, so its fill amount is set directly.
    GameObject* feedback = Node("ButtonFeedbackPanel", go->transform(), {0.5f, 0}, {0.5f, 0}, {0, 8}, {100, 14});
    AddImage(feedback, kTrack, nullptr, false);
    GameObject* filler = Fill("Filler", feedback->transform());
    engine::Image* fill = AddImage(filler, Color{1.0f, 0.45f, 0.8f, 1.0f}, nullptr, false);
    fill->SetType(engine::ImageType::Filled);
    fill->SetFillMethod(engine::FillMethod::Horizontal);
    fill->SetFillAmount(0.0f);
    button.ButtonFeedbackPanel = fill;
  }
  // The default sounds apply only to an empty list; a list set in the scene stays as it is.
  if (button.TapSounds.empty()) button.TapSounds = {"SpeedTap1", "SpeedTap2", "SpeedTap3"};
}

}  // namespace korvel
