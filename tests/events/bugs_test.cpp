// Wild bugs and bug farms on a planet built in code, driven by the manual clock: bugs walk their
// graph and stop on their node even with long frames in a frenzy, a tap at a bug's screen point
// (through the camera's ray) pays out or fills a farm, a frenzy started through the random events
// spawns more, missing parts log and spawn nothing, and the farm's catching, feeding, prices and
// production.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "content/content_manager.h"
#include "content/mappers.h"
#include "core/testing/central_fixture.h"
#include "core/testing/item_template.h"
#include "engine/data/random.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/ui/input.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/camera.h"
#include "engine/world/point_graph.h"
#include "engine/world/pool.h"
#include "engine/world/screen.h"
#include "engine/world/world_systems.h"
#include "events/bug_farm_controller.h"
#include "tests/events/event_button_on_screen.h"
#include "events/bug_manager.h"
#include "events/random_events_manager.h"
#include "events/ufo_crash_reward_display.h"
#include "logistics/conveyor_inserter.h"
#include "save/savegame.h"

namespace korvel {
namespace {

using Type = BugManager::BugType;
using State = BugManager::BugState;

// The collider gives the tap's ray something to hit: a unit box standing on the bug's origin, from
// y = 0 to y = 1. The name is spliced into the JSON text unescaped, so it must not contain quotes
// or backslashes.
engine::Template BugTemplate(const std::string& name) {
  return engine::Template::FromJson(
      engine::Json::parse(R"({"name": ")" + name + R"(", "components": [{"type": "BugController"},
        {"type": "BoxCollider", "fields": {"center": [0, 0.5, 0], "size": [1, 1, 1]}}]})"),
      name);
}

class BugsTest : public testing::CentralFixture {
 protected:
  BugsTest() {
    // Bugs spawn and wander by their generators; a frenzy's newcomer could stand on the tapped bug in
    // one run and not the next. A fixed seed makes every run meet the same bugs.
    engine::Random::SetRunSeed(11);
    engine::Screen::SetSize(1280, 720);
    engine::WorldSystems::Install(runtime());
    engine::UiSystems::Install(runtime());
  }
  // The seed is shared by the whole process, so it is cleared for the tests that follow.
  ~BugsTest() override { engine::Random::SetRunSeed(std::nullopt); }

  // Planet_03 with one open base: a 4 x 3 grid of waypoints 10 apart (linked to their four
  // neighbours), one spawn point beside its corner, and a bug farm plot.
  void LoadPlanet(bool withSpawner = true, bool withGraph = true) {
    BuildPlanet("Planet_03",
                {{"BASE_03_01", 0, {{BuildingId::IronDriller, 1}, {BuildingId::BugFarm, 1}}, {0, 0}, {100, 100}}});
    base = bases["BASE_03_01"];
    farmModel = base->BugFarms[0].get();
    farm = farmModel->gameObject()->AddComponent<BugFarmController>();
    auto* inserterGo = engine::GameObject::Create("Inserter", farmModel->transform());
    farm->Inserter = inserterGo->AddComponent<ConveyorInserter>();
    auto* points = engine::GameObject::Create("BugPoints", base->transform());
    for (int z = 0; z < 3; ++z) {
      for (int x = 0; x < 4; ++x) {
        auto* p = engine::GameObject::Create("P" + std::to_string(x) + std::to_string(z), points->transform());
        p->transform()->SetPosition({10.0f + 10 * x, 0, 10.0f + 10 * z});
        base->BugWaypoints.emplace_back(p->transform());
      }
    }
    auto* spawn = engine::GameObject::Create("Spawn", points->transform());
    spawn->transform()->SetPosition({4, 0, 6});
    base->BugSpawnpoints.emplace_back(spawn->transform());
    // Without a spawner, bugs and planet->BugSpawner stay unset, so such a test may only ask the
    // events manager.
    if (withSpawner) {
      auto* go = engine::GameObject::Create("BugSpawner", planet->transform());
      // Built inactive and switched on at the end, so that the spawner does not start before its
      // graph, names and prefabs are in place.
      go->SetActive(false);
      auto* graphRoot = engine::GameObject::Create("BugGraph", go->transform());
      auto* host = go->AddComponent<engine::PathfindingHost>();
      if (withGraph) {
        engine::PointGraph& g = host->AddGraph("BugGraph");
        g.SetRoot(graphRoot->transform());
        // Links neighbours 10 apart but not diagonals, which are about 14.1 apart. The spawn point
        // at (4, 6) is 7.2 from the corner waypoint and over 15 from the next ones, so the corner
        // is its only way out.
        g.SetMaxConnectionDistance(10.5f);
      }
      bugs = go->AddComponent<BugManager>();
      bugs->Astar = host;
      bugs->GraphName = "BugGraph";
      bugs->BugPrefabs = {BugTemplate("Bug")};
      bugs->BigBugPrefab = BugTemplate("BigBug");
      go->SetActive(true);
      // Has to be set before Bind, which takes the planet as it finds it.
      planet->BugSpawner = bugs;
    }
    Bind();
    // A fatal failure here returns from LoadPlanet alone, and the calling test carries on.
    ASSERT_TRUE(system->IsPlanetLoaded());
    for (ResourceType r : {ResourceType::IronOre, ResourceType::Uranium, ResourceType::Copper,
                           ResourceType::Exoskeleton, ResourceType::Mercury, ResourceType::Bioplastic}) {
      // Enough that purchases and feedings do not run into the wallet's limit. Exoskeletons start
      // high too, so payouts are checked as differences.
      wallet->ChangeResources(r, 1'000'000);
    }
  }

