// The content store: parsing the ten texts, defaults of absent keys, rejected
// texts, and the lookups that walk content order.
#include <ostream>
#include "content/content_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "tests/save/savegame_test_support.h"

namespace korvel {
namespace {

// Feeds the content store with fixture texts and checks what its tables and lookups return. One
// text per content type is read and parsed as a set, and lookups then combine the tables with the
// stubbed game system's planet, unlocked bases and counts, so tests change that state instead of
// parsing again. Other tests replace single texts, replace the quests of a planet, or swap the
// static service hooks that supply texts and images. Those hooks outlive a test and have to be
// reset.
ContentManager::ContentTexts FixtureTexts() {
  ContentManager::ContentTexts texts;
  for (std::string_view name : ContentManager::ContentTypesToLoad) {
    texts[std::string(name)] = testing::ReadFixture("content/" + std::string(name) + ".json");
  }
  return texts;
}

// Gives each test a freshly parsed store. A failed parse stops the test in SetUp, so the lookups
// never run on partly filled tables.
class ContentManagerTest : public testing::SavegameTest {
 protected:
  void SetUp() override {
    SavegameTest::SetUp();
    Savegame::Init(std::vector<std::string>{"BASE_01", "BASE_02"});
    ASSERT_TRUE(content.ParseContent(FixtureTexts()));
  }
  ContentManager content;
};

TEST_F(ContentManagerTest, ParsesEveryRecordKindWithItsDefaults) {
  const BuildingDefinition* driller = content.GetBuilding(BuildingId::IronDriller);
  ASSERT_NE(driller, nullptr);
  EXPECT_EQ(driller->InfoText, "Drills iron ore.");  // empty InfoText takes the buy text
  EXPECT_EQ(driller->EnergyUsage, 3);
  EXPECT_TRUE(driller->ChoosableRecipe);
  EXPECT_FALSE(driller->Fuel);
  const Formula& cost = driller->Costs->at(ResourceType::IronOre);
  EXPECT_EQ(cost.D, 1.0f);
  EXPECT_TRUE(cost.floor);
  // The sum is 13.5 for level 0, and the floor flag makes it 13.
  EXPECT_EQ(cost.Calc(0), 13.0);  // 10 + 2*1 + 1.5^1, floored

  const BuildingDefinition* factory = content.GetBuilding(BuildingId::Factory);
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->Type, BuildingType::ProductionTier2);
  EXPECT_EQ(factory->InfoText, "Choose a recipe.");
  EXPECT_EQ(factory->UnlockType, UnlockType::Building);
  EXPECT_EQ(content.GetAllBuildings().begin()->first, BuildingId::IronDriller);  // content order
  EXPECT_EQ(content.GetBuilding(BuildingId::HarvesterStation), nullptr);         // another planet's

  const CostMap& arm = content.ExtrasCosts.at(AddOnId::RobotArmCosts);
  EXPECT_FALSE(arm.at(ResourceType::SteelBar).floor);
  EXPECT_EQ(arm.at(ResourceType::SteelBar).Calc(2), 500.0);

  const UpgradeRewardDefinition* upgrade = content.GetUpgrade(BuildingId::IronDriller);
  ASSERT_NE(upgrade, nullptr);
  EXPECT_EQ(upgrade->EffectValues->back(), 15.5f);
  // A key that is absent leaves an optional empty, which callers have to test before reading it.
  EXPECT_FALSE(content.GetUpgrade(BuildingId::Factory)->LevelRanges);

  const QuestDefinition* ufo = content.GetQuest(QuestId::CatchUFO1);
  ASSERT_NE(ufo, nullptr);
  EXPECT_EQ((*ufo->ArtifactReward)[0],
            (Savegame::InventoryArtifact{ArtifactId::OilJackValue, ArtifactRarity::Epic, false}));
  EXPECT_FALSE(content.GetQuest(QuestId::Own100kOre)->Requirements);
  EXPECT_FALSE(content.GetQuest(QuestId::Own100kOre)->Priority);

