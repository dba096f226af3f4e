/*
 * Builds the debug popup and runs its actions: a resource tile picks what the grant buttons add to
 * the wallet, while other buttons reach the tutorial, the backend, the stored settings and the
 * screen capture. BuildCheatPopup makes the tiles and binds buttons to handlers by method name;
 * Start then subscribes to the tiles, so they must be in `buttons` before it runs. The handlers
 * pass through Gate, which reads the login reply afresh on each press. Loading a prepared savegame
 * and deleting the account both end by asking the application to quit.
 */
#include "ui/cheat_popup.h"

#include <algorithm>

#include "backend/network_manager.h"
#include "bases/resource_wallet.h"
#include "core/game_context.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/data/enum_traits.h"
#include "engine/platform/app_events.h"
#include "engine/platform/device_info.h"
#include "engine/platform/platform.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/selectable.h"
#include "progress/tutorial_manager.h"
#include "ui/developer_tools.h"
#include "ui/device_log.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"
#include "ui/small_widgets.h"

namespace korvel {

namespace {

constexpr size_t kShownLogEntries = 3;

// A refused action says so once in the log; it changes nothing.
bool Gate(const char* action) {
  if (CheatPopupController::IsDebugUser()) return true;
  engine::Log::Error(std::string("Debug action refused for a user without debug rights: ") + action);
  return false;
}

}  // namespace

const std::vector<ResourceType>& CheatPopupController::ResourcesToCheat() {
  using R = ResourceType;
  // The order here is the order of the tiles in the popup's grid, filled row by row.
  static const std::vector<ResourceType> kList = {
      R::IronOre,    R::SteelBar,    R::MachinePart, R::BlueCrystal, R::Sulfur,      R::Battery, R::Oil,
      R::Polymer,    R::Kerosene,    R::Aluminium,   R::Ammonia,     R::ANCP,        R::Lithium, R::CO2Filter,
      R::Bioplastic, R::Computer,    R::Copper,      R::CPU,         R::Exoskeleton, R::Mercury, R::PurpleCrystal,
      R::Uranium,    R::UraniumCell, R::Wire,        R::EnergyPack,  R::Premium};
  return kList;
}

bool CheatPopupController::IsDebugUser() {
  const NetworkManager* network = NetworkManager::Instance();
  const LoginDTO* login = network != nullptr ? network->GetLoginResponse() : nullptr;
  // No network manager, no login reply yet, or a reply without a user all count as not being a
  // debug user.
  return login != nullptr && login->user && login->user->debugMode;
}

std::string CheatPopupController::BuildErrorReport(const std::vector<std::string>& errors) {
  engine::DeviceInfo info;
  // Without a device service the header is still written, from the default values of DeviceInfo.
  if (engine::IDeviceInfo* device = engine::GetPlatform().device) info = device->info();
  std::string report =
      "**** proc count: " + std::to_string(info.processorCount) + " at " + std::to_string(info.processorFrequencyMHz) +
      " MHz vid mem: " + std::to_string(info.graphicsMemoryMB) + " system mem: " + std::to_string(info.systemMemoryMB) +
      " resoultion: " + engine::ScreenResolutionText(info) + " ****";
  for (const std::string& e : errors) report += std::string(37, '=') + "\n" + e + "\n";
  return report;
}

void CheatPopupController::Start() {
  for (auto& ref : buttons) {
    // Empty references are skipped. The callback holds a plain `this`, so the subscription must
    // not outlive the controller.
    if (ResourceSelectButton* b = ref.get())
      selections_ += b->OnSelectionChanged.Subscribe([this](ResourceType res) { OnResourceSelectionChanged(res); });
  }
}

void CheatPopupController::OnEnable() {
  // Opened for someone who is no debug user (a binding the overlay did not make): nothing shows.
  if (!IsDebugUser()) {
    gameObject()->SetActive(false);
    return;
  }
  // The log text is filled only when the popup is enabled; errors that arrive while it is open
  // appear at the next opening.
  RefreshLog();
}

DeviceLogController* CheatPopupController::DeviceLog() const {
  engine::GameObject* central = Game().central.get();
  return central != nullptr ? central->GetComponent<DeviceLogController>() : nullptr;
}

void CheatPopupController::RefreshLog() {
  engine::Text* text = LogText.get();
  if (text == nullptr) return;
  const DeviceLogController* log = DeviceLog();
  std::string shown;
  if (log != nullptr) {
    const size_t n = log->Errors.size();
    // The test comes before the subtraction because size_t is unsigned and would wrap below three
    // entries. With 5 errors the loop starts at 2 and shows entries 2, 3 and 4; with 2 errors it
    // starts at 0.
    for (size_t i = n > kShownLogEntries ? n - kShownLogEntries : 0; i < n; ++i) {
      // Only the first line of an entry is shown; without a line break, find returns npos and
      // substr keeps the whole entry.
      std::string line = log->Errors[i].substr(0, log->Errors[i].find('\n'));
      if (line.size() > 90) line = line.substr(0, 90) + "...";
      shown += line + "\n";
    }
  }
  // Also runs with no log or no errors, and then clears whatever text an earlier opening left.
  text->SetText(shown);
}

void CheatPopupController::OnResourceSelectionChanged(ResourceType res) {
  if (!Gate("select resource")) return;
  selectedResource = res;
  // Keeps at most one tile selected: each tile but the one for this resource is unselected.
  for (auto& ref : buttons) {
    ResourceSelectButton* b = ref.get();
    if (b != nullptr && b->Resource != res) b->Unselect();
  }
}

void CheatPopupController::Grant(int64_t amount) {
  if (!Gate("grant")) return;
  // Until a tile has been picked the selection is None, and a grant button does nothing.
  if (selectedResource == ResourceType::None) return;
  if (ResourceWallet* wallet = Game().Wallet()) wallet->ChangeResources(selectedResource, amount);
}

void CheatPopupController::OnFinishTutorialButton() {
  if (!Gate("finish tutorial")) return;
  engine::GameObject* central = Game().central.get();
  if (TutorialManager* tutorial = central != nullptr ? central->GetComponent<TutorialManager>() : nullptr)
    tutorial->Skip();
}

void CheatPopupController::LoadPrepared(const std::string& name) {
  if (!Gate("prepared savegame")) return;
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr) return;
  engine::Log::Milestone("Asking for the prepared savegame " + name);
  // The callback copies the name and does not capture `this`, so it depends neither on the
  // caller's string nor on the popup still existing when the reply arrives. A status other than
  // 200 is logged and the game runs on, with saving on exit untouched.
  network->CheatSavegame(name, [name](ResponseObject& response) {
    if (response.StatusCode != 200) {
      engine::Log::Error("Prepared savegame " + name + " refused: " + std::to_string(response.StatusCode));
      return;
    }
    // The prepared save is the account's now: quitting must not upload the old state over it.
    if (KorvelSystem* system = KorvelSystem::Instance()) system->SkipSavingOnExit();
    engine::Log::Milestone("Prepared savegame " + name + " is in place; quitting");
    if (engine::ApplicationEvents* app = engine::GetPlatform().app) app->RequestQuit();
  });
}