  BuildingModel* BuyFarm() {
    const PurchaseResult<BuildingModel*> bought = base->BuyNewBuilding(BuildingId::BugFarm, 0, false);
    EXPECT_EQ(bought.value, farmModel) << bought.reason;
    BuildingModel* m = bought.value;
    // One frame lets the bought building come to life before the test uses it.
    Step();
    return m;
  }

  // A finger's press and release at the bug's screen point, the camera looking down at it.
  void TapBug(size_t index) {
    ASSERT_LT(index, bugs->ActiveBugs().size());
    engine::GameObject* go = bugs->ActiveBugs()[index].BugTransform.get();
    ASSERT_NE(go, nullptr);
    // One unit above the origin is the top face of the template's box collider.
    const glm::vec3 at = go->transform()->position() + glm::vec3(0, 1, 0);
    engine::Camera* cam = system->SurfaceCamera.get();
    const glm::vec3 eye = at + glm::vec3(0, 40, -25);
    cam->transform()->SetPosition(eye);
    // Looks straight along the line from the eye to the aim point, so the ray back through that
    // screen point comes down on the bug from above.
    cam->transform()->SetRotation(engine::LookRotation(at - eye));
    const glm::vec3 p = cam->WorldToScreenPoint(at);
    engine::Input::PushPointerDown(0, {p.x, p.y});
    // Press and release are queued together, so one frame sees the whole tap and a walking bug has
    // no time to get away in between.
    engine::Input::PushPointerUp(0, {p.x, p.y});
    Step();
  }

  int64_t Exo() const { return wallet->GetResource(ResourceType::Exoskeleton); }

  BaseController* base = nullptr;
  BugManager* bugs = nullptr;
  BuildingModel* farmModel = nullptr;
  BugFarmController* farm = nullptr;
  testing::EventButtonOnScreen eventButton;
};