  const TutorialStepDefinition* hello = content.GetTutorialStep(TutorialStepId::T00a_Hello1);
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->TargetNumber, -1);
  EXPECT_TRUE(hello->FailOnMenuClose);
  EXPECT_EQ(hello->OnSolvedMethod, "");
  EXPECT_EQ(hello->Position, HintPosition::Top);
  EXPECT_EQ(hello->Requires, TutorialRequirementType::OKButton);
  const TutorialStepDefinition* driller1 = content.GetTutorialStep(TutorialStepId::T01_OreDriller);
  ASSERT_NE(driller1, nullptr);
  EXPECT_TRUE(driller1->Children.empty());
  EXPECT_FALSE(driller1->TriggerType);
  EXPECT_EQ(driller1->Requires, TutorialRequirementType::Building);  // given by number
  EXPECT_EQ(driller1->OnlyOnPopup, PopupType::BuyBuilding);
  EXPECT_EQ(driller1->Position, HintPosition::bottom);
  EXPECT_FALSE(driller1->FailOnMenuClose);
  EXPECT_EQ(driller1->RequiredDuration, 2.5f);

  ASSERT_EQ(content.Recipes.size(), 4u);
  EXPECT_EQ(content.Recipes.begin()->first, RecipeId::IronOreDrillerRecipe);
  EXPECT_EQ(content.GetRecipe(RecipeId::P2_FactoryBatteries)->ConsumedItems->at(ResourceType::Lithium), 2);
  // This id exists in the enum but not in the fixture, and an unknown recipe gives null instead of
  // an empty record.
  EXPECT_EQ(content.GetRecipe(RecipeId::OreToSteelBar), nullptr);

  EXPECT_TRUE(content.GetArtifact(ArtifactId::IronDrillerEfficiency)->UnlockBases.empty());
  EXPECT_EQ((*content.GetArtifact(ArtifactId::IronDrillerEfficiency)->Effects)[0].DisplayUnit, DisplayUnit::Percentage);
  EXPECT_FALSE(content.GetArtifact(ArtifactId::OilJackValue)->Effects);

  EXPECT_EQ(content.GetUnlocks()[1].UnlockedDroneDestination->ID, DroneDestinationID::P1_Second);
  EXPECT_EQ(content.GetCameraBounds("Planet_01", 0)->ToString(),
            "base: BASE_01top: 60.25 bottom: -40 left: -120.5 right: 80");
  // An index without an entry gives null, so callers can ask without knowing how many bounds a
  // planet has.
  EXPECT_EQ(content.GetCameraBounds("Planet_01", 2), nullptr);
  EXPECT_EQ(content.GetAllCameraBounds("Planet_01")[1].unlockOnTutorialStep, TutorialStepId::T11_BuyRadarStation);

  EXPECT_EQ(content.ServerConfig().AdBoostDuration, 1800);
  EXPECT_EQ(content.ServerConfig().DiscordInviteLink, "https://discord.example/korvel");
  EXPECT_EQ(content.GetPremiumPriceForTriplingOfflineProd(), 30);
  EXPECT_TRUE(content.GetAllResearches().empty());

  // Only the current planet changes and nothing is parsed again. The lookups choose the planet's
  // table on each call, so the harvester that was null above is now found.
  system.currentPlanetId = "Planet_02";
  EXPECT_EQ(content.GetBuilding(BuildingId::HarvesterStation)->InfoText, "Collects crystals.");
  // A planet without these settings falls back to the defaults of the record and does not borrow
  // the values of the first planet.
  EXPECT_EQ(content.ServerConfig().AdBoostDuration, 0);
  EXPECT_FALSE(content.ServerConfig().DiscordInviteLink);
  EXPECT_TRUE(content.GetAllQuests().empty());
}

// The member and the reason are looked up as parts of the one log line, so a row needs only the
// telling words and not the whole message.
struct BadContent {
  const char* name;
  const char* text;     // which of the ten texts is replaced
  const char* replace;  // by this ("" drops the text)
  const char* member;
  const char* reason;
};
// Case names, not bytes, in test output.
inline void PrintTo(const BadContent& c, std::ostream* os) { *os << c.name; }

