/*
 * Fills a popup with one card per recipe of a building, tracks which card is highlighted and
 * stores that choice when the OK button is pressed. BuildRecipePopup lays out the screen and
 * supplies a card factory; Init then needs a model and the current content to create the cards. A
 * tap travels from the card's OnSelect to the popup's OnSelectRecipe, which calls back into the
 * cards to move the highlight. Until OnCloseButton runs, the choice lives in selectedRecipe_ and
 * the building's record is untouched.
 */
#include "ui/recipe_popup.h"

#include <cmath>
#include <string>

#include "bases/building_model.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "content/loca.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/enum_traits.h"
#include "engine/data/json.h"
#include "engine/data/numbers.h"
#include "engine/ui/layout.h"
#include "ui/clickable_building.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

// An empty reference is skipped, so a card may leave out a text without a check at the call.
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->SetText(value);
}

void SetIcon(const engine::Ref<engine::Image>& image, ResourceType type) {
  if (engine::Image* i = image.get()) i->SetSprite(std::string_view(ui::ResourceIconPath(type)));
}

}  // namespace

// ---- one card ---------------------------------------------------------------------------------

void ChoosableRecipeController::Init(const ProductionRecipeDefinition& recipe, bool isActive,
                                     ChooseRecipePopupController* popup) {
  // A null popup leaves the background as it was and isActive unused, because neither Activate nor
  // Deactivate runs. OnSelect then finds no popup to report to.
  popupController = popup;
  recipe_ = recipe;
  if (popup != nullptr) {
    if (isActive) {
      Activate();
    } else {
      Deactivate();
    }
  }
  ResourceType in1 = ResourceType::None, in2 = ResourceType::None;
  int amount1 = 0, amount2 = 0;
  if (recipe.ConsumedItems) {
    int k = 0;
    // The first two consumed items fill the two slots in the container's own order; further items
    // only advance k. With one item, in2 stays None and amount2 stays 0, which blanks the second
    // slot's texts below.
    for (const auto& [type, amount] : *recipe.ConsumedItems) {
      if (k == 0) {
        in1 = type;
        amount1 = amount;
      } else if (k == 1) {
        in2 = type;
        amount2 = amount;
      }
      ++k;
    }
  }
  SetIcon(InputIcon1, in1);
  SetIcon(InputIcon2, in2);
  SetIcon(OutputIcon, recipe.ProducedItem);
  SetText(InputAmountText1, std::to_string(amount1));
  SetText(InputAmountText2, in2 == ResourceType::None ? std::string() : std::to_string(amount2));
  SetText(InputResourceText1, Loca::GetResourceName(in1));
  SetText(InputResourceText2, in2 == ResourceType::None ? std::string() : Loca::GetResourceName(in2));
  // A single-input recipe shows no second slot.
  if (engine::Image* i = InputIcon2.get()) i->gameObject()->SetActive(in2 != ResourceType::None);
  SetText(OutputAmountText, std::to_string(recipe.ProductionAmount));
  SetText(OutputResourceText, Loca::GetResourceName(recipe.ProducedItem));
  // Halves go to the even neighbour: 2.5 seconds is formatted as 2, and 3.5 as 4.
  const double seconds = engine::RoundHalfEven(static_cast<double>(recipe.ProductionDuration));
  SetText(DurationText, KorvelUtility::FormatSecondsToTimeString(seconds, false, false));
}

void ChoosableRecipeController::Activate() {
  selected_ = true;
  if (engine::Image* bg = BackgroundPanel.get()) bg->SetSprite(std::string_view(SelectedBackground));
}

void ChoosableRecipeController::Deactivate() {
  selected_ = false;
  if (engine::Image* bg = BackgroundPanel.get()) bg->SetSprite(std::string_view(UnselectedBackground));
}

void ChoosableRecipeController::OnSelect() {
  if (ChooseRecipePopupController* popup = popupController.get()) popup->OnSelectRecipe(recipe_.ID);
}

// Lists the fields a scene or builder sets. The recipe, the popup reference and the selected flag
// stay out because Init and taps supply them.
void ChoosableRecipeController::describe(engine::Fields& f) {
  f("UnselectedBackground", UnselectedBackground)("SelectedBackground", SelectedBackground)(
      "BackgroundPanel", BackgroundPanel)("InputIcon1", InputIcon1)("InputIcon2", InputIcon2)(
      "InputAmountText1", InputAmountText1)("InputAmountText2", InputAmountText2)(
      "InputResourceText1", InputResourceText1)("InputResourceText2", InputResourceText2)("OutputIcon", OutputIcon)(
      "OutputAmountText", OutputAmountText)("OutputResourceText", OutputResourceText)("DurationText", DurationText);
}

// ---- the popup --------------------------------------------------------------------------------

