#include "ui/recipe_popup.h"

#include <cmath>

#include "bases/building_model.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "content/loca.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/data/numbers.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/resource_displays.h"

namespace korvel {

namespace {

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
  selectedRecipe_ = active != nullptr ? active->ID : RecipeId::None;
  engine::Transform* parent = EntryParent ? EntryParent->transform() : transform();
  for (const ProductionRecipeDefinition* recipe : content->GetRecipesForBuilding(model->ID)) {
    ChoosableRecipeController* card = nullptr;
    if (RecipeEntryPrefab) {
      if (engine::GameObject* go = engine::Instantiate(RecipeEntryPrefab, parent)) {
        card = go->GetComponent<ChoosableRecipeController>();
      }
    } else if (MakeEntry) {
      card = MakeEntry(parent);
    }
    if (card == nullptr) continue;
    card->transform()->SetLocalScale({1, 1, 1});
    card->Init(*recipe, recipe->ID == selectedRecipe_, this);
    entries_[recipe->ID] = card;
  }
}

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
    if (selectedRecipe_ != RecipeId::None) record->ActiveRecipe = selectedRecipe_;
  }
  PopupManager* manager = popups.get();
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

}  // namespace korvel
