#include "core/korvel_system.h"

namespace korvel {

namespace {
KorvelSystem* g_instance = nullptr;
}

KorvelSystem* KorvelSystem::Instance() { return g_instance; }

KorvelSystem::KorvelSystem() {
  if (g_instance == nullptr) g_instance = this;
}

KorvelSystem::~KorvelSystem() {
  if (g_instance == this) g_instance = nullptr;
}

engine::AsyncOperation KorvelSystem::LoadPlanet(const std::string& planetId, bool isPlanetChange) {
  engine::AsyncOperation op = engine::SceneManager::LoadSceneAsync(planetId, engine::LoadSceneMode::Additive);
  planetLoaded = false;
  planetLoad_ = op.OnCompleted([this, planetId, isPlanetChange](const engine::AsyncOperation& done) {
    if (done.failed()) return;
    currentPlanetId = planetId;
    planetLoaded = true;
    OnPlanetLoaded.Raise(!isPlanetChange);
  });
  return op;
}

int KorvelSystem::GetBaseProductionBuildingCount(const std::string& baseId) const {
  for (const auto& [id, count] : productionBuildingsPerBase) {
    if (id == baseId) return count;
  }
  return 0;
}

}  // namespace korvel
