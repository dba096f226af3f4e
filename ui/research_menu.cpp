/*
 * Shows the researches in a normal and an epic tab and sells their next levels. BuildResearchMenu
 * must create the two lists before SetupButtons can fill them with rows. A purchase runs from the
 * row's button through the menu's BuyResearch to the wallet and the savegame, then back through
 * ActualizeButtons to the rows. Levels are read from the savegame each time, so the rows hold no
 * copy that could go stale.
 */
#include "ui/research_menu.h"

#include <algorithm>
#include <cmath>

#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/ui/layout.h"
#include "save/savegame.h"
#include "ui/building_menu_parts.h"
#include "ui/korvel_standard_button.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// Drops the fraction, so 12.9 costs 12. Display and purchase both use this helper, which keeps the
// shown price equal to the paid one.
int64_t PriceAt(const Formula& f, int level) { return static_cast<int64_t>(f.Calc(level)); }

int64_t Held(const ResourceAmounts& resources, ResourceType r) {
  auto it = resources.find(r);
  return it != resources.end() ? it->second : 0;
}

}  // namespace

// Values are rounded down before the sign or unit is added: 12.7 as Percent gives 12%.
std::string ResearchMenuEntryController::BonusTextOf(DisplayType type, float b) {
  const auto whole = [](double v) { return KorvelUtility::GeneralNumberText(std::floor(v)); };
  switch (type) {
    case DisplayType::Percent:
      return whole(b) + "%";
    case DisplayType::PercentBase:
      // The product is taken in float before widening. 0.29f is slightly below 0.29, but times 100
      // it rounds to 29 in float; in double it would stay just under and be floored to 28.
      return whole(static_cast<double>(b * 100.0f)) + "%";
    case DisplayType::SumSeconds:
      return whole(b) + "s";
    case DisplayType::SumSecondsNegative:
    case DisplayType::SumNegative:
      return "-" + whole(b);
    default:
      return whole(b);
  }
}

void ResearchMenuEntryController::Init(ResearchMenuController* menu, const ResearchDefinition* def) {
  menu_ = menu;
  // Keeps the address, not a copy, so the definition must outlive the row.
  definition_ = def;
  if (def == nullptr) return;
  if (engine::Text* t = Headline.get()) t->SetText(def->Title.value_or(""));
  if (engine::Text* t = Description.get()) t->SetText(def->Description.value_or(""));
  // The row puts its bonus text on the bar, so the bar must not write a text of its own.
  if (ProgressBarController* bar = ProgressBar.get()) bar->AutoUpdateText = false;
}

void ResearchMenuEntryController::Actualize(const ResourceAmounts& resources) {
  const ResearchDefinition* def = definition_;
  if (def == nullptr) return;
  const int level = Savegame::GetResearchLevel(def->Id);
  if (engine::Text* t = LevelAmount.get()) t->SetText(std::to_string(level));
  if (ProgressBarController* bar = ProgressBar.get()) {
    // Level 3 of 10 fills 0.3 of the bar. A maximum of 0 or less counts as full, which also avoids
    // the division.
    bar->SetFillAmount(def->MaxLevel > 0 ? std::min(1.0f, static_cast<float>(level) / def->MaxLevel) : 1.0f);
  }
  const float bonus = def->Bonus ? static_cast<float>(def->Bonus->Calc(level)) : 0.0f;
  if (engine::Text* t = BonusText.get()) t->SetText(BonusTextOf(def->DisplayType, bonus));
  // Both cost slots are hidden first, so a slot the new price doesn't use can't keep showing an
  // old one.
  for (auto* c : {Cost1.get(), Cost2.get()}) {
    if (c != nullptr) c->gameObject()->SetActive(false);
  }
  const bool below = level < def->MaxLevel;
  if (KorvelStandardButton* b = button.get()) b->gameObject()->SetActive(below);
  if (engine::GameObject* c = Costs.get()) c->SetActive(below);
  if (engine::GameObject* m = MaxDisplay.get()) m->SetActive(!below);
  bool affordable = true;
  if (def->Costs) {
    ResourceDisplayController* shown[] = {Cost1.get(), Cost2.get()};
    size_t i = 0;
    for (const auto& [resource, formula] : *def->Costs) {
      if (i >= 2) break;
      // The price is that of the level to be bought: at level 3 the formula gets 4. The bonus
      // above is for the level already held.
      const int64_t amount = PriceAt(formula, level + 1);
      if (ResourceDisplayController* d = shown[i]) {
        d->gameObject()->SetActive(true);
        d->SetResource(resource);
        d->LoadImage(resource);
        d->SetAmount(amount);
      }
      if (amount > Held(resources, resource)) affordable = false;
      ++i;
    }
  }
  // This is the button's own SetActive, which follows affordability; the call on its game object
  // above removes the button at the maximum level.
  if (KorvelStandardButton* b = button.get()) b->SetActive(affordable);
}

