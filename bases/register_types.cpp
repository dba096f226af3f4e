#include "core/registration.h"

#include "bases/base_controller.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"

namespace korvel {

void RegisterBasesTypes(engine::ComponentRegistry& r) {
  r.Add<ResourceWallet>("ResourceWallet");
  r.Add<ResearchEffectManager>("ResearchEffectManager");
  r.Add<BaseController>("BaseController");
}

}  // namespace korvel