TEST_F(BugsTest, TheFirstBaseSpawnsOneBugAndABugWalksToAFreeNeighbourWithoutPassingIt) {
  LoadPlanet();
  ASSERT_EQ(bugs->ActiveBugs().size(), 1u) << "one bug at once for the first base";
  EXPECT_EQ(bugs->TotalBugMax(), 8);
  bugs->ActivateBugFrenzy(1000);  // walks five times as fast: 3 to 33 units a second
  // Long frames (0.1 s) make a step of up to 3.3 units: an unclamped step would pass the node
  // and swing around it forever, never coming within the half unit of arrival.
  int arrivals = 0;
  glm::vec3 last = bugs->ActiveBugs()[0].BugTransform->transform()->position();
  // No distance is at most -1, so the comparison below relies on the bug not walking yet when the
  // loop starts; the first frame then stores a real distance.
  float lastLeft = -1;
  for (int frame = 0; frame < 300 && arrivals < 4; ++frame) {
    const State before = bugs->ActiveBugs()[0].State;
    StepSeconds(0.1, 0.1f);
    // Fetched again after every step: newcomers of the frenzy join the list, and growth may move
    // its elements.
    const BugManager::AnimatedBug& bug = bugs->ActiveBugs()[0];
    const glm::vec3 now = bug.BugTransform->transform()->position();
    ASSERT_TRUE(bug.CurrentNode);
    const float left = glm::distance(now, bug.CurrentNode->position);
    // Distances are comparable only if the bug walked at both ends of the frame. On the frame it
    // sets off, lastLeft still belongs to the node it is leaving.
    if (bug.State == State::Walking && before == State::Walking) {
      ASSERT_LE(left, lastLeft + 1e-4f) << "frame " << frame << ": the bug moved away from its node";
      const glm::vec3 ahead = bug.CurrentNode->position - now;
      const glm::vec3 facing = bug.BugTransform->transform()->forward();
      // Close to the node the direction has almost no length, and normalising it would give noise.
      if (glm::length(glm::vec2(ahead.x, ahead.z)) > 1e-3f) {
        // Compares directions on the ground plane only; 0.999 allows about 2.6 degrees between
        // facing and path.
        EXPECT_GT(glm::dot(glm::normalize(glm::vec2(facing.x, facing.z)), glm::normalize(glm::vec2(ahead.x, ahead.z))),
                  0.999f)
            << "frame " << frame << ": the bug faces away from the node it walks to";
      }
    }
    if (before == State::Walking && bug.State == State::Idle) {
      ++arrivals;
      EXPECT_LT(left, BugManager::kArrivalDistance);
      EXPECT_EQ(bugs->BugsOnNode(bug.CurrentNode->point.get()), 1) << "the bug holds the node it stands on";
    }
    // The longest step is 33 units a second x 0.1 s = 3.3, plus a little slack.
    EXPECT_LE(glm::distance(now, last), 3.4f);
    last = now;
    lastLeft = left;
  }
  EXPECT_EQ(arrivals, 4);
  for (const auto& b : bugs->ActiveBugs()) {
    // A walking bug's CurrentNode is the node it is heading for, so this looks at destinations.
    if (b.State == State::Walking) {
      EXPECT_FALSE(b.CurrentNode->point.get() == bugs->SpawnPoints()[0].get()) << "no bug walks to a spawn point";
    }
  }
}

struct TapCase {
  const char* name;
  Type type;
  bool farmBought;
  bool frenzy;
  int64_t minPay, maxPay;  // inclusive
  // Expected number of bugs in the farm after the tap. A value above 0 also means that no payout
  // label may show.
  int farmBugs;
};

