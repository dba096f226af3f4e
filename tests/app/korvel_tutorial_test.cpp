// The real korvel executable follows the tutorials by tapping "@hint" only: the first planet from
// a fresh account, the second planet from the prepared save that starts it, and the first planet's
// recipe tour from a late save.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/json.h"
#include "tests/app/data_folder.h"
#include "tests/app/run_korvel.h"

namespace {

using korvel::testing::DataFolder;

std::optional<engine::Json> RunWithScript(const std::string& dataDir, double seconds, const std::string& script,
                                          const std::string& size = "") {
  const std::string scriptPath = dataDir + "/hint_script.json";
  std::ofstream(scriptPath) << script;
  // A fixed seed: gems, anomalies and wild bugs come at the same times in every run.
  const std::string command = std::string(KORVEL_EXE) + " --headless --seed 1 --seconds " + std::to_string(seconds) +
                              (size.empty() ? std::string() : " --size " + size) + " --data-dir '" + dataDir +
                              "' --state --script '" + scriptPath + "' 2>'" + dataDir + "/run.log'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return engine::ParseJson(out);
}

// The steps the run's log reports solved.
std::set<std::string> SolvedSteps(const std::string& dataDir) {
  std::ifstream in(dataDir + "/run.log");
  std::set<std::string> out;
  const std::string mark = "Tutorial step solved: ";
  for (std::string line; std::getline(in, line);) {
    if (auto at = line.find(mark); at != std::string::npos) out.insert(line.substr(at + mark.size()));
  }
  return out;
}

// A prepared save placed where the first start sends it along, edited by `edit`.
template <typename Edit>
bool PlaceSave(const std::string& dataDir, const std::string& name, Edit edit) {
  std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/" + name + ".json");
  std::stringstream text;
  text << in.rdbuf();
  std::optional<engine::Json> save = engine::ParseJson(text.str());
  if (!save) return false;
  edit(*save);
  std::ofstream(dataDir + "/korvel_save01.json") << save->dump();
  return true;
}

// Collects the offline gains a prepared save brings, then taps on "@hint" every half second.
std::string CollectThenHintTaps(double until) {
  engine::Json actions = engine::Json::array();
  actions.push_back({{"at", 2}, {"do", "tap"}, {"target", "Interface/Popups/OfflineProductionPopup/CloseButton"}});
  for (double t = 3; t < until; t += 0.5) actions.push_back({{"at", t}, {"do", "tap"}, {"target", "@hint"}});
  return actions.dump();
}

// Taps on "@hint" every second from `from` for `count` seconds.
std::string HintTaps(int from, int count) {
  engine::Json actions = engine::Json::array();
  for (int i = 0; i < count; ++i) actions.push_back({{"at", from + i}, {"do", "tap"}, {"target", "@hint"}});
  return actions.dump();
}

std::string WriteScript(const std::string& dataDir, const std::string& name, const std::string& text) {
  const std::string path = dataDir + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// Closes what a restart shows, then brings the driller plot `index` of the first base on screen
// and taps it.
std::string DrillerPlotTap(int index) {
  const std::string plot = "FIRST_BASE/Slots/IronDriller_" + std::to_string(index);
  engine::Json actions = engine::Json::array();
  actions.push_back({{"at", 1},
                     {"do", "tap"},
                     {"target", "Interface/Popups/OfflineProductionPopup/CloseButton"},
                     {"optional", true}});
  actions.push_back({{"at", 2}, {"do", "focus"}, {"target", plot}});
  actions.push_back({{"at", 4}, {"do", "tap"}, {"target", plot}});
  return actions.dump();
}

TEST(KorvelTutorial, HintTapsLeadAFreshAccountThroughTheIntroToTheFirstDriller) {
  DataFolder folder("korvel-tutorial");
  ASSERT_FALSE(folder.path().empty());
  const std::optional<engine::Json> state = RunWithScript(folder.path(), 16, HintTaps(3, 10));
  ASSERT_TRUE(state.has_value());
  ASSERT_TRUE(state->contains("tutorial")) << state->dump();
  const engine::Json& t = (*state)["tutorial"];
  EXPECT_EQ(t["planet"], "Planet_01");
  EXPECT_EQ(t["finished"], false);
  // Every OK step of the intro was passed; the hint now points at the first driller plot.
  EXPECT_EQ(t["step"], "T01_OreDriller") << t.dump();
  EXPECT_EQ(t["state"], "IsShowing");
  EXPECT_EQ(t["hintTarget"], "FIRST_BASE/Slots/IronDriller_0");
  EXPECT_EQ((*state)["tutorialStep"], "T01_OreDriller");
  // The taps stop with the intro; the plot the hint points at is where a tap reaches it.
  bool plotReachable = false;
  for (const engine::Json& c : (*state)["clickable"])
    plotReachable = plotReachable || c["path"] == "FIRST_BASE/Slots/IronDriller_0";
  EXPECT_TRUE(plotReachable) << (*state)["clickable"].dump();
}

TEST(KorvelTutorial, TheIntroShowsTheWholeFirstBaseOnEveryScreenShapeUntilTheRobotLeadsToTheDome) {
  // While the robot introduces itself the first base lies whole on screen, clear of the hint panel
  // and the buttons: every plot, the storage, the dome and the wreck can be tapped. The step that
  // sends the camera to the dome hands it back to the player at the usual zoom.
  for (const char* size : {"1280x800", "720x1280"}) {
    SCOPED_TRACE(size);
    DataFolder folder(std::string("korvel-tutorial-intro-") + size);
    ASSERT_FALSE(folder.path().empty());
    const std::optional<engine::Json> intro = RunWithScript(folder.path(), 5, HintTaps(3, 1), size);
    ASSERT_TRUE(intro.has_value());
    EXPECT_EQ((*intro)["tutorial"]["step"], "T00a_Hello1b") << (*intro)["tutorial"].dump();
    std::set<std::string> reachable;
    for (const engine::Json& c : (*intro)["clickable"]) reachable.insert(c["path"].get<std::string>());
    std::vector<std::string> wanted = {"FIRST_BASE/Storage", "FIRST_BASE/Dome", "Planet_01/Wreck"};
    for (const engine::Json& base : (*intro)["bases"])
      if (base["id"] == "FIRST_BASE")
        for (const engine::Json& slot : base["slots"]) wanted.push_back(slot["path"].get<std::string>());
    ASSERT_GT(wanted.size(), 10u);
    for (const std::string& path : wanted) EXPECT_EQ(reachable.count(path), 1u) << path << " is not on screen";
    EXPECT_EQ((*intro)["camera"]["inputLocked"], true);

    DataFolder after(std::string("korvel-tutorial-intro-after-") + size);
    ASSERT_FALSE(after.path().empty());
    const std::optional<engine::Json> dome = RunWithScript(after.path(), 12, HintTaps(3, 6), size);
    ASSERT_TRUE(dome.has_value());
    EXPECT_EQ(SolvedSteps(after.path()).count("T00a_Hello2a"), 1u);
    EXPECT_EQ((*dome)["camera"]["inputLocked"], false);
    EXPECT_LE((*dome)["camera"]["zoom"].get<double>(), 50.0) << (*dome)["camera"].dump();
  }
}

TEST(KorvelTutorial, HintTapsReachTheDrillerPlotAndBuyTheFirstDriller) {
  // The camera has just glided to the dome when the driller hint shows: the hint brings the plot
  // back on screen and keeps its panel off it, so the taps buy the driller and go on.
  DataFolder folder("korvel-tutorial-t01");
  ASSERT_FALSE(folder.path().empty());
  const std::optional<engine::Json> state = RunWithScript(folder.path(), 30, HintTaps(3, 26));
  ASSERT_TRUE(state.has_value());
  const engine::Json& t = (*state)["tutorial"];
  EXPECT_NE(t["step"], "T01_OreDriller") << t.dump();
  EXPECT_NE(t["step"], "T01_OreDriller_2") << t.dump();
  int drillers = 0;
  for (const engine::Json& base : (*state)["bases"])
    if (base.contains("buildings"))
      for (const engine::Json& b : base["buildings"])
        if (b.is_object() && b.value("id", std::string()) == "IronDriller") ++drillers;
  EXPECT_GE(drillers, 1) << (*state)["bases"].dump();
}

TEST(KorvelTutorial, HintTapsAloneFollowTheFirstPlanetFromAFreshAccountToTheRadarStation) {
  // The kept script taps "@hint" every half second and nothing else. The taps hold the speed
  // button's gauge up, catch the gem, buy and fill the melter and buy its robot arm (a target
  // under an open menu is reached by a tap beside the menu, which closes it). The anomaly step
  // points at the HUD's random-event button, then at the anomaly popup's start button. The hints
  // then lead to the drone hangar, the quests before the expedition's, the expedition and its
  // reward (the first artifact), the artifact tour and its close of the dome popup; the radar
  // station waits for steel and machine parts.
  DataFolder folder("korvel-tutorial-p1");
  ASSERT_FALSE(folder.path().empty());
  std::ifstream kept(std::string(KORVEL_SOURCE_DIR) + "/tests/app/data/tutorial_hint_taps.json");
  const std::string script((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(script.empty());
  const std::optional<engine::Json> state = RunWithScript(folder.path(), 600, script);
  ASSERT_TRUE(state.has_value());
  const engine::Json& t = (*state)["tutorial"];
  EXPECT_EQ(t["step"], "T11_BuyRadarStation") << t.dump();
  EXPECT_EQ(t["state"], "WaitingForTrigger");
  EXPECT_EQ(t["finished"], false);
  EXPECT_EQ((*state)["popup"], "None") << "every popup a hint opened was left again";
  std::ifstream log(folder.path() + "/run.log");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  for (const char* tap :
       {"Interface/HUD/EventButton", "Interface/Popups/AnomalyPopup/StartButton",
        "Interface/Menus/DroneHangarMenu/Missions/ShortMissionButton", "Interface/Popups/DomePopup/CloseButton"})
    EXPECT_NE(text.find(std::string("Script tap on @hint: ") + tap + "\n"), std::string::npos) << tap;
  const std::set<std::string> solved = SolvedSteps(folder.path());
  for (const char* id : {"T00a_Hello1",
                         "T00a_Hello1b",
                         "T00a_Hello1c",
                         "T00a_Hello2",
                         "T00a_Hello2a",
                         "T00b_Hello2",
                         "T00c_Hello3",
                         "T01_OreDriller",
                         "T01_OreDriller_2",
                         "T02_ClaimReward",
                         "T02a_Blabla",
                         "T02b_UpgradeDriller",
                         "T02b_UpgradeDriller_2",
                         "T03_OpenBuildingMenu",
                         "T03a_DrillerIntro",
                         "T04_UseSpeedUpButton",
                         "T04a_UseSpeedUpButtonForGem",
                         "T05_CatchTheGem",
                         "T05_CatchTheGem_Blabla",
                         "T05_CatchTheGem_Blabla2",
                         "T07_Blabla",
                         "Dummy_01",
                         "T08_FillTheMelter01",
                         "T09_FillTheMelter02",
                         "T09_BuyRobot01",
                         "T09_BuyRobot02",
                         "T09_BuyRobot03",
                         "T09_BuyRobot04",
                         "T09_Anomaly01",
                         "Dummy_03",
                         "Dummy_05",
                         "Dummy_06",
                         "Dummy_07",
                         "Dummy_08",
                         "T09_Artifact01",
                         "T09_Artifact02",
                         "T09_Artifact02a",
                         "T09_Artifact03",
                         "T09_Artifact04",
                         "T10_MelterOutro"}) {
    EXPECT_EQ(solved.count(id), 1u) << id;
  }
  // The claim steps claimed the real quests, the first expedition's among them.
  for (const engine::Json& q : (*state)["quests"])
    for (const char* claimed : {"BuildFirstOreDriller", "BuildSecondDriller", "BuildDroneHangar", "StartExpedition"})
      EXPECT_NE(q["id"], claimed);
  std::map<std::string, int> built;
  for (const engine::Json& base : (*state)["bases"])
    if (base["id"] == "FIRST_BASE")
      for (const engine::Json& b : base["buildings"]) ++built[b.value("id", std::string())];
  EXPECT_EQ(built["IronDriller"], 2);
  EXPECT_EQ(built["IronMelter"], 1);
  EXPECT_EQ(built["DroneHangar"], 1);
  EXPECT_EQ((*state)["artifacts"].size(), 0u) << "the artifact went into the dome: " << (*state)["artifacts"].dump();
  // The plots the tutorial held back open with the claim step: a tap on the third driller plot
  // opens its buy popup.
  const korvel::testing::RunResult plot =
      korvel::testing::RunKorvel({"--headless", "--seconds", "6", "--data-dir", folder.path(), "--state", "--script",
                                  WriteScript(folder.path(), "plot.json", DrillerPlotTap(2))});
  ASSERT_TRUE(plot.state.has_value()) << plot.log;
  EXPECT_EQ((*plot.state)["popup"], "BuyBuilding") << plot.log;
}

TEST(KorvelTutorial, HintTapsFinishTheSecondPlanetsTutorialFromItsPreparedSave) {
  DataFolder folder("korvel-tutorial-p2");
  ASSERT_FALSE(folder.path().empty());
  ASSERT_TRUE(PlaceSave(folder.path(), "planet_02_base02", [](engine::Json&) {}));
  const std::optional<engine::Json> state = RunWithScript(folder.path(), 90, CollectThenHintTaps(85));
  ASSERT_TRUE(state.has_value());
  const engine::Json& t = (*state)["tutorial"];
  EXPECT_EQ(t["planet"], "Planet_02");
  EXPECT_EQ(t["finished"], true) << t.dump();
  EXPECT_TRUE((*state)["tutorialStep"].is_null());
  const std::set<std::string> solved = SolvedSteps(folder.path());
  for (const char* id :
       {"P2_T01_HelloAgain", "P2_T03_Energy", "P2_T05_ConnectorBelt", "P2_T05_Belt02", "P2_T05_Belt03"})
    EXPECT_EQ(solved.count(id), 1u) << id;
}

TEST(KorvelTutorial, HintTapsLeadFromTheMelterOutroToTheRadarStation) {
  // A first-planet save past the artifact steps (an artifact is equipped) and without the radar
  // station: the outro's OK, then the radar plot and the buy button of the popup it opens.
  DataFolder folder("korvel-tutorial-radar");
  ASSERT_FALSE(folder.path().empty());
  ASSERT_TRUE(PlaceSave(folder.path(), "finish_base01", [](engine::Json& save) {
    engine::Json kept = engine::Json::array();
    const std::set<std::string> open = {"T10_MelterOutro", "T11_BuyRadarStation", "T12_ChangeRecipe01",
                                        "Dummy_02",        "T12_ChangeRecipe02",  "T13_BuySpaceCraft"};
    for (const engine::Json& id : save["SolvedTutorialSteps"])
      if (open.count(id.get<std::string>()) == 0) kept.push_back(id);
    save["SolvedTutorialSteps"] = kept;
    save["FinishedTutorials"] = engine::Json::array();
    save["TutorialFinished"] = false;
    save["CustomEvents"] = engine::Json::array({"FirstAnomalyStarted", "ArtifactEquipped"});
  }));
  const std::optional<engine::Json> state = RunWithScript(folder.path(), 40, CollectThenHintTaps(35));
  ASSERT_TRUE(state.has_value());
  const engine::Json& t = (*state)["tutorial"];
  // The recipe steps wait for a refinery and the recipes of a newly unlocked base.
  EXPECT_EQ(t["step"], "T12_ChangeRecipe01") << t.dump();
  EXPECT_EQ(t["state"], "WaitingForTrigger");
  const std::set<std::string> solved = SolvedSteps(folder.path());
  for (const char* id : {"T10_MelterOutro", "T11_BuyRadarStation"}) EXPECT_EQ(solved.count(id), 1u) << id;
  bool radar = false;
  for (const engine::Json& base : (*state)["bases"])
    if (base["id"] == "FIRST_BASE")
      for (const engine::Json& b : base["buildings"]) radar = radar || b.value("id", std::string()) == "RadarStation1";
  EXPECT_TRUE(radar) << (*state)["bases"].dump();
}

TEST(KorvelTutorial, HintTapsLeadThroughTheRecipeTourAndTheSpacecraftToTheEndOfTheFirstPlanet) {
  // A late first-planet save whose recipe steps are still open and whose spacecraft is not built:
  // the hints lead to the refinery, its recipe button, the recipe popup's OK, then the spacecraft
  // plot and its buy button.
  DataFolder folder("korvel-tutorial-recipes");
  ASSERT_FALSE(folder.path().empty());
  ASSERT_TRUE(PlaceSave(folder.path(), "ready_to_launch", [](engine::Json& save) {
    engine::Json kept = engine::Json::array();
    const std::set<std::string> open = {"T12_ChangeRecipe01", "T12_ChangeRecipe02", "Dummy_02", "T13_BuySpaceCraft"};
    for (const engine::Json& id : save["SolvedTutorialSteps"])
      if (open.count(id.get<std::string>()) == 0) kept.push_back(id);
    save["SolvedTutorialSteps"] = kept;
    save["FinishedTutorials"] = engine::Json::array();
    save["TutorialFinished"] = false;
    save["CustomEvents"] = engine::Json::array({"FirstRecipesUnlocked"});
    save["Bases"]["LAUNCH_PAD"]["BoughtBuildings"].erase("SpaceCraft");
  }));
  const std::optional<engine::Json> state = RunWithScript(folder.path(), 60, CollectThenHintTaps(55));
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ((*state)["tutorial"]["finished"], true) << (*state)["tutorial"].dump();
  const std::set<std::string> solved = SolvedSteps(folder.path());
  for (const char* id : {"T12_ChangeRecipe01", "Dummy_02", "T12_ChangeRecipe02", "T13_BuySpaceCraft"})
    EXPECT_EQ(solved.count(id), 1u) << id;
  EXPECT_EQ((*state)["popup"], "None") << "the recipe popup was closed by its OK";
  bool craft = false;
  for (const engine::Json& base : (*state)["bases"])
    if (base["id"] == "LAUNCH_PAD")
      for (const engine::Json& b : base["buildings"]) craft = craft || b.value("id", std::string()) == "SpaceCraft";
  EXPECT_TRUE(craft) << (*state)["bases"].dump();
}

// Launches the built, fuelled spacecraft at `craft` to `planet` (2 or 3) through its menu and the
// planet choice, then taps "@hint" every half second until `until`.
std::string LaunchThenHintTaps(const std::string& craft, int planet, double until) {
  const std::string menu = "Interface/Menus/SpacecraftMenu";
  engine::Json actions = engine::Json::array();
  actions.push_back({{"at", 2},
                     {"do", "tap"},
                     {"target", "Interface/Popups/OfflineProductionPopup/CloseButton"},
                     {"optional", true}});
  actions.push_back({{"at", 3}, {"do", "focus"}, {"target", craft}});
  actions.push_back({{"at", 3.2}, {"do", "tap"}, {"target", craft}});
  actions.push_back({{"at", 4.2}, {"do", "click"}, {"target", menu + "/LaunchButton"}});
  actions.push_back({{"at", 15},
                     {"do", "click"},
                     {"target", "Interface/Popups/PlanetSelectionPopup/PlayPlanet_0" + std::to_string(planet)}});
  for (double t = 22; t < until; t += 0.5) actions.push_back({{"at", t}, {"do", "tap"}, {"target", "@hint"}});
  return actions.dump();
}

TEST(KorvelTutorial, ALaunchFromThePreparedSavesStartsTheNextPlanetsTutorialAndHintTapsFollowIt) {
  // Each planet's tutorial runs from its intro up to the first step that waits for a base the
  // launch leaves closed (the second planet's conveyor link, the third planet's mercury lake).
  struct Case {
    const char* save;
    const char* craft;
    int planet;
    std::vector<const char*> solved;
    const char* waitsAt;
  };
  const Case cases[] = {
      {"ready_to_launch",
       "LAUNCH_PAD/Buildings/SpaceCraft_0",
       2,
       {"P2_T01_HelloAgain", "P2_T02_Energy", "P2_T03_Energy", "P2_T04_Energy"},
       "P2_T05_ConnectorBelt"},
      {"p2_readytolaunch",
       "BASE_02_04/Buildings/SpaceCraft_0",
       3,
       {"P3_T01_HelloAgain01", "P3_T01_HelloAgain02", "P3_T01_HelloAgain03", "P3_T01_HelloAgain04", "P3_T02_Uranium01",
        "P3_T02_Uranium02"},
       "P3_T03_Mercury"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save);
    DataFolder folder(std::string("korvel-tutorial-launch-") + c.save);
    ASSERT_FALSE(folder.path().empty());
    ASSERT_TRUE(PlaceSave(folder.path(), c.save, [](engine::Json&) {}));
    const std::optional<engine::Json> state =
        RunWithScript(folder.path(), 130, LaunchThenHintTaps(c.craft, c.planet, 100));
    ASSERT_TRUE(state.has_value());
    const engine::Json& t = (*state)["tutorial"];
    EXPECT_EQ(t["planet"], "Planet_0" + std::to_string(c.planet)) << t.dump();
    EXPECT_EQ(t["step"], c.waitsAt) << t.dump();
    EXPECT_EQ(t["state"], "WaitingForTrigger");
    EXPECT_EQ(t["finished"], false);
    const std::set<std::string> solved = SolvedSteps(folder.path());
    for (const char* id : c.solved) EXPECT_EQ(solved.count(id), 1u) << id;
  }
}

TEST(KorvelTutorial, HintTapsFinishTheThirdPlanetsTutorialFromItsPreparedSave) {
  // The prepared save opens the third planet up to the mercury lake with a driller built and the
  // money for the mine and the lake's radar station: the intro's OKs, the driller step passed over,
  // the mine and the radar bought through their hints, the launch site's OK over the unlock popup.
  DataFolder folder("korvel-tutorial-p3");
  ASSERT_FALSE(folder.path().empty());
  ASSERT_TRUE(PlaceSave(folder.path(), "p3_mercury_lake", [](engine::Json&) {}));
  const std::optional<engine::Json> state = RunWithScript(folder.path(), 60, CollectThenHintTaps(55));
  ASSERT_TRUE(state.has_value());
  const engine::Json& t = (*state)["tutorial"];
  EXPECT_EQ(t["planet"], "Planet_03");
  EXPECT_EQ(t["finished"], true) << t.dump();
  EXPECT_TRUE((*state)["tutorialStep"].is_null());
  const std::set<std::string> solved = SolvedSteps(folder.path());
  for (const char* id :
       {"P3_T01_HelloAgain01", "P3_T01_HelloAgain04", "P3_T03_Mercury", "Dummy_04", "P3_T04_LaunchArea"})
    EXPECT_EQ(solved.count(id), 1u) << id;
  std::set<std::string> lake;
  for (const engine::Json& base : (*state)["bases"])
    if (base["id"] == "BASE_03_04")
      for (const engine::Json& b : base["buildings"]) lake.insert(b.value("id", std::string()));
  EXPECT_EQ(lake.count("MercuryMine"), 1u);
  EXPECT_EQ(lake.count("RadarStation4"), 1u);
}

}  // namespace