// Each row spoils one text and takes the other nine from the fixtures, so the rejection can only
// come from that row. The member is a path of keys and list positions. In the duplicate row the
// same id stands under two buildings, and the second place, IronMelter[1], is the one reported, so
// recipe ids have to be unique across buildings.
const BadContent kBadContent[] = {
    {"NotJson", "quests", R"({"Planet_01": {)", "", ""},
    {"WrongType", "buildings", R"({"Planet_01": {"Factory": {"EnergyUsage": "lots"}}})",
     "Planet_01.Factory.EnergyUsage", "expected integer"},
    {"UnknownEnumName", "artifacts", R"({"OilJackValue": {"Effects": [{"EffectType": "Teleport"}]}})",
     "OilJackValue.Effects[0].EffectType", "Teleport"},
    {"EnumNumberOutOfRange", "tutorial", R"({"Planet_01": [{"ID": "T00a_Hello1", "Requires": 99}]})",
     "Planet_01[0].Requires", "number 99"},
    {"UnknownEnumKey", "extraCosts", R"({"RobotArmCosts": {"Gold": {}}})", "RobotArmCosts.Gold", "invalid key"},
    {"WrongShape", "cameraBounds", R"({"Planet_01": {"left": 1}})", "Planet_01", "expected list"},
    {"DuplicateRecipeId", "productionrecipes",
     R"({"IronDriller": [{"ID": "OreToSteelBar"}], "IronMelter": [{"ID": "P2_FactoryANCP"}, {"ID": "OreToSteelBar"}]})",
     "IronMelter[1].ID", "OreToSteelBar occurs twice"},
    {"MissingText", "remoteconfig", "", "", "text missing"},
};

// Built on the plain savegame fixture, not on the one that parses in SetUp, because these tests
// need a store that has not been filled yet.
class BadContentTest : public testing::SavegameTest, public ::testing::WithParamInterface<BadContent> {};

TEST_P(BadContentTest, RejectsTheTextWithOneLine) {
  const BadContent& c = GetParam();
  auto texts = FixtureTexts();
  if (*c.replace == '\0') {
    texts.erase(c.text);
  } else {
    texts[c.text] = c.replace;
  }
  ContentManager content;
  // The capture has to exist before parsing starts, or the line would be missed.
  engine::LogCapture capture;
  EXPECT_FALSE(content.ParseContent(texts));
  EXPECT_FALSE(content.IsParsed());
  // Exactly one line, so parsing stops at the first rejected text instead of reporting later ones
  // as well.
  ASSERT_EQ(capture.Count("####"), 1u);
  const std::string& line = capture.lines().back().second;
  // Searching backwards from position 0 can only match at the very start, which makes this a test
  // for the prefix.
  EXPECT_EQ(line.rfind("#### Content \"" + std::string(c.text) + "\" rejected: ", 0), 0u) << line;
  EXPECT_NE(line.find(c.member), std::string::npos) << line;
  EXPECT_NE(line.find(c.reason), std::string::npos) << line;

  // The steps before the rejected text stay filled, the later ones empty.
  const auto order = ContentManager::ContentTypesToLoad;
  // The place of the rejected text in loading order divides the tables into filled and empty ones.
  const auto rejected = std::find(order.begin(), order.end(), std::string_view(c.text)) - order.begin();
  // These entries have to be in the same order as ContentTypesToLoad. With quests rejected, which
  // is position 3, the buildings, extra costs and upgrades are filled and the other seven tables
  // are empty. A new content type needs an entry here and a higher loop limit below.
  const bool filled[] = {!content.Buildings.empty(),    !content.ExtrasCosts.empty(),     !content.Upgrades.empty(),
                         !content.Quests.empty(),       !content.TutorialSteps.empty(),   !content.Recipes.empty(),
                         !content.Artifacts.empty(),    !content.ProgressUnlocks.empty(), !content.CamBounds.empty(),
                         !content.ServerConfigs.empty()};
  for (std::ptrdiff_t i = 0; i < 10; ++i) EXPECT_EQ(filled[i], i < rejected) << order[static_cast<size_t>(i)];
}

// The row names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, BadContentTest, ::testing::ValuesIn(kBadContent),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- active quests ------------------------------------------------------------------

struct QuestRow {
  QuestId id;
  bool priority;
  // Turned into a target value below, since a quest has no such flag of its own.
  bool reached;
  // The underscore is needed because the plain word is a keyword in C++20.
  std::vector<QuestId> requires_;
};

// The quests are listed in content order, and the expected ids are compared with their order as
// well.
struct ActiveCase {
  const char* name;
  std::vector<QuestRow> quests;
  std::vector<QuestId> claimed;
  std::vector<QuestId> expected;
};
// Case names, not bytes, in test output.
inline void PrintTo(const ActiveCase& c, std::ostream* os) { *os << c.name; }

using Q = QuestId;

