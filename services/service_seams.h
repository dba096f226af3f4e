// What the services reach of the interface, the shop and the wallet. Those parts are built
// elsewhere; until their components are bound here, each call falls back to the least behaviour
// the services need (below), so the services run headless and in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "content/enums.h"
#include "engine/data/datetime.h"

namespace korvel {

struct ServiceSeams {
  // PopupManager::CloseAll(skipQueue). Unbound: nothing to close.
  std::function<void(bool)> closeAllPopups;
  // PopupManager::ShowAccountRestorePopup(gpId, lastSaved, lastPlanet, credentials). Unbound:
  // the conflict is logged and not shown.
  std::function<void(const std::string&, engine::DateTime, const std::string&, const std::string&)>
      showAccountRestorePopup;
  // PopupManager::HideAccountRestorePopup().
  std::function<void()> hideAccountRestorePopup;
  // HUDController::HideWatchVideoForGemsButton().
  std::function<void()> hideWatchVideoForGemsButton;
  // ShopManager::ResetGemVideoTimer, GetVideoTimer, GetAvailableVideosToday. Unbound: no timer
  // (0 seconds), and the day's count from the save's shop record.
  std::function<void()> resetGemVideoTimer;
  std::function<float()> videoTimer;
  std::function<int()> availableVideosToday;
  // ResourceWallet::ChangeResources(type, amount). Unbound: the save's wallet record changes.
  std::function<void(ResourceType, int64_t)> changeResources;
};

// The one binding, set once at start by whoever owns those parts; tests assign a fresh record.
ServiceSeams& Seams();

// Calls with the fallbacks above.
void CloseAllPopups(bool skipQueue);
int AvailableGemVideosToday();
float GemVideoTimer();
void ResetGemVideoTimer();
void ChangeResources(ResourceType type, int64_t amount);

}  // namespace korvel