class BugTapTest : public BugsTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(BugTapTest, ATapAtTheBugsScreenPointPaysOrFillsAFarm) {
  const TapCase& c = GetParam();
  LoadPlanet();
  if (c.farmBought) BuyFarm();
  StepSeconds(4.0);  // the first bug leaves the spawn point
  // Fixes the type instead of leaving it to chance. The new bug joins the end of the list, which
  // makes it index 1.
  bugs->SpawnBugOfType(c.type);
  ASSERT_EQ(bugs->ActiveBugs().size(), 2u);
  // Started after the size check, because a frenzy brings further bugs of its own.
  if (c.frenzy) bugs->ActivateBugFrenzy(100);
  // A Ref, not a raw pointer: it identifies the bug after list positions have shifted and tests
  // false once the object is gone.
  const engine::Ref<engine::GameObject> tapped = bugs->ActiveBugs()[1].BugTransform;
  // Searches by object, since an index may belong to another bug by the time this is asked.
  auto listed = [this, &tapped] {
    for (const auto& b : bugs->ActiveBugs()) {
      if (b.BugTransform == tapped) return true;
    }
    return false;
  };
  const int64_t before = Exo();
  auto caught = [&c] {
    return c.type == Type::Big ? Savegame::Data.Progress->BigBugsCaught : Savegame::Data.Progress->BugsCaught;
  };
  const int catches = caught();
  TapBug(1);
  EXPECT_EQ(bugs->ActiveBugs()[1].State, State::Exploding);
  EXPECT_GE(Exo() - before, c.minPay);
  EXPECT_LE(Exo() - before, c.maxPay);
  EXPECT_EQ(caught(), catches + 1);
  // An unbought farm has no record, so Farm() is null there and counts as no bugs.
  EXPECT_EQ(farm->Farm() != nullptr ? static_cast<int>(farm->Farm()->Bugs.size()) : 0, c.farmBugs);
  // A payout floats up as the pooled "+ amount" label with the exoskeleton icon; a catch shows none.
  const std::vector<UfoCrashRewardDisplayController*> labels =
      engine::FindObjectsOfType<UfoCrashRewardDisplayController>();
  if (c.farmBugs > 0) {
    EXPECT_TRUE(labels.empty());
  } else {
    ASSERT_EQ(labels.size(), 1u);
    // Built from the amount really paid, so the text must match whichever sum from 10 to 19 the
    // frenzy drew.
    EXPECT_EQ(labels[0]->Label->text(), "+ " + std::to_string(Exo() - before));
    EXPECT_EQ(labels[0]->Icon->spritePath(), "ResIcons/Exoskeleton");
    EXPECT_LT(glm::distance(labels[0]->Position, tapped->transform()->position()), 1e-3f) << "over the bug";
  }
  // A second tap on the bursting bug changes nothing; it leaves the list 3.5 s later.
  const int64_t paid = Exo();
  // Calls the burst directly instead of tapping, so the state check is tested without the ray.
  bugs->ExplodeBug(1);
  EXPECT_EQ(Exo(), paid);
  // 3.4 s and then 0.2 s more bracket the 3.5 s the burst bug stays listed.
  StepSeconds(3.4);
  EXPECT_TRUE(listed()) << "a burst bug counts for 3.5 s";
  StepSeconds(0.2);
  EXPECT_FALSE(listed());
  EXPECT_FALSE(tapped);
  // Bugs are burst by index, so a controller left with an old index after a removal would burst
  // the wrong one.
  for (size_t i = 0; i < bugs->ActiveBugs().size(); ++i) {
    EXPECT_EQ(bugs->ActiveBugs()[i].Controller->GetIndex(), static_cast<int>(i)) << "indices follow the list";
  }
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Taps, BugTapTest,
                         ::testing::Values(TapCase{"NormalPaysOne", Type::Normal, true, false, 1, 1, 0},
                                           TapCase{"BigGoesIntoTheFarm", Type::Big, true, false, 0, 0, 1},
                                           TapCase{"BigWithoutAFarmPaysTen", Type::Big, false, false, 10, 10, 0},
                                           TapCase{"NormalInAFrenzyPaysTenToNineteen", Type::Normal, true, true, 10, 19,
                                                   0}),
                         [](const ::testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });

TEST_F(BugsTest, AFrenzyStartedThroughTheRandomEventsSpawnsUpToTheMaximum) {
  LoadPlanet();
  // Stops short of 20 s, when another ten-second interval would have brought a third bug.
  StepSeconds(19);
  EXPECT_EQ(bugs->ActiveBugs().size(), 2u) << "one at once, one after ten seconds";
  events->RandomEventAppearanceChance = 1000;
  // With the frenzy as the sole entry, no other event can be offered in its place.
  events->AppearanceChanceP3 = {{RandomEventsManager::RandomEventType::BugFrenzy, 1.0f}};
  // Waits at most 40 x 0.25 = 10 s for the offer, then goes on either way; FrenzyIsActive below
  // catches an offer that did not come.
  for (int i = 0; i < 40 && events->OfferedEvent() != RandomEventsManager::RandomEventType::BugFrenzy; ++i) {
    StepSeconds(0.25);
  }
  popups->showing = true;
  eventButton.Press(runtime(), *events);
  Step();
  events->StartEventFromPopup(false);
  StepFrames(2);
  ASSERT_TRUE(bugs->FrenzyIsActive());
  // From two bugs to the maximum of eight takes six spawns, or 12 s. In 14 s a seventh would fit,
  // so equality also shows that the maximum holds.
  StepSeconds(14);
  EXPECT_EQ(static_cast<int>(bugs->ActiveBugs().size()), bugs->TotalBugMax()) << "one every two seconds";
}

TEST_F(BugsTest, AMissingGraphLogsAndSpawnsNothing) {
  // Created before LoadPlanet, because the message is logged while the planet loads.
  engine::LogCapture log;
  LoadPlanet(true, false);
  EXPECT_TRUE(log.Contains("Bug Graph is null!"));
  // Long enough for several of the usual ten-second spawns, had there been a graph.
  StepSeconds(30);
  EXPECT_TRUE(bugs->ActiveBugs().empty());
}

