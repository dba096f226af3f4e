// OfflineProduction: what every base of the loaded planet produces over a span during which the
// simulation did not run, in closed form. Every producer becomes a rate (units per second), the
// rates flow through oil pipes and connector belts from base to base and through the tier-2
// buildings of each base in their order along the main conveyor, and what is left is multiplied by
// the span. Frames are never replayed, so the cost depends on the number of buildings, pipes and
// belts and never on the span.
//
// A component on the central object. Two callers:
//   - the return from the background / a planet load: CalculateOfflineProd(span, true, true, true):
//     offline speed (RemoteConfig.OfflineProductionFactor), ad boost mixed in, limited to the
//     offline storage sizes;
//   - the shop's fast-forward pack: CalculateFastForward(span) = CalculateOfflineProd(span, false,
//     false, true): full speed, no boost, no limit.
// Both move the saved state forward (tier-2 storages and timers, oil-tank fills) when changeStorages
// is set; with it unset nothing saved changes except a NaN tier-2 timer, which is repaired to 0.
// The computation never touches the wallet: the popups credit the result.
//
// Defined results where the arithmetic would break (each documented where it happens):
//   - a span of 0 or below, or content without MaxOfflineTime, counts 0 seconds: nothing is
//     produced and every storage keeps its contents;
//   - an OfflineProductionFactor of 0 or below (or one whose inverse is not finite) with
//     withOfflineFactor also counts 0 seconds; an AdBoostSpeedFactor of 0 or below means no boost;
//   - a cycle of no length (duration 0 or below, or not finite) yields nothing;
//   - no rate, amount or timer written is ever NaN or infinite; whole amounts saturate.
// The global duration factor of ResearchEffectManager is set for the length of one computation
// and set back before it returns, whichever way it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/data/datetime.h"
#include "engine/data/ordered_map.h"
#include "save/savegame.h"

namespace korvel {

class BaseController;
class BuildingModel;
class ContentManager;
class OfflineConnectorBelt;
class ResearchEffectManager;

class OfflineProduction : public engine::Component {
 public:
  using Rates = engine::OrderedMap<ResourceType, double>;
  using BaseRates = engine::OrderedMap<std::string, Rates>;

  // Tank inflow and belt rates below this are treated as no flow (a drain time over a net of 0).
  static constexpr double kNoFlow = 1e-12;

  bool verbose = false;

  ResourceAmounts CalculateOfflineProd(engine::TimeSpan offlineTime, bool withOfflineFactor, bool limitToStorage,
                                       bool changeStorages);
  // The shop's fast-forward pack: full speed, no boost, no storage limit, storages moved forward.
  ResourceAmounts CalculateFastForward(engine::TimeSpan span) { return CalculateOfflineProd(span, false, false, true); }

  // ---- steps of the computation (public for their tests) --------------------------------------
  Rates GetT1ProductionPerSecond(const std::string& baseId, Rates& sourceItemValuesPerPiece, float adBoostPercentage);
  double GetProductionOfT1Building(BuildingModel& model, Rates& sourceItemValuesPerPiece);
  double GetHarvesterProduction(BuildingModel& model);
  void GetAverageBugFarmProductionValue(Rates& sourceItemValuesPerPiece);
  double GetBugFarmProduction(BuildingModel& model);
  void CalcTankStorage(const std::vector<BaseController*>& bases, float adBoostPercentage);
  void CalcConnectorPipes(BaseController& theBase, double seconds, BaseRates& currentProductionAvailable,
                          bool changeStorages, float boostedPercentage);
  void CalcConnectorBelt(OfflineConnectorBelt& belt, const engine::OrderedMap<ResourceType, float>& switchRatios,
                         BaseRates& availablePerSecond, float adBoostedPercentage);
  void FillOilTanks(BaseController& theBase, double seconds, bool changeStorages);
  std::vector<BuildingModel*> OrderBuildingsByMainConveyor(BaseController& theBase);
  std::vector<BuildingModelData*> OrderBuildingTypesByMainConveyor(BaseController& theBase, BuildingId building);
  engine::OrderedMap<BuildingId, std::vector<BuildingModelData*>> GetAllT2BuildingsOfBase(const std::string& baseId);

  // The tier-2 step for the bases of the list, in order.
  void CalcTier2Buildings(const std::vector<BaseController*>& bases, double seconds, BaseRates& availablePerSecond,
                          bool changeStorages, float adBoostPercentage);
  double GetBuildingProductionFromStorage(double seconds, BuildingModelData& modelData, const BuildingDefinition& def,
                                          const std::string& baseId, ResourceAmounts& newStorageAmount,
                                          float& newProductionStateTimer, float adBoostPercentage);
  double GetBuildingProductionWithRobot(double seconds, BuildingModelData& modelData, const BuildingDefinition& def,
                                        const std::string& baseId, const Rates& sourceItemValuesPerPiece,
                                        const Rates& sourceItemsAvailablePerSecond, Rates& takenFromBelt,
                                        ResourceAmounts& newStorageAmount, float& newProductionStateTimer,
                                        float adBoostPercentage);

  // The ad-boost share of a span that ends now: the part of it during which the boost ran (0..1).
  static float AdBoostShare(engine::DateTime now, engine::TimeSpan span, engine::DateTime boostEnd);

  // Working state of the last computation (tests read it).
  const Rates& SourceItemValuesPerPiece() const { return sourceItemValuesPerPiece; }
  const BaseRates& TankStorageAvailable() const { return tankStorageAvailable; }
  const BaseRates& AvailablePerSecond() const { return availablePerSecond_; }
  // What a base holds of a resource at the end of a span of `seconds` after the tier-2 step: the
  // rates it had before that step over the span, plus the whole units its tier-2 buildings made,
  // less what their arms took off the belt. Whole products are thus counted as they were made,
  // never through a rate that rounds them away.
  double AmountAfterTier2(const std::string& baseId, ResourceType r, double seconds) const;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;

 private:
  bool FetchManagers();
  // A rate r mixed with the boost share: r(1 - ab) + r ab f.
  double MixRate(double r, float ab) const;
  // A cycle duration d mixed with the boost share: (1 - ab) d + d ab / f.
  float MixDuration(float d, float ab) const;

  ContentManager* content = nullptr;
  ResearchEffectManager* researchEffects = nullptr;
  engine::Ref<ContentManager> contentRef_;
  engine::Ref<ResearchEffectManager> researchRef_;
  BaseRates tankStorageAvailable;
  Rates sourceItemValuesPerPiece;
  BaseRates availablePerSecond_;
  // The tier-2 step's books, per base: the rates before it, the whole units made and the units
  // taken off the belt over the span.
  BaseRates ratesBeforeTier2_;
  engine::OrderedMap<std::string, ResourceAmounts> tier2Made_;
  BaseRates tier2Taken_;
  std::vector<BaseController*> bases_;
  float boostFactor_ = 1;
  bool loggedMissingLinks_ = false;
};

}  // namespace korvel
