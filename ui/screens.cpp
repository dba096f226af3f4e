#include "ui/screens.h"

#include <string>

#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/ui/handlers.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "ui/click_closers.h"
#include "ui/hud_controller.h"
#include "ui/menu_controller.h"
#include "ui/menu_table.h"
#include "ui/popup_manager.h"
#include "ui/popup_table.h"
#include "ui/quest_list.h"
#include "ui/screen_parts.h"
#include "ui/speed_up_button.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

using namespace screen;
using engine::Color;
using engine::GameObject;
using engine::Transform;

// The top bar's height with one row of resources.
constexpr float kTopBarRow = 96;

}  // namespace

void BuildHudScreen(HUDController& hud) {
  Transform* root = hud.transform();
  if (!hud.HudAudioSourceRef) {
    GameObject* audio = engine::GameObject::Find("Interface/HUD/HudAudioSource");
    if (audio == nullptr) audio = engine::CreateUiObject("HudAudioSource", root);
    engine::AudioSource* src = audio->GetComponent<engine::AudioSource>();
    if (src == nullptr) src = audio->AddComponent<engine::AudioSource>();
    hud.HudAudioSourceRef = src;
  }
  if (engine::AudioSource* src = hud.HudAudioSourceRef.get()) {
    if (src->GetComponent<HUDAudioSource>() == nullptr) src->gameObject()->AddComponent<HUDAudioSource>();
  }
  if (hud.MainButtons) return;  // the scene carries the layout

  // Top bar: gems and the unlocked resources on the left, energy on the right.
  GameObject* bar = Node("TopBar", root, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {1920, kTopBarRow});
  bar->GetComponent<engine::RectTransform>()->SetAnchors({0, 1}, {1, 1});
  bar->GetComponent<engine::RectTransform>()->SetSizeDelta({0, kTopBarRow});
  AddImage(bar, kPanel, nullptr, false);

  // Each box holds its icon and an amount as wide as "143.74k"; gems and six resources fit between
  // the left edge and the energy display (1520 units) at full size; with more the line shrinks to
  // the same room.
  constexpr float kBox = 180;
  constexpr float kAmount = 124;
  // The line, the energy box and Settings hang from the bar's top, at the middle of its first 96
  // units: on a narrow screen the line wraps to more rows and the bar grows below them.
  GameObject* line = Node("TopHUDResouceLine", bar->transform(), {0, 1}, {0, 0.5f}, {16, -kTopBarRow / 2}, {1480, 80});
  // Woken only once its entries are in place.
  line->SetActive(false);
  auto* layout = line->AddComponent<engine::HorizontalLayoutGroup>();
  layout->SetSpacing(8);
  layout->SetChildAlignment(engine::TextAnchor::MiddleLeft);
  auto* display = line->AddComponent<ResourceDisplay>();
  // Left of the energy box (its left edge 404 units from the right) with a gap.
  display->RightReserve = 420;
  // A portrait screen gives the line about a third of a landscape one's room: up to three rows
  // keep the digits at about two thirds of their size instead of a third.
  display->MaxRows = 3;
  display->WrapBelowWidth = 1400;
  display->MinRowScale = 0.6f;
  {
    GameObject* gem = Node("Gems", line->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {kBox, 72});
    AddImage(gem, Color{1, 1, 1, 0.08f}, nullptr, false);
    GameObject* icon = Node("Icon", gem->transform(), {0, 0.5f}, {0, 0.5f}, {4, 0}, {50, 50});
    AddImage(icon, Color::White(), "ResIcons/Premium", false);
    GameObject* amount = Node("Amount", gem->transform(), {1, 0.5f}, {1, 0.5f}, {-6, 0}, {kAmount, 60});
    display->PremiumCurrency = AddText(amount, "0", kFont - 2, Color::White(), engine::TextAnchor::MiddleRight);
  }
  for (int i = 0; i < 16; ++i) {
    GameObject* e = Node("Entry" + std::to_string(i), line->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {kBox, 72});
    AddImage(e, Color{1, 1, 1, 0.08f}, nullptr, false);
    auto* entry = e->AddComponent<TopHUDResourceDisplay>();
    GameObject* icon = Node("Icon", e->transform(), {0, 0.5f}, {0, 0.5f}, {4, 0}, {50, 50});
    entry->Icon = AddImage(icon, Color::White(), nullptr, false);
    GameObject* amount = Node("Amount", e->transform(), {1, 0.5f}, {1, 0.5f}, {-6, 0}, {kAmount, 60});
    entry->Amount = AddText(amount, "0", kFont - 2, Color::White(), engine::TextAnchor::MiddleRight);
    display->Entries.emplace_back(entry);
  }
  hud.TopHUDResouceLineRef = display;
  line->SetActive(true);

  GameObject* energy = Node("EnergyGO", bar->transform(), {1, 1}, {1, 0.5f}, {-184, -kTopBarRow / 2}, {220, 72});
  AddImage(energy, Color{1, 1, 1, 0.08f}, nullptr, false);
  GameObject* energyIcon = Node("Icon", energy->transform(), {0, 0.5f}, {0, 0.5f}, {4, 0}, {56, 56});
  AddImage(energyIcon, kGold, "UI/Energy", false);
  GameObject* energyText = Node("Energy", energy->transform(), {1, 0.5f}, {1, 0.5f}, {-8, 0}, {170, 60});
  hud.Energy = AddText(energyText, "0", kFont, kGold, engine::TextAnchor::MiddleRight);
  hud.EnergyGO = energy;

  // Settings, top right, with the game-services badge.
  KorvelStandardButton* settings = StandardButton("SettingsButton", bar->transform(), {1, 1}, {1, 0.5f},
                                                  {-16, -kTopBarRow / 2}, {150, 72}, "Settings", nullptr, nullptr);
  hud.SettingsButton = settings->gameObject();
  hud.screenBindings() += settings->button()->onClick().Subscribe([] {
    KorvelSystem* system = KorvelSystem::Instance();
    if (auto* popups = system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr) {
      popups->ShowSettingsPopup();
    }
  });
  hud.GPConnectSettingsButtonBadge = Badge("GPConnectSettingsButtonBadge", settings->transform(), nullptr, "!");

  // Main buttons along the bottom left.
  GameObject* main = Node("MainButtons", root, {0, 0}, {0, 0}, {16, 16}, {1000, 110});
  auto* mainLayout = main->AddComponent<engine::HorizontalLayoutGroup>();
  mainLayout->SetSpacing(16);
  hud.ShopButton =
      StandardButton("ShopButton", main->transform(), {0, 0}, {0, 0}, {0, 0}, {200, 100}, "Shop", &hud, "OnShopButton");
  hud.ShopBadge = Badge("ShopBadge", hud.ShopButton->transform(), &hud.ShopBadgeAmountText);
  KorvelStandardButton* quest = StandardButton("QuestButton", main->transform(), {0, 0}, {0, 0}, {0, 0}, {200, 100},
                                               "Quests", &hud, "OnQuestMenuButton");
  hud.QuestButton = quest->gameObject();
  quest->SetActive(true);
  hud.QuestBadge = Badge("QuestBadge", quest->transform(), &hud.QuestBadgeAmountText);
  auto* shiny = quest->gameObject()->AddComponent<ShinyButton>();
  shiny->ShinyEffect = quest->gameObject()->AddComponent<engine::ShineEffect>();
  shiny->ShinyEffect->SetEnabled(false);
  shiny->Badge = hud.QuestBadge;
  hud.ShinyQuestButton = shiny;
  KorvelStandardButton* dome = StandardButton("DomeMenuButton", main->transform(), {0, 0}, {0, 0}, {0, 0}, {420, 100},
                                              "Base", &hud, "OnDomeMenuButton");
  hud.DomeMenuButton = dome;
  hud.BaseBuildingButtonLabel = dome->Label;
  hud.DomeBadge = Badge("DomeBadge", dome->transform(), &hud.DomeBadgeAmountText);
  // Over the button's top edge, clear of the quest badge to its left and its own badges at the right.
  hud.DomeFuseBadge = Node("DomeFuseBadge", dome->transform(), {0.5f, 1}, {0.5f, 0.5f}, {0, -6}, {100, 44});
  AddImage(hud.DomeFuseBadge.get(), kGold, nullptr,
           false);  // a plain plate: the round badge picture stretched shows its glyph
  hud.DomeFuseBadgeText =
      Label("DomeFuseBadgeText", hud.DomeFuseBadge->transform(), "FUSE!", kSmallFont, Color::Black());
  hud.DomeFuseBadge->SetActive(false);
  hud.BaseBuildingBadge = Badge("BaseBuildingBadge", dome->transform(), &hud.BaseBuildingBadgeAmountText);
  hud.UpgradeBadge = Badge("UpgradeBadge", dome->transform(), &hud.UpgradeBadgeAmountText);
  hud.MainButtons = main;

  // Notification buttons in a column on the right.
  GameObject* notes = Node("NotificationButtons", root, {1, 0.5f}, {1, 0.5f}, {-16, 0}, {230, 620});
  auto* notesLayout = notes->AddComponent<engine::VerticalLayoutGroup>();
  notesLayout->SetSpacing(14);
  notesLayout->SetChildAlignment(engine::TextAnchor::MiddleRight);
  auto noteButton = [&](const char* name, const char* text, const char* handler, const char* icon) {
    KorvelStandardButton* b =
        StandardButton(name, notes->transform(), {1, 1}, {1, 1}, {0, 0}, {230, 100}, text, &hud, handler, icon);
    b->SetActive(true);
    b->gameObject()->SetActive(false);
    return b;
  };
  KorvelStandardButton* drone = noteButton("DroneRewardButton", "Drones", "OnDroneRewardsButton", "UI/Drone");
  hud.DroneRewardButton = drone->gameObject();
  Badge("DroneRewardBadge", drone->transform(), &hud.DroneRewardCounter)->SetActive(true);
  KorvelStandardButton* oil = noteButton("OilTankFullButton", "Full", "OnOilTankFullButton", "ResIcons/Oil");
  hud.OilTankFullButton = oil->gameObject();
  hud.OilTankFullIcon = oil->Icon;
  hud.WatchVideoForGemsButton =
      noteButton("WatchVideoForGemsButton", "Video", "OnWatchVideoButton", "UI/Video")->gameObject();
  KorvelStandardButton* message = noteButton("ServerMessageButton", "News", "OnServerMessageButton", "UI/Mail");
  hud.ServerMessageButton = message->gameObject();
  hud.ServerMessageBadge = Badge("ServerMessageBadge", message->transform(), &hud.ServerMessageBadgeText);
  hud.PlanetButton = noteButton("PlanetButton", "Planet", "OnPlanetButton", "UI/Planet")->gameObject();
  hud.NotificationButtons = notes;

  // Centre texts.
  GameObject* countdown = Node("SpacecraftCountdown", root, {0.5f, 1}, {0.5f, 1}, {0, -130}, {900, 110});
  hud.SpacecraftCountdown = AddText(countdown, "", 72, kGold);
  countdown->SetActive(false);
  GameObject* boost = Node("AdBoostIndicator", root, {0.5f, 1}, {0.5f, 1}, {0, -110}, {400, 56});
  hud.AdBoostIndicator = AddText(boost, "", kFont, kGold);
  boost->SetActive(false);
  if (!hud.SavingIndicator) {
    GameObject* saving = Node("SavingIndicator", root, {0, 1}, {0, 1}, {16, -110}, {300, 44});
    hud.SavingIndicator = AddText(saving, "", kSmallFont);
    saving->SetActive(false);
  } else if (engine::RectTransform* rt = engine::GetRectTransform(hud.SavingIndicator->gameObject())) {
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({16, -110});
    rt->SetSizeDelta({300, 44});
    hud.SavingIndicator->SetFontSize(kSmallFont);
  }
  GameObject* fps = Node("FPSText", root, {0, 0}, {0, 0}, {16, 140}, {200, 40});
  hud.FPSText = AddText(fps, "", kSmallFont, Color::White(), engine::TextAnchor::MiddleLeft);
  fps->SetActive(false);
  GameObject* floating = Node("FloatingButtonParent", root, {0, 0}, {0, 0}, {0, 0}, {0, 0});
  hud.FloatingButtonParent = floating;
  if (GameObject* minimap = engine::GameObject::Find("Interface/HUD/Minimap")) hud.Minimap = minimap;
  BuildQuestList(hud);
}

