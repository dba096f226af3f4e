/*
 * Runs the settings popup: it shows the stored quality, sound and notification settings, writes
 * each change straight into Savegame::Data.Quality, and handles the account status and outside
 * links. Start fills the controls and only then subscribes their handlers; later enables reload
 * the controls through SyncControls. Volumes take effect at once, while a new quality level and
 * the refresh after a login tap go through the delayed event queue, each remembered by a handle
 * that OnDisable cancels. BuildSettingsPopup creates the nodes and hands their references to the
 * controller, whose methods check the optional ones for null before use.
 */
#include "ui/settings_popup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "backend/network_manager.h"
#include "boot/boot_settings.h"
#include "content/content_manager.h"
#include "core/delayed_event_handler.h"
#include "core/game_context.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/platform/device_extras.h"
#include "engine/platform/platform.h"
#include "engine/ui/frame_rate.h"
#include "engine/world/audio.h"
#include "save/savegame.h"
#include "services/game_services_manager.h"
#include "services/notification_manager.h"
#include "ui/korvel_standard_button.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"
#include "ui/small_widgets.h"
#include "ui/switches.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

using Level = Savegame::QualitySettingsGraphicsLevel;

// The popup's own frame counter: it counts while the popup shows and shows nothing by itself.
engine::FrameRateCounter& PopupFrameRate() {
  // One counter serves every instance of the popup; OnEnable resets it, so the figure starts
  // afresh each time the popup opens.
  static engine::FrameRateCounter counter;
  return counter;
}

// May be null, so callers check the result before they queue or cancel anything.
DelayedEventHandler* Queue() { return Game().DelayedEvents(); }

// Walks from the central system to the menus to the audio source and gives null as soon as one
// link is missing; HudAudio does the same for the HUD.
engine::AudioSource* SpeedButtonAudio() {
  KorvelSystem* system = KorvelSystem::Instance();
  IMenuController* menus = system != nullptr ? system->Menus.get() : nullptr;
  return menus != nullptr ? menus->SpeedButtonAudio() : nullptr;
}

engine::AudioSource* HudAudio() {
  KorvelSystem* system = KorvelSystem::Instance();
  IHUDController* hud = system != nullptr ? system->HUD.get() : nullptr;
  return hud != nullptr ? hud->HudAudioSource() : nullptr;
}

const char* LevelName(int level) {
  switch (level) {
    case 2:
      return "High";
    case 1:
      return "Balanced";
    case 0:
      return "Battery Saver";
    default:
      return "-";
  }
}

void OpenUrl(const std::string& url) {
  if (engine::IUrlOpener* opener = engine::GetPlatform().url) opener->OpenUrl(url);
}

}  // namespace

// ---- rules ----------------------------------------------------------------------------------------

void SettingsPopupControllerNew::SetQualityLevel(Savegame::QualitySettings& s, int level) {
  // The level is stored even when it is outside 0 to 2, but then the detail fields keep their
  // values, so only the three known levels overwrite them. Level 1, for example, gives resolution
  // 0.7, shadows on and sixty frames off; level 2 gives 0.8 with both on.
  s.QualityLevel = level;
  if (level < 0 || level > 2) return;
  static constexpr float kResolution[] = {0.6f, 0.7f, 0.8f};
  s.Resolution = kResolution[level];
  s.FpsSixty = level == 2;
  s.Shadows = level >= 1;
  s.PostProcessing = s.Bloom = s.FXAA = true;
}

// Accepts a link only if it starts with the https scheme in either letter case, has something
// after it, is at most 2048 bytes long, contains none of the refused characters and names a
// plausible host. The Discord button and the privacy button both go through this check before
// anything is opened.
bool SettingsPopupControllerNew::IsSafeInviteLink(std::string_view link) {
  constexpr std::string_view kScheme = "https://";
  // Besides refusing a bare scheme, this guarantees that the loop below can read the first eight
  // characters without running past the end.
  if (link.size() <= kScheme.size() || link.size() > 2048) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(link[i])) != kScheme[i]) return false;
  }
  for (char c : link) {
    // Compared as unsigned: where char is signed, a byte above 0x7f would turn negative and be
    // refused together with the control characters.
    const auto u = static_cast<unsigned char>(c);
    // Spaces, control characters and backslashes let a browser read another address out of it.
    if (u <= 0x20 || u == 0x7f || c == '\\' || c == '"' || c == '<' || c == '>') return false;
  }
  const std::string_view rest = link.substr(kScheme.size());
  // The host ends at the first slash, question mark or hash. When there is none, find_first_of
  // returns npos and min turns that into the full length. An @ later in the path or query is
  // therefore allowed, and only one inside the host part is refused.
  const size_t hostEnd = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view host = rest.substr(0, hostEnd);
  // A user part ("https://good@evil") hides the real host.
  return !host.empty() && host.find('@') == host.npos && host.front() != '.' && host.front() != ':';
}

