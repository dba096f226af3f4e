/*
 * Makes this module's components known to the engine's registry under string names, and ties two
 * button methods to their types as named handlers. RegisterEventsTypes is the entry point and
 * calls the file-local helper for the UFO, wreck, gem and site types. The strings are lookup keys,
 * so renaming a class does not by itself change the name that data uses.
 */
#include "core/registration.h"

#include "events/bug_farm_controller.h"
#include "events/bug_manager.h"
#include "events/crystal_sites.h"
#include "events/premium_collectable_controller.h"
#include "events/random_events_manager.h"
#include "events/ufo_controller.h"
#include "events/ufo_crash_reward_display.h"
#include "events/wreck_collider.h"
#include "engine/ui/handlers.h"

namespace korvel {

namespace {

// The UFO's parts, the wreck, the reward label and the gems' catch button.
void RegisterUfoAndGemTypes(engine::ComponentRegistry& r) {
  r.Add<UfoClickHandler>("UfoClickHandler");
  r.Add<UFOHoverPoint>("UFOHoverPoint");
  // UfoCrashRewardDisplayController::DefaultTemplate names this type by the same string in its
  // JSON, so the two must change together.
  r.Add<UfoCrashRewardDisplayController>("UfoCrashRewardDisplayController");
  r.Add<WreckCollider>("WreckCollider");
  r.Add<GemCatcherUIButtonController>("GemCatcherUIButtonController");
  r.Add<CrystalFieldController>("CrystalFieldController");
  r.Add<CrystalSiteManager>("CrystalSiteManager");
  r.Add<MiningSiteManager>("MiningSiteManager");
  ENGINE_REGISTER_HANDLER(r, korvel::GemCatcherUIButtonController, OnButtonClick);
}

}  // namespace

void RegisterEventsTypes(engine::ComponentRegistry& r) {
  r.Add<RandomEventsManager>("RandomEventsManager");
  ENGINE_REGISTER_HANDLER(r, korvel::RandomEventsManager, OnAnomalyButton);
  r.Add<BugManager>("BugManager");
  r.Add<BugFarmController>("BugFarmController");
  r.Add<PremiumCollectableController>("PremiumCollectableController");
  r.Add<UfoController>("UfoController");
  RegisterUfoAndGemTypes(r);
}

}  // namespace korvel
