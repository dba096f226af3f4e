/*
 * Holds one backend message while its popup is up, claims it on OK and pays its gifts into the
 * wallet once the claim succeeds. OnShow copies the message into message_, OnOkayButton sends the
 * claim, and OnClaimed ends the attempt: it drops the copy, has the HUD check its message button
 * and closes the popups. claiming_ is set from the claim until its reply. BuildServerMessagePopup
 * creates the slots that OnShow fills, so it has to run first.
 */
#include "ui/server_message_popup.h"

#include "backend/network_manager.h"
#include "bases/resource_wallet.h"
#include "core/korvel_system.h"
#include "engine/data/json.h"
#include "engine/ui/selectable.h"
#include "ui/hud_controller.h"
#include "ui/loading_spinner.h"
#include "ui/popup_manager.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {
constexpr int kGiftSlots = 3;
}  // namespace

void ServerMessagePopupController::OnShow(const ServerMessage& message) {
  ++shows;
  message_ = message;
  messageId = message.ID;
  claiming_ = false;
  if (engine::GameObject* spinner = LoadingSpinner.get()) spinner->SetActive(false);
  if (engine::Text* text = MessageText.get()) text->SetText(message.Text);
  const std::vector<ResValue> items = message.Items.value_or(std::vector<ResValue>{});
  // Slots and items pair up by index. With two items and three slots, slots 0 and 1 are filled and
  // slot 2 is hidden; an item past the last slot is not drawn, yet OnClaimed still pays it.
  for (size_t i = 0; i < ResourceDisplays.size(); ++i) {
    ServerMessageResourceDisplay* slot = ResourceDisplays[i].get();
    if (slot == nullptr) continue;
    const bool shown = i < items.size();
    slot->gameObject()->SetActive(shown);
    if (!shown) continue;
    if (engine::Image* icon = slot->Icon.get()) {
      icon->SetSprite("ResIcons/" + std::string(engine::EnumName(items[i].Resource)));
    }
    if (engine::Text* value = slot->Value.get()) value->SetText(std::to_string(items[i].Value));
  }
}

void ServerMessagePopupController::OnOkayButton() {
  if (!message_ || claiming_) return;
  NetworkManager* net = NetworkManager::Instance();
  if (net == nullptr) {
    OnClaimed(0);  // nothing to claim with: the popup closes, the message stays offered
    return;
  }
  // The flag and the spinner are set before the call, so a reply delivered from inside
  // ClaimMessage would still find them set and clear them.
  claiming_ = true;
  if (engine::GameObject* spinner = LoadingSpinner.get()) spinner->SetActive(true);
  engine::Ref<ServerMessagePopupController> self(this);
  net->ClaimMessage(message_->ID, [self](ResponseObject& response) {
    if (ServerMessagePopupController* popup = self.get()) popup->OnClaimed(static_cast<int>(response.StatusCode));
  });
}

void ServerMessagePopupController::OnClaimed(int statusCode) {
  claiming_ = false;
  if (engine::GameObject* spinner = LoadingSpinner.get()) spinner->SetActive(false);
  if (statusCode == 200 && message_) {
    ResourceAmounts gifts;
    // Adds up instead of assigning, so a message that lists one resource twice, say 50 and 70,
    // pays 120.
    for (const ResValue& item : message_->Items.value_or(std::vector<ResValue>{})) gifts[item.Resource] += item.Value;
    if (ResourceWallet* wallet = KorvelSystem::CurrentWallet()) wallet->ChangeResources(gifts);
  }
  // Dropped only after the gifts are read, and on failure too: a second OnOkayButton or OnClaimed
  // without a new OnShow then pays nothing.
  message_.reset();
  if (HUDController* hud = HUDController::Instance()) hud->CheckServerMessageButton();
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    if (IPopupManager* popups = system->Popups.get()) popups->CloseAll(false);
  }
}

void ServerMessagePopupController::describe(engine::Fields& f) {
  f("MessageText", MessageText)("ResourceDisplays", ResourceDisplays)("LoadingSpinner", LoadingSpinner);
}

void BuildServerMessagePopup(ServerMessagePopupController& popup, PopupManager&) {
  using namespace screen;
  engine::Transform* root = popup.transform();
  PopupTitle(root, "Message");
  popup.MessageText = TextAt("MessageText", root, {0.5f, 1}, {0.5f, 1}, {0, -110}, {900, 200}, "", kSmallFont,
                             Color::White(), engine::TextAnchor::UpperCenter);
  for (int i = 0; i < kGiftSlots; ++i) {
    // Centres the row on the popup: the three slots land at -260, 0 and 260, and at 240 wide they
    // leave gaps of 20.
    const float x = (static_cast<float>(i) - (kGiftSlots - 1) / 2.0f) * 260.0f;
    GameObject* slot = Node("Gift" + std::to_string(i), root, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, -40}, {240, 90});
    auto* display = slot->AddComponent<ServerMessageResourceDisplay>();
    display->Icon = IconAt("Icon", slot->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 80);
    display->Value = TextAt("Value", slot->transform(), {0, 0.5f}, {0, 0.5f}, {90, 0}, {150, 80}, "0", kFont, kGold);
    slot->SetActive(false);
    popup.ResourceDisplays.emplace_back(display);
  }
  GameObject* spinner = Node("LoadingSpinner", root, {0.5f, 0}, {0.5f, 0}, {260, 80}, {64, 64});
  auto* spin = spinner->AddComponent<LoadingSpinnerController>();
  spin->Spinner = AddImage(spinner, kGold, nullptr, false);
  spinner->SetActive(false);
  popup.LoadingSpinner = spinner;
  KorvelStandardButton* ok = PopupCloseButton(root);
  engine::BindClick(ok->button(), &popup, "OnOkayButton");
}

}  // namespace korvel