std::string SettingsPopupControllerNew::ShownUserHandle() {
  engine::ISecureStorage* storage = engine::GetPlatform().secureStorage;
  if (storage == nullptr) return {};
  const std::optional<std::string> credentials = storage->Get(NetworkManager::kCredentialsKey);
  if (!credentials) return {};
  // Only the part before the first colon is returned for display. Without a colon the result is
  // empty, so the stored string is never shown whole.
  const size_t colon = credentials->find(':');
  return colon == std::string::npos ? std::string() : credentials->substr(0, colon);
}

std::string SettingsPopupControllerNew::PercentText(float v) {
  // Rounds to the nearest whole number where a plain cast would cut off: 0.567 gives "57", not
  // "56". No percent sign is added.
  return std::to_string(static_cast<int>(std::nearbyint(v * 100.0f)));
}

// ---- life ---------------------------------------------------------------------------------------

Savegame::QualitySettings* SettingsPopupControllerNew::Settings() const {
  // Creates the default record when the savegame has none, which is why callers dereference the
  // result without a check. The pointer leads to the live savegame record, so a write through it
  // changes the stored settings directly.
  if (!Savegame::Data.Quality) Savegame::Data.Quality = Savegame::CreateDefaultQualitySettings();
  return Savegame::Data.Quality.get();
}

void SettingsPopupControllerNew::OnEnable() {
  PopupFrameRate().Reset();
  if (GameServicesManager* gs = GameServicesManager::Instance()) {
    // The subscription lasts only while the popup is enabled. OnDisable resets it, which keeps the
    // captured this from being called while the popup is closed.
    gsStatus_ =
        gs->OnGSStatusChanged.Subscribe([this](const GameServicesManager::LocalUser&) { UpdateGooglePlayAssets(); });
  }
  // Before Start has run there is nothing to reload, since Start syncs the controls itself; on
  // later enables this picks up values that changed while the popup was closed.
  if (started_) SyncControls();
  UpdateGooglePlayAssets();
}

void SettingsPopupControllerNew::Start() {
  started_ = true;
  ActivateTab(0);
  if (engine::Text* t = UserHandleText.get()) t->SetText(ShownUserHandle());
  if (engine::Text* t = BuildVersionText.get()) t->SetText(AppVersionText::VersionString());
  if (engine::Text* t = ContentVersionText.get()) {
    const NetworkManager* network = NetworkManager::Instance();
    t->SetText(network != nullptr ? network->LoadedContentVersion : std::string("local"));
  }
  SyncControls();
  // Handlers come after the controls hold the stored values, so loading them writes nothing back.
  if (engine::Slider* s = VolumeSlider.get())
    controls_ += s->onValueChanged().Subscribe([this](float v) { OnMusicVolume(v); });
  if (engine::Slider* s = FXVolumeSlider.get())
    controls_ += s->onValueChanged().Subscribe([this](float v) { OnEffectsVolume(v); });
  if (engine::Slider* s = QualitySlider.get())
    controls_ += s->onValueChanged().Subscribe([this](float v) { OnQuality(v); });
  if (ToggleSwitchController* s = MainNotifications.get())
    controls_ += s->OnToggleChanged.Subscribe([this](bool b) { OnMainNotificationsToggleChanged(b); });
  if (ToggleSwitchController* s = DroneNotifications.get())
    controls_ += s->OnToggleChanged.Subscribe([this](bool b) { OnDroneNotificationsToggleChanged(b); });
  if (ToggleSwitchController* s = StorageNotifications.get())
    controls_ += s->OnToggleChanged.Subscribe([this](bool b) { OnStorageNotificationsToggleChanged(b); });

  const NetworkManager* network = NetworkManager::Instance();
  const LoginDTO* login = network != nullptr ? network->GetLoginResponse() : nullptr;
  // Linked means that the login reply carries a user whose GPID is neither empty nor "-". Without
  // a network manager or a login reply the account counts as not linked, so the hint and the badge
  // show.
  const bool linked = login != nullptr && login->user && !login->user->GPID.empty() && login->user->GPID != "-";
  if (engine::Text* t = GooglePlayLinkedText.get()) t->gameObject()->SetActive(linked);
  if (engine::Text* t = GooglePlayNotLinkedText.get()) t->gameObject()->SetActive(!linked);
  if (engine::GameObject* badge = GPBadge.get()) badge->SetActive(!linked);

  const ContentManager* content = Game().Content();
  DiscordInviteLink = content != nullptr ? content->ServerConfig().DiscordInviteLink.value_or("") : "";
  // Uses the same check as OnJoinDiscordButton, so the button is offered only for a link that a
  // tap would really open.
  if (engine::GameObject* b = JoinDiscordButton.get()) b->SetActive(IsSafeInviteLink(DiscordInviteLink));
  // Has to follow the linked texts above: a signed-in local player overrides them with the linked
  // state, while without one this call leaves them as the login reply set them.
  UpdateGooglePlayAssets();
}

