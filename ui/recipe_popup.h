// The recipe choice popup: every recipe the content offers for a tier-2 building as a card (two
// inputs, the output, the base amounts per cycle and the cycle time), the running one highlighted.
// A tap highlights another card; only the close button commits: it writes the highlighted recipe
// into the building's record, closes the popups and taps the building so its menu comes back with
// the new recipe. Closing any other way keeps the old recipe. The tier-2 building notices the
// record's change on its next frame.
//
// ChoosableRecipeController is one card; the unlock popup shows the same card without a popup
// behind it (display-only: its tap does nothing).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/popup_controller.h"

namespace korvel {

class BuildingModel;
class ChooseRecipePopupController;
class PopupManager;

class ChoosableRecipeController : public engine::Component {
 public:
  std::string UnselectedBackground;  // sprite paths
  std::string SelectedBackground;
  engine::Ref<engine::Image> BackgroundPanel;
  engine::Ref<engine::Image> InputIcon1, InputIcon2;
  engine::Ref<engine::Text> InputAmountText1, InputAmountText2;
  engine::Ref<engine::Text> InputResourceText1, InputResourceText2;
  engine::Ref<engine::Image> OutputIcon;
  engine::Ref<engine::Text> OutputAmountText, OutputResourceText, DurationText;

  void Init(const ProductionRecipeDefinition& recipe, bool isActive, ChooseRecipePopupController* popup);
  void Activate();
  void Deactivate();
  void OnSelect();

  RecipeId recipe() const { return recipe_.ID; }
  bool selected() const { return selected_; }
  void describe(engine::Fields& f) override;

 private:
  ProductionRecipeDefinition recipe_;
  engine::Ref<ChooseRecipePopupController> popupController;
  bool selected_ = false;
};

class ChooseRecipePopupController : public PopupController {
 public:
  using EntryFactory = std::function<ChoosableRecipeController*(engine::Transform* parent)>;

  engine::Ref<PopupManager> popups;
  engine::Template RecipeEntryPrefab;
  // Builds a card when the scene gives no template (the builder-made popup).
  EntryFactory MakeEntry;
  engine::Ref<engine::GameObject> EntryParent;

  void Init(BuildingModel* model);
  void OnSelectRecipe(RecipeId id);
  void OnCloseButton();

  BuildingModel* building() const { return model_.get(); }
  RecipeId selectedRecipe() const { return selectedRecipe_; }
  const std::map<RecipeId, engine::Ref<ChoosableRecipeController>>& entries() const { return entries_; }

  void describe(engine::Fields& f) override;

 private:
  std::map<RecipeId, engine::Ref<ChoosableRecipeController>> entries_;
  RecipeId selectedRecipe_ = RecipeId::None;
  engine::Ref<BuildingModel> model_;
};

// The popup's screen: the row the recipe cards go into, the card factory and the close button.
void BuildRecipePopup(ChooseRecipePopupController& popup, PopupManager& popups);

}  // namespace korvel