void ChooseRecipePopupController::Init(BuildingModel* model) {
  ++shows;
  model_ = model;
  if (engine::GameObject* parent = EntryParent.get()) {
    std::vector<ChoosableRecipeController*> old = parent->GetComponentsInChildren<ChoosableRecipeController>(true);
    // The cards are found through the parent object, not through entries_, so cards that lost
    // their map entry are removed too.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
      // Hidden now, gone at the end of the frame: the new cards lay out alone.
      (*it)->gameObject()->SetActive(false);
      engine::Destroy((*it)->gameObject());
    }
  }
  entries_.clear();
  ContentManager* content = KorvelSystem::CurrentContent();
  if (content == nullptr || model == nullptr) return;
  const ProductionRecipeDefinition* active = model->GetActiveRecipe();
  // None means no running recipe: no card starts highlighted, and OnCloseButton writes nothing
  // unless a card is tapped first.
  selectedRecipe_ = active != nullptr ? active->ID : RecipeId::None;
  engine::Transform* parent = EntryParent ? EntryParent->transform() : transform();
  for (const ProductionRecipeDefinition* recipe : content->GetRecipesForBuilding(model->ID)) {
    ChoosableRecipeController* card = nullptr;
    // A template takes precedence over the factory. If it yields no card component, MakeEntry is
    // not tried and the recipe is skipped below.
    if (RecipeEntryPrefab) {
      if (engine::GameObject* go = engine::Instantiate(RecipeEntryPrefab, parent)) {
        card = go->GetComponent<ChoosableRecipeController>();
      }
    } else if (MakeEntry) {
      card = MakeEntry(parent);
    }
    if (card == nullptr) continue;
    card->transform()->SetLocalScale({1, 1, 1});
    // Named after its recipe, so each card has a path of its own.
    card->gameObject()->SetName(std::string(engine::EnumName(recipe->ID)));
    card->Init(*recipe, recipe->ID == selectedRecipe_, this);
    // The map holds one card per ID, so recipe IDs must be unique within a building for
    // OnSelectRecipe to reach all the cards.
    entries_[recipe->ID] = card;
  }
}

// Visits all entries rather than just the old and new card, so at most one stays highlighted
// whatever the state before. Cards already destroyed are passed over.
void ChooseRecipePopupController::OnSelectRecipe(RecipeId id) {
  selectedRecipe_ = id;
  for (auto& [key, card] : entries_) {
    if (ChoosableRecipeController* c = card.get()) {
      if (key == id) {
        c->Activate();
      } else {
        c->Deactivate();
      }
    }
  }
}

void ChooseRecipePopupController::OnCloseButton() {
  BuildingModel* model = model_.get();
  if (BuildingModelData* record = model != nullptr ? model->Data() : nullptr) {
    // Written before CloseAll and Tap, so the menu that the tap opens can read the new recipe.
    if (selectedRecipe_ != RecipeId::None) record->ActiveRecipe = selectedRecipe_;
  }
  PopupManager* manager = popups.get();
  // Without a manager set by the builder or scene, the system's own is used if it is a
  // PopupManager; otherwise closing is skipped and the tap still follows.
  if (manager == nullptr) {
    KorvelSystem* system = KorvelSystem::Instance();
    manager = system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr;
  }
  if (manager != nullptr) manager->CloseAll(false);
  if (ClickableBuilding* clickable = ClickableOf(model)) clickable->Tap();
}

void ChooseRecipePopupController::describe(engine::Fields& f) {
  f("popups", popups)("RecipeEntryPrefab", RecipeEntryPrefab)("EntryParent", EntryParent);
}

void BuildRecipePopup(ChooseRecipePopupController& popup, PopupManager& popups) {
  using namespace screen;
  Transform* root = popup.transform();
  PopupTitle(root, "Choose a recipe");
  constexpr float kW = 1240, kH = 640;
  if (engine::RectTransform* rt = engine::GetRectTransform(popup.gameObject())) rt->SetSizeDelta({kW, kH});
  popup.popups = &popups;
  // The row is 1240 - 60 = 1180 wide, which four cards of 280 with three gaps of 20 fill exactly.
  GameObject* parent = Node("EntryParent", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {kW - 60, 400});
  auto* layout = parent->AddComponent<engine::HorizontalLayoutGroup>();
  layout->SetSpacing(20);
  layout->SetChildAlignment(engine::TextAnchor::MiddleCenter);
  popup.EntryParent = parent;
  // Captures nothing, so it can be stored in the popup and run by Init long after this function
  // has returned.
  popup.MakeEntry = [](Transform* under) {
    GameObject* card = Node("RecipeEntry", under, {0, 0.5f}, {0, 0.5f}, {0, 0}, {280, 380});
    auto* c = card->AddComponent<ChoosableRecipeController>();
    // Names the placeholder art draws without a label, which would sit behind the card's texts.
    c->SelectedBackground = "UI/_recipe_card_on";
    c->UnselectedBackground = "UI/_recipe_card_off";
    c->BackgroundPanel = AddImage(card, Color{0.55f, 0.55f, 0.6f, 1.0f});
    auto* button = card->AddComponent<engine::Button>();
    // The string must match the handler registered in ui/register_types.cpp; a rename of OnSelect
    // has to change both.
    engine::BindClick(button, c, "OnSelect");
    Transform* t = card->transform();
    auto input = [&](int i, float y) {
      const std::string n = std::to_string(i);
      engine::Image* icon = IconAt("InputIcon" + n, t, {0, 1}, {0, 1}, {20, y}, 52);
      // The amount hangs under the icon, so hiding the second icon in Init hides its amount as
      // well. The resource name hangs under the card, which is why Init has to blank it
      // separately.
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

}  // namespace korvel