void SettingsPopupControllerNew::SyncControls() {
  const Savegame::QualitySettings& s = *Settings();
  // Set without notifying because the handlers subscribed in Start stay attached across later
  // enables; a normal set would run them and write the loaded value back as if the player had
  // moved the slider.
  if (engine::Slider* q = QualitySlider.get()) q->SetValueWithoutNotify(static_cast<float>(s.QualityLevel));
  if (engine::Slider* v = VolumeSlider.get()) v->SetValueWithoutNotify(s.SoundVolume);
  if (engine::Slider* v = FXVolumeSlider.get()) v->SetValueWithoutNotify(s.FXVolume);
  if (engine::Text* t = SoundVolumeValueText.get()) t->SetText(PercentText(s.SoundVolume));
  if (engine::Text* t = SoundFXValueText.get()) t->SetText(PercentText(s.FXVolume));
  if (engine::Text* t = QualityLevelText.get()) t->SetText(LevelName(s.QualityLevel));
  // A switch loads its state while enabled (a greyed one would keep the old handle place), then
  // the main switch greys the other two.
  for (ToggleSwitchController* sw : {DroneNotifications.get(), StorageNotifications.get()}) {
    if (sw != nullptr) sw->SetEnabled(true);
  }
  if (ToggleSwitchController* sw = MainNotifications.get()) sw->SetState(s.AllowNotifications);
  if (ToggleSwitchController* sw = DroneNotifications.get()) sw->SetState(s.DroneNotifications);
  if (ToggleSwitchController* sw = StorageNotifications.get()) sw->SetState(s.StorageNotifications);
  for (ToggleSwitchController* sw : {DroneNotifications.get(), StorageNotifications.get()}) {
    if (sw != nullptr) sw->SetEnabled(s.AllowNotifications);
  }
  SetAutoDetectionText();
}

void SettingsPopupControllerNew::Update() {
  // Uses unscaled time, so the figure reflects real frames even while game time is slowed or
  // stopped.
  PopupFrameRate().Tick(engine::Time::unscaledDeltaTime());
  if (engine::Text* t = FpsText.get()) t->SetText("fps: " + std::to_string(PopupFrameRate().rounded()));
}

void SettingsPopupControllerNew::OnDisable() {
  // Undoes the subscription made in OnEnable. The two cancels after it withdraw queued work that
  // would otherwise run against a closed popup.
  gsStatus_.Reset();
  Cancel(gpAssetHandle_);
  Cancel(applySettingsHandle_);
  // The switches take effect for the reminders already scheduled, not only at the next start.
  if (started_) NotificationManager::Reschedule();
}

void SettingsPopupControllerNew::Cancel(std::string& handle) {
  // An empty handle means that nothing is queued. The handle is cleared even when the queue is
  // gone, so a second call does nothing.
  if (handle.empty()) return;
  if (DelayedEventHandler* queue = Queue()) queue->CancelHandler(handle);
  handle.clear();
}

