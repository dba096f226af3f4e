/*
 * Tracks which planet is bound, the bases it lists and which base is active. Bind fills this state
 * from the scene record, MarkLoaded raises the flags once loading is complete, and Remove lets go
 * of the record and the active base. The lookups resolve the planet reference on each call and
 * fall back to null, None or a shared string when there is none.
 */
#include "core/planet_binding.h"

#include "bases/base_controller.h"
#include "events/bug_manager.h"

namespace korvel {

namespace {

// GetCurrentPlanetID returns a reference, so the answer without a planet needs an object that
// outlives the call.
const std::string kNoPlanet;

// isBuildingBuyable answers from this list alone: an id missing here is not buyable, whatever else
// is defined for it.
constexpr BuildingId kBuyable[] = {
    BuildingId::IronDriller,       BuildingId::IronMelter,     BuildingId::HarvesterStation,
    BuildingId::SulfurMiner,       BuildingId::OilJack,        BuildingId::DroneHangar,
    BuildingId::MachinePartsPress, BuildingId::Factory,        BuildingId::SolarPanels,
    BuildingId::RadarStation1,     BuildingId::RadarStation2,  BuildingId::RadarStation3,
    BuildingId::RadarStation4,     BuildingId::ConnectorBelt,  BuildingId::OilTankExtension,
    BuildingId::ConnectorPipe,     BuildingId::BugFarm,        BuildingId::FermentationTank,
    BuildingId::MercuryMine,       BuildingId::SpaceCraft,     BuildingId::NuclearPowerPlant,
    BuildingId::NuclearSubPlant,   BuildingId::ConnectorBeltSD};

}  // namespace

PlanetBinding::PlanetBinding() {
  for (BuildingId id : kBuyable) buyable_.insert(static_cast<int>(id));
}

// The planet must not be null here, unlike in BindForTesting. The loaded flag is left alone, so
// IsPlanetLoaded turns true only with MarkLoaded.
void PlanetBinding::Bind(PlanetSceneSystem* planet) {
  planet_ = planet;
  baseRefs_ = planet->Bases;
  bases_.clear();
  for (const auto& ref : baseRefs_) {
    // References that resolve to nothing are skipped, so three references with one dead give two
    // pointers. GetBase relies on this and dereferences each entry unchecked.
    if (BaseController* b = ref.get()) bases_.push_back(b);
  }
  // Set directly, so OnActiveBaseChanged is not raised for the start base.
  active_ = planet->StartBase.get();
}

void PlanetBinding::BindForTesting(PlanetSceneSystem* planet, const std::vector<BaseController*>& bases, bool loaded) {
  planet_ = planet;
  bases_ = bases;
  active_ = planet != nullptr ? planet->StartBase.get() : nullptr;
  loaded_ = loaded;
}

void PlanetBinding::MarkLoaded(bool startup) {
  loaded_ = true;
  // Remove does not reset this one; EverLoaded stays true across planet changes.
  everLoaded_ = true;
  startup_ = startup;
}

void PlanetBinding::Remove() {
  planet_ = nullptr;
  loaded_ = false;
  startup_ = false;
  active_ = nullptr;
}

void PlanetBinding::SetActiveBaseController(BaseController* base) {
  if (base == nullptr) return;
  // Assigned before the event, so listeners asking for the active base already get the new one.
  // Passing the current base again raises the event too.
  active_ = base;
  OnActiveBaseChanged.Raise(base);
}

bool PlanetBinding::HasAnyBuildings() const {
  PlanetSceneSystem* planet = planet_.get();
  BaseController* start = planet != nullptr ? planet->StartBase.get() : nullptr;
  return start != nullptr && start->GetProductionBuildingCount() > 0;
}

void PlanetBinding::ShowBackground() {
  PlanetSceneSystem* planet = planet_.get();
  if (planet == nullptr) return;
  if (engine::GameObject* bg = planet->Background.get()) bg->SetActive(true);
}

IBugSpawner* PlanetBinding::BugSpawner() const {
  PlanetSceneSystem* planet = planet_.get();
  return planet != nullptr ? planet->BugSpawner.get() : nullptr;
}

const std::string& PlanetBinding::GetCurrentPlanetID() const {
  PlanetSceneSystem* planet = planet_.get();
  return planet != nullptr ? planet->PlanetID : kNoPlanet;
}

BaseController* PlanetBinding::GetBase(const std::string& baseId) const {
  for (BaseController* b : bases_) {
    if (b->BaseID == baseId) return b;
  }
  return nullptr;
}

EnergyUsageType PlanetBinding::GetActiveEnergySystem() const {
  PlanetSceneSystem* planet = planet_.get();
  return planet != nullptr ? planet->EnergyUsage : EnergyUsageType::None;
}

}  // namespace korvel
