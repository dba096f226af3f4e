// SettingsPopupControllerNew: the settings popup (PopupType Settings), opened by the HUD's settings
// button. Three tabs: sound and graphics (music and effects volume, the quality level with its
// performance test and recommendation, the frame rate), notifications (a main switch that greys
// the drone and storage switches), and the account (user handle that copies itself, versions,
// the game-services link, the community invite and the privacy page).
//
// Every setting is read from and written into the save's quality record (Savegame::Data.Quality),
// never the device store. Volumes apply at once; a quality change applies 0.6 s after the last
// one, so dragging across levels applies only the level the slider ends on.
//
// The user handle is the stored credential's part before its ':'; a credential without one shows
// nothing, so a secret never reaches the screen. The invite link comes from the content and opens
// only as an https address with a host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "save/savegame.h"
#include "ui/popup_controller.h"

namespace korvel {

class KorvelStandardButton;
class PopupManager;
class ToggleSwitchController;

class SettingsPopupControllerNew : public PopupController {
 public:
  static constexpr float kApplyDelay = 0.6f;
  static constexpr float kGameServicesRefreshDelay = 5.0f;
  static constexpr float kPerformanceTestDelay = 1.0f;

  engine::Ref<engine::Text> FpsText, UserHandleText, BuildVersionText, ContentVersionText, SoundVolumeValueText,
      SoundFXValueText, RecommendedQuality, QualityLevelText, GooglePlayLoginStatus, GooglePlayButtonLabel,
      GooglePlayPlayerId, GooglePlayLinkedText, GooglePlayNotLinkedText;
  engine::Ref<engine::Slider> VolumeSlider, FXVolumeSlider, QualitySlider;
  engine::Ref<KorvelStandardButton> QualityAutoDetectButton;
  engine::Ref<ToggleSwitchController> MainNotifications, DroneNotifications, StorageNotifications;
  engine::Ref<engine::GameObject> JoinDiscordButton, GPBadge;
  std::vector<engine::Ref<engine::GameObject>> TabContent;
  std::vector<engine::Ref<engine::Image>> TabBackgrounds;
  std::vector<engine::Ref<engine::Text>> TabLabels;
  std::string DiscordInviteLink;

  // Bound to the popup's controls.
  void ToggleGPLogin();
  void OnAutoDetectButton();
  void OnJoinDiscordButton();
  void OnViewPrivacyButton();
  void ActivateTab(int index);
  void OnSoundTab() { ActivateTab(0); }
  void OnNotificationsTab() { ActivateTab(1); }
  void OnAccountTab() { ActivateTab(2); }

  // The quality level's parts by the level table; another value is stored alone.
  static void SetQualityLevel(Savegame::QualitySettings& settings, int level);
  void ApplySettings();
  void SetAutoDetectionText();
  void UpdateGooglePlayAssets();
  int ActiveTab() const { return activeTab_; }
  bool ApplyPending() const { return !applySettingsHandle_.empty(); }

  // Whether a link may be opened: an https address with a host and nothing a browser would read
  // as another scheme or a second address.
  static bool IsSafeInviteLink(std::string_view link);
  // The user handle to show for a stored credential: its part before the first ':', or nothing.
  static std::string ShownUserHandle();
  // A volume as the percentage text: v x 100 to the nearest whole number, halves to even.
  static std::string PercentText(float v);

  void describe(engine::Fields& f) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

 private:
  Savegame::QualitySettings* Settings() const;
  void SyncControls();
  void OnMusicVolume(float v);
  void OnEffectsVolume(float v);
  void OnQuality(float v);
  void OnMainNotificationsToggleChanged(bool b);
  void OnDroneNotificationsToggleChanged(bool b);
  void OnStorageNotificationsToggleChanged(bool b);
  void SetEffectsVolume(float v);
  void Cancel(std::string& handle);

  bool started_ = false;
  int activeTab_ = 0;
  std::string applySettingsHandle_;
  std::string gpAssetHandle_;
  engine::SubscriptionBag controls_;
  engine::Subscription gsStatus_;
};

void BuildSettingsPopup(SettingsPopupControllerNew& popup, PopupManager& popups);

}  // namespace korvel
