// One reset of every process-wide owner of the simulation, for test fixtures: they call it first
// in SetUp (and again in TearDown) and then bind only what they need.
//
//   void SetUp() override {
//     korvel::testing::ResetProcessState();
//     NetworkManager::SetRealtimeSource([this] { return clock().Now(); });
//   }
//
// It resets the savegame's state (live data, flags, services), the content store's and the
// network manager's services records, the network session and the backend client's queue and
// settings, the pending restore credentials, the reports of gems spent and the game context of
// the current runtime (every binding dropped, the content's and the save's queries pointed at it
// again).
#pragma once

#include "backend/backend_client.h"
#include "backend/backend_settings.h"
#include "backend/network_manager.h"
#include "bases/premium_spent.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "save/savegame.h"
#include "services/game_services_manager.h"

namespace korvel::testing {

inline void ResetProcessState() {
  Savegame::state = {};
  ContentManager::services = {};
  NetworkManager::services = {};
  NetworkManager::ResetProcessState();
  NetworkManager::SetRealtimeSource(nullptr);
  BackendClient::Reset();
  SetBackendSettings({});
  GameServicesManager::PendingRestoreCredentials().reset();
  PremiumSpentReports().clear();
  if (GameContext* context = GameContext::Bound()) {
    context->Unbind();
    context->BindQueries();
  }
}

}  // namespace korvel::testing
