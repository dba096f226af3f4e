/*
 * Gives the content records their JSON mapping and the small calculations that read them. Each
 * describe() pairs key texts with members, so a record's JSON shape is set here and nowhere else
 * in the record. The upgrade methods turn a level into a position in the ascending threshold list
 * and read the parallel lists at that position. The quest methods build on one another:
 * GetHaveProgress fetches a raw count from the savegame or the bound game queries, and the reached
 * test, the shown pair and the fraction derive from it. Nothing is cached, so quest answers follow
 * the live state on each call.
 */
#include "content/definitions.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "content/content_manager.h"
#include "save/savegame.h"

namespace korvel {

namespace {

// Index of the first threshold above `level`; the list size when there is none.
std::size_t NextThreshold(const std::vector<int>& ranges, int level) {
  // A threshold equal to the level counts as reached, hence <= in the scan. In an ascending list
  // the index is also the number of thresholds reached: for {10, 25, 50}, level 25 gives 2 and
  // level 60 gives 3, the list size. An unsorted list would stop the scan too early.
  std::size_t i = 0;
  while (i < ranges.size() && ranges[i] <= level) ++i;
  return i;
}

// Shortest digits that read back to the same float, in plain decimal
// notation (no exponent): 100000 stays "100000", 0.00001 stays "0.00001".
std::string FloatText(float v) {
  // 64 characters hold any float in plain notation: the largest needs 39 digits, and the tiniest
  // stay below 50 characters including their leading zeros.
  char buf[64];
  // to_chars writes no terminating zero, so the string is built from the range up to res.ptr.
  auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("NaN");
}

// Saturates before narrowing, so 3000000000 becomes 2147483647 instead of wrapping to a negative
// count.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// The quoted keys are the content format: renaming a member is harmless while its key text stays,
// but changing the text breaks the match with existing content.
void BuildingDefinition::describe(engine::Fields& f) {
  f("Id", Id)("Type", Type)("Costs", Costs)("Name", Name)("BuyDescription", BuyDescription)("InfoText", InfoText)(
      "TextModifiers", TextModifiers)("DefaultRecipe", DefaultRecipe)("ChoosableRecipe", ChoosableRecipe)(
      "StorageCapacity", StorageCapacity)("EnergyUsage", EnergyUsage)("EnergyProvision", EnergyProvision)(
      "OfflineStorageIncrease", OfflineStorageIncrease)("HarvesterBaseSlots", HarvesterBaseSlots)(
      "CollectionDuration", CollectionDuration)("DriveSpeed", DriveSpeed)("UnlockBuilding", UnlockBuilding)(
      "UnlockType", UnlockType)("TankStorage", TankStorage)("TankResource", TankResource)(
      "CalcCostOverAllBases", CalcCostOverAllBases)("Fuel", Fuel);
}

void ProductionRecipeDefinition::describe(engine::Fields& f) {
  f("ID", ID)("ProducedItem", ProducedItem)("ConsumedItems", ConsumedItems)("ProductionDuration", ProductionDuration)(
      "ProductionAmount", ProductionAmount);
}

void UpgradeRewardDefinition::describe(engine::Fields& f) {
  f("Costs", Costs)("LevelRanges", LevelRanges)("Effects", Effects)("EffectValues", EffectValues);
}

// With thresholds {10, 25, 50}, level 5 gives (0, 10), level 25 gives (25, 50) and level 60 gives
// (50, 50).
std::pair<int, int> UpgradeRewardDefinition::GetLastAndNextUpgradeLevel(int level) const {
  // Must come first: back() below is undefined on an empty list.
  if (!LevelRanges || LevelRanges->empty()) return {0, 0};
  const auto& ranges = *LevelRanges;
  const std::size_t i = NextThreshold(ranges, level);
  if (i == ranges.size()) return {ranges.back(), ranges.back()};
  if (i == 0) return {0, ranges[0]};
  return {ranges[i - 1], ranges[i]};
}

// The next threshold's index picks both the effect and its value, so it is checked against all
// three lists before any is read.
std::optional<std::pair<ResearchEffectType, double>> UpgradeRewardDefinition::GetNextUpgradeReward(int level) const {
  if (!LevelRanges || !Effects || !EffectValues) return std::nullopt;
  const std::size_t i = NextThreshold(*LevelRanges, level);
  if (i >= LevelRanges->size() || i >= Effects->size() || i >= EffectValues->size()) return std::nullopt;
  return std::make_pair((*Effects)[i], static_cast<double>((*EffectValues)[i]));
}

// Adds up the values of every reached threshold whose effect matches, not just the latest one.
// With thresholds {10, 25, 50}, matching values {50, 100, 200} and level 30, the sum is 150:
// returned as 150, or as the multiplier 2.5 when isPercentage is set. With no match or a missing
// list the result is neutral, 0 or 1.
float UpgradeRewardDefinition::GetTotalBonusFactor(int level, ResearchEffectType type, bool isPercentage) const {
  float s = 0;
  if (LevelRanges && Effects && EffectValues) {
    const auto& ranges = *LevelRanges;
    for (std::size_t j = 0; j < ranges.size() && ranges[j] <= level; ++j) {
      if (j < Effects->size() && j < EffectValues->size() && (*Effects)[j] == type) s += (*EffectValues)[j];
    }
  }
  return isPercentage ? (s + 100.0f) / 100.0f : s;
}

// Grants 1000 per reached threshold whatever its effect is; level 30 on {10, 25, 50} gives 2000.
int UpgradeRewardDefinition::GetStorageBonus(int level) const {
  if (!LevelRanges) return 0;
  return static_cast<int>(NextThreshold(*LevelRanges, level)) * 1000;
}

void ArtifactEffect::describe(engine::Fields& f) {
  f("Values", Values)("EffectDescription", EffectDescription)("DisplayUnit", DisplayUnit)(
      "EffectValueType", EffectValueType)("EffectType", EffectType)("AffectedResource", AffectedResource)(
      "AffectedBuilding", AffectedBuilding);
}

void ArtifactDefinition::describe(engine::Fields& f) {
  f("Id", Id)("Name", Name)("Effects", Effects)("UnlockBases", UnlockBases);
}

void DroneDestinationDefinition::describe(engine::Fields& f) { f("ID", ID)("Resources", Resources); }

void UnlockDefinition::describe(engine::Fields& f) {
  f("UnlockType", UnlockType)("BaseId", BaseId)("Building", Building)("UnlockedResources", UnlockedResources)(
      "UnlockedRecipes", UnlockedRecipes)("UnlockedDroneDestination", UnlockedDroneDestination);
}

void CameraBounds::describe(engine::Fields& f) {
  f("unlockOnStartup", unlockOnStartup)("unlockOnTutorialStep", unlockOnTutorialStep)("left", left)("right", right)(
      "top", top)("bottom", bottom)("baseid", baseid);
}

std::string CameraBounds::ToString() const {
  return "base: " + baseid.value_or(std::string()) + "top: " + FloatText(top) + " bottom: " + FloatText(bottom) +
         " left: " + FloatText(left) + " right: " + FloatText(right);
}

void ResearchDefinition::describe(engine::Fields& f) {
  f("Id", Id)("Type", Type)("EffectType", EffectType)("AffectedResource", AffectedResource)(
      "AffectedBuilding", AffectedBuilding)("MaxLevel", MaxLevel)("DisplayType", DisplayType)("Title", Title)(
      "Description", Description)("Costs", Costs)("Bonus", Bonus);
}

void PremiumPurchasable::describe(engine::Fields& f) {
  f("ID", ID)("GemPrice", GemPrice)("FastForwardSeconds", FastForwardSeconds)("Name", Name)("Description", Description);
}

// Only DiscordInviteLink is optional, so for the other settings a reader can't tell an absent key
// from an explicit zero or false.
void RemoteConfig::describe(engine::Fields& f) {
  f("MaxOfflineTime", MaxOfflineTime)("PremiumPriceOfflineProd", PremiumPriceOfflineProd)(
      "OfflineStorageIncreasePerLevelBought", OfflineStorageIncreasePerLevelBought)(
      "OfflineStorageIncreasePremiumPrice", OfflineStorageIncreasePremiumPrice)("GemRewardForVideo", GemRewardForVideo)(
      "UseGameAnalytics", UseGameAnalytics)("UseOwnAnalytics", UseOwnAnalytics)(
      "GlobalGemSpawnChance", GlobalGemSpawnChance)("GlobalManualGemSpawnChance", GlobalManualGemSpawnChance)(
      "SolarPanelGemPrice", SolarPanelGemPrice)("DiscordInviteLink", DiscordInviteLink)(
      "AnomalyResourceBoost", AnomalyResourceBoost)("AnomalySpeedFactor", AnomalySpeedFactor)(
      "UFOCooldown", UFOCooldown)("AnomalyCooldown", AnomalyCooldown)("DroneRewardFactorShort", DroneRewardFactorShort)(
      "DroneRewardFactorMedium", DroneRewardFactorMedium)("DroneRewardFactorLong", DroneRewardFactorLong)(
      "DroneArtifactChanceShort", DroneArtifactChanceShort)("DroneArtifactChanceMedium", DroneArtifactChanceMedium)(
      "DroneArtifactChanceLong", DroneArtifactChanceLong)("ShopSmallArtifactPrice", ShopSmallArtifactPrice)(
      "ShopLargeArtifactPrice", ShopLargeArtifactPrice)("OfflineProductionFactor", OfflineProductionFactor)(
      "AdBoostSpeedFactor", AdBoostSpeedFactor)("AdBoostDuration", AdBoostDuration);
}

void QuestDefinition::describe(engine::Fields& f) {
  f("ID", ID)("Name", Name)("Description", Description)("Priority", Priority)("Reward", Reward)(
      "ArtifactReward", ArtifactReward)("Type", Type)("Building", Building)("Research", Research)("Resource", Resource)(
      "Value", Value)("Requirements", Requirements);
}

// Prerequisites must be claimed, not merely reached. An empty list passes all_of and so acts like
// an absent one.
bool QuestDefinition::CheckAvailable() const {
  if (Savegame::IsQuestClaimed(ID)) return false;
  if (!Requirements) return true;
  return std::all_of(Requirements->begin(), Requirements->end(),
                     [](QuestId required) { return Savegame::IsQuestClaimed(required); });
}

// A missing save record or unbound game counts as 0, which differs from the -1 of a type that has
// no counter.
int QuestDefinition::GetHaveProgress() const {
  const auto& progress = Savegame::Data.Progress;
  const IGameQueries* game = ContentManager::services.game;
  switch (Type) {
    case RequirementType::BuildingCount:
      return Savegame::GetBuildingCount(Building);
    case RequirementType::UpgradeCount:
      return Savegame::GetUpgradeLevel(Building);
    case RequirementType::ResearchLevel:
      return Savegame::GetResearchLevel(Research);
    case RequirementType::CatchUFO:
      return progress ? progress->UFOsCaught : 0;
    case RequirementType::StartDroneExcursion:
      return progress ? progress->DroneMissions : 0;
    // No counter is read for this type; -1 can never meet a positive Value, and GetProgress shows
    // it as 0.
    case RequirementType::ProduceResources:
      return -1;
    case RequirementType::BuyRobotArm:
      return game != nullptr ? game->BoughtRobotArms() : 0;
    case RequirementType::OwnResources: {
      // The wallet's amount lives in the save's wallet record.
      const auto& wallet = Savegame::Data.Wallet;
      if (!wallet) return 0;
      auto it = wallet->Resources.find(Resource);
      // Wallet amounts are 64-bit. Saturating keeps the comparison with Value right, since no int
      // target exceeds the cap.
      return it == wallet->Resources.end() ? 0 : ClampToInt(it->second);
    }
    case RequirementType::ArtifactsEquipped:
      return Savegame::GetTotalEquippedArtifactCount();
    case RequirementType::TotalBuildingCount:
      return game != nullptr ? game->TotalProductionBuildingCount() : 0;
    case RequirementType::CatchBug:
      // Big bugs count here too. One operand is widened first so that the addition runs in 64 bits
      // and can't overflow int.
      return progress ? ClampToInt(static_cast<int64_t>(progress->BugsCaught) + progress->BigBugsCaught) : 0;
    case RequirementType::CatchBigBug:
      return progress ? progress->BigBugsCaught : 0;
    case RequirementType::BugsInFarms:
      return game != nullptr ? game->BugsInFarms() : 0;
    case RequirementType::BugMaxLevel:
      return game != nullptr ? game->BugMaxLevel() : 0;
    case RequirementType::BugMinLevel:
      return game != nullptr ? game->BugMinLevel() : 0;
  }
  return -1;
}

// Value is tested first so that a quest without a counter still passes when it asks for nothing.
bool QuestDefinition::CheckReached() const { return Value <= 0 || GetHaveProgress() >= Value; }

std::pair<int, int> QuestDefinition::GetProgress() const {
  // Also keeps a negative Value away from std::clamp, which requires its lower bound not to exceed
  // the upper one.
  if (Value <= 0) return {0, Value};
  // For Value 5, a count of 7 shows as (5, 5) and -1 as (0, 5).
  return {std::clamp(GetHaveProgress(), 0, Value), Value};
}

float QuestDefinition::GetProgressFraction() const {
  // Rules out a division by zero below.
  if (Value <= 0) return 1.0f;
  const auto [shown, target] = GetProgress();
  // Both sides are cast because integer division would give 0 until the target is met; 3 of 4
  // gives 0.75.
  return static_cast<float>(shown) / static_cast<float>(target);
}

void TutorialStepDefinition::describe(engine::Fields& f) {
  f("ID", ID)("Title", Title)("Text", Text)("FadeInIntro", FadeInIntro)("FadeOut", FadeOut)("Requires", Requires)(
      "SkipOnCustomEvent", SkipOnCustomEvent)("TriggerType", TriggerType)("TriggerValue", TriggerValue)(
      "TriggerRequired", TriggerRequired)("TriggerBuilding", TriggerBuilding)("TriggerQuestId", TriggerQuestId)(
      "TriggerBase", TriggerBase)("Delay", Delay)("ShowAgainDelay", ShowAgainDelay)(
      "RequiredBuilding", RequiredBuilding)("RequiredResearch", RequiredResearch)("RequiredQuest", RequiredQuest)(
      "RequiredLevel", RequiredLevel)("RequiredCustomEvent", RequiredCustomEvent)("RequiredDuration", RequiredDuration)(
      "RequiredButtonId", RequiredButtonId)("TargetNumber", TargetNumber)("DynamicButtonTarget", DynamicButtonTarget)(
      "ShowOverMenus", ShowOverMenus)("OnlyOnMenu", OnlyOnMenu)("OnlyOnPopup", OnlyOnPopup)(
      "FailOnMenuClose", FailOnMenuClose)("SolveOnMenuClose", SolveOnMenuClose)("Children", Children)(
      "ParentStep", ParentStep)("Solved", Solved)("OnSolvedMethod", OnSolvedMethod)("Position", Position);
}

}  // namespace korvel