// ---- controls -----------------------------------------------------------------------------------

void SettingsPopupControllerNew::ActivateTab(int index) {
  // The content, background and label lists are matched by position, so all three must be filled
  // in the same tab order. Each is walked by its own length, so a shorter list is harmless, and an
  // index beyond them hides every tab.
  activeTab_ = index;
  const ColorManager* colors = ui::FindColors();
  // Without a colour manager the tabs fall back to the panel colour. The selected tab is white
  // with a dark label, the others dark with a gold one.
  const engine::Color inactive = colors != nullptr ? colors->KorvelBackground : screen::kPanel;
  for (size_t i = 0; i < TabContent.size(); ++i) {
    if (engine::GameObject* go = TabContent[i].get()) go->SetActive(static_cast<int>(i) == index);
  }
  for (size_t i = 0; i < TabBackgrounds.size(); ++i) {
    if (engine::Image* img = TabBackgrounds[i].get())
      img->SetColor(static_cast<int>(i) == index ? engine::Color::White() : inactive);
  }
  for (size_t i = 0; i < TabLabels.size(); ++i) {
    if (engine::Text* t = TabLabels[i].get())
      t->SetColor(static_cast<int>(i) == index ? screen::kPanel : screen::kGold);
  }
}

void SettingsPopupControllerNew::OnMusicVolume(float v) {
  if (engine::Text* t = SoundVolumeValueText.get()) t->SetText(PercentText(v));
  // Stored and heard at once, with no delay as for the quality level, so the player hears the
  // volume while dragging.
  Settings()->SoundVolume = v;
  KorvelSystem* system = KorvelSystem::Instance();
  if (IBackgroundMusic* music = system != nullptr ? system->BackgroundMusic.get() : nullptr)
    music->SetGlobalSoundVolume(v);
}

void SettingsPopupControllerNew::OnEffectsVolume(float v) {
  if (engine::Text* t = SoundFXValueText.get()) t->SetText(PercentText(v));
  Settings()->FXVolume = v;
  SetEffectsVolume(v);
}

void SettingsPopupControllerNew::SetEffectsVolume(float v) {
  if (engine::AudioSource* a = HudAudio()) a->SetVolume(v);
  if (engine::AudioSource* a = SpeedButtonAudio()) a->SetVolume(v);
}

void SettingsPopupControllerNew::OnQuality(float v) {
  // The slider reports a float, so it is rounded to the level it stands for: 1.9999 becomes 2,
  // where a cast would give 1.
  const int level = static_cast<int>(std::nearbyint(v));
  Savegame::QualitySettings& s = *Settings();
  // A report of the level already stored ends here, so it neither counts as a choice by the player
  // nor restarts the delay.
  if (level == s.QualityLevel) return;
  SetQualityLevel(s, level);
  if (KorvelSystem* system = KorvelSystem::Instance()) system->PlayerChoseQualityLevel();
  if (engine::Text* t = QualityLevelText.get()) t->SetText(LevelName(level));
  // Replaces a pending apply instead of adding another. Moving from 0 to 1 and on to 2 within
  // kApplyDelay leaves one queued entry, and it applies level 2 because ApplySettings reads the
  // record when it runs.
  Cancel(applySettingsHandle_);
  DelayedEventHandler* queue = Queue();
  if (queue == nullptr) return;
  engine::Ref<SettingsPopupControllerNew> self(this);
  applySettingsHandle_ = queue->EnqueueEntry(kApplyDelay, [self] {
    if (SettingsPopupControllerNew* popup = self.get()) {
      // The entry is already running, so its handle is forgotten first; a later Cancel would
      // otherwise name an entry that is finished.
      popup->applySettingsHandle_.clear();
      popup->ApplySettings();
    }
  });
}

void SettingsPopupControllerNew::ApplySettings() {
  const Savegame::QualitySettings& s = *Settings();
  // Frame rate, bloom, shadows and render scale are applied by the central system from the record.
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    system->ApplyQualitySettings();
    if (IBackgroundMusic* music = system->BackgroundMusic.get()) music->SetGlobalSoundVolume(s.SoundVolume);
  }
  SetEffectsVolume(s.FXVolume);
}