void CheatPopupController::OnDeleteSavegameButton() {
  if (!Gate("delete savegame")) return;
  const engine::Platform& platform = engine::GetPlatform();
  // Each platform service is optional: a missing one is skipped and the remaining steps still run.
  // The quit request comes last, after both stores have been emptied.
  if (platform.settings != nullptr) {
    platform.settings->DeleteAll();
    platform.settings->Save();
  }
  if (platform.secureStorage != nullptr) platform.secureStorage->DeleteAll();
  engine::Log::Milestone("Stored settings and account deleted; quitting");
  if (platform.app != nullptr) platform.app->RequestQuit();
}

void CheatPopupController::OnSavegameUploadButton() {
  if (!Gate("savegame upload")) return;
  if (NetworkManager* network = NetworkManager::Instance()) network->DebugSendSavegame();
}

void CheatPopupController::OnErrorLogButton() {
  if (!Gate("error log upload")) return;
  NetworkManager* network = NetworkManager::Instance();
  const DeviceLogController* log = DeviceLog();
  if (network == nullptr || log == nullptr) return;
  // Sends what GetErrors returns in full, unlike the popup's text, which is cut to the last few
  // entries and their first lines.
  network->DebugSendErrorLog(BuildErrorReport(log->GetErrors()));
}

void CheatPopupController::OnScreenshotButton() {
  if (!Gate("screenshot")) return;
  SR_RenderCamera::CaptureNext();
}

void CheatPopupController::UpdateDebugOverlay(engine::Transform* hud, PopupManager* popups) {
  if (hud == nullptr) return;
  // The overlay is found by name, so repeated calls never stack a second one. Removal is handled
  // before `popups` is checked and therefore works with a null manager too.
  engine::Transform* existing = hud->Find(kOverlayName);
  if (!IsDebugUser()) {
    if (existing != nullptr) engine::Destroy(existing->gameObject());
    return;
  }
  if (existing != nullptr || popups == nullptr) return;
  using namespace screen;
  // Bottom left, above the frame rate and the main buttons, clear of the quest list.
  GameObject* overlay = Node(kOverlayName, hud, {0, 0}, {0, 0}, {16, 220}, {170, 70});
  KorvelStandardButton* open = StandardButton("CheatButton", overlay->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                              {170, 70}, "Debug", popups, "ShowCheatPopup");
  open->SetActive(true);
}

