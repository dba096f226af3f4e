// Recording fakes of the interface seams, for simulation tests: each is a component that notes
// every call (name and arguments) in `calls` and answers queries from plain fields.
//
//   auto* hud = go->AddComponent<korvel::testing::RecordingHUD>();
//   system->HUD = hud;
//   ...
//   EXPECT_EQ(hud->Count("HideOilTankButton"), 1);
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "content/definitions.h"
#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace korvel::testing {

// Stands in for the interface while the simulation runs, so a test can set the answers beforehand
// and read afterwards what was asked of it. Commands become text, either a bare name or a name
// with its arguments in brackets, and Count finds them in both forms. Queries return a field and
// leave no trace in the list. Each recorder has its own list, so the order of calls is known
// within one fake but not between two. Where text is too coarse, a fake also keeps the values
// themselves, as the popups do with whole requests.
class SeamRecorder {
 public:
  std::vector<std::string> calls;

  // Matches the whole text or the name followed by an opening bracket. "CloseAll" counts both
  // "CloseAll(true)" and "CloseAll(false)", "CloseAll(true)" just the first, and a longer name
  // that merely begins the same is not counted. The size test keeps the index in range.
  int Count(std::string_view name) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [name](const std::string& c) {
      return c == name || (c.size() > name.size() && c.compare(0, name.size(), name) == 0 && c[name.size()] == '(');
    }));
  }
  // Empties the call list alone; requests, clearedFog, targets and the last values kept by the
  // derived fakes stay.
  void Clear() { calls.clear(); }

 protected:
  void Note(std::string call) { calls.push_back(std::move(call)); }
  // %g gives up to six significant digits and drops trailing zeros: 2.0 becomes "2", 0.5 stays
  // "0.5" and 1234567 becomes "1.23457e+06". Expected strings in tests have to be written that
  // way.
  static std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  static std::string Flag(bool v) { return v ? "true" : "false"; }
};

class RecordingResourceDisplay final : public engine::Component, public IResourceDisplay, public SeamRecorder {
 public:
  void UpdateAllDisplays() override { Note("UpdateAllDisplays"); }
};

class RecordingHUD final : public engine::Component, public IHUDController, public SeamRecorder {
 public:
  // The three fields are the answers to the queries below. The pointers are null until a test sets
  // them, and the calls noted here change none of them.
  engine::AudioSource* audio = nullptr;
  IResourceDisplay* resourceLine = nullptr;
  bool launchInProgress = false;

  engine::AudioSource* HudAudioSource() override { return audio; }
  IResourceDisplay* TopHUDResouceLine() override { return resourceLine; }
  void CheckOnDroneRewardBadge() override { Note("CheckOnDroneRewardBadge"); }
  void ShowLaunchCountdown(float seconds) override { Note("ShowLaunchCountdown(" + Num(seconds) + ")"); }
  void HideLaunchCountdown() override { Note("HideLaunchCountdown"); }
  bool IsRocketLaunchInProgress() const override { return launchInProgress; }
  void ShowOfflineStorageNotification(const engine::OrderedMap<ResourceType, int>& amounts) override {
    // Notes the number of resource kinds, not their amounts: 20 of one and 5 of another give
    // "(2)".
    Note("ShowOfflineStorageNotification(" + std::to_string(amounts.size()) + ")");
  }
  // The monitor passed in is not recorded, so a test can count these calls but not tell which tank
  // they were for.
  void ShowOilTankButton(OilTankMonitorController*) override { Note("ShowOilTankButton"); }
  void HideOilTankButton() override { Note("HideOilTankButton"); }
  void HideWatchVideoForGemsButton() override { Note("HideWatchVideoForGemsButton"); }
};

// Every popup request goes through one override: `requests` keeps the records (credentials
// blanked) and `calls` the operation's name with the arguments tests compare.
class RecordingPopups final : public engine::Component, public IPopupManager, public SeamRecorder {
 public:
  // Set by the test alone: a Request does not turn it on, nor does a CloseAllRequest turn it off.
  bool showing = false;
  std::vector<PopupRequest> requests;
  // Overwritten by each buy request, including with null when that request names no base.
  BaseController* lastBuyBase = nullptr;
  std::string lastRestoreCredentials;

