#include "ui/menu_screens.h"

#include <string>

#include "engine/ui/effects.h"
#include "engine/ui/layout.h"
#include "ui/buy_building_popup.h"
#include "ui/popup_manager.h"
#include "ui/production_building_menu.h"
#include "ui/progress_bar.h"
#include "ui/recipe_popup.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/speed_up_button.h"

namespace korvel {

namespace {

using namespace screen;

constexpr Color kTrack{1, 1, 1, 0.12f};
constexpr Color kFill{0.35f, 0.8f, 0.45f, 1.0f};
constexpr Color kDim{0.75f, 0.8f, 0.88f, 1.0f};
constexpr int kTitleFont = 38;
constexpr int kTinyFont = 20;

// A fixed-height section of a vertical layout, full width.
GameObject* Section(const std::string& name, Transform* parent, float width, float height) {
  return Node(name, parent, {0, 1}, {0, 1}, {0, 0}, {width, height});
}

engine::Text* TextAt(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                     glm::vec2 size, const std::string& text, int font, Color color = Color::White(),
                     engine::TextAnchor align = engine::TextAnchor::MiddleLeft) {
  return AddText(Node(name, parent, anchor, pivot, pos, size), text, font, color, align);
}

engine::Image* IconAt(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                      float size, const char* sprite = nullptr) {
  return AddImage(Node(name, parent, anchor, pivot, pos, {size, size}), Color::White(), sprite, false);
}

// A bar: a dim track with a filled image over it and, optionally, a time text on top.
ProgressBarController* Bar(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                           glm::vec2 size, bool timeText, Color fill = kFill) {
  GameObject* go = Node(name, parent, anchor, pivot, pos, size);
  AddImage(go, kTrack, nullptr, false);
  GameObject* filler = Fill("Filler", go->transform());
  engine::Image* image = AddImage(filler, fill, nullptr, false);
  image->SetType(engine::ImageType::Filled);
  image->SetFillMethod(engine::FillMethod::Horizontal);
  image->SetFillAmount(0.0f);
  auto* bar = go->AddComponent<ProgressBarController>();
  bar->FillerBar = image;
  if (timeText) {
    bar->RemainingDurationText = Label("Time", go->transform(), "", kTinyFont);
  }
  return bar;
}

// An icon-and-amount cost row.
ResourceDisplayController* CostRow(const std::string& name, Transform* parent, glm::vec2 size) {
  GameObject* go = Node(name, parent, {0, 0.5f}, {0, 0.5f}, {0, 0}, size);
  AddImage(go, Color{1, 1, 1, 0.06f}, nullptr, false);
  auto* row = go->AddComponent<ResourceDisplayController>();
  row->Icon = IconAt("Icon", go->transform(), {0, 0.5f}, {0, 0.5f}, {4, 0}, size.y - 8);
  row->AmountText = TextAt("Amount", go->transform(), {1, 0.5f}, {1, 0.5f}, {-8, 0}, {size.x - size.y - 8, size.y}, "0",
                           kSmallFont, Color::White(), engine::TextAnchor::MiddleRight);
  return row;
}

KorvelStandardButton* SmallButton(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot,
                                  glm::vec2 pos, glm::vec2 size, const std::string& label, engine::Component* target,
                                  const char* handler) {
  KorvelStandardButton* b = StandardButton(name, parent, anchor, pivot, pos, size, label, target, handler);
  if (engine::Text* t = b->Label.get()) t->SetFontSize(kSmallFont);
  b->SetActive(true);
  return b;
}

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

void BuildProductionMenu(ProductionBuildingMenu& menu, BuildingType kind) {
  GameObject* panel = menu.gameObject();
  Transform* root = menu.transform();
  constexpr float kWidth = 620;
  constexpr float kInner = kWidth - 32;
  if (engine::RectTransform* rt = engine::GetRectTransform(panel)) rt->SetSizeDelta({kWidth, MenuHeight(kind)});
  // The builder's placeholder title makes way for the headline.
  if (Transform* title = root->Find("Title")) title->gameObject()->SetActive(false);
  // Opaque, so the world does not show through the numbers.
  if (auto* background = panel->GetComponent<engine::Image>())
    background->SetColor(Color{kPanel.r, kPanel.g, kPanel.b, 0.97f});

  // Cycle arrows in the top-right corner, outside the layout.
  GameObject* cycle = Node("CycleButtons", root, {1, 1}, {1, 1}, {-12, -12}, {136, 60});
  menu.CyclePrevious = SmallButton("CyclePrevious", cycle->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {60, 60}, "<",
                                   &menu, "OnCyclePrevious");
  menu.CycleNext =
      SmallButton("CycleNext", cycle->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {60, 60}, ">", &menu, "OnCycleNext");
  menu.CycleButtons = cycle;
  cycle->SetActive(false);

  GameObject* sections = Node("Sections", root, {0, 1}, {0, 1}, {16, -16}, {kInner, MenuHeight(kind) - 32});
  auto* layout = sections->AddComponent<engine::VerticalLayoutGroup>();
  layout->SetSpacing(10);
  menu.LayoutParent = sections;
  Transform* s = sections->transform();

  // Header: icon, name, level.
  GameObject* header = Section("Header", s, kInner, 96);
  menu.BuildingIcon = IconAt("BuildingIcon", header->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 92);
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
    GameObject* second = Node("SecondInput", r, {0, 0.5f}, {0, 0.5f}, {206, 0}, {120, 56});
    menu.InputIcon2 = IconAt("InputIcon2", second->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 48);
    menu.InputAmount2Text =
        TextAt("InputAmount2Text", second->transform(), {0, 0.5f}, {0, 0.5f}, {52, 0}, {64, 40}, "0", kSmallFont);
    menu.OnlyOnMultiInput.emplace_back(second);
    menu.ChooseRecipeButton = SmallButton("ChooseRecipeButton", r, {1, 0.5f}, {1, 0.5f}, {0, 0}, {210, 52},
                                          "Change recipe", &menu, "OnChooseRecipeButton");

    // Stocks of the two inputs with their fill buttons.
    auto stock = [&](int i) {
      const std::string n = std::to_string(i);
      GameObject* row = Section("Storage" + n, s, kInner, 50);
      Transform* t = row->transform();
      engine::Image* icon = IconAt("StorageResourceIcon" + n, t, {0, 0.5f}, {0, 0.5f}, {0, 0}, 44);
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
    auto* buyButton = buy->AddComponent<engine::Button>();
    buyButton->SetTargetGraphic(buyPanel);
    engine::BindClick(buyButton, &menu, "OnBuyRobotArmButton");
    menu.RobotArmBuyButton = buyButton;
    menu.RobotArmButtonText = Label("RobotArmButtonText", buy->transform(), "Buy arm", kSmallFont, kGold);
    auto* shine = buy->AddComponent<engine::ShineEffect>();
    shine->SetEnabled(false);
    menu.RobotArmBuyButtonShinyEffect = shine;
    menu.RobotArmPriceDisplay = sale;

    GameObject* owned = Fill("RobotArmBoughtDisplay", a);
    TextAt("RobotArmLabel", owned->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {170, 40}, "Robot arm", kSmallFont, kDim);
    GameObject* sliderGo = Node("RobotArmSlider", owned->transform(), {0, 0.5f}, {0, 0.5f}, {180, 0}, {280, 30});
    AddImage(sliderGo, kTrack);
    GameObject* fillArea = Fill("Fill", sliderGo->transform());
    AddImage(fillArea, kFill, nullptr, false);
    GameObject* handle = Node("Handle", sliderGo->transform(), {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {30, 44});
    AddImage(handle, Color::White(), nullptr, false);
    auto* slider = sliderGo->AddComponent<engine::Slider>();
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
    for (int i = 0; i < 6; ++i) {
      GameObject* slot = Node("Slot" + std::to_string(i), load->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {52, 36});
      AddImage(slot, Color::White(), nullptr, false);
      auto* c = slot->AddComponent<LoadBarSlotController>();
      c->ActiveColor = kFill;
      c->InactiveColor = kTrack;
      c->GemColor = Color{1.0f, 0.45f, 0.8f, 1.0f};
      c->SetActiveStatus(false, false);
    }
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
  menu.UpgradeProgressBar =
      Bar("UpgradeProgressBar", u, {0, 0}, {0, 0}, {12, 22}, {kInner - 24 - 200, 20}, false, kGold);
  menu.UpgradeButton =
      SmallButton("UpgradeButton", u, {1, 0}, {1, 0}, {-12, 8}, {180, 52}, "Upgrade", &menu, "BuyUpgrade");
  menu.UpgradePanel = upgrade;
}

void BuildBuyBuildingPopup(BuyBuildingPopupController& popup, PopupManager& popups) {
  Transform* root = popup.transform();
  constexpr float kW = 1000, kH = 640;
  if (engine::RectTransform* rt = engine::GetRectTransform(popup.gameObject())) rt->SetSizeDelta({kW, kH});
  if (Transform* title = root->Find("Title")) title->gameObject()->SetActive(false);

  popup.Headline = TextAt("Headline", root, {0.5f, 1}, {0.5f, 1}, {0, -20}, {kW - 80, 70}, "", 44, kGold,
                          engine::TextAnchor::MiddleCenter);
  popup.BuildingIcon = IconAt("BuildingIcon", root, {0, 1}, {0, 1}, {50, -110}, 180);

  // Facts beside the icon: slots taken here and the energy need or yield.
  GameObject* facts = Node("Facts", root, {0, 1}, {0, 1}, {270, -110}, {680, 130});
  TextAt("AmountLabel", facts->transform(), {0, 1}, {0, 1}, {0, 0}, {280, 56}, "Built in this base", kSmallFont, kDim);
  popup.AmountText = TextAt("AmountText", facts->transform(), {0, 1}, {0, 1}, {290, 0}, {160, 56}, "0/0", kFont);
  GameObject* energy = Node("EnergyDisplay", facts->transform(), {0, 0}, {0, 0}, {0, 0}, {460, 56});
  TextAt("EnergyLabel", energy->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {220, 56}, "Energy", kSmallFont, kDim);
  IconAt("EnergyIcon", energy->transform(), {0, 0.5f}, {0, 0.5f}, {240, 0}, 44, "UI/Energy");
  popup.NeededEnergyText =
      TextAt("NeededEnergyText", energy->transform(), {0, 0.5f}, {0, 0.5f}, {290, 0}, {160, 56}, "0", kFont);
  popup.EnergyDisplay = energy;

  // Costs, or what unlocks the building.
  GameObject* unlocked = Node("UnlockedContent", root, {0.5f, 1}, {0.5f, 1}, {0, -320}, {kW - 100, 120});
  TextAt("CostsLabel", unlocked->transform(), {0, 1}, {0, 1}, {0, 0}, {300, 40}, "Costs", kSmallFont, kDim);
  GameObject* rows = Node("BuyCosts", unlocked->transform(), {0, 0}, {0, 0}, {0, 0}, {kW - 100, 70});
  auto* rowLayout = rows->AddComponent<engine::HorizontalLayoutGroup>();
  rowLayout->SetSpacing(16);
  for (int i = 0; i < 4; ++i) {
    popup.BuyCosts.emplace_back(CostRow("Cost" + std::to_string(i), rows->transform(), {210, 70}));
  }
  popup.UnlockedContent = unlocked;
  GameObject* locked = Node("LockedContent", root, {0.5f, 1}, {0.5f, 1}, {0, -320}, {kW - 100, 120});
  TextAt("LockedLabel", locked->transform(), {0, 1}, {0, 1}, {0, 0}, {kW - 100, 44}, "Locked - unlocks with",
         kSmallFont, kDim);
  popup.NeededToUnlock =
      TextAt("NeededToUnlock", locked->transform(), {0, 0}, {0, 0}, {0, 10}, {kW - 100, 60}, "", kFont, kGold);
  popup.LockedContent = locked;
  locked->SetActive(false);

  // Buttons along the bottom: not now, gems (solar panels only), buy.
  KorvelStandardButton* notNow =
      SmallButton("BuyButtonNotNow", root, {0, 0}, {0, 0}, {50, 40}, {260, 96}, "Not now", nullptr, nullptr);
  notNow->button()->clickBindings().Add(&popups, "CloseAll", false);
  popup.BuyButtonNotNow = notNow;
  KorvelStandardButton* gems = SmallButton("BuyWithGemsButton", root, {0.5f, 0}, {0.5f, 0}, {0, 40}, {260, 96}, "",
                                           &popup, "BuyBuildingWithGems");
  if (engine::Text* t = gems->Label.get()) t->gameObject()->SetActive(false);
  IconAt("GemIcon", gems->transform(), {0, 0.5f}, {0, 0.5f}, {20, 0}, 56, "ResIcons/Premium");
  popup.BuyWithGemsPriceText = TextAt("BuyWithGemsPriceText", gems->transform(), {1, 0.5f}, {1, 0.5f}, {-20, 0},
                                      {160, 60}, "0", kFont, Color::White(), engine::TextAnchor::MiddleRight);
  gems->gameObject()->AddComponent<engine::ShineEffect>()->SetEnabled(false);
  gems->gameObject()->SetActive(false);
  popup.BuyWithGemsButton = gems;
  KorvelStandardButton* buy =
      SmallButton("BuyButtonBuy", root, {1, 0}, {1, 0}, {-50, 40}, {260, 96}, "Buy", &popup, "BuyBuilding");
  if (engine::Text* t = buy->Label.get()) t->SetFontSize(kFont);
  popup.BuyButtonBuy = buy;
}

void BuildRecipePopup(ChooseRecipePopupController& popup, PopupManager& popups) {
  Transform* root = popup.transform();
  constexpr float kW = 1240, kH = 640;
  if (engine::RectTransform* rt = engine::GetRectTransform(popup.gameObject())) rt->SetSizeDelta({kW, kH});
  popup.popups = &popups;
  GameObject* parent = Node("EntryParent", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {kW - 60, 400});
  auto* layout = parent->AddComponent<engine::HorizontalLayoutGroup>();
  layout->SetSpacing(20);
  layout->SetChildAlignment(engine::TextAnchor::MiddleCenter);
  popup.EntryParent = parent;
  popup.MakeEntry = [](Transform* under) {
    GameObject* card = Node("RecipeEntry", under, {0, 0.5f}, {0, 0.5f}, {0, 0}, {280, 380});
    auto* c = card->AddComponent<ChoosableRecipeController>();
    // Names the placeholder art draws without a label, which would sit behind the card's texts.
    c->SelectedBackground = "UI/_recipe_card_on";
    c->UnselectedBackground = "UI/_recipe_card_off";
    c->BackgroundPanel = AddImage(card, Color{0.55f, 0.55f, 0.6f, 1.0f});
    auto* button = card->AddComponent<engine::Button>();
    engine::BindClick(button, c, "OnSelect");
    Transform* t = card->transform();
    auto input = [&](int i, float y) {
      const std::string n = std::to_string(i);
      engine::Image* icon = IconAt("InputIcon" + n, t, {0, 1}, {0, 1}, {20, y}, 52);
      engine::Text* amount =
          TextAt("InputAmountText" + n, icon->transform(), {1, 0.5f}, {0, 0.5f}, {8, 0}, {60, 40}, "0", kSmallFont);
      engine::Text* name = TextAt("InputResourceText" + n, t, {0, 1}, {0, 1}, {140, y}, {130, 52}, "", kTinyFont);
      if (i == 1) {
        c->InputIcon1 = icon;
        c->InputAmountText1 = amount;
        c->InputResourceText1 = name;
      } else {
        c->InputIcon2 = icon;
        c->InputAmountText2 = amount;
        c->InputResourceText2 = name;
      }
    };
    input(1, -24);
    input(2, -90);
    TextAt("Arrow", t, {0.5f, 1}, {0.5f, 1}, {0, -150}, {200, 50}, "makes", kTinyFont, kDim,
           engine::TextAnchor::MiddleCenter);
    c->OutputIcon = IconAt("OutputIcon", t, {0, 1}, {0, 1}, {20, -206}, 60);
    c->OutputAmountText = TextAt("OutputAmountText", t, {0, 1}, {0, 1}, {88, -206}, {50, 60}, "0", kFont);
    c->OutputResourceText = TextAt("OutputResourceText", t, {0, 1}, {0, 1}, {140, -206}, {130, 60}, "", kTinyFont);
    c->DurationText = TextAt("DurationText", t, {0.5f, 0}, {0.5f, 0}, {0, 24}, {240, 50}, "00:00:00", kSmallFont,
                             Color::White(), engine::TextAnchor::MiddleCenter);
    return c;
  };
  KorvelStandardButton* close =
      SmallButton("CloseButton", root, {0.5f, 0}, {0.5f, 0}, {0, 30}, {320, 96}, "OK", &popup, "OnCloseButton");
  if (engine::Text* t = close->Label.get()) t->SetFontSize(kFont);
}

void BuildSpeedButtonParts(SpeedUpButtonController& button) {
  GameObject* go = button.gameObject();
  if (!button.ButtonPanel) button.ButtonPanel = go->GetComponent<engine::Image>();
  if (!button.BackgroundIcon) {
    button.BackgroundIcon =
        IconAt("BackgroundIcon", go->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 6}, 80, "UI/SpeedUp");
    button.BackgroundIcon->SetColor(Color{1, 1, 1, 0.6f});
  }
  if (!button.ButtonFeedbackPanel) {
    GameObject* feedback = Node("ButtonFeedbackPanel", go->transform(), {0.5f, 0}, {0.5f, 0}, {0, 8}, {100, 14});
    AddImage(feedback, kTrack, nullptr, false);
    GameObject* filler = Fill("Filler", feedback->transform());
    engine::Image* fill = AddImage(filler, Color{1.0f, 0.45f, 0.8f, 1.0f}, nullptr, false);
    fill->SetType(engine::ImageType::Filled);
    fill->SetFillMethod(engine::FillMethod::Horizontal);
    fill->SetFillAmount(0.0f);
    button.ButtonFeedbackPanel = fill;
  }
  if (button.TapSounds.empty()) button.TapSounds = {"SpeedTap1", "SpeedTap2", "SpeedTap3"};
}

}  // namespace korvel
