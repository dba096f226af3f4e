// UnlockPopupController: the announcement of unlocked resources, recipes or a drone destination
// (PopupType Unlocked), shown from the unlock queue. Exactly one of the three is given; the popup
// shows that one: a row per resource (name and icon), a display-only card per recipe, or the
// destination's picture with the resources found there. Each show replaces the entries of the
// previous one.
#pragma once

#include <optional>
#include <vector>

#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class UnlockPopupController : public PopupController {
 public:
  engine::Ref<engine::Text> Headline;
  engine::Ref<engine::GameObject> ResourceContainer;
  engine::Ref<engine::GameObject> RecipeContainer;
  engine::Ref<engine::Transform> RecipeContentParent;
  engine::Ref<engine::GameObject> DroneDestinationContainer;
  engine::Ref<engine::Image> DroneDestinationImage;
  std::vector<engine::Ref<engine::Image>> DroneDestinationResourceIcons;

  std::vector<ResourceType> resources;
  std::vector<RecipeId> recipes;
  std::optional<DroneDestinationDefinition> destination;
  void OnShow(const std::vector<ResourceType>& res, const std::vector<RecipeId>& rec,
              const std::optional<DroneDestinationDefinition>& dest);
  void describe(engine::Fields& f) override;

 private:
  void ShowResources();
  void ShowRecipes();
  void ShowDestination();
};

void BuildUnlockedPopup(UnlockPopupController& popup, PopupManager& popups);

}  // namespace korvel