// Up to four quests are active. Reached ones come first, then unreached, with priority quests
// ahead of others in both groups and content order deciding the rest. In the third case CatchUFO10
// is reached and has priority, so it leads Dummy_02, which is only reached. In the last case
// CatchUFO1 is claimed and drops out although it is reached, which opens CatchUFO10. Dummy_01
// stays locked, because only one of its two requirements is claimed.
const ActiveCase kActiveCases[] = {
    {"OnlyTheFirstFourPriorityQuests",
     {{Q::Dummy_01, false, false, {}},
      {Q::CatchUFO1, true, false, {}},
      {Q::CatchUFO10, true, false, {}},
      {Q::CatchUFO25, true, false, {}},
      {Q::CatchUFO50, true, false, {}},
      {Q::StartExpedition, true, false, {}},
      {Q::StartExpedition2, true, false, {}}},
     {},
     {Q::CatchUFO1, Q::CatchUFO10, Q::CatchUFO25, Q::CatchUFO50}},
    {"PriorityQuestsThenTheFirstOthers",
     {{Q::Dummy_01, false, false, {}},
      {Q::Dummy_02, false, false, {}},
      {Q::CatchUFO1, true, false, {}},
      {Q::Dummy_03, false, false, {}},
      {Q::CatchUFO10, true, false, {}},
      {Q::Dummy_04, false, false, {}},
      {Q::Dummy_05, false, false, {}}},
     {},
     {Q::CatchUFO1, Q::CatchUFO10, Q::Dummy_01, Q::Dummy_02}},
    {"ReachedQuestsComeFirst",
     {{Q::CatchUFO1, true, false, {}},
      {Q::Dummy_01, false, false, {}},
      {Q::Dummy_02, false, true, {}},
      {Q::CatchUFO10, true, true, {}}},
     {},
     {Q::CatchUFO10, Q::Dummy_02, Q::CatchUFO1, Q::Dummy_01}},
    {"ClaimedAndLockedQuestsAreNeverActive",
     {{Q::CatchUFO1, true, true, {}},
      {Q::CatchUFO10, true, false, {Q::CatchUFO1}},
      {Q::CatchUFO25, true, false, {Q::CatchUFO50}},
      {Q::CatchUFO50, false, false, {}},
      {Q::Dummy_01, false, false, {Q::CatchUFO1, Q::CatchUFO50}}},
     {Q::CatchUFO1},
     {Q::CatchUFO10, Q::CatchUFO50}},
};

class ActiveQuestsTest : public ContentManagerTest, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(ActiveQuestsTest, SelectsAndOrders) {
  const ActiveCase& c = GetParam();
  auto& quests = content.Quests["Planet_01"];
  // The fixture's own quests would otherwise compete for the four places.
  quests.clear();
  for (const auto& s : c.quests) {
    QuestDefinition q;
    q.ID = s.id;
    q.Priority = s.priority;
    q.Type = RequirementType::CatchUFO;
    // No UFO has been caught in the test, so a target of 0 is already reached and a target of 1 is
    // not.
    q.Value = s.reached ? 0 : 1;
    // Left unset when there are none, the same form that a parsed quest without the key has.
    if (!s.requires_.empty()) q.Requirements = s.requires_;
    // Rows are inserted in order, and that order is the content order by which the selection
    // breaks ties.
    quests.insert_or_assign(s.id, q);
  }
  for (QuestId id : c.claimed) Savegame::MarkQuestClaimed(id);

  const auto& active = content.GetActiveQuests();
  std::vector<QuestId> ids;
  for (const auto& [id, quest] : active) {
    // The map holds the same definitions that GetQuest returns, not copies of them.
    EXPECT_EQ(quest, content.GetQuest(id));
    ids.push_back(id);
  }
  EXPECT_EQ(ids, c.expected);
  // A second call returns the same object, so a reference kept from an earlier call shows the
  // newer selection. A caller that needs the old one has to copy it.
  EXPECT_EQ(&content.GetActiveQuests(), &active);  // the store's own map, refilled
}

