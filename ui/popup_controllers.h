// The popups' own controllers, as far as the popup manager drives them (the free-gems and
// account-restore popups are the services' own, in services/): each keeps what its show
// step was given, and the three popups that carry gains credit them when collected. Their screens
// (texts, lists, buttons) come with each popup's own work.
#pragma once

#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/data/datetime.h"
#include "engine/ui/canvas.h"
#include "save/savegame.h"
#include "services/account_restore_popup_controller.h"
#include "services/watch_ad_popup_controller.h"
#include "ui/buy_building_popup.h"
#include "ui/popup_controller.h"
#include "ui/recipe_popup.h"

namespace korvel {

class BaseController;
class BuildingModel;
class PopupManager;

class CheatPopupController : public PopupController {};
class SettingsPopupControllerNew : public PopupController {};
class ShopPopupController : public PopupController {};

// Gains wait in the popup's own map until collected; only collecting changes the wallet.
class GainsPopupController : public PopupController {
 public:
  ResourceAmounts gains;
  // Credits the gains once and closes the popups.
  void SaveAndClose();
  void Collect();

 protected:
  engine::Ref<PopupManager> manager_;
  bool collected_ = true;
};

class OfflineProductionPopupController : public GainsPopupController {
 public:
  engine::TimeSpan offlineDuration;
  void SetOfflineDuration(engine::TimeSpan duration) { offlineDuration = duration; }
  void SetValues(const ResourceAmounts& values, PopupManager* manager);
};

class DroneRewardsPopupController : public GainsPopupController {
 public:
  void SetValues(const Savegame::DroneReward& reward, PopupManager* manager, BuildingModel* droneHangarModel);
  // Opened from a hangar: closing taps that hangar again, so its menu comes back.
  void OnHide();
  BuildingModel* hangar() const { return hangar_.get(); }

 private:
  engine::Ref<BuildingModel> hangar_;
};

class FastForwardPopupController : public GainsPopupController {
 public:
  void OnShow(const ResourceAmounts& resources);
  void OnCloseButton() { SaveAndClose(); }
};

class AnomalyPopupController : public PopupController {
 public:
  int eventType = 0;
  void OnShow(int rtype) {
    eventType = rtype;
    ++shows;
  }
};

class ArtifactPopupController : public PopupController {
 public:
  engine::Ref<BuildingModel> dome;
  ArtifactId artifact = ArtifactId{};
  ArtifactRarity rarity = ArtifactRarity{};
  bool isEquipped = false;
  void OnShow(BuildingModel* domeModel, ArtifactId id, ArtifactRarity r, engine::Color color, bool equipped);
  // Opened from a dome: closing asks for that dome's popup on the next free frame.
  void OnHide();
};

class ArtifactBoughtPopupController : public PopupController {
 public:
  ArtifactId artifact = ArtifactId{};
  ArtifactRarity rarity = ArtifactRarity{};
  int showAgainCounter = 0;
  void OnShow(ArtifactId id, ArtifactRarity r, engine::Color color, ArtifactMissionType mission, int counter);
};

class NoInternetPopupController : public PopupController {
 public:
  float tryAgainTime = 0;
  void OnShow(float seconds) {
    tryAgainTime = seconds;
    ++shows;
  }
};

class DomePopupController : public PopupController {
 public:
  engine::Ref<BuildingModel> dome;
  void SetBuildingModel(BuildingModel* model);
};

class ServerMessagePopupController : public PopupController {
 public:
  std::string messageId;
  void OnShow(const ServerMessage& message) {
    messageId = message.ID;
    ++shows;
  }
};

class Planet3PopupController : public PopupController {
 public:
  void OnShow(PopupManager*) { ++shows; }
};

class PlanetSelectionPopupController : public PopupController {
 public:
  engine::Ref<engine::CanvasGroup> AlphaCanvasGroup;
  void OnShow() { ++shows; }
  // A planet's play button: starts the change to that planet id.
  void OnPlayButton(std::string planetId);
  void describe(engine::Fields& f) override { f("AlphaCanvasGroup", AlphaCanvasGroup); }
};

class NewAreaPopupController : public PopupController {
 public:
  engine::Ref<BaseController> base;
  void OnShow(BaseController* unlockedBase);
};

class UnlockPopupController : public PopupController {
 public:
  std::vector<ResourceType> resources;
  std::vector<RecipeId> recipes;
  std::optional<DroneDestinationDefinition> destination;
  void OnShow(const std::vector<ResourceType>& res, const std::vector<RecipeId>& rec,
              const std::optional<DroneDestinationDefinition>& dest);
};

}  // namespace korvel
