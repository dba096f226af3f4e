/*
 * Shows one queued drone reward and moves it into the wallet and the artifact inventory once the
 * player collects it. SetValues copies the reward and gives its resources to the base class's
 * Hold; the collect button and the video callback both end in SaveAndClose, which credits, drops
 * the queue entry and closes. OnHide credits nothing and leaves the queue alone. The methods share
 * the base class's gains and flags plus activeReward_ and hangar_, so SetValues has to run first.
 */
#include "ui/drone_rewards_popup.h"

#include <string>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/resource_wallet.h"
#include "content/mappers.h"
#include "core/game_context.h"
#include "core/korvel_system.h"
#include "engine/data/fields.h"
#include "engine/ui/graphic.h"
#include "services/ad_manager.h"
#include "services/analytics_manager.h"
#include "ui/camera_link.h"
#include "ui/clickable_building.h"
#include "ui/korvel_standard_button.h"
#include "ui/popup_manager.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {
constexpr int kRows = 8;
// Artifacts past the fourth get no tile, yet SaveAndClose stores them all: with six, four are
// drawn and six are stored.
constexpr int kTiles = 4;
constexpr float kRowHeight = 40;
constexpr float kFocusSeconds = 0.3f;
constexpr float kFocusZoom = 25.0f;
}  // namespace

void DroneRewardsPopupController::SetValues(const Savegame::DroneReward& reward, PopupManager* manager,
                                            BuildingModel* droneHangarModel) {
  // Looked up on the first show and reused afterwards. The search includes inactive objects
  // because the builder leaves the rows inactive.
  if (rows_.empty()) {
    if (engine::GameObject* group = ResourceLayoutGroup.get()) {
      for (ResourceDisplayController* row : group->GetComponentsInChildren<ResourceDisplayController>(true)) {
        rows_.emplace_back(row);
      }
    }
  }
  if (tiles_.empty()) {
    if (engine::GameObject* group = ArtifactLayoutGroup.get()) {
      for (engine::Image* tile : group->GetComponentsInChildren<engine::Image>(true)) {
        // The search also covers the group's own object, so an Image on the group itself must not
        // be taken for a tile.
        if (tile->gameObject() != group) tiles_.emplace_back(tile);
      }
    }
  }
  // A reward without a base, or whose base has no drone hangar, just skips the camera move.
  if (reward.BaseId) {
    if (BaseController* base = Game().GetBase(*reward.BaseId)) {
      if (BuildingModel* hangarModel = base->GetDroneHangarModel()) {
        ui::FocusOnObject(hangarModel->transform()->position(), kFocusSeconds, true, kFocusZoom, false, nullptr);
      }
    }
  }
  // Kept by value because SaveAndClose reads the artifacts long after this call, when the caller's
  // reference may be gone.
  activeReward_ = reward;
  hangar_ = droneHangarModel;
  // The reward stays in the save's queue until collected: nothing to keep pending beside it.
  Hold(reward.res, manager, false);
  // Reads the gains that Hold has just stored, so it has to come after it.
  FillRows(rows_);
  const bool any = !reward.artifacts.empty();
  if (engine::GameObject* display = ArtifactDisplay.get()) display->SetActive(any);
  const ArtifactImageMapper* images = Game().CentralComponent<ArtifactImageMapper>();
  const ArtifactColorRarityMapper* colors = Game().CentralComponent<ArtifactColorRarityMapper>();
  for (size_t i = 0; i < tiles_.size(); ++i) {
    engine::Image* tile = tiles_[i].get();
    if (tile == nullptr) continue;
    const bool used = i < reward.artifacts.size();
    tile->gameObject()->SetActive(used);
    if (!used) continue;
    const Savegame::InventoryArtifact& artifact = reward.artifacts[i];
    if (images != nullptr) tile->SetSprite(std::string_view(images->GetArtifactImage(artifact.ID)));
    if (colors != nullptr) tile->SetColor(colors->GetColor(artifact.Rarity));
  }
  ++shows;
}

void DroneRewardsPopupController::Update() {
  if (KorvelStandardButton* video = VideoButton.get()) {
    const AdManager* ads = Game().CentralComponent<AdManager>();
    // The button disappears while an ad plays and after a doubling, as one showing can be doubled
    // only once.
    const bool ready = HoldsGains() && !Doubled() && ads != nullptr && ads->IsAdAvailable() && !ads->AdIsShowing();
    if (video->Active() != ready) video->SetActive(ready);
  }
}

