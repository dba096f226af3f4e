/*
 * Drives a retry countdown from one float, tryAgainIn, which the show call, the frame update and
 * the retry all write. OnShow starts it, Update prints and lowers it, and TryAgain asks
 * KorvelSystem to send the savegame and refills the count from the system's timer, so the cycle
 * repeats without another OnShow. The label and button references are set by the build function;
 * where one is missing, that step is skipped.
 */
#include "ui/no_internet_popup.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "engine/ui/selectable.h"
#include "ui/korvel_standard_button.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void NoInternetPopupController::OnShow(float seconds) {
  ++shows;
  tryAgainTime = seconds;
  if (KorvelStandardButton* button = TryAgainButton.get()) button->SetActive(true);
  tryAgainIn = seconds;
  WriteTime();
  engine::Log::Info("No-internet popup shown, next try in " + std::to_string(static_cast<int>(seconds)) + " s");
}

void NoInternetPopupController::WriteTime() {
  engine::Text* text = RetryInTimeText.get();
  if (text == nullptr) return;
  // Whole seconds, halves to even, as hours:minutes:seconds.
  const long total = std::max(0L, static_cast<long>(std::nearbyint(tryAgainIn)));
  // For example 3725.4 rounds to 3725 and prints 01:02:05. Hours do not wrap at 24, so 90000
  // seconds print 25:00:00.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", total / 3600, (total / 60) % 60, total % 60);
  text->SetText(buffer);
}

void NoInternetPopupController::Update() {
  // Only the exact value -1 means stopped. A running count is not mistaken for it, because one
  // that falls to zero or below goes through TryAgain in the same frame, which overwrites it.
  if (tryAgainIn == -1.0f) return;
  WriteTime();
  tryAgainIn -= engine::Time::deltaTime();
  if (tryAgainIn <= 0) TryAgain();
}

void NoInternetPopupController::TryAgain() {
  if (KorvelStandardButton* button = TryAgainButton.get()) button->SetActive(false);
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) {
    tryAgainIn = -1;
    return;
  }
  engine::Log::Info("No-internet popup: trying the upload again");
  system->DoSendSavegame();
  // Read after the send call, so a wait changed by that call is picked up; the label shows it from
  // the next Update.
  tryAgainIn = system->GetSaveTryAgainTimer();
}

void NoInternetPopupController::describe(engine::Fields& f) {
  f("RetryInTimeText", RetryInTimeText)("TryAgainButton", TryAgainButton);
}

void BuildNoInternetPopup(NoInternetPopupController& popup, PopupManager&) {
  using namespace screen;
  engine::Transform* root = popup.transform();
  PopupTitle(root, "No connection");
  TextAt("Explanation", root, {0.5f, 1}, {0.5f, 1}, {0, -120}, {900, 120},
         "Your progress could not be saved. Please check your internet connection.", kSmallFont, Color::White(),
         engine::TextAnchor::MiddleCenter);
  TextAt("RetryInLabel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {900, 50}, "Next try in", kSmallFont, kDim,
         engine::TextAnchor::MiddleCenter);
  popup.RetryInTimeText = TextAt("RetryInTimeText", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {900, 70}, "00:00:00",
                                 44, kGold, engine::TextAnchor::MiddleCenter);
  KorvelStandardButton* retry = StandardButton("TryAgainButton", root, {0.5f, 0}, {0.5f, 0}, {0, 30}, {420, 100},
                                               "Try again", &popup, "OnTryAgainButton");
  retry->SetActive(true);
  popup.TryAgainButton = retry;
}

}  // namespace korvel