  void Request(const PopupRequest& request) override {
    // Stored as a copy first, because the blanking below edits the stored record and must leave
    // the caller's request as it was.
    requests.push_back(request);
    // The credentials are a secret: never in `calls` or `requests`; the last ones handed over are kept apart.
    if (auto* restore = std::get_if<AccountRestoreRequest>(&requests.back())) {
      lastRestoreCredentials = restore->credentials;
      restore->credentials.clear();
    }
    if (const auto* buy = std::get_if<BuyBuildingRequest>(&request)) lastBuyBase = buy->homeBase;
    // The variant's current type picks the Describe overload. A plain overload wins over the
    // template for its exact type, so kinds without one fall back to their bare operation name.
    Note(std::visit([](const auto& r) { return Describe(r); }, request));
  }
  bool IsPopupShowing() const override { return showing; }

  // The recorded requests of one kind, oldest first.
  template <class R>
  std::vector<R> RequestsOf() const {
    // Returns copies, which later requests do not change. R has to be one of the variant's types
    // or this does not compile.
    std::vector<R> out;
    for (const PopupRequest& r : requests) {
      if (const R* x = std::get_if<R>(&r)) out.push_back(*x);
    }
    return out;
  }

 private:
  template <class R>
  static std::string Describe(const R&) {
    // A request kind without an overload below must therefore provide kOperation.
    return R::kOperation;
  }
  static std::string Describe(const CloseAllRequest& r) { return "CloseAll(" + Flag(r.skipQueue) + ")"; }
  static std::string Describe(const NoInternetRequest& r) {
    // The text carries the operation's name, not the record's: visible with 5 seconds reads
    // "HandleNoInternetPopup(true,5)", and Count must be given that name.
    return "HandleNoInternetPopup(" + Flag(r.visible) + "," + Num(r.tryAgainTime) + ")";
  }
  static std::string Describe(const OfflineProductionRequest& r) {
    return "ShowOfflineProdPopup(" + std::to_string(r.amounts.size()) + ")";
  }
  static std::string Describe(const BuyBuildingRequest& r) {
    // A request without a definition leaves the id empty, as in
    // "ShowBuyBuildingController(,3,false)".
    const std::string id = r.definition != nullptr ? std::string(engine::EnumName(r.definition->Id)) : "";
    return "ShowBuyBuildingController(" + id + "," + std::to_string(r.buildingSpotIndex) + "," + Flag(r.isUnlocked) +
           ")";
  }
  static std::string Describe(const AccountRestoreRequest& r) {
    // The credentials are a secret: never recorded.
    return "ShowAccountRestorePopup(" + r.gpId + "," + r.lastPlanet + ")";
  }
};

class RecordingMenus final : public engine::Component, public IMenuController, public SeamRecorder {
 public:
  // Stays as the test set it: CloseAll is noted but does not put it back to None.
  MenuType activeMenu = MenuType::None;
  engine::AudioSource* speedButtonAudio = nullptr;

  void CloseAll(bool force) override { Note("CloseAll(" + Flag(force) + ")"); }
  MenuType GetActiveMenu() const override { return activeMenu; }
  void OpenBuildingHudMenu(BuildingModel*) override { Note("OpenBuildingHudMenu"); }
  engine::AudioSource* SpeedButtonAudio() override { return speedButtonAudio; }
};

class RecordingMinimap final : public engine::Component, public IMinimapController, public SeamRecorder {
 public:
  struct Rect {
    float minX, minZ, maxX, maxZ;
  };
  std::vector<Rect> clearedFog;

