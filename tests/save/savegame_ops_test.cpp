// Savegame operations during play and the events they raise after the change.
#include <ostream>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "tests/save/savegame_test_support.h"

namespace korvel {
namespace {

using Artifact = Savegame::InventoryArtifact;

// Records every savegame event, in raise order, with what the save shows at
// that moment, so a test sees both the order and that the change came first.
class EventLog {
 public:
  // The callbacks capture this, so a log must stay at its address while it is subscribed. Each one
  // reads the save at the moment of the event; raising an event before the change would put the
  // old value into the line.
  EventLog() {
    // The count passed with the event covers one base, while the saved value comes from
    // GetBuildingCount, which adds up all bases.
    bag_ += Savegame::OnBuildingBought.Subscribe([this](const std::string& base, BuildingId id, int index, int count) {
      Add("BuildingBought " + base + " " + Name(id) + " " + std::to_string(index) + " " + std::to_string(count) +
          " saved=" + std::to_string(Savegame::GetBuildingCount(id)));
    });
    bag_ += Savegame::OnRobotArmBought.Subscribe([this](const std::string& base, BuildingId id, int index) {
      Add("RobotArmBought " + base + " " + Name(id) + " " + std::to_string(index));
    });
    bag_ += Savegame::OnUpgradeBought.Subscribe([this](BuildingId id, int level) {
      Add("UpgradeBought " + Name(id) + " " + std::to_string(level) +
          " saved=" + std::to_string(Savegame::GetUpgradeLevel(id)));
    });
    // to_string turns the bool into 1 or 0, so a claim that is already stored reads saved=1.
    bag_ += Savegame::OnQuestClaimed.Subscribe([this](QuestId id) {
      Add("QuestClaimed " + Name(id) + " saved=" + std::to_string(Savegame::IsQuestClaimed(id)));
    });
    bag_ += Savegame::OnTutorialStepSolved.Subscribe([this](TutorialStepId id) { Add("StepSolved " + Name(id)); });
    bag_ += Savegame::OnCustomEvent.Subscribe([this](TutorialEventId id, bool first) {
      Add("CustomEvent " + Name(id) + " " + (first ? "first" : "again") +
          " saved=" + std::to_string(Savegame::Data.CustomEvents->size()));
    });
    bag_ += Savegame::OnArtifactInventoryChanged.Subscribe(
        [this] { Add("InventoryChanged size=" + std::to_string(Savegame::GetArtifactInventory().size())); });
    bag_ += Savegame::OnShopEnabled.Subscribe(
        [this] { Add("ShopEnabled unlocked=" + std::to_string(Savegame::Data.Shop->IsUnlocked)); });
    bag_ += Savegame::OnUFOCaught.Subscribe(
        [this] { Add("UFOCaught " + std::to_string(Savegame::Data.Progress->UFOsCaught)); });
    // The two numbers are the normal and the big bug counters, in that order.
    bag_ += Savegame::OnBugCaught.Subscribe([this](BugType type) {
      Add(std::string("BugCaught ") + (type == BugType::Big ? "Big " : "Normal ") +
          std::to_string(Savegame::Data.Progress->BugsCaught) + "/" +
          std::to_string(Savegame::Data.Progress->BigBugsCaught));
    });
    bag_ += Savegame::OnDroneMissionStarted.Subscribe(
        [this] { Add("DroneMission " + std::to_string(Savegame::Data.Progress->DroneMissions)); });
  }
  std::vector<std::string> lines;

