// UnlockPopupController: the announcement of unlocked resources, recipes or a drone destination
// (PopupType Unlocked), shown from the unlock queue. Until its screen lands it keeps what it
// announces; the lists that do not apply are empty.
#pragma once

#include <optional>
#include <vector>

#include "content/definitions.h"
#include "content/enums.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class UnlockPopupController : public PopupController {
 public:
  std::vector<ResourceType> resources;
  std::vector<RecipeId> recipes;
  std::optional<DroneDestinationDefinition> destination;
  void OnShow(const std::vector<ResourceType>& res, const std::vector<RecipeId>& rec,
              const std::optional<DroneDestinationDefinition>& dest);
};

void BuildUnlockedPopup(UnlockPopupController& popup, PopupManager& popups);

}  // namespace korvel
