/*
 * Common part of the popups that hold gained resources until they are collected. Hold starts a
 * showing and resets its flags, FillRows lists the gains, TripleIt may double them once, and
 * Collect credits them to the wallet once. With pending set, the save carries a copy from Hold
 * until Collect succeeds, so the gains outlive the popup. DoubleWithVideo finishes in a later
 * callback, which showId_ and collected_ tie to the showing that started it.
 */
#include "ui/gains_popup.h"

#include <string>

#include "bases/resource_wallet.h"
#include "core/game_context.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "services/ad_manager.h"
#include "ui/popup_manager.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"

namespace korvel {

void GainsPopupController::Hold(const ResourceAmounts& values, PopupManager* manager, bool pending) {
  gains = values;
  manager_ = manager;
  collected_ = false;
  doubled_ = false;
  awaitingVideo_ = false;
  pending_ = pending;
  // A new number per showing lets a video callback from an earlier one recognise that it is out of
  // date.
  ++showId_;
  if (pending_) Savegame::Data.PendingGains = gains;
}

void GainsPopupController::Collect() {
  if (collected_) return;
  KorvelSystem* system = KorvelSystem::Instance();
  ResourceWallet* wallet = system != nullptr ? system->GetComponent<ResourceWallet>() : nullptr;
  if (wallet == nullptr) {
    // Left pending in the save (when it is kept there) for the next start to credit.
    engine::Log::Error("No wallet: the popup's gains stay uncollected");
    return;
  }
  // Set before crediting, so a call back into Collect during the wallet change cannot pay twice.
  collected_ = true;
  wallet->ChangeResources(gains);
  // Dropped only once the wallet has been credited; a copy left behind would be credited again at
  // the next start.
  if (pending_) Savegame::Data.PendingGains.reset();
  pending_ = false;
  gains.clear();
}

void GainsPopupController::SaveAndClose() {
  Collect();
  if (PopupManager* m = manager_.get()) m->CloseAll(false);
}

void GainsPopupController::TripleIt() {
  if (collected_ || doubled_) return;
  doubled_ = true;
  // Doubles despite the method's name: 50 becomes 100.
  for (auto& [type, amount] : gains) amount = amount << 1;
  // The saved copy has to follow, or the next start would credit the undoubled amounts.
  if (pending_) Savegame::Data.PendingGains = gains;
}

// True in the gap where the ad is over and its callback has been taken from the ad service but has
// not yet run here. Closing in that gap must not collect, or the doubling would come too late.
bool GainsPopupController::VideoRewardFollows() const {
  if (!awaitingVideo_ || collected_) return false;
  const AdManager* ads = Game().CentralComponent<AdManager>();
  return ads != nullptr && !ads->HasStoredCallback() && !ads->AdIsShowing();
}

void GainsPopupController::OnHide() {
  if (VideoRewardFollows()) return;
  if (pending_ && !collected_) Collect();
}

void GainsPopupController::DoubleWithVideo() {
  if (collected_ || doubled_) return;
  AdManager* ads = Game().CentralComponent<AdManager>();
  if (ads == nullptr || !ads->IsAdAvailable() || ads->AdIsShowing()) return;
  // The callback may run after the popup is destroyed, so it goes through a Ref and checks it for
  // null.
  engine::Ref<GainsPopupController> self(this);
  const uint64_t show = showId_;
  awaitingVideo_ = true;
  ads->ServeVideo([self, show](bool completed, const std::string&) {
    GainsPopupController* popup = self.get();
    // One whose popup has moved on (collected, shown again) finds nothing to double.
    if (popup == nullptr || popup->showId_ != show || popup->collected_) return;
    // Cleared before SaveAndClose, so the OnHide of that close no longer waits for a video.
    popup->awaitingVideo_ = false;
    // An aborted video still collects and closes, just with the plain amounts.
    if (completed) popup->TripleIt();
    popup->SaveAndClose();
  });
}

// Amounts below 1 take no row, and rows left over from a longer earlier list are hidden at the
// end. Gains beyond the rows are logged and not shown, but stay in gains and are still credited.
void GainsPopupController::FillRows(const std::vector<engine::Ref<ResourceDisplayController>>& rows) {
  size_t used = 0;
  for (const auto& [type, amount] : gains) {
    if (amount < 1) continue;
    if (used >= rows.size()) {
      engine::Log::Error("More gains than rows in " + gameObject()->name());
      break;
    }
    ResourceDisplayController* row = rows[used++].get();
    if (row == nullptr) continue;
    row->SetCheckForCosts(false);
    row->gameObject()->SetActive(true);
    row->SetResource(type);
    row->SetAmount(amount);
    row->LoadImage(type);
  }
  for (size_t i = used; i < rows.size(); ++i) {
    if (ResourceDisplayController* row = rows[i].get()) row->gameObject()->SetActive(false);
  }
}

void BuildGainsPopup(GainsPopupController& popup, const char* title) {
  screen::PopupTitle(popup.transform(), title);
  KorvelStandardButton* collect = screen::PopupCloseButton(popup.transform());
  if (engine::Text* label = collect->Label.get()) label->SetText("Collect");
  engine::BindClick(collect->button(), &popup, "SaveAndClose");
}

std::vector<engine::Ref<ResourceDisplayController>> BuildGainRows(engine::Transform* parent, int count,
                                                                  float rowHeight) {
  std::vector<engine::Ref<ResourceDisplayController>> rows;
  for (int i = 0; i < count; ++i) {
    ResourceDisplayController* row = screen::CostRow("Row" + std::to_string(i), parent, {360.0f, rowHeight});
    if (engine::RectTransform* rt = engine::GetRectTransform(row->gameObject())) {
      rt->SetAnchors({0, 1}, {0, 1});
      rt->SetPivot({0, 1});
      // Rows stack downwards from the parent's top left corner: with a height of 40, row 3 sits at
      // y -132.
      rt->SetAnchoredPosition({0, -static_cast<float>(i) * (rowHeight + 4)});
    }
    row->gameObject()->SetActive(false);
    rows.emplace_back(row);
  }
  return rows;
}

}  // namespace korvel