void ResearchMenuEntryController::BuyResearch() {
  if (ResearchMenuController* menu = menu_.get(); menu != nullptr && definition_ != nullptr) {
    menu->BuyResearch(definition_->Id);
  }
}

void ResearchMenuController::SetupButtons() {
  for (auto* parent : {BuyResearchEntryParentNormal.get(), BuyResearchEntryParentEpic.get()}) {
    if (parent == nullptr) continue;
    for (engine::Transform* child : parent->transform()->children()) engine::Destroy(child->gameObject());
  }
  BuyEntryButtons.clear();
  ContentManager* content = KorvelSystem::CurrentContent();
  if (content != nullptr) {
    // Bound by reference because each row keeps the address of def; a copy made by the loop would
    // die with the iteration.
    for (const auto& [id, def] : content->GetAllResearches()) {
      engine::GameObject* parent =
          def.Type != ResearchType::Normal ? BuyResearchEntryParentEpic.get() : BuyResearchEntryParentNormal.get();
      if (parent == nullptr) continue;
      // The index counts across both tabs, so row names such as Research0 and Research1 don't
      // repeat between them.
      ResearchMenuEntryController* row = MakeRow(parent, BuyEntryButtons.size());
      row->transform()->SetLocalScale({1, 1, 1});
      row->Init(this, &def);
      BuyEntryButtons.emplace_back(row);
    }
  }
  ActualizeButtons();
  UpdateTabs();
}

void ResearchMenuController::ActualizeButtons() {
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  // One reading of the wallet serves all the rows. Without a wallet the amounts are empty, and any
  // price above 0 is unaffordable.
  const ResourceAmounts resources = wallet != nullptr ? wallet->GetResources() : ResourceAmounts{};
  for (const auto& ref : BuyEntryButtons) {
    if (ResearchMenuEntryController* row = ref.get()) row->Actualize(resources);
  }
}

void ResearchMenuController::SetNormalContent() {
  EpicIsVisible = false;
  UpdateTabs();
}

void ResearchMenuController::SetEpicContent() {
  EpicIsVisible = true;
  UpdateTabs();
}

void ResearchMenuController::UpdateTabs() {
  if (engine::GameObject* o = EpicContent.get()) o->SetActive(EpicIsVisible);
  if (engine::GameObject* o = NormalContent.get()) o->SetActive(!EpicIsVisible);
  // Fetched after the pages are switched, so the tabs still work when no colours are found.
  ColorManager* colors = ui::FindColors();
  if (colors == nullptr) return;
  if (engine::Image* t = NormalTab.get()) t->SetColor(EpicIsVisible ? colors->KorvelBlueDark : colors->OutlineNormal);
  if (engine::Image* t = EpicTab.get()) t->SetColor(EpicIsVisible ? colors->OutlineNormal : colors->KorvelBlueDark);
}

// Returns false without raising the level when content, wallet or research is missing, the level
// is at its maximum or the wallet refuses the price.
bool ResearchMenuController::BuyResearch(ResearchId id) {
  ContentManager* content = KorvelSystem::CurrentContent();
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  if (content == nullptr || wallet == nullptr) return false;
  const auto& all = content->GetAllResearches();
  auto it = all.find(id);
  if (it == all.end()) return false;
  const ResearchDefinition& def = it->second;
  const int level = Savegame::GetResearchLevel(id);
  if (level >= def.MaxLevel) return false;
  ResourceAmounts price;
  if (def.Costs) {
    for (const auto& [resource, formula] : *def.Costs) price.insert_or_assign(resource, PriceAt(formula, level + 1));
  }
  if (!wallet->RemoveResources(price)) return false;
  // What was paid for is stored, so the price of a level is never taken without the level.
  Savegame::IncreaseResearchLevel(id);
  // Refreshes all rows, since the payment can make other researches unaffordable.
  ActualizeButtons();
  return true;
}