void BuildCheatPopup(CheatPopupController& popup, PopupManager& popups) {
  using namespace screen;
  Transform* root = popup.transform();
  engine::GetRectTransform(popup.gameObject())->SetSizeDelta({1100, 860});
  PopupTitle(root, "Debug");
  GameObject* grid = Node("Resources", root, {0.5f, 1}, {0.5f, 1}, {0, -100}, {1060, 250});
  popup.ButtonParent = grid;
  const auto& list = CheatPopupController::ResourcesToCheat();
  for (size_t i = 0; i < list.size(); ++i) {
    // Seven tiles to a row: index 9 is column 2 of row 1, so x = 5 + 302 = 307 and y = -62. The 26
    // resources take four rows and end 186 + 56 = 242 down, inside the grid's 250; a 29th would
    // start a fifth row and run past it.
    const float x = 5.0f + 151.0f * static_cast<float>(i % 7);
    const float y = -62.0f * static_cast<float>(i / 7);
    const std::string name(engine::EnumName(list[i]));
    GameObject* go = Node(name, grid->transform(), {0, 1}, {0, 1}, {x, y}, {146, 56});
    engine::Image* panel = AddImage(go, kButton);
    auto* button = go->AddComponent<engine::Button>();
    button->SetTargetGraphic(panel);
    auto* select = go->AddComponent<ResourceSelectButton>();
    select->BackgroundPanel = panel;
    select->UnselectedBackgroundColor = kButton;
    select->SelectedBackgroundColor = kGold;
    select->Icon = IconAt("Icon", go->transform(), {0, 0.5f}, {0, 0.5f}, {4, 0}, 44);
    TextAt("Label", go->transform(), {0, 0.5f}, {0, 0.5f}, {50, 0}, {94, 50}, name, 16);
    select->SetResourceType(list[i]);
    // Handlers are bound by string, here and in the rows below, so renaming a method means
    // changing its string as well.
    engine::BindClick(button, select, "ButtonHit");
    // Start subscribes only to tiles in this list; one left out could be pressed without changing
    // the popup's selected resource.
    popup.buttons.emplace_back(select);
  }
  struct Action {
    const char* name;
    const char* label;
    const char* handler;
  };
  // Places buttons from x = 20 with gaps of 10. Four of width 255 start at 20, 285, 550 and 815
  // and end at 1070; five of width 204 end at 1080, both within the popup's 1100.
  auto row = [&](float y, std::initializer_list<Action> actions, float width) {
    float x = 20;
    for (const Action& a : actions) {
      SmallButton(a.name, root, {0, 1}, {0, 1}, {x, y}, {width, 70}, a.label, &popup, a.handler);
      x += width + 10;
    }
  };
  row(-370,
      {{"Grant1k", "+1k", "OnCheatButton1k"},
       {"Grant100k", "+100k", "OnCheatButton100k"},
       {"Grant1m", "+1m", "OnCheatButton1m"},
       {"FinishTutorial", "Finish tutorial", "OnFinishTutorialButton"}},
      255);
  // These texts only name and label the buttons; the savegame name sent to the backend is the one
  // each handler passes to LoadPrepared.
  row(-450,
      {{"finish_base01", "finish_base01", "OnFinishBase1Button"},
       {"ready_to_launch", "ready_to_launch", "OnLoadReadyToLaunchButton"},
       {"planet_02_base02", "planet_02_base02", "OnLoadPlanet2Button"},
       {"p2_readytolaunch", "p2_readytolaunch", "OnLoadPlanet2LaunchButton"},
       {"planet3_allbuilt", "planet3_allbuilt", "OnLoadPlanet3FullyBuiltButton"}},
      204);
  row(-530,
      {{"UploadSave", "Upload save", "OnSavegameUploadButton"},
       {"UploadLog", "Upload log", "OnErrorLogButton"},
       {"Screenshot", "Screenshot", "OnScreenshotButton"},
       {"DeleteAccount", "Delete account", "OnDeleteSavegameButton"}},
      255);
  engine::Text* log = TextAt("LogText", root, {0.5f, 1}, {0.5f, 1}, {0, -615}, {1040, 100}, "", kTinyFont, kDim,
                             engine::TextAnchor::UpperLeft);
  popup.LogText = log;
  PopupCloseButton(root)->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel
