/*
 * Registers each SoundFX clip-name member under a string key through describe, the only method
 * defined here.
 */
#include "ui/sound_fx.h"

#include "engine/data/json.h"

namespace korvel {

void SoundFX::describe(engine::Fields& f) {
  // Members ending in Name are keyed without that suffix, which leaves the plain word free for the
  // accessor method; BugSplatter keeps it and has BugSplatterFX as accessor.
  f("GemCollectFX", GemCollectFX)("GemSpawnedFX", GemSpawnedFX)("UfoCrashFX", UfoCrashFX)("UFOAppearsFX", UFOAppearsFX)(
      "FillBuildingStorageFX", FillBuildingStorageFXName)("LevelupBuilding", LevelupBuildingName)(
      "EquipArtifact", EquipArtifact)("UnequipArtifact", UnequipArtifact)("FuseArtifact", FuseArtifact)(
      "Notification", NotificationName)("RobotArmUnpaused", RobotArmUnpaused)("TutorialHintShown", TutorialHintShown)(
      "TutorialHintOK", TutorialHintOK)("QuestSolved", QuestSolved)("ClaimQuest", ClaimQuest)(
      "BuildingBought", BuildingBoughtName)("DroneLeave", DroneLeaveName)("BugSplatter", BugSplatter)(
      "StandardButtonGood", StandardButtonGood)("RobotArmPaused", RobotArmPaused);
}

}  // namespace korvel