TEST_F(BugsTest, AFrenzyOnAPlanetWithoutASpawnerLogsAndRunsWithoutBugs) {
  engine::LogCapture log;
  LoadPlanet(false);
  events->RandomEventAppearanceChance = 1000;
  events->AppearanceChanceP3 = {{RandomEventsManager::RandomEventType::BugFrenzy, 1.0f}};
  for (int i = 0; i < 40 && events->OfferedEvent() != RandomEventsManager::RandomEventType::BugFrenzy; ++i) {
    StepSeconds(0.25);
  }
  ASSERT_EQ(events->OfferedEvent(), RandomEventsManager::RandomEventType::BugFrenzy);
  popups->showing = true;
  eventButton.Press(runtime(), *events);
  Step();
  events->StartEventFromPopup(false);
  StepFrames(2);
  EXPECT_TRUE(events->BugSwarmIsActive());
  EXPECT_TRUE(log.Contains("without a bug spawner"));
}

TEST_F(BugsTest, FarmsCatchIntoTheLowestSlotAndFeedingPaysUraniumPerLevel) {
  LoadPlanet();
  BuyFarm();
  ASSERT_TRUE(farm->HasFreeSlot());
  EXPECT_EQ(farm->GetFeedAllBugsPrice(), (std::pair<ResourceType, int64_t>{ResourceType::None, 0}));
  // Four slots and five catches: the last one has nowhere to go.
  for (int i = 0; i < 5; ++i) farm->CatchBug();
  EXPECT_EQ(farm->Farm()->Bugs.size(), 4u) << "a full farm ignores a catch";
  EXPECT_FALSE(farm->HasFreeSlot());
  EXPECT_EQ(BugFarmController::FindWithFreeSlot(), nullptr);

  struct Case {
    std::vector<int> levels;
    // The next multiple of five above the lowest level, which the whole farm is raised to; bugs
    // already past it are left alone.
    int next5;
    // A level costs 50 x the current level, summed up to the target. {3, 7} goes to 5: 50 x (3 +
    // 4) = 350, nothing for the 7. {5} goes to 10: 50 x (5 + 6 + 7 + 8 + 9) = 1750.
    int64_t price;
    std::vector<int> afterFeedAll;
  };
  const Case cases[] = {
      {{3, 7}, 5, 350, {5, 7}},
      {{4}, 5, 200, {5}},
      {{5}, 10, 1750, {10}},
      {{9, 12}, 10, 450, {10, 12}},
      {{1, 1, 1, 1}, 5, 4 * 500, {5, 5, 5, 5}},
  };
  int raised = 0;
  engine::Subscription sub = BugFarmController::OnBugLevelChanged.Subscribe([&raised](int) { ++raised; });
  for (const Case& c : cases) {
    farm->Farm()->Bugs.clear();
    for (size_t i = 0; i < c.levels.size(); ++i) {
      auto bug = std::make_shared<BugStats>();
      bug->Level = c.levels[i];
      farm->Farm()->Bugs.insert_or_assign(static_cast<int>(i), bug);
    }
    EXPECT_EQ(farm->GetNextFeedAllLevel(), c.next5);
    EXPECT_EQ(farm->GetFeedAllBugsPrice().second, c.price);
    const int64_t uranium = wallet->GetResource(ResourceType::Uranium);
    ASSERT_TRUE(farm->FeedAllBugs());
    EXPECT_EQ(wallet->GetResource(ResourceType::Uranium), uranium - c.price);
    for (size_t i = 0; i < c.levels.size(); ++i)
      EXPECT_EQ(farm->Farm()->Bugs.at(static_cast<int>(i))->Level, c.afterFeedAll[i]);
  }
  // One notification per feed-all, not per bug: five cases, although ten bugs were in them.
  EXPECT_EQ(raised, 5);

  // One bug: 50 x level per feeding; a refused feeding changes nothing and raises nothing.
  farm->Farm()->Bugs.clear();
  farm->CatchBug();
  const int64_t uranium = wallet->GetResource(ResourceType::Uranium);
  EXPECT_EQ(farm->FeedBug(0).value, 2);
  EXPECT_EQ(wallet->GetResource(ResourceType::Uranium), uranium - 50);
  EXPECT_EQ(farm->Farm()->Bugs.at(0)->Feeds, 2) << "two levels on the way to the next feed-all level";
  // Slot 1 is empty, so there is no bug to feed.
  EXPECT_EQ(farm->FeedBug(1).reason, Refusal::NotBought);
  // Leaves 99, one short of the 50 x 2 = 100 that a level 2 bug costs.
  wallet->ChangeResources(ResourceType::Uranium, -wallet->GetResource(ResourceType::Uranium) + 99);
  raised = 0;
  EXPECT_EQ(farm->FeedBug(0).reason, Refusal::CannotAfford);
  EXPECT_EQ(farm->Farm()->Bugs.at(0)->Level, 2);
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(farm->FeedAllBugs());
  // Differs from a refused FeedBug, which stays silent; a listener must not take the call as proof
  // that a level changed.
  EXPECT_EQ(raised, 1) << "a refused feed-all still tells the listeners";
  EXPECT_EQ(wallet->GetResource(ResourceType::Uranium), 99);
}