void BuildPopupLayer(PopupManager& popups) {
  Transform* root = popups.transform();
  if (!popups.DarkPlane) {
    GameObject* plane = Fill("DarkPlane", root);
    AddImage(plane, Color{0, 0, 0, 0.6f});
    plane->SetActive(false);
    popups.DarkPlane = plane;
  }
  // Every popup the scene leaves empty: a panel named after its row, its controller and its screen.
  for (const PopupRow& row : PopupTable()) {
    if (row.popup(popups) != nullptr) continue;
    GameObject* go = Node(row.name, root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 640});
    AddImage(go, kPanel);
    row.make(go, popups);
  }
}

void BuildMenuLayer(MenuController& menus) {
  Transform* root = menus.transform();
  if (!menus.CancelClickPlane) {
    GameObject* plane = Fill("CancelClickPlane", root);
    AddImage(plane, Color{0, 0, 0, 0.01f});
    plane->AddComponent<CancelClickPlaneController>();
    plane->SetActive(false);
    menus.CancelClickPlane = plane;
  }
  // The plane catches taps beside the open menu; everything else of the layer (the menus, the
  // speed button the scene may hold) is drawn and hit above it.
  if (GameObject* plane = menus.CancelClickPlane.get()) plane->transform()->SetAsFirstSibling();
  // Menus rest just left of the screen and slide in by their width. Every menu the scene leaves
  // empty: a panel named after its row, put away, with its controller and its screen.
  for (const MenuRow& row : MenuTable()) {
    if (row.menu(menus) != nullptr) continue;
    GameObject* go = Node(row.name, root, {0, 0.5f}, {1, 0.5f}, {0, 0}, {620, 820});
    AddImage(go, kPanel);
    go->SetActive(false);
    row.make(go, menus);
    // A round close button just outside the panel's top-right corner, clear of the cycle arrows.
    GameObject* close = Node("CloseButton", go->transform(), {1, 1}, {0, 1}, {10, 0}, {84, 84});
    AddImage(close, Color{1, 1, 1, 1}, "UI/Close");
    if (auto* b = close->AddComponent<engine::Button>()) engine::BindClick(b, &menus, "OnCloseButton");
  }
  if (!menus.SpeedButton) {
    GameObject* speed = Node("SpeedButton", root, {1, 0.5f}, {0, 0.5f}, {40, -300}, {120, 120});
    AddImage(speed, kGold, "UI/SpeedButton");
    speed->AddComponent<engine::Button>();
    auto* audio = speed->AddComponent<engine::AudioSource>();
    auto* controller = speed->AddComponent<SpeedUpButtonController>();
    controller->ButtonAudio = audio;
    audio->SetLoop(true);
    audio->SetClip(engine::AudioClips::Get("SpeedHum"));
    speed->SetActive(false);
    menus.SpeedButton = speed;
  }
  if (GameObject* speed = menus.SpeedButton.get()) {
    // Drawn over the plane that closes the menus on a tap beside them, so a press reaches it.
    speed->transform()->SetAsLastSibling();
    if (engine::RectTransform* rt = engine::GetRectTransform(speed)) {
      // Rests beyond the right edge; slides 268 units into view beside the menu.
      rt->SetAnchors({1, 0.5f}, {1, 0.5f});
      rt->SetPivot({0, 0.5f});
      rt->SetAnchoredPosition({40, -300});
    }
    if (auto* b = speed->GetComponent<engine::Button>()) engine::BindClick(b, &menus, "OnSpeedButtonDown");
    if (auto* c = speed->GetComponent<SpeedUpButtonController>()) BuildSpeedButtonParts(*c);
  }
}

}  // namespace korvel