INSTANTIATE_TEST_SUITE_P(Selection, ActiveQuestsTest, ::testing::ValuesIn(kActiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- other lookups ----------------------------------------------------------------------

TEST_F(ContentManagerTest, TutorialStepLookupReachesChildrenButNotGrandchildren) {
  EXPECT_EQ(content.GetTutorialStep(TutorialStepId::T00a_Hello1b)->ParentStep, TutorialStepId::T00a_Hello1);
  // The lookup goes one level down only, so a step nested inside a child is not found.
  EXPECT_EQ(content.GetTutorialStep(TutorialStepId::T00a_Hello1c), nullptr);
  EXPECT_EQ(content.GetTutorialStep(TutorialStepId::P2_T01_HelloAgain), nullptr);
  // The count covers top-level steps. Hello1b can be looked up but is not included here.
  EXPECT_EQ(content.GetAllTutorialSteps().size(), 2u);
}

TEST_F(ContentManagerTest, UnlocksFollowTheUnlockedBases) {
  using R = ResourceType;
  struct Case {
    const char* name;
    std::vector<std::string> unlocked;
    // The number of production buildings in BASE_02 alone.
    int base2ProductionBuildings;
    std::vector<ResourceType> resources;
    std::vector<RecipeId> recipes;
    std::vector<RecipeId> factory;
    std::vector<DroneDestinationID> destinations;
    std::vector<ArtifactId> artifacts;
  };
  // The lists are compared with order and repeats. SteelBar and OilJackValue appear twice because
  // the results are not reduced to distinct entries. The first case has a production building in
  // BASE_02, but the base is locked, so nothing is added. The third case unlocks the base without
  // production, and this is enough for its artifact but adds no resource or recipe.
  const Case cases[] = {
      {"NothingUnlocked",
       {},
       1,
       {R::IronOre, R::SteelBar},
       {},
       {},
       {DroneDestinationID::P1_First},
       {ArtifactId::IronDrillerEfficiency}},
      {"FirstBaseOnly",
       {"BASE_01"},
       0,
       {R::IronOre, R::SteelBar, R::SteelBar},
       {RecipeId::P2_FactoryPolymer, RecipeId::P2_FactoryBatteries},
       {RecipeId::P2_FactoryBatteries, RecipeId::P2_FactoryPolymer},
       {DroneDestinationID::P1_First},
       {ArtifactId::IronDrillerEfficiency}},
      {"SecondBaseWithoutProduction",
       {"BASE_02"},
       0,
       {R::IronOre, R::SteelBar},
       {},
       {},
       {DroneDestinationID::P1_First},
       {ArtifactId::IronDrillerEfficiency, ArtifactId::OilJackValue}},
      {"SecondBaseProducing",
       {"BASE_02", "BASE_03"},
       1,
       {R::IronOre, R::SteelBar, R::Oil},
       {RecipeId::P2_FactoryANCP},
       {RecipeId::P2_FactoryANCP},
       {DroneDestinationID::P1_First, DroneDestinationID::P1_Third},
       {ArtifactId::IronDrillerEfficiency, ArtifactId::OilJackValue, ArtifactId::OilJackValue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both inputs are replaced as a whole for each case, so no unlock carries over from the case
    // before.
    system.unlockedBaseIds = c.unlocked;
    system.productionBuildingsPerBase = {{"BASE_02", c.base2ProductionBuildings}};
    EXPECT_EQ(content.GetUnlockedResources(), c.resources);
    EXPECT_EQ(content.GetUnlockedRecipes(), c.recipes);
    std::vector<RecipeId> factory;
    // The factory's list follows its own order. In the second case it has batteries before
    // polymer, while the unlocked recipes have them the other way round.
    for (const auto* r : content.GetRecipesForBuilding(BuildingId::Factory)) factory.push_back(r->ID);
    EXPECT_EQ(factory, c.factory);
    std::vector<DroneDestinationID> destinations;
    for (const auto* d : content.GetUnlockedDroneDestinations()) destinations.push_back(d->ID);
    EXPECT_EQ(destinations, c.destinations);
    EXPECT_EQ(content.GetUnlockedArtifacts(), c.artifacts);
  }
  // The driller's recipe is available although it is not among the unlocked recipes of the last
  // case, so recipes like this one need no unlock.
  EXPECT_EQ(content.GetRecipesForBuilding(BuildingId::IronDriller).size(), 1u);
  EXPECT_TRUE(content.GetRecipesForBuilding(BuildingId::Dome).empty());
}

TEST_F(ContentManagerTest, FirstRobotArmIsFreeAndLaterOnesScaleWithBases) {
  // With no arm bought yet the cost is a single premium entry that stays 0 at every level.
  system.boughtRobotArms = 0;
  const CostMap* first = content.GetAddOnCosts("BASE_01", AddOnId::RobotArmCosts, BuildingId::IronMelter);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->size(), 1u);
  for (int level : {0, 1, 7}) EXPECT_EQ(first->at(ResourceType::Premium).Calc(level), 0.0);

  system.boughtRobotArms = 2;
  // Three unlocked bases become the level offset checked below.
  system.unlockedBaseIds = {"BASE_01", "BASE_02", "BASE_03"};
  const CostMap* later = content.GetAddOnCosts("BASE_02", AddOnId::RobotArmCosts, BuildingId::Factory);
  // The result points into the store itself, not to a copy. The offset is written into that shared
  // entry, so a pointer kept from before sees the value of the latest call.
  ASSERT_EQ(later, &content.ExtrasCosts.at(AddOnId::RobotArmCosts));
  EXPECT_EQ(later->at(ResourceType::Premium).LO, 3.0f);
  // The offset of 3 gives 2 to the power of 3, so the price is 5 + 24 = 29.
  EXPECT_EQ(later->at(ResourceType::Premium).Calc(0), 5.0 + 3 * 8);  // 5 + 3 * 2^(3+0)

  // This has to come last, because it destroys the entry that the pointer above refers to.
  content.ExtrasCosts.clear();
  EXPECT_EQ(content.GetAddOnCosts("BASE_01", AddOnId::RobotArmCosts, BuildingId::None), nullptr);
}

TEST_F(ContentManagerTest, BuildingIconFallsBackStepByStep) {
  struct Case {
    std::set<std::string> images;
    std::string expected;
  };
  // The image for the current planet wins, then the one without a planet, then the NotFound image.
  // The second case also offers an image for another planet, which is passed over, and the third
  // shows that it is not used even when nothing else exists.
  const Case cases[] = {
      {{"BuildingIcons/Planet_01_Factory", "BuildingIcons/Factory"}, "BuildingIcons/Planet_01_Factory"},
      {{"BuildingIcons/Factory", "BuildingIcons/Planet_02_Factory"}, "BuildingIcons/Factory"},
      {{"BuildingIcons/Planet_02_Factory"}, "BuildingIcons/NotFound"},
  };
  for (const auto& c : cases) {
    ContentManager::services.packedImageExists = [&](const std::string& path) { return c.images.count(path) != 0; };
    EXPECT_EQ(content.LoadBuildingIcon(BuildingId::Factory), c.expected);
  }
  // The hook is static and its function refers to a loop variable that is gone, so it must not
  // stay set for the next test.
  ContentManager::services.packedImageExists = nullptr;
}

TEST_F(ContentManagerTest, WakingParsesTheDownloadedSetOrThePackedTexts) {
  const auto texts = FixtureTexts();
  struct Case {
    const char* name;
    bool downloaded;
    bool bootstrapped;
    bool parsed;
  };
  // A downloaded set is used when there is one. The packed texts serve only a start without the
  // boot step, so a game that was bootstrapped but has no downloaded set parses nothing.
  const Case cases[] = {
      {"Downloaded", true, true, true},
      {"PackedWithoutBoot", false, false, true},
      {"NothingWhenBootstrapped", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system.bootstrapped = c.bootstrapped;
    ContentManager::services.loadedContent = [&]() -> const ContentManager::ContentTexts* {
      // Null tells the store that nothing was downloaded.
      return c.downloaded ? &texts : nullptr;
    };
    ContentManager::services.packedText = [&](const std::string& path) -> std::optional<std::string> {
      // The store asks by path, while the fixture map has bare names as keys, so the folder is cut
      // off first.
      auto it = texts.find(path.substr(std::string("Content/").size()));
      return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    engine::Runtime runtime;
    engine::GameObject* object = engine::GameObject::Create("Central");
    // Parsing happens while the component wakes inside this call, so both hooks and the
    // bootstrapped flag have to be set before it.
    auto* store = object->AddComponent<ContentManager>();
    EXPECT_EQ(store->IsParsed(), c.parsed);
    EXPECT_EQ(ContentManager::Instance(), store);
    // Each pass removes its store before its runtime ends, so the next pass must register a store
    // of its own as the instance.
    engine::DestroyImmediate(object);
    runtime.Step(0);
  }
  // Both hooks refer to local variables of this test and are cleared before those go out of scope.
  ContentManager::services.loadedContent = nullptr;
  ContentManager::services.packedText = nullptr;
}

}  // namespace
}  // namespace korvel