 private:
  template <class E>
  static std::string Name(E v) {
    return std::string(engine::EnumName(v));
  }
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // Declared after lines and therefore destroyed first, so the subscriptions are gone before the
  // vector that their callbacks write to.
  engine::SubscriptionBag bag_;
};

// AddBuilding has no index parameter, so the SavegameIndex set here decides the key under which
// the record is stored.
std::shared_ptr<BuildingModelData> NewRecord(int index) {
  auto r = std::make_shared<BuildingModelData>();
  r->SavegameIndex = index;
  return r;
}

class SavegameOpsTest : public testing::SavegameTest {
 protected:
  void SetUp() override {
    SavegameTest::SetUp();
    Savegame::Init(std::vector<std::string>{"B1", "B2"});
    // Init alone leaves some members out of the save. Fix follows with the same base names, so the
    // tests start from a repaired save; they dereference Shop, Progress and BuildingUpgrades
    // without a check.
    Savegame::Fix(std::vector<std::string>{"B1", "B2"});
  }
};

// A row pairs an action with the complete list of lines it must produce. The action may contain
// expectations of its own about the state it leaves behind.
struct OpCase {
  const char* name;
  std::function<void()> run;
  std::vector<std::string> events;
};
// Case names, not bytes, in test output.
inline void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

class SavegameEventTest : public SavegameOpsTest, public ::testing::WithParamInterface<OpCase> {};

// The log is created after SetUp, so nothing raised by Init or Fix gets into it. The whole list is
// compared, so an extra, missing or reordered event fails the test.
TEST_P(SavegameEventTest, RaisesAfterTheChange) {
  EventLog log;
  GetParam().run();
  EXPECT_EQ(log.lines, GetParam().events);
}

// The actions are only stored here and run later inside the test body, once the fixture has
// prepared the save.
const OpCase kOpCases[] = {
    {"BuildingBoughtCarriesTheTownCount",
     [] {
       // With false as the last argument the building is stored without an event, but it still
       // counts: the next call reports 2 for B1. The one in B2 then reports 1 for its base and 3
       // in total.
       Savegame::AddBuilding("B1", BuildingId::IronDriller, NewRecord(0), false);
       Savegame::AddBuilding("B1", BuildingId::IronDriller, NewRecord(1), true);
       Savegame::AddBuilding("B2", BuildingId::IronDriller, NewRecord(0), true);
     },
     {"BuildingBought B1 IronDriller 1 2 saved=2", "BuildingBought B2 IronDriller 0 1 saved=3"}},
    {"TakenIndexIsRefusedAndRaisesNothing",
     [] {
       // Kept in a variable so that the check below can compare pointers and prove that the
       // refused record did not replace this one.
       auto first = NewRecord(0);
       Savegame::AddBuilding("B1", BuildingId::Storage, first, true);
       Savegame::AddBuilding("B1", BuildingId::Storage, NewRecord(0), true);
       // A base that is not in the save is refused as quietly as a taken index.
       Savegame::AddBuilding("NOPE", BuildingId::Storage, NewRecord(0), true);
       EXPECT_EQ(Savegame::Data.Bases->at("B1")->BoughtBuildings.at(BuildingId::Storage).at(0), first);
     },
     {"BuildingBought B1 Storage 0 1 saved=1"}},
    {"FirstUpgradeStoresTwo",
     [] {
       // A building without a stored upgrade counts as level 1, so the first purchase stores 2 and
       // the second 3.
       EXPECT_EQ(Savegame::GetUpgradeLevel(BuildingId::Factory), 1);
       Savegame::AddUpgradeLevel(BuildingId::Factory);
       Savegame::AddUpgradeLevel(BuildingId::Factory);
     },
     {"UpgradeBought Factory 2 saved=2", "UpgradeBought Factory 3 saved=3"}},
    {"QuestIsClaimedOnce",
     [] {
       Savegame::MarkQuestClaimed(QuestId::BuildFirstOreDriller);
       Savegame::MarkQuestClaimed(QuestId::BuildFirstOreDriller);
     },
     {"QuestClaimed BuildFirstOreDriller saved=1"}},
    {"ArtifactStepOpensTheShopEveryTime",
     [] {
       // Three calls give four lines. The artifact step raises the shop event before its own, and
       // on the repeat the shop event comes again while StepSolved does not. The ore driller step
       // leaves the shop alone.
       Savegame::SolveTutorialStep(TutorialStepId::T09_Artifact01);
       Savegame::SolveTutorialStep(TutorialStepId::T09_Artifact01);
       Savegame::SolveTutorialStep(TutorialStepId::T01_OreDriller);
     },
     {"ShopEnabled unlocked=1", "StepSolved T09_Artifact01", "ShopEnabled unlocked=1", "StepSolved T01_OreDriller"}},
    {"CustomEventIsRecordedOnceAndRaisedEachTime",
     [] {
       // The repeat still raises the event, now with first set to false, but the stored set stays
       // at one entry.
       Savegame::AddCustomEvent(TutorialEventId::WreckTapped);
       Savegame::AddCustomEvent(TutorialEventId::WreckTapped);
     },
     {"CustomEvent WreckTapped first saved=1", "CustomEvent WreckTapped again saved=1"}},
    {"CountersAndTheirEvents",
     [] {
       // Big and normal bugs have separate counters: the big one gives 0/1, and the normal one
       // after it 1/1.
       Savegame::IncreaseUFOCatches();
       Savegame::IncreaseBugCatches(BugType::Big);
       Savegame::IncreaseBugCatches(BugType::Normal);
       Savegame::IncreaseDroneMissions();
     },
     {"UFOCaught 1", "BugCaught Big 0/1", "BugCaught Normal 1/1", "DroneMission 1"}},
    {"InventoryChanges",
     [] {
       // Two artifacts of the same id and rarity are separate entries, not one with a count, so
       // the size reaches 2. The four calls raise two events altogether.
       Savegame::AddArtifactToInventory(ArtifactId::FactoryValue, ArtifactRarity::Epic, false, false);
       Savegame::AddArtifactToInventory(ArtifactId::FactoryValue, ArtifactRarity::Epic, false, true);
       Savegame::MarkArtifactsAsSeen();
       Savegame::RemoveArtifact(ArtifactId::FactoryValue, ArtifactRarity::Epic);
     },
     {"InventoryChanged size=1", "InventoryChanged size=2"}},
    {"RobotArmOnATierTwoRecord",
     [] {
       auto record = NewRecord(2);
       // The arm's state lives in the tier two part of the record, which NewRecord does not
       // create.
       record->ProductionT2 = std::make_shared<ProductionTier2BuildingData>();
       Savegame::AddBuilding("B2", BuildingId::IronMelter, record, false);
       Savegame::BuyRobotArm("B2", BuildingId::IronMelter, 2);
       Savegame::BuyRobotArm("B2", BuildingId::IronMelter, 7);  // no such record: nothing
       // The save holds the same record object and not a copy, so the purchase is visible through
       // the local pointer.
       EXPECT_TRUE(record->ProductionT2->RobotArmBought);
     },
     {"RobotArmBought B2 IronMelter 2"}},
    {"ShopEnableOfAnOpenShopRaisesAgain",
     [] {
       Savegame::EnableShop();
       Savegame::EnableShop();
     },
     {"ShopEnabled unlocked=1", "ShopEnabled unlocked=1"}},
};

// Names each test after its row, for example
// Mutators/SavegameEventTest.RaisesAfterTheChange/QuestIsClaimedOnce.
INSTANTIATE_TEST_SUITE_P(Mutators, SavegameEventTest, ::testing::ValuesIn(kOpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first catch reaches the callback and the second comes after Reset, so the count stays at 1.
// The callback refers to the local counter, which is why the counter is declared before the
// subscription and outlives it.
TEST_F(SavegameOpsTest, DroppedSubscriptionIsNotCalled) {
  int calls = 0;
  auto sub = Savegame::OnUFOCaught.Subscribe([&] { ++calls; });
  Savegame::IncreaseUFOCatches();
  sub.Reset();
  Savegame::IncreaseUFOCatches();
  EXPECT_EQ(calls, 1);
}

// Adding one to INT_MAX would overflow a signed int, which is undefined behaviour, so both
// counters have to stop at the maximum.
TEST_F(SavegameOpsTest, CountersSaturate) {
  Savegame::Data.Progress->UFOsCaught = INT_MAX;
  Savegame::Data.BuildingUpgrades->insert_or_assign(BuildingId::Driller, INT_MAX);
  Savegame::IncreaseUFOCatches();
  Savegame::AddUpgradeLevel(BuildingId::Driller);
  EXPECT_EQ(Savegame::Data.Progress->UFOsCaught, INT_MAX);
  EXPECT_EQ(Savegame::GetUpgradeLevel(BuildingId::Driller), INT_MAX);
}

// The watched count starts again at 1 whenever the date differs from that of the last video. The
// last step lies 365 days after the one before it, so comparing only the day of the year could
// wrongly give 2.
TEST_F(SavegameOpsTest, GemVideosCountPerCalendarDay) {
  struct Step {
    double daysLater;
    int watched;
  };
  // Same day, next day, and the same day of the year one year on.
  const Step steps[] = {{0, 1}, {0.01, 2}, {1, 1}, {366, 1}};
  // Puts the last video far in the past, so the first step counts as a new day.
  Savegame::Data.Shop->LastAdsForGems = engine::DateTime::MinValue();
  const engine::DateTime start = now;
  for (const auto& s : steps) {
    // The offsets count from the start and do not add up. The second one, 0.01 days, is 14.4
    // minutes, so the fixture's clock must not start that close to midnight.
    now = start.AddDays(s.daysLater);
    Savegame::OnGemVideoWatch();
    EXPECT_EQ(Savegame::Data.Shop->WatchedToday, s.watched) << s.daysLater;
    EXPECT_EQ(Savegame::Data.Shop->LastAdsForGems, now);
  }
}

// With one supply in stock, the first large excursion uses it up and leaves the timer alone. The
// second finds none and sets the large timer seven days ahead; a medium one sets its own timer one
// day ahead.
TEST_F(SavegameOpsTest, FreeLargeExcursionUsesASupplyFirst) {
  Savegame::Data.Shop->FreeArtifactSupplies = 1;
  const engine::DateTime timer = Savegame::Data.Shop->NextFreeLargeExcursion;
  Savegame::ShopOnFreeArtifactExcursion(ArtifactMissionType::Large);
  EXPECT_EQ(Savegame::Data.Shop->FreeArtifactSupplies, 0);
  EXPECT_EQ(Savegame::Data.Shop->NextFreeLargeExcursion, timer);
  Savegame::ShopOnFreeArtifactExcursion(ArtifactMissionType::Large);
  EXPECT_EQ(Savegame::Data.Shop->NextFreeLargeExcursion, now.AddDays(7));
  Savegame::ShopOnFreeArtifactExcursion(ArtifactMissionType::Medium);
  EXPECT_EQ(Savegame::Data.Shop->NextFreeMediumExcursion, now.AddDays(1));
}

// The step was never solved by itself; it counts as solved because the whole tutorial is finished.
// Finishing twice stores one entry.
TEST_F(SavegameOpsTest, FinishedTutorialSolvesEveryStep) {
  EXPECT_FALSE(Savegame::IsTutorialStepSolved(TutorialStepId::T05_CatchTheGem));
  Savegame::FinishTutorial();
  Savegame::FinishTutorial();
  EXPECT_EQ(Savegame::Data.FinishedTutorials->size(), 1u);
  EXPECT_TRUE(Savegame::IsTutorialStepSolved(TutorialStepId::T05_CatchTheGem));
  // A finished tutorial belongs to the planet it was finished on, so the same step is open again
  // on another one.
  system.currentPlanetId = "Planet_02";
  EXPECT_FALSE(Savegame::IsTutorialStepSolved(TutorialStepId::T05_CatchTheGem));
}

// The key is the record's index 4, not its position in the result, and the value is the stored
// record itself. A base without such buildings and an unknown base both give an empty map.
TEST_F(SavegameOpsTest, ModelsForABaseAreKeyedByTheirIndex) {
  auto record = NewRecord(4);
  Savegame::AddBuilding("B1", BuildingId::SolarPanels, record, false);
  const auto models = Savegame::GetBuildingModelsForBase("B1", BuildingId::SolarPanels);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models.at(4), record);
  EXPECT_TRUE(Savegame::GetBuildingModelsForBase("B2", BuildingId::SolarPanels).empty());
  EXPECT_TRUE(Savegame::GetBuildingModelsForBase("NOPE", BuildingId::SolarPanels).empty());
}

// Epic sorts before Common, and the id decides between equal rarities, so the order here is a, b,
// c.
TEST_F(SavegameOpsTest, InventoryOrderIsRarityThenId) {
  const Artifact a{ArtifactId::FactoryValue, ArtifactRarity::Epic, false};
  const Artifact b{ArtifactId::IronDrillerValue, ArtifactRarity::Epic, true};
  const Artifact c{ArtifactId::MercuryMineValue, ArtifactRarity::Common, false};
  EXPECT_EQ(Savegame::InventoryArtifactComparer::Compare(a, b), -1);
  EXPECT_EQ(Savegame::InventoryArtifactComparer::Compare(b, a), 1);
  EXPECT_EQ(Savegame::InventoryArtifactComparer::Compare(c, a), 1);
  // Seen takes no part in the comparison, so a result of 0 does not mean that two entries are the
  // same in every field.
  EXPECT_EQ(Savegame::InventoryArtifactComparer::Compare(a, Artifact{a.ID, a.Rarity, true}), 0);
}

// ---- equipping --------------------------------------------------------------------

class EquipArtifactTest : public SavegameOpsTest {
 protected:
  // Gives B1 a dome and leaves B2 without one, then puts a single artifact into the inventory.
  void SetUp() override {
    SavegameOpsTest::SetUp();
    auto dome = NewRecord(0);
    dome->Dome = std::make_shared<DomeData>();
    Savegame::AddBuilding("B1", BuildingId::Dome, dome, false);
    domeData = dome->Dome;
    Savegame::AddArtifactToInventory(ArtifactId::OilJackValue, ArtifactRarity::Special, false, true);
    // Takes the inventory's own pointer and not an equal copy, because EquipArtifact accepts only
    // an entry that is itself in the inventory.
    entry = Savegame::GetArtifactInventory().back();
  }

 public:
  // Public because the arrange callbacks below reach these members through a reference to this
  // class. The test bodies belong to a derived class, where protected access through such a
  // reference does not compile.
  std::shared_ptr<DomeData> domeData;
  std::shared_ptr<Artifact> entry;
};

TEST_F(EquipArtifactTest, MovesTheEntryIntoTheDome) {
  EventLog log;
  EXPECT_TRUE(Savegame::EquipArtifact(entry, "B1"));
  EXPECT_TRUE(Savegame::GetArtifactInventory().empty());
  EXPECT_EQ(domeData->Equipped.at(ArtifactId::OilJackValue), ArtifactRarity::Special);
  EXPECT_EQ(Savegame::GetTotalEquippedArtifactCount(), 1);
  // The size of 0 shows that the entry had already left the inventory when the event was raised.
  EXPECT_EQ(log.lines, std::vector<std::string>{"InventoryChanged size=0"});
}

// Each case breaks one condition for equipping. A refusal must leave the serialized save as it was
// and raise no event, so the player keeps the artifact.
TEST_F(EquipArtifactTest, RefusedEquipLosesNothing) {
  struct Case {
    const char* name;
    std::function<void(EquipArtifactTest&)> arrange;
    std::string base;
  };
  const Case cases[] = {
      {"NoDomeInTheBase", [](EquipArtifactTest&) {}, "B2"},
      {"UnknownBase", [](EquipArtifactTest&) {}, "NOPE"},
      {"SameKindEquipped",
       [](EquipArtifactTest& t) {
         t.domeData->Equipped.insert_or_assign(ArtifactId::OilJackValue, ArtifactRarity::Common);
       },
       "B1"},
      {"AllSlotsTaken",
       [](EquipArtifactTest& t) {
         // Three artifacts of other kinds fill the dome, so the refusal comes from the lack of a
         // slot and not from the rule about the same kind.
         for (ArtifactId id : {ArtifactId::FactoryValue, ArtifactId::BugFarmValue, ArtifactId::P3BugValue}) {
           t.domeData->Equipped.insert_or_assign(id, ArtifactRarity::Common);
         }
       },
       "B1"},
      {"EntryNoLongerInTheInventory",
       [](EquipArtifactTest& t) {
         // The fixture's pointer keeps the old entry alive after the clear. The inventory then
         // holds an equal artifact in a different object, which must not be taken in its place.
         Savegame::GetArtifactInventory().clear();
         Savegame::AddArtifactToInventory(t.entry->ID, t.entry->Rarity, t.entry->Seen, true);  // an equal copy
       },
       "B1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the fixture for every case. TearDown goes first because GoogleTest has already run
    // SetUp once, and it will run the final TearDown itself, so the calls stay paired.
    TearDown();
    SetUp();
    c.arrange(*this);
    // Taken after arrange, so that the changes made by the case itself do not count as a
    // difference.
    const std::string before = Savegame::Serialize(Savegame::Data);
    EventLog log;
    EXPECT_FALSE(Savegame::EquipArtifact(entry, c.base));
    EXPECT_EQ(Savegame::Serialize(Savegame::Data), before);
    EXPECT_TRUE(log.lines.empty());
  }
}

}  // namespace
}  // namespace korvel