void SettingsPopupControllerNew::OnAutoDetectButton() {
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return;
  // Switched off for the length of the test. A second start would remember level 2, the test's own
  // setting, as the player's choice.
  if (KorvelStandardButton* b = QualityAutoDetectButton.get()) b->SetActive(false);
  if (engine::Text* t = RecommendedQuality.get()) t->SetText(". . .");
  // Copied before the next line overwrites the record, and captured by value so the callback can
  // put it back without the popup. The test itself runs at level 2.
  const int remembered = Settings()->QualityLevel;
  SetQualityLevel(*Settings(), 2);
  ApplySettings();
  engine::Ref<SettingsPopupControllerNew> self(this);
  // The test recommends; the player's level comes back whether or not the popup is still open.
  system->DoPerformanceTest(
      [self, remembered](float) {
        // Works on the savegame directly, not through Settings(), because the popup may be gone by
        // now; the record is recreated if it is missing.
        if (!Savegame::Data.Quality) Savegame::Data.Quality = Savegame::CreateDefaultQualitySettings();
        SetQualityLevel(*Savegame::Data.Quality, remembered);
        if (SettingsPopupControllerNew* popup = self.get()) {
          if (KorvelStandardButton* b = popup->QualityAutoDetectButton.get()) b->SetActive(true);
          popup->SetAutoDetectionText();
          popup->ApplySettings();
        } else if (KorvelSystem* central = KorvelSystem::Instance()) {
          central->ApplyQualitySettings();
        }
      },
      kPerformanceTestDelay);
}

// Shows the stored AutoLevel, not the level the player chose, in the same words LevelName uses; a
// value outside the three known levels shows as a dash. It also replaces the dots that
// OnAutoDetectButton puts up.
void SettingsPopupControllerNew::SetAutoDetectionText() {
  engine::Text* t = RecommendedQuality.get();
  if (t == nullptr) return;
  switch (Settings()->AutoLevel) {
    case Level::High:
      t->SetText("High");
      break;
    case Level::Balanced:
      t->SetText("Balanced");
      break;
    case Level::Low:
      t->SetText("Battery Saver");
      break;
    default:
      t->SetText("-");
      break;
  }
}

void SettingsPopupControllerNew::OnMainNotificationsToggleChanged(bool b) {
  // Only the main permission changes. The other two switches are greyed but their stored choices
  // stay, so turning notifications back on brings them back as they were.
  Settings()->AllowNotifications = b;
  for (ToggleSwitchController* sw : {DroneNotifications.get(), StorageNotifications.get()}) {
    if (sw != nullptr) sw->SetEnabled(b);
  }
}

void SettingsPopupControllerNew::OnDroneNotificationsToggleChanged(bool b) { Settings()->DroneNotifications = b; }

void SettingsPopupControllerNew::OnStorageNotificationsToggleChanged(bool b) { Settings()->StorageNotifications = b; }

// ---- account and links --------------------------------------------------------------------------

void SettingsPopupControllerNew::UpdateGooglePlayAssets() {
  const GameServicesManager* gs = GameServicesManager::Instance();
  // With no manager or nobody signed in this is nullopt, and the function then resets only the
  // status, name and button label. The linked texts and the badge stay, since they also depend on
  // the login reply read in Start.
  const GameServicesManager::LocalUser user = gs != nullptr ? gs->GetLocalPlayer() : std::nullopt;
  if (user) {
    if (engine::Text* t = GooglePlayLoginStatus.get()) t->SetText("connected");
    if (engine::Text* t = GooglePlayPlayerId.get()) t->SetText(user->name);
    if (engine::Text* t = GooglePlayButtonLabel.get()) t->SetText("disconnect");
    if (engine::Text* t = GooglePlayLinkedText.get()) t->gameObject()->SetActive(true);
    if (engine::Text* t = GooglePlayNotLinkedText.get()) t->gameObject()->SetActive(false);
    if (engine::GameObject* badge = GPBadge.get()) badge->SetActive(false);
    return;
  }
  if (engine::Text* t = GooglePlayLoginStatus.get()) t->SetText("not connected");
  if (engine::Text* t = GooglePlayPlayerId.get()) t->SetText("");
  if (engine::Text* t = GooglePlayButtonLabel.get()) t->SetText("connect");
}