TEST_F(BugsTest, EachFarmedBugDropsOneItemPerCycleWorthItsLevel) {
  LoadPlanet();
  const ProductionRecipeDefinition* recipe = content->GetRecipe(RecipeId::P3_BugFarmRecipe);
  ASSERT_NE(recipe, nullptr);
  auto* mapper = central_->AddComponent<ResourcePrefabMapper>();
  mapper->MappedResources = {recipe->ProducedItem};
  // Both lists are matched by position: the template at index 0 belongs to the resource at index
  // 0. It is set up before the farm is bought, so the farm has an item to drop.
  mapper->ResourcePrefabs = {testing::ItemTemplate(std::string(engine::EnumName(recipe->ProducedItem)))};
  BuyFarm();
  farm->CatchBug();
  farm->CatchBug();
  // Puts a level 10 bug beside a level 1 bug, so the counts below show that level changes an
  // item's worth and not the number of items.
  farm->Farm()->Bugs.at(1)->Level = 10;
  const float duration = farm->ProductionDuration();
  // The waits cut 0.1 s off a cycle, so the cycle has to be clearly longer than that.
  ASSERT_GT(duration, 1.0f);
  // Rules out 0 = 10 x 0, which would satisfy the next line.
  ASSERT_GT(research->GetProductionFromBugLevel(10, farmModel), 0);
  EXPECT_EQ(research->GetProductionFromBugLevel(10, farmModel), 10 * research->GetProductionFromBugLevel(1, farmModel));
  StepSeconds(duration - 0.1);
  EXPECT_EQ(farm->ItemsProduced(), 0);
  StepSeconds(0.2);
  EXPECT_EQ(farm->ItemsProduced(), 2) << "both bugs end their first cycle";
  // Now at two cycles plus 0.1 s, so both bugs have dropped twice.
  StepSeconds(duration);
  EXPECT_EQ(farm->ItemsProduced(), 4);
}

TEST_F(BugsTest, FarmsMadeInOneFrameDrawApartAndASeededRunRepeats) {
  // Makes four farms within one frame and takes eight draws from each. They are destroyed only
  // after the last one is made, so all four exist together, and at once, so a second batch starts
  // without them.
  auto draws = [] {
    std::vector<std::vector<int>> out;
    std::vector<engine::GameObject*> made;
    for (int i = 0; i < 4; ++i) {
      engine::GameObject* go = engine::GameObject::Create("BugFarm_" + std::to_string(i));
      auto* f = go->AddComponent<BugFarmController>();
      std::vector<int> d;
      for (int k = 0; k < 8; ++k) d.push_back(f->Rnd().Next(0, 100));
      out.push_back(d);
      made.push_back(go);
    }
    for (engine::GameObject* go : made) engine::DestroyImmediate(go);
    return out;
  };
  for (const std::optional<int32_t> seed : {std::optional<int32_t>{}, std::optional<int32_t>{7}}) {
    engine::Random::SetRunSeed(seed);
    const auto first = draws();
    // Eight equal draws out of 100 values would be a chance of about 1 in 10^16, so a match means
    // that two farms share a sequence.
    for (size_t i = 1; i < first.size(); ++i) EXPECT_NE(first[i], first[0]) << "farm " << i;
    if (seed) {
      // Setting the same seed again restarts the run; without it the second batch would continue
      // where the first one stopped.
      engine::Random::SetRunSeed(seed);
      EXPECT_EQ(draws(), first) << "the same seed repeats every farm's draws";
    }
  }
  engine::Random::SetRunSeed(std::nullopt);
}

}  // namespace
}  // namespace korvel