void DroneRewardsPopupController::SaveAndClose() {
  if (!HoldsGains()) return;
  // Collect empties gains on success, so the gem count reported below needs this copy.
  const ResourceAmounts credited = gains;
  Collect();
  if (HoldsGains()) return;  // no wallet: the reward stays queued
  if (AnalyticsManager* analytics = AnalyticsManager::Instance()) {
    auto gems = credited.find(ResourceType::Premium);
    if (gems != credited.end() && gems->second > 0) {
      analytics->TrackPremiumReceived("GemCollect", "DroneReward", static_cast<int>(gems->second));
    }
  }
  for (const Savegame::InventoryArtifact& artifact : activeReward_.artifacts) {
    Savegame::AddArtifactToInventory(artifact.ID, artifact.Rarity, false, false);
  }
  auto& queue = Savegame::Data.DroneRewardQueue;
  // Removes the front entry without comparing it to activeReward_, so the caller must have shown
  // the front of the queue.
  if (queue && !queue->empty()) queue->erase(queue->begin());
  activeReward_ = {};
  if (IHUDController* hud = Game().HUD()) hud->CheckOnDroneRewardBadge();
  ui::UnfocusObject(false);
  if (PopupManager* m = manager_.get()) m->CloseAll(false);
}

// Replaces the base version, which would credit pending gains. Marking the gains collected makes a
// late video callback of this showing return early.
void DroneRewardsPopupController::OnHide() {
  // The ad service's close before a rewarded doubling: the callback collects and closes again.
  if (VideoRewardFollows()) return;
  // Closed by another popup: the reward waits first in the queue, so nothing is credited here.
  collected_ = true;
  BuildingModel* hangar = hangar_.get();
  // Cleared before the tap, so a further OnHide cannot tap the hangar a second time.
  hangar_ = nullptr;
  if (hangar == nullptr) return;
  if (ClickableBuilding* clickable = ClickableOf(hangar)) clickable->Tap();
}

void DroneRewardsPopupController::describe(engine::Fields& f) {
  f("ResourceLayoutGroup", ResourceLayoutGroup)("ArtifactDisplay", ArtifactDisplay)(
      "ArtifactLayoutGroup", ArtifactLayoutGroup)("VideoButton", VideoButton);
}

void BuildDroneRewardsPopup(DroneRewardsPopupController& popup, PopupManager&) {
  using namespace screen;
  engine::Transform* root = popup.transform();
  BuildGainsPopup(popup, "Drone rewards");
  // Eight rows of 40 with gaps of 4 make a height of 352; the 8 has to follow kRows.
  GameObject* rows = Node("ResourceLayoutGroup", root, {0, 1}, {0, 1}, {40, -110}, {380, 8 * (kRowHeight + 4)});
  popup.ResourceLayoutGroup = rows;
  BuildGainRows(rows->transform(), kRows, kRowHeight);
  GameObject* display = Node("ArtifactDisplay", root, {1, 1}, {1, 1}, {-40, -110}, {480, 160});
  TextAt("Caption", display->transform(), {0, 1}, {0, 1}, {0, 0}, {480, 40}, "Artifacts", kSmallFont, kDim);
  GameObject* tiles = Node("ArtifactLayoutGroup", display->transform(), {0, 1}, {0, 1}, {0, -50}, {480, 100});
  popup.ArtifactDisplay = display;
  popup.ArtifactLayoutGroup = tiles;
  for (int i = 0; i < kTiles; ++i) {
    IconAt("Tile" + std::to_string(i), tiles->transform(), {0, 1}, {0, 1}, {i * 110.0f, 0}, 100)
        ->gameObject()
        ->SetActive(false);
  }
  display->SetActive(false);
  KorvelStandardButton* video = StandardButton("VideoButton", root, {1, 0}, {1, 0}, {-30, 30}, {300, 100},
                                               "Double (video)", &popup, "OnVideoButton");
  // Stays hidden until Update finds an ad ready.
  video->SetActive(false);
  popup.VideoButton = video;
}

}  // namespace korvel
