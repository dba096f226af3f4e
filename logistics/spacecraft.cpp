/*
 * Moves fuel from the wallet into the spacecraft's save record and drives the rocket's climb. Fill
 * compares the definition's need with the record, has the wallet pay and only then raises the
 * saved amount, which Filled and IsComplete read back. On the scene side, Launch sets the flag
 * that Update waits for before it moves the model.
 */
#include "logistics/spacecraft.h"

#include <algorithm>

#include "bases/resource_wallet.h"
#include "engine/core/component_registry.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"

namespace korvel {

int64_t SpacecraftFuel::Filled(const SpacecraftData* fuel, ResourceType resource) {
  if (fuel == nullptr) return 0;
  auto it = fuel->Fuel.find(resource);
  return it == fuel->Fuel.end() ? 0 : it->second;
}

bool SpacecraftFuel::IsComplete(const BuildingDefinition& definition, const SpacecraftData* fuel) {
  if (!definition.Fuel) return true;
  return std::all_of(definition.Fuel->begin(), definition.Fuel->end(),
                     [fuel](const auto& need) { return Filled(fuel, need.first) >= need.second; });
}

int64_t SpacecraftFuel::Fill(const BuildingDefinition& definition, SpacecraftData& fuel, ResourceWallet& wallet,
                             ResourceType resource) {
  if (!definition.Fuel) return 0;
  auto need = definition.Fuel->find(resource);
  if (need == definition.Fuel->end()) return 0;
  // An existing amount is kept and a first fill starts from 0. The reference points into the
  // record, so the assignment at the end is the save-side change.
  int64_t& filled = fuel.Fuel.try_emplace(resource, 0).first->second;
  // A record edited beyond the need (or below 0) must neither pay the player back nor charge twice.
  const int64_t missing = std::max<int64_t>(0, static_cast<int64_t>(need->second) - std::max<int64_t>(0, filled));
  // With a need of 100, 30 filled and 50 in the wallet, 70 are missing and 50 move; with 90 in the
  // wallet, 70 move and the fuel is complete.
  const int64_t amount = std::min(std::max<int64_t>(0, wallet.GetResource(resource)), missing);
  if (amount <= 0) return 0;
  ResourceAmounts cost;
  cost.insert_or_assign(resource, amount);
  // The wallet pays before the record changes, so a refused payment leaves the fuel as it was.
  if (!wallet.RemoveResources(cost)) return 0;
  // A record of -5 was counted as 0 when the missing amount was worked out, so it is raised to 0
  // here too; otherwise a full fill would end 5 short.
  filled = std::max<int64_t>(0, filled) + amount;
  return amount;
}

void SpacecraftController::describe(engine::Fields& f) {
  f("Fire", Fire)("Smoke", Smoke)("SpacecraftModel", SpacecraftModel)("LookAtPoint", LookAtPoint)(
      "IsLaunched", IsLaunched)("Speed", Speed);
}

// Launch has to come after this, or the effects it switched on would go off again.
void SpacecraftController::Start() {
  if (engine::GameObject* fire = Fire.get()) fire->SetActive(false);
  if (engine::GameObject* smoke = Smoke.get()) smoke->SetActive(false);
}

engine::VibrationPattern SpacecraftController::LaunchPattern() {
  static constexpr int kAmplitudes[] = {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 160, 100, 60};
  engine::VibrationPattern pattern;
  // Each strength adds a zero-length silent step and a 200 ms pulse, which keeps both lists
  // equally long and the pulses back to back.
  for (int amplitude : kAmplitudes) {
    pattern.timingsMs.push_back(0);
    pattern.amplitudes.push_back(0);
    pattern.timingsMs.push_back(200);
    pattern.amplitudes.push_back(amplitude);
  }
  pattern.timingsMs.push_back(0);
  pattern.amplitudes.push_back(0);
  pattern.repeatIndex = -1;
  return pattern;
}

void SpacecraftController::Launch() {
  if (IsLaunched) return;
  if (engine::GameObject* fire = Fire.get()) fire->SetActive(true);
  if (engine::GameObject* smoke = Smoke.get()) smoke->SetActive(true);
  IsLaunched = true;
  if (engine::IVibration* vibration = engine::GetPlatform().vibration) vibration->Vibrate(LaunchPattern());
}

void SpacecraftController::Update() {
  if (!IsLaunched) return;
  Speed += kAcceleration * engine::Time::deltaTime();
  if (engine::GameObject* rocket = SpacecraftModel.get()) {
    rocket->transform()->Translate({0.0f, Speed, 0.0f}, true);
  }
}

}  // namespace korvel