  void InitScaling(glm::vec2 size, glm::vec3 offset, float camOffset) override {
    // The height, offset.y, is left out of the text, so five numbers follow the name.
    Note("InitScaling(" + Num(size.x) + "," + Num(size.y) + "," + Num(offset.x) + "," + Num(offset.z) + "," +
         Num(camOffset) + ")");
  }
  void Reset() override {
    Note("Reset");
    // The areas start afresh, while calls keeps the earlier updates and the reset itself.
    clearedFog.clear();
  }
  void UpdateFOWTexture(float minX, float minZ, float maxX, float maxZ) override {
    Note("UpdateFOWTexture(" + Num(minX) + "," + Num(minZ) + "," + Num(maxX) + "," + Num(maxZ) + ")");
    // Keeps the exact floats, since the text above is rounded to six digits.
    clearedFog.push_back({minX, minZ, maxX, maxZ});
  }
};

class RecordingMinimapItem final : public engine::Component, public IMinimapItem, public SeamRecorder {
 public:
  void StartFlashing() override { Note("StartFlashing"); }
  void StopFlashing() override { Note("StopFlashing"); }
};

class RecordingBillboard final : public engine::Component, public IProductionBuildingBillboard, public SeamRecorder {
 public:
  void SetProductionBuilding(ProductionBuildingTier2Controller*) override { Note("SetProductionBuilding"); }
  void UpdateStorageDisplay() override { Note("UpdateStorageDisplay"); }
};

// Answers with clips and records nothing. Each field is a separate clip that stays the same object
// between calls, so a test can tell by pointer or by name which one was handed out.
class RecordingSoundFX final : public engine::Component, public ISoundFX {
 public:
  std::shared_ptr<engine::AudioClip> notification =
      std::make_shared<engine::AudioClip>(engine::AudioClip{"Notification"});
  std::shared_ptr<engine::AudioClip> fill =
      std::make_shared<engine::AudioClip>(engine::AudioClip{"FillBuildingStorageFX"});
  std::shared_ptr<engine::AudioClip> droneLeave = std::make_shared<engine::AudioClip>(engine::AudioClip{"DroneLeave"});
  std::shared_ptr<engine::AudioClip> levelup =
      std::make_shared<engine::AudioClip>(engine::AudioClip{"LevelupBuilding"});
  std::shared_ptr<engine::AudioClip> bought = std::make_shared<engine::AudioClip>(engine::AudioClip{"BuildingBought"});

  std::shared_ptr<engine::AudioClip> Notification() const override { return notification; }
  std::shared_ptr<engine::AudioClip> FillBuildingStorageFX() const override { return fill; }
  std::shared_ptr<engine::AudioClip> DroneLeave() const override { return droneLeave; }
  std::shared_ptr<engine::AudioClip> LevelupBuilding() const override { return levelup; }
  std::shared_ptr<engine::AudioClip> BuildingBought() const override { return bought; }
};

class RecordingMusic final : public engine::Component, public IBackgroundMusic, public SeamRecorder {
 public:
  // Starts at -1 so that a volume never set differs from one set to 0.
  float volume = -1;
  void SetGlobalSoundVolume(float value) override {
    volume = value;
    Note("SetGlobalSoundVolume(" + Num(value) + ")");
  }
};

class RecordingDeviceLog final : public engine::Component, public IDeviceLog {
 public:
  // Independent of errors: filling that list does not make HasExceptions true.
  bool exceptions = false;
  std::vector<std::string> errors;
  bool HasExceptions() const override { return exceptions; }
  std::vector<std::string> GetErrors() const override { return errors; }
};

class RecordingTutorialDisplay final : public engine::Component, public ITutorialDisplayManager, public SeamRecorder {
 public:
  // In order of registration, with the raw pointers as given; registering an id twice leaves two
  // entries.
  std::vector<std::pair<std::string, engine::GameObject*>> targets;
  void RegisterDynamicTarget(const std::string& id, engine::GameObject* target) override {
    Note("RegisterDynamicTarget(" + id + ")");
    targets.emplace_back(id, target);
  }
};

class RecordingTutorialManager final : public engine::Component, public ITutorialManager {
 public:
  // The step reported as active, which changes when a test assigns it.
  TutorialStepId activeStep = TutorialStepId::None;
  TutorialStepId GetActiveStepID() const override { return activeStep; }
};

}  // namespace korvel::testing