ResearchMenuEntryController* ResearchMenuController::MakeRow(engine::GameObject* parent, size_t index) {
  using namespace screen;
  constexpr float w = kMenuInner;
  GameObject* go = Node("Research" + std::to_string(index), parent->transform(), {0, 1}, {0, 1}, {0, 0}, {w, 150});
  AddImage(go, Color{1, 1, 1, 0.05f}, nullptr, false);
  auto* row = go->AddComponent<ResearchMenuEntryController>();
  Transform* t = go->transform();
  row->Headline = TextAt("Headline", t, {0, 1}, {0, 1}, {8, -4}, {w - 120, 40}, "", kSmallFont, kGold);
  row->LevelAmount = TextAt("LevelAmount", t, {1, 1}, {1, 1}, {-8, -4}, {100, 40}, "0", kSmallFont, Color::White(),
                            engine::TextAnchor::MiddleRight);
  row->Description = TextAt("Description", t, {0, 1}, {0, 1}, {8, -44}, {w - 16, 32}, "", kTinyFont, kDim);
  row->ProgressBar = MenuBar("ProgressBar", t, {0, 0}, {0, 0}, {8, 60}, {w - 220, 24}, false);
  row->BonusText = Label("BonusText", row->ProgressBar->transform(), "", kTinyFont);
  GameObject* costs = Node("Costs", t, {0, 0}, {0, 0}, {8, 4}, {w - 220, 50});
  costs->AddComponent<engine::HorizontalLayoutGroup>()->SetSpacing(8);
  row->Cost1 = CostRow("Cost1", costs->transform(), {170, 50});
  row->Cost2 = CostRow("Cost2", costs->transform(), {170, 50});
  row->Costs = costs;
  row->button = SmallButton("BuyButton", t, {1, 0}, {1, 0}, {-8, 8}, {180, 60}, "Research", row, "BuyResearch");
  // Shares the buy button's place and size; Actualize shows one or the other.
  GameObject* max = Node("MaxDisplay", t, {1, 0}, {1, 0}, {-8, 8}, {180, 60});
  AddText(max, "Max", kSmallFont, kGold);
  max->SetActive(false);
  row->MaxDisplay = max;
  return row;
}

void BuildResearchMenu(ResearchMenuController& menu) {
  using namespace screen;
  constexpr float kHeight = 800;
  constexpr float w = kMenuInner;
  PrepareMenuPanel(menu.gameObject(), kHeight);
  Transform* root = menu.transform();
  TextAt("Headline", root, {0, 1}, {0, 1}, {16, -16}, {w, 56}, "Research", 38, kGold);
  // The tabs are w / 2 - 8 wide and the second starts at w / 2 + 8, leaving a gap of 16. The
  // returned background is what UpdateTabs colours.
  auto tab = [&](const char* name, const char* label, float x, const char* handler) {
    KorvelStandardButton* b =
        SmallButton(name, root, {0, 1}, {0, 1}, {16 + x, -80}, {w / 2 - 8, 60}, label, &menu, handler);
    return b->BackgroundPanel.get();
  };
  menu.NormalTab = tab("NormalTab", "Normal", 0, "SetNormalContent");
  menu.EpicTab = tab("EpicTab", "Epic", w / 2 + 8, "SetEpicContent");
  for (int epic = 0; epic < 2; ++epic) {
    // The page is 800 - 168 = 632 high, enough for four rows of 150 with gaps of 8, which take
    // 624.
    GameObject* page =
        Node(epic ? "EpicContent" : "NormalContent", root, {0, 1}, {0, 1}, {16, -152}, {w, kHeight - 168});
    GameObject* list = Fill("Entries", page->transform());
    list->AddComponent<engine::VerticalLayoutGroup>()->SetSpacing(8);
    (epic ? menu.EpicContent : menu.NormalContent) = page;
    (epic ? menu.BuyResearchEntryParentEpic : menu.BuyResearchEntryParentNormal) = list;
  }
  menu.EpicContent->SetActive(false);
}

}  // namespace korvel
