/*
 * Fills the account-restore popup and hands its two choices to the account services. OnShow has to
 * run before either button, because it stores the credentials that restoring uses and the id that
 * staying uses. Staying ends in a callback that hides the popup, and the close button is bound to
 * the same handler, so closing counts as staying.
 */
#include "ui/account_restore_popup.h"

#include <cstdio>

#include "content/loca.h"
#include "core/game_context.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/data/fields.h"
#include "engine/ui/handlers.h"
#include "engine/ui/text.h"
#include "services/account_restore.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// The device's long date and short time in an English format: "Saturday, December 26, 2026" and
// "5:18 AM".
std::string LongDate(engine::DateTime t) {
  char buf[64];
  // Month counts from 1 and the table from 0: January gives 12 % 12 = 0, December 23 % 12 = 11.
  // The modulo also keeps both indexes inside their tables.
  std::snprintf(buf, sizeof buf, "%s, %s %d, %d", kWeekdays[t.DayOfWeek() % 7], kMonths[(t.Month() + 11) % 12], t.Day(),
                t.Year());
  return buf;
}

// Hours 0 and 12 both show as 12: 0:05 becomes "12:05 AM", 12:05 "12:05 PM" and 13:05 "1:05 PM".
std::string ShortTime(engine::DateTime t) {
  const int hour12 = t.Hour() % 12 == 0 ? 12 : t.Hour() % 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d %s", hour12, t.Minute(), t.Hour() < 12 ? "AM" : "PM");
  return buf;
}

// Replaces the first occurrence only and returns the text unchanged when the key is not in it.
std::string Replace(std::string text, const std::string& key, const std::string& value) {
  if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

}  // namespace

void GameServicesAccountRestorePopupController::describe(engine::Fields& f) {
  f("DescriptionText", DescriptionText)("LoadingSpinner", LoadingSpinner);
}

std::string GameServicesAccountRestorePopupController::Describe(engine::DateTime lastSaved,
                                                                const std::string& lastPlanet) {
  // A save without a planet is described as being on Planet_01.
  const std::string planet = Loca::GetPlanetNameLong(lastPlanet.empty() ? "Planet_01" : lastPlanet);
  std::string text = Replace(kDescriptionFormat, "{0}", planet);
  return Replace(text, "{1}", LongDate(lastSaved) + " " + ShortTime(lastSaved));
}

void GameServicesAccountRestorePopupController::ShowSpinner(bool visible) {
  if (engine::GameObject* spinner = LoadingSpinner.get()) spinner->SetActive(visible);
}

void GameServicesAccountRestorePopupController::OnShow(const std::string& gpId, engine::DateTime lastSaved,
                                                       const std::string& lastPlanet, const std::string& credentials) {
  // Clears a spinner that an earlier showing may have left on.
  ShowSpinner(false);
  Credentials = credentials;
  Gpid = gpId;
  if (engine::Text* text = DescriptionText.get()) text->SetText(Describe(lastSaved, lastPlanet));
}

void GameServicesAccountRestorePopupController::OnRestoreButton() {
  // The spinner appears only if the restore call returns true.
  if (RestoreOtherAccount(Credentials)) ShowSpinner(true);
}

void GameServicesAccountRestorePopupController::OnStayButton() {
  ShowSpinner(true);
  // The callback may run after this popup is gone, so it holds a Ref and checks it instead of
  // capturing this.
  engine::Ref<GameServicesAccountRestorePopupController> self(this);
  KeepThisAccount(Gpid, [self] {
    if (auto* popup = self.get()) popup->ShowSpinner(false);
    if (IPopupManager* popups = Game().Popups()) popups->HideAccountRestorePopup();
  });
}

void BuildAccountRestorePopup(GameServicesAccountRestorePopupController& popup, PopupManager&) {
  screen::PopupTitle(popup.transform(), "Account found");
  engine::BindClick(screen::PopupCloseButton(popup.transform())->button(), &popup, "OnStayButton");
}

}  // namespace korvel