void SettingsPopupControllerNew::ToggleGPLogin() {
  GameServicesManager* gs = GameServicesManager::Instance();
  if (gs == nullptr) return;
  if (engine::Text* t = GooglePlayLoginStatus.get()) t->SetText("...");
  if (gs->GetLocalPlayer()) {
    gs->LogOut();
  } else {
    gs->LogIn();
  }
  // A quick second tap replaces the first pending refresh. The delayed refresh clears the "..."
  // even if no status change is reported; when one is, the subscription from OnEnable updates the
  // texts sooner.
  Cancel(gpAssetHandle_);
  DelayedEventHandler* queue = Queue();
  if (queue == nullptr) return;
  engine::Ref<SettingsPopupControllerNew> self(this);
  gpAssetHandle_ = queue->EnqueueEntry(kGameServicesRefreshDelay, [self] {
    if (SettingsPopupControllerNew* popup = self.get()) {
      popup->gpAssetHandle_.clear();
      popup->UpdateGooglePlayAssets();
    }
  });
}

void SettingsPopupControllerNew::OnJoinDiscordButton() {
  // Checked again at the tap, so opening the link does not rely on the button having been hidden.
  if (!IsSafeInviteLink(DiscordInviteLink)) return;
  OpenUrl(DiscordInviteLink);
}

void SettingsPopupControllerNew::OnViewPrivacyButton() {
  const std::string& url = CurrentBootSettings().privacyPolicyUrl;
  if (IsSafeInviteLink(url)) OpenUrl(url);
}

void SettingsPopupControllerNew::describe(engine::Fields& f) {
  f("FpsText", FpsText)("UserHandleText", UserHandleText)("BuildVersionText", BuildVersionText)(
      "ContentVersionText", ContentVersionText)("SoundVolumeValueText", SoundVolumeValueText)(
      "SoundFXValueText", SoundFXValueText)("RecommendedQuality", RecommendedQuality)("VolumeSlider", VolumeSlider)(
      "FXVolumeSlider", FXVolumeSlider)("QualitySlider", QualitySlider)("MainNotifications", MainNotifications)(
      "DroneNotifications", DroneNotifications)("StorageNotifications", StorageNotifications)(
      "JoinDiscordButton", JoinDiscordButton)("GPBadge", GPBadge);
}

// ---- screen ---------------------------------------------------------------------------------------

