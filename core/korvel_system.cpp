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

int KorvelSystem::GetBaseProductionBuildingCount(const std::string& baseId) const {
  for (const auto& [id, count] : productionBuildingsPerBase) {
    if (id == baseId) return count;
  }
  return 0;
}

}  // namespace korvel
