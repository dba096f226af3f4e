// CheatPopupController: the debug popup (PopupType Cheat) of debug users: grants of any resource,
// finishing the tutorial, prepared savegames from the backend, forgetting the local account,
// uploads of the savegame and of the device log, and a high-resolution screenshot.
//
// Whether the user is a debug user is the login reply's debugMode. The overlay that holds the
// popup's opening button is made only for a debug user after each planet load (and removed for
// anyone else); the popup manager refuses to open the popup otherwise, and every action asks
// again before it does anything, so neither a stray binding nor a popup left open after a
// change of account reaches a grant, a save replacement or the credential wipe.
#pragma once

#include <string>
#include <vector>

#include "content/generated_ids.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;
class ResourceSelectButton;
class DeviceLogController;

class CheatPopupController : public PopupController {
 public:
  static constexpr const char* kOverlayName = "DebugOverlay";

  static const std::vector<ResourceType>& ResourcesToCheat();
  // The login reply marks the user as a debug user.
  static bool IsDebugUser();
  // The error report: a header line of the device, then every kept entry after a line of 37
  // equals signs.
  static std::string BuildErrorReport(const std::vector<std::string>& errors);

  std::vector<engine::Ref<ResourceSelectButton>> buttons;
  ResourceType selectedResource = ResourceType::None;
  engine::Ref<engine::GameObject> ButtonParent;
  engine::Ref<engine::Text> LogText;

  void OnResourceSelectionChanged(ResourceType res);
  void OnCheatButton1k() { Grant(1'000); }
  void OnCheatButton100k() { Grant(100'000); }
  void OnCheatButton1m() { Grant(1'000'000); }
  void OnFinishTutorialButton();
  void OnFinishBase1Button() { LoadPrepared("finish_base01"); }
  void OnLoadReadyToLaunchButton() { LoadPrepared("ready_to_launch"); }
  void OnLoadPlanet2Button() { LoadPrepared("planet_02_base02"); }
  void OnLoadPlanet2LaunchButton() { LoadPrepared("p2_readytolaunch"); }
  void OnLoadPlanet3FullyBuiltButton() { LoadPrepared("planet3_allbuilt"); }
  void OnDeleteSavegameButton();
  void OnSavegameUploadButton();
  void OnErrorLogButton();
  void OnScreenshotButton();

  // The prepared savegame of that name; on status 200 the run ends without an upload.
  void LoadPrepared(const std::string& name);
  // Makes the opening button under the HUD for a debug user, or removes it for anyone else.
  static void UpdateDebugOverlay(engine::Transform* hud, PopupManager* popups);

 protected:
  void OnEnable() override;
  void Start() override;

 private:
  void Grant(int64_t amount);
  void RefreshLog();
  DeviceLogController* DeviceLog() const;
  engine::SubscriptionBag selections_;
};

void BuildCheatPopup(CheatPopupController& popup, PopupManager& popups);

}  // namespace korvel