namespace {

using namespace screen;

// Builds one row at height y, measured from the parent's top edge and so negative going down. The
// caption starts at 40, the track runs from 300 to 820 and the value text starts at 850. The
// slider is returned and the value text goes out through value, which must not be null.
engine::Slider* SliderRow(const std::string& name, Transform* parent, float y, const std::string& caption,
                          engine::Text** value) {
  TextAt(name + "Caption", parent, {0, 1}, {0, 0.5f}, {40, y}, {260, 60}, caption, kFont, kDim);
  GameObject* go = Node(name, parent, {0, 1}, {0, 0.5f}, {300, y}, {520, 48});
  AddImage(go, kTrack);
  GameObject* fillArea = Fill("Fill", go->transform());
  // The fill and the handle ignore hits, so a press anywhere on the row's bar reaches the track
  // image, which sits on the same object as the slider.
  AddImage(fillArea, kButton, nullptr, false);
  GameObject* handle = Node("Handle", go->transform(), {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {36, 64});
  AddImage(handle, Color::White(), nullptr, false);
  auto* slider = go->AddComponent<engine::Slider>();
  slider->SetFillRect(engine::GetRectTransform(fillArea));
  slider->SetHandleRect(engine::GetRectTransform(handle));
  *value = TextAt(name + "Value", parent, {0, 1}, {0, 0.5f}, {850, y}, {260, 60}, "", kFont, kGold);
  return slider;
}

// Builds one switch row; the track is 110 wide around 755, so it runs from 700 to 810, clear of
// the caption that ends at 640. Only the track takes hits, as the handle is drawn without them.
ToggleSwitchController* SwitchRow(const std::string& name, Transform* parent, float y, const std::string& caption) {
  TextAt(name + "Caption", parent, {0, 1}, {0, 0.5f}, {40, y}, {600, 60}, caption, kFont, kDim);
  // The handle moves by the switch's fixed offset either way from the track's pivot, so the pivot
  // is the track's middle and the track is sized around the handle's two places.
  GameObject* track = Node(name, parent, {0, 1}, {0.5f, 0.5f}, {755, y}, {110, 52});
  engine::Image* background = AddImage(track, Color::White());
  GameObject* handle = Node("Handle", track->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {44, 44});
  engine::Image* knob = AddImage(handle, kPanel, nullptr, false);
  auto* sw = track->AddComponent<ToggleSwitchController>();
  sw->Background = background;
  sw->Handle = knob;
  return sw;
}

// Returns the value text, which starts out blank at 340, right where the 300 wide caption ends.
engine::Text* InfoRow(const std::string& name, Transform* parent, float y, const std::string& caption) {
  TextAt(name + "Caption", parent, {0, 1}, {0, 0.5f}, {40, y}, {300, 50}, caption, kSmallFont, kDim);
  return TextAt(name, parent, {0, 1}, {0, 0.5f}, {340, y}, {640, 50}, "", kSmallFont);
}

}  // namespace

void BuildSettingsPopup(SettingsPopupControllerNew& popup, PopupManager& popups) {
  Transform* root = popup.transform();
  // BuildPopupLayer makes its panels 1000 by 640, too small here: the row of tab buttons is 1030
  // wide and the tab content 1060.
  engine::GetRectTransform(popup.gameObject())->SetSizeDelta({1100, 860});
  PopupTitle(root, "Settings");

  const char* tabs[] = {"Sound & Graphics", "Notifications", "Account"};
  const char* tabHandlers[] = {"OnSoundTab", "OnNotificationsTab", "OnAccountTab"};
  const char* tabNames[] = {"SoundTabButton", "NotificationsTabButton", "AccountTabButton"};
  for (int i = 0; i < 3; ++i) {
    // The three buttons are centred at -350, 0 and 350; at 330 wide they leave gaps of 20 and span
    // -515 to 515.
    KorvelStandardButton* b = StandardButton(tabNames[i], root, {0.5f, 1}, {0.5f, 1}, {-350.0f + 350.0f * i, -110},
                                             {330, 76}, tabs[i], &popup, tabHandlers[i]);
    if (engine::Text* t = b->Label.get()) t->SetFontSize(kSmallFont);
    b->SetActive(true);
    popup.TabBackgrounds.emplace_back(b->BackgroundPanel.get());
    popup.TabLabels.emplace_back(b->Label.get());
  }
  // Appends each content panel to TabContent, so the calls below must come in the same order as
  // the tab buttons, or a button would open another tab's content. A panel reaches from 200 to 720
  // below the top edge and ends 10 units above the close button.
  auto tab = [&](const char* name) {
    GameObject* go = Node(name, root, {0.5f, 1}, {0.5f, 1}, {0, -200}, {1060, 520});
    popup.TabContent.emplace_back(go);
    return go->transform();
  };

  // Sound and graphics.
  Transform* sound = tab("SoundTab");
  // Shared by the three slider rows. Each call overwrites it, so its text has to be stored before
  // the next row is built.
  engine::Text* value = nullptr;
  popup.VolumeSlider = SliderRow("VolumeSlider", sound, -50, "Music", &value);
  popup.SoundVolumeValueText = value;
  popup.FXVolumeSlider = SliderRow("FXVolumeSlider", sound, -150, "Effects", &value);
  popup.SoundFXValueText = value;
  engine::Slider* quality = SliderRow("QualitySlider", sound, -250, "Quality", &value);
  // Whole steps from 0 to 2 match the three levels SetQualityLevel knows. The range is in place
  // before SyncControls loads the stored level.
  quality->SetRange(0, 2);
  quality->SetWholeNumbers(true);
  popup.QualitySlider = quality;
  popup.QualityLevelText = value;
  TextAt("RecommendedCaption", sound, {0, 1}, {0, 0.5f}, {40, -350}, {300, 60}, "Recommended", kFont, kDim);
  popup.RecommendedQuality = TextAt("RecommendedQuality", sound, {0, 1}, {0, 0.5f}, {340, -350}, {280, 60}, "-", kFont);
  KorvelStandardButton* detect = StandardButton("QualityAutoDetectButton", sound, {0, 1}, {0, 0.5f}, {640, -350},
                                                {380, 80}, "Test device", &popup, "OnAutoDetectButton");
  detect->SetActive(true);
  popup.QualityAutoDetectButton = detect;
  popup.FpsText = TextAt("FpsText", sound, {0, 1}, {0, 0.5f}, {40, -440}, {400, 50}, "fps: 0", kSmallFont, kDim);

  // Notifications.
  Transform* notes = tab("NotificationsTab");
  popup.MainNotifications = SwitchRow("MainNotifications", notes, -60, "Notifications");
  popup.DroneNotifications = SwitchRow("DroneNotifications", notes, -160, "Drones are back");
  popup.StorageNotifications = SwitchRow("StorageNotifications", notes, -260, "Warehouses are full");

  // Account.
  Transform* account = tab("AccountTab");
  engine::Text* handle = InfoRow("UserHandleText", account, -30, "Player id (tap to copy)");
  // AddText turns hits off for texts, so they are turned on again here; otherwise the tap that
  // copies the id would not reach this one.
  handle->SetRaycastTarget(true);
  popup.UserHandleText = handle;
  auto* copy = handle->gameObject()->AddComponent<TapToClipboardHandler>();
  copy->TextToCopy = handle;
  copy->CopiedIndicator =
      TextAt("CopiedIndicator", account, {0, 1}, {0, 0.5f}, {840, -30}, {200, 50}, "copied", kSmallFont, kGold);
  popup.BuildVersionText = InfoRow("BuildVersionText", account, -85, "Build");
  popup.ContentVersionText = InfoRow("ContentVersionText", account, -140, "Content");
  popup.GooglePlayLoginStatus = InfoRow("GooglePlayLoginStatus", account, -195, "Google Play");
  popup.GooglePlayPlayerId = InfoRow("GooglePlayPlayerId", account, -250, "Player");
  popup.GooglePlayLinkedText = TextAt("GooglePlayLinkedText", account, {0, 1}, {0, 0.5f}, {40, -305}, {600, 50},
                                      "Your progress is linked to your account", kSmallFont, kDim);
  // Shares its place with the linked text above. Start shows exactly one of the two, so they do
  // not overlap once the popup has started.
  popup.GooglePlayNotLinkedText = TextAt("GooglePlayNotLinkedText", account, {0, 1}, {0, 0.5f}, {40, -305}, {600, 50},
                                         "Link your account to keep your progress", kSmallFont, kDim);
  KorvelStandardButton* gp = StandardButton("GooglePlayButton", account, {0, 1}, {0, 0.5f}, {40, -400}, {320, 80},
                                            "connect", &popup, "ToggleGPLogin");
  gp->SetActive(true);
  popup.GooglePlayButtonLabel = gp->Label.get();
  // Badges start hidden; Start shows this one while the account is not linked.
  popup.GPBadge = Badge("GPBadge", gp->transform(), nullptr, "!");
  KorvelStandardButton* invite = StandardButton("JoinDiscordButton", account, {0, 1}, {0, 0.5f}, {380, -400}, {300, 80},
                                                "Community", &popup, "OnJoinDiscordButton");
  invite->SetActive(true);
  popup.JoinDiscordButton = invite->gameObject();
  StandardButton("PrivacyButton", account, {0, 1}, {0, 0.5f}, {700, -400}, {320, 80}, "Privacy", &popup,
                 "OnViewPrivacyButton")
      ->SetActive(true);
  // About: the icon sets every picture comes from, with their licences (docs/ATTRIBUTION.md).
  TextAt("AboutText", account, {0, 1}, {0, 0.5f}, {40, -480}, {1000, 60},
         "Icons: game-icons.net by Lorc, Delapouite and contributors (CC BY 3.0); Twemoji by Twitter, Inc. and "
         "contributors (CC BY 4.0); recoloured.",
         kTinyFont, kDim);

  // Bound to the popup manager, not to this controller: each control has already written its
  // change to the record, so closing has nothing to confirm.
  PopupCloseButton(root)->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel
