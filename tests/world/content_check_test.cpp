// Checks of the packed content set and the planet layouts: every text reads
// through the content store with known members and ids only, every reference
// between texts and layouts resolves, and the three planets can be played
// from their start resources to the launch of their spacecraft.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/content_manager.h"
#include "content/definitions.h"
#include "content/enums.h"
#include "engine/data/enum_traits.h"

namespace korvel {
namespace {

using Json = nlohmann::ordered_json;

// Planet names are spelled as the content and layouts key them. They also form the layout file
// name, and a later check reads character 8 of the name as the planet's number, so a new planet
// must keep this length and pattern.
const std::vector<std::string> kPlanets = {"Planet_01", "Planet_02", "Planet_03"};
// Each name is both a file name under data/content and the key under which the text is handed to
// the store and kept in ContentFiles::json. The shape list of the first test looks its texts up
// there with at(), so a name dropped here makes that lookup throw.
const std::vector<std::string> kTexts = {"buildings",    "extraCosts",        "upgraderewards", "quests",
                                         "tutorial",     "productionrecipes", "artifacts",      "unlocks",
                                         "cameraBounds", "remoteconfig"};

// Reads the whole file through its stream buffer, in binary so the bytes stay as stored. A file
// that cannot be opened gives an empty string rather than an error; the parse that follows then
// turns it into a discarded value.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// KORVEL_SOURCE_DIR must be defined by the build as a string. Paths are built from the source
// tree, so the tests do not depend on the working directory they are started from.
std::string DataPath(const std::string& rel) { return std::string(KORVEL_SOURCE_DIR) + "/data/" + rel; }

// With exceptions off, text that is not JSON gives a discarded value. Callers have to ask
// is_discarded() before they rely on the content; a missing file ends up in the same state because
// ReadFile returns an empty string.
Json LoadJson(const std::string& rel) {
  const std::string text = ReadFile(DataPath(rel));
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// The ten texts and three layouts, read once for all tests.
struct ContentFiles {
  // The same text is kept in three forms: the raw string, the untyped JSON in which unknown
  // members and odd types can still be seen, and the typed records in store. The shape checks need
  // the untyped form, the checks on rules mostly use the store.
  ContentManager::ContentTexts texts;
  std::map<std::string, Json> json;
  std::map<std::string, Json> world;
  Json hints;
  ContentManager store;
  // Holds the store's own verdict on the set. It is kept instead of asserted here because a
  // constructor cannot use the ASSERT macros, so the first test reports it.
  bool parsed = false;

  ContentFiles() {
    for (const auto& name : kTexts) {
      texts[name] = ReadFile(DataPath("content/" + name + ".json"));
      json[name] = Json::parse(texts[name], nullptr, false);
    }
    for (const auto& planet : kPlanets) world[planet] = LoadJson("world/" + planet + ".json");
    hints = LoadJson("world/hint_targets.json");
    // This runs after the loop, because the store takes all ten texts in one call.
    parsed = store.ParseContent(texts);
  }

  // Finds a base of a planet by its id. The result refers either to the loaded layout or to the
  // static fallback, so it stays valid after the call.
  const Json& Base(const std::string& planet, const std::string& id) const {
    // Reading a missing key through a const JSON value is undefined, so the fallback carries the
    // members that callers of Base read: empty lists and a rectangle of zeros. An unknown base
    // thus counts as having no slots and no start buildings, and the caller's expectation fails
    // instead of the program.
    static const Json kNone = {{"BaseID", ""},
                               {"SlotLists", Json::array()},
                               {"StartBuildings", Json::array()},
                               {"MinimapBoundsMin", {0, 0}},
                               {"MinimapBoundsMax", {0, 0}}};
    for (const auto& b : world.at(planet)["Bases"])
      if (b["BaseID"] == id) return b;
    return kNone;
  }
};

// The set is built on the first call and shared by the tests, which treat it as read-only. It is
// held by a pointer that is not deleted, so no destructor runs at exit and the order of static
// destruction does not matter.
const ContentFiles& Files() {
  static const ContentFiles* files = new ContentFiles();
  return *files;
}

// An id named by a layout; an unknown name fails the test instead of
// crashing it.
template <class E>
E Id(const std::string& name) {
  auto value = engine::EnumFromName<E>(name);
  if (!value) {
    // ADD_FAILURE does not leave the function, so a value must still be returned. E{} is the
    // enumerator with value zero, and the calling check goes on with it after the failure has been
    // recorded.
    ADD_FAILURE() << "unknown id " << name;
    return E{};
  }
  return *value;
}

template <class E>
std::string Name(E value) {
  return std::string(engine::EnumName(value));
}

// Problems are collected with their JSON path, so one failure lists them all.
struct Problems {
  // Shapes append here and go on, so one run can report several faults of a text. An empty list
  // means the value passed.
  std::vector<std::string> list;
  // The path grows on the way down: a map adds a dot and the key, a list adds the index. A wrong
  // title in the first tutorial step of the first planet is reported as
  // tutorial.Planet_01[0].Title.
  void Add(const std::string& path, const std::string& what) { list.push_back(path + ": " + what); }
  std::string Text() const {
    std::string out;
    for (const auto& p : list) out += p + "\n";
    return out;
  }
};

// ---- record shapes ---------------------------------------------------------------
// A shape checks one JSON value: the members a record may have, and for every
// id that its value names a listed enumeration value.

using Shape = std::function<void(const Json&, const std::string&, Problems&)>;

template <class E>
Shape EnumByName(const char* type) {
  // The lambda keeps the pointer and not a copy of the text, so type has to outlive the shape. The
  // callers pass string literals, which last for the whole run.
  return [type](const Json& j, const std::string& path, Problems& out) {
    // The string test must come first: get<std::string>() throws on a value of another type, and
    // the short circuit keeps it from being reached.
    if (!j.is_string() || !engine::EnumFromName<E>(j.get<std::string>()))
      out.Add(path, std::string("not a ") + type + " name: " + j.dump());
  };
}

// Enumerations written by number in the content; a name is read as well.
template <class E>
Shape EnumByNumberOrName(const char* type) {
  return [type](const Json& j, const std::string& path, Problems& out) {
    // The type test in each half guards the get() that follows it. A fraction such as 2.0 is
    // parsed as a floating value, so it fails is_number_integer() and is reported even though it
    // equals a whole number.
    const bool ok = (j.is_number_integer() && engine::EnumFromNumber<E>(j.get<long long>())) ||
                    (j.is_string() && engine::EnumFromName<E>(j.get<std::string>()));
    if (!ok) out.Add(path, std::string("not a ") + type + ": " + j.dump());
  };
}

Shape Number() {
  return [](const Json& j, const std::string& path, Problems& out) {
    // Whole numbers pass too, since is_number() covers both kinds. Fields that may be written as 5
    // or 5.5 use this shape, while counts and amounts use Integer.
    if (!j.is_number()) out.Add(path, "expected a number");
  };
}

Shape Integer() {
  return [](const Json& j, const std::string& path, Problems& out) {
    // The test looks at how the number was written: 3 passes and 3.0 does not, because the parser
    // stores the latter as a floating value.
    if (!j.is_number_integer()) out.Add(path, "expected a whole number");
  };
}

Shape Boolean() {
  return [](const Json& j, const std::string& path, Problems& out) {
    if (!j.is_boolean()) out.Add(path, "expected true or false");
  };
}

Shape Text() {
  return [](const Json& j, const std::string& path, Problems& out) {
    if (!j.is_string()) out.Add(path, "expected a text");
  };
}

Shape ListOf(Shape element) {
  return [element](const Json& j, const std::string& path, Problems& out) {
    // Returning the result of a void call is legal in a void lambda and ends the check here. A
    // value of the wrong kind therefore gives one problem and not a trail of follow-ups.
    if (!j.is_array()) return out.Add(path, "expected a list");
    // The element shape gets the path with the index added, so a fault deep in a nested list can
    // still be found. An empty list passes; tests that need entries ask for them separately.
    for (std::size_t i = 0; i < j.size(); ++i) element(j[i], path + "[" + std::to_string(i) + "]", out);
  };
}

template <class K>
Shape MapOf(const char* keyType, Shape value) {
  return [keyType, value](const Json& j, const std::string& path, Problems& out) {
    if (!j.is_object()) return out.Add(path, "expected an object");
    for (const auto& [key, v] : j.items()) {
      // A bad key does not stop the check of its value, so a misspelt id and a fault inside its
      // record are both listed in the same run.
      if (!engine::EnumFromName<K>(key)) out.Add(path, std::string("key is not a ") + keyType + ": " + key);
      value(v, path + "." + key, out);
    }
  };
}

Shape PerPlanet(Shape value) {
  // Checks both directions: a known planet without an entry is a problem, and so is an entry for
  // an unknown planet. The value of an unknown planet is still checked against the shape.
  return [value](const Json& j, const std::string& path, Problems& out) {
    if (!j.is_object()) return out.Add(path, "expected an object keyed by planet");
    for (const auto& planet : kPlanets)
      if (!j.contains(planet)) out.Add(path, "no entry for " + planet);
    for (const auto& [key, v] : j.items()) {
      if (std::find(kPlanets.begin(), kPlanets.end(), key) == kPlanets.end()) out.Add(path, "unknown planet " + key);
      value(v, path + "." + key, out);
    }
  };
}

// Members listed here are allowed, not required: a record that leaves one out passes. Where a
// member must be present, a test has to ask for it, as the first test does for the remote config
// fields.
Shape Record(std::vector<std::pair<std::string, Shape>> members) {
  return [members](const Json& j, const std::string& path, Problems& out) {
    if (!j.is_object()) return out.Add(path, "expected a record");
    for (const auto& [key, v] : j.items()) {
      // A linear search is enough for these short lists. Names must match exactly, including case,
      // since some records write ID and others Id.
      auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
      if (it == members.end()) {
        out.Add(path, "unknown member " + key);
        // An unknown member has no shape to check its value with, so the loop goes on with the
        // next member.
        continue;
      }
      it->second(v, path + "." + key, out);
    }
  };
}

// One shape serves building prices, upgrade prices and add-on prices, since all of them go through
// CostsShape. A new formula parameter must be added here or it is reported as an unknown member.
Shape FormulaShape() {
  return Record({{"Type", EnumByName<FormulaType>("FormulaType")},
                 {"A", Number()},
                 {"B", Number()},
                 {"C", Number()},
                 {"D", Number()},
                 {"LO", Number()},
                 {"floor", Boolean()},
                 {"Values", ListOf(Number())}});
}

Shape CostsShape() { return MapOf<ResourceType>("ResourceType", FormulaShape()); }

// Amounts are plain whole numbers per resource, unlike costs, which hold a formula per resource.
// Signs are not checked here; the tests on fuel and quest rewards ask for amounts above zero.
Shape AmountsShape() { return MapOf<ResourceType>("ResourceType", Integer()); }

// The list has to follow the members that the building records may carry. Cross-field rules, such
// as a price for every kind that has a plot, are left to the later tests, which read the typed
// records.
Shape BuildingShape() {
  return Record({{"Id", EnumByName<BuildingId>("BuildingId")},
                 {"Type", EnumByName<BuildingType>("BuildingType")},
                 {"Costs", CostsShape()},
                 {"Name", Text()},
                 {"BuyDescription", Text()},
                 {"InfoText", Text()},
                 {"TextModifiers", ListOf(Text())},
                 {"DefaultRecipe", EnumByName<RecipeId>("RecipeId")},
                 {"ChoosableRecipe", Boolean()},
                 {"StorageCapacity", Integer()},
                 {"EnergyUsage", Integer()},
                 {"EnergyProvision", Integer()},
                 {"OfflineStorageIncrease", AmountsShape()},
                 {"HarvesterBaseSlots", Integer()},
                 {"CollectionDuration", Number()},
                 {"DriveSpeed", Number()},
                 {"UnlockBuilding", EnumByName<BuildingId>("BuildingId")},
                 {"UnlockType", EnumByName<UnlockType>("UnlockType")},
                 {"TankStorage", Boolean()},
                 {"TankResource", EnumByName<ResourceType>("ResourceType")},
                 {"CalcCostOverAllBases", Boolean()},
                 {"Fuel", AmountsShape()}});
}

Shape InventoryArtifactShape() {
  return Record({{"ID", EnumByName<ArtifactId>("ArtifactId")},
                 {"Rarity", EnumByName<ArtifactRarity>("ArtifactRarity")},
                 {"Seen", Boolean()}});
}

// The members cover the union of what the quest types use: a building for counts and upgrades, a
// resource for owned amounts, and so on. The shape does not tie them to Type; the quest tests do
// that in their switches.
Shape QuestShape() {
  return Record({{"ID", EnumByName<QuestId>("QuestId")},
                 {"Name", Text()},
                 {"Description", Text()},
                 {"Priority", Boolean()},
                 {"Reward", AmountsShape()},
                 {"ArtifactReward", ListOf(InventoryArtifactShape())},
                 {"Type", EnumByName<RequirementType>("RequirementType")},
                 {"Building", EnumByName<BuildingId>("BuildingId")},
                 {"Research", EnumByName<ResearchId>("ResearchId")},
                 {"Resource", EnumByName<ResourceType>("ResourceType")},
                 {"Value", Integer()},
                 {"Requirements", ListOf(EnumByName<QuestId>("QuestId"))}});
}

Shape TutorialStepShape() {
  // Children have the shape of their parent; the inner reference is weak so
  // the shape does not own itself.
  auto self = std::make_shared<Shape>();
  // At this point *self is still an empty function. The lambda below therefore looks the shape up
  // when it is called and not when it is made; copying *self here would capture the empty one, and
  // calling that throws.
  std::weak_ptr<Shape> weak = self;
  Shape children = [weak](const Json& j, const std::string& path, Problems& out) {
    ListOf (*weak.lock())(j, path, out);
  };
  *self = Record({{"ID", EnumByName<TutorialStepId>("TutorialStepId")},
                  {"Title", Text()},
                  {"Text", Text()},
                  {"FadeInIntro", Boolean()},
                  {"FadeOut", Boolean()},
                  {"Requires", EnumByName<TutorialRequirementType>("TutorialRequirementType")},
                  {"SkipOnCustomEvent", EnumByName<TutorialEventId>("TutorialEventId")},
                  {"TriggerType", ListOf(EnumByName<TutorialTriggerType>("TutorialTriggerType"))},
                  {"TriggerValue", Integer()},
                  {"TriggerRequired", Boolean()},
                  {"TriggerBuilding", EnumByName<BuildingId>("BuildingId")},
                  {"TriggerQuestId", EnumByName<QuestId>("QuestId")},
                  {"TriggerBase", Text()},
                  {"Delay", Number()},
                  {"ShowAgainDelay", Number()},
                  {"RequiredBuilding", EnumByName<BuildingId>("BuildingId")},
                  {"RequiredResearch", EnumByName<ResearchId>("ResearchId")},
                  {"RequiredQuest", EnumByName<QuestId>("QuestId")},
                  {"RequiredLevel", Integer()},
                  {"RequiredCustomEvent", EnumByName<TutorialEventId>("TutorialEventId")},
                  {"RequiredDuration", Number()},
                  {"RequiredButtonId", Text()},
                  {"TargetNumber", Integer()},
                  {"DynamicButtonTarget", Text()},
                  {"ShowOverMenus", Boolean()},
                  {"OnlyOnMenu", EnumByName<MenuType>("MenuType")},
                  {"OnlyOnPopup", EnumByNumberOrName<PopupType>("PopupType")},
                  {"FailOnMenuClose", Boolean()},
                  {"SolveOnMenuClose", Boolean()},
                  {"Children", children},
                  {"ParentStep", EnumByName<TutorialStepId>("TutorialStepId")},
                  {"Solved", Boolean()},
                  {"OnSolvedMethod", Text()},
                  {"Position", EnumByName<HintPosition>("HintPosition")}});
  // The returned shape holds the strong reference, so lock() in the children lambda succeeds as
  // long as this shape, or a copy of it, is alive. Returning a copy of *self instead would drop
  // the last owner, and the first step with children would dereference null.
  return [self](const Json& j, const std::string& path, Problems& out) { (*self)(j, path, out); };
}

// ConsumedItems may be left out by recipes that need no input. Which recipes must have it depends
// on the type of their building and is checked in the recipe test further down.
Shape RecipeShape() {
  return Record({{"ID", EnumByName<RecipeId>("RecipeId")},
                 {"ProducedItem", EnumByName<ResourceType>("ResourceType")},
                 {"ConsumedItems", AmountsShape()},
                 {"ProductionDuration", Number()},
                 {"ProductionAmount", Integer()}});
}

Shape ArtifactShape() {
  return Record(
      {{"Id", EnumByName<ArtifactId>("ArtifactId")},
       {"Name", Text()},
       {"Effects", ListOf(Record({{"Values", ListOf(Number())},
                                  {"EffectDescription", Text()},
                                  {"DisplayUnit", EnumByName<DisplayUnit>("DisplayUnit")},
                                  {"EffectValueType", EnumByName<ArtifactEffectValueType>("ArtifactEffectValueType")},
                                  {"EffectType", EnumByName<ResearchEffectType>("ResearchEffectType")},
                                  {"AffectedResource", EnumByName<ResourceType>("ResourceType")},
                                  {"AffectedBuilding", EnumByName<BuildingId>("BuildingId")}}))},
       {"UnlockBases", ListOf(Text())}});
}

// The record is a union of unlock kinds: a base, resources, recipes or a drone destination.
// Readers of the typed form must test each optional part before they use it, as the later tests
// do.
Shape UnlockShape() {
  return Record(
      {{"UnlockType", EnumByName<ProgressUnlockType>("ProgressUnlockType")},
       {"BaseId", Text()},
       {"Building", EnumByName<BuildingId>("BuildingId")},
       {"UnlockedResources", ListOf(EnumByName<ResourceType>("ResourceType"))},
       {"UnlockedRecipes", ListOf(EnumByName<RecipeId>("RecipeId"))},
       {"UnlockedDroneDestination", Record({{"ID", EnumByNumberOrName<DroneDestinationID>("DroneDestinationID")},
                                            {"Resources", ListOf(EnumByName<ResourceType>("ResourceType"))}})}});
}

// The edges are plain numbers here; their order, which runs opposite to what left and right
// suggest, is checked in the area test.
Shape CameraBoundsShape() {
  return Record({{"unlockOnStartup", Boolean()},
                 {"unlockOnTutorialStep", EnumByName<TutorialStepId>("TutorialStepId")},
                 {"left", Number()},
                 {"right", Number()},
                 {"top", Number()},
                 {"bottom", Number()},
                 {"baseid", Text()}});
}

// The list is used twice: it builds the shape, which rejects any other member, and it is then
// walked to see that each planet sets every field. A new config field must be added here, and its
// type in RemoteConfigShape unless it is a number.
const std::vector<std::string> kRemoteConfigFields = {"MaxOfflineTime",
                                                      "PremiumPriceOfflineProd",
                                                      "OfflineStorageIncreasePerLevelBought",
                                                      "OfflineStorageIncreasePremiumPrice",
                                                      "GemRewardForVideo",
                                                      "UseGameAnalytics",
                                                      "UseOwnAnalytics",
                                                      "GlobalGemSpawnChance",
                                                      "GlobalManualGemSpawnChance",
                                                      "SolarPanelGemPrice",
                                                      "DiscordInviteLink",
                                                      "AnomalyResourceBoost",
                                                      "AnomalySpeedFactor",
                                                      "UFOCooldown",
                                                      "AnomalyCooldown",
                                                      "DroneRewardFactorShort",
                                                      "DroneRewardFactorMedium",
                                                      "DroneRewardFactorLong",
                                                      "DroneArtifactChanceShort",
                                                      "DroneArtifactChanceMedium",
                                                      "DroneArtifactChanceLong",
                                                      "ShopSmallArtifactPrice",
                                                      "ShopLargeArtifactPrice",
                                                      "OfflineProductionFactor",
                                                      "AdBoostSpeedFactor",
                                                      "AdBoostDuration"};

Shape RemoteConfigShape() {
  std::vector<std::pair<std::string, Shape>> members;
  for (const auto& f : kRemoteConfigFields) {
    // A field counts as a number unless a line below overrides it. The overrides compare by name,
    // so renaming one of those fields in the list alone would turn it back into a number.
    Shape s = Number();
    if (f == "UseGameAnalytics" || f == "UseOwnAnalytics") s = Boolean();
    if (f == "DiscordInviteLink") s = Text();
    members.emplace_back(f, s);
  }
  return Record(members);
}

TEST(ContentSet, EveryTextHasItsShapeAndReadsThroughTheStore) {
  const auto& files = Files();
  // Nests the shapes in the way the texts are nested: those split by planet start with PerPlanet,
  // while extraCosts, productionrecipes and artifacts are shared by the planets and start with the
  // map. A text that is loaded but not listed here would get no shape check.
  const std::vector<std::pair<std::string, Shape>> shapes = {
      {"buildings", PerPlanet(MapOf<BuildingId>("BuildingId", BuildingShape()))},
      {"extraCosts", MapOf<AddOnId>("AddOnId", CostsShape())},
      {"upgraderewards",
       PerPlanet(MapOf<BuildingId>("BuildingId",
                                   Record({{"Costs", CostsShape()},
                                           {"LevelRanges", ListOf(Integer())},
                                           {"Effects", ListOf(EnumByName<ResearchEffectType>("ResearchEffectType"))},
                                           {"EffectValues", ListOf(Number())}})))},
      {"quests", PerPlanet(MapOf<QuestId>("QuestId", QuestShape()))},
      {"tutorial", PerPlanet(ListOf(TutorialStepShape()))},
      {"productionrecipes", MapOf<BuildingId>("BuildingId", ListOf(RecipeShape()))},
      {"artifacts", MapOf<ArtifactId>("ArtifactId", ArtifactShape())},
      {"unlocks", PerPlanet(ListOf(UnlockShape()))},
      {"cameraBounds", PerPlanet(ListOf(CameraBoundsShape()))},
      {"remoteconfig", PerPlanet(RemoteConfigShape())},
  };
  for (const auto& [name, shape] : shapes) {
    SCOPED_TRACE(name);
    const Json& j = files.json.at(name);
    // This ends the whole test, so the texts after a broken one are not checked in that run. Shape
    // faults use EXPECT and let the loop go on.
    ASSERT_FALSE(j.is_discarded()) << name << " is not valid JSON";
    Problems problems;
    shape(j, name, problems);
    EXPECT_TRUE(problems.list.empty()) << problems.Text();
  }
  EXPECT_TRUE(files.parsed) << "the content store rejected the content set";
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    const Json& w = files.world.at(planet);
    ASSERT_FALSE(w.is_discarded());
    EXPECT_EQ(w["PlanetID"], planet);
    // This is the other half of the config check: Record accepts a missing member, so without this
    // loop a field left out of one planet would go unnoticed.
    for (const auto& key : kRemoteConfigFields)
      EXPECT_TRUE(files.json.at("remoteconfig")[planet].contains(key)) << key << " not set";
  }
}

// Map keys repeat the record's id where the record has one.
TEST(ContentSet, KeysMatchTheirRecords) {
  // Lookups go by map key while other code reads the id from the record, so the two must agree or
  // a record would act under another name.
  const auto& store = Files().store;
  for (const auto& [planet, defs] : store.Buildings)
    for (const auto& [id, def] : defs) EXPECT_EQ(def.Id, id) << planet << " " << Name(id);
  for (const auto& [planet, quests] : store.Quests)
    for (const auto& [id, quest] : quests) EXPECT_EQ(quest.ID, id) << planet << " " << Name(id);
  for (const auto& [id, artifact] : store.Artifacts) EXPECT_EQ(artifact.Id, id) << Name(id);
  EXPECT_EQ(store.Artifacts.size(), engine::EnumCount<ArtifactId>()) << "every artifact kind needs a definition";
}

// ---- layouts --------------------------------------------------------------------

std::set<std::string> BaseIds(const std::string& planet) {
  std::set<std::string> out;
  for (const auto& b : Files().world.at(planet)["Bases"]) out.insert(b["BaseID"].get<std::string>());
  return out;
}

// Joins the bases of all planets. It is meant for references that carry no planet, such as the
// bases named by artifacts; references with a planet are checked against BaseIds of that planet,
// which is stricter.
std::set<std::string> AllBaseIds() {
  std::set<std::string> out;
  for (const auto& p : kPlanets)
    for (const auto& id : BaseIds(p)) out.insert(id);
  return out;
}

// Takes the length of the first list of that kind. The result is 0 both for a kind that is absent
// and for one with an empty list, and callers read 0 as no plot here.
int SlotCount(const Json& base, const std::string& kind) {
  for (const auto& list : base["SlotLists"])
    if (list["Building"] == kind) return static_cast<int>(list["Slots"].size());
  return 0;
}

// Counts plots, not buildings. Start buildings stand outside the slot lists, so a kind that
// appears only among them gives 0; the cost test uses this to skip kinds that are not bought.
int PlanetSlotCount(const std::string& planet, const std::string& kind) {
  int n = 0;
  for (const auto& b : Files().world.at(planet)["Bases"]) n += SlotCount(b, kind);
  return n;
}

bool HasStartBuilding(const Json& base, const std::string& kind) {
  for (const auto& s : base["StartBuildings"])
    if (s["Building"] == kind) return true;
  return false;
}

struct Rect {
  double xmin, zmin, xmax, zmax;
  // Edges count as inside in both overloads, so a rectangle contains itself and two equal areas
  // pass the nesting check.
  bool Contains(const Rect& o) const { return xmin <= o.xmin && zmin <= o.zmin && xmax >= o.xmax && zmax >= o.zmax; }
  bool Contains(double x, double z) const { return x >= xmin && x <= xmax && z >= zmin && z <= zmax; }
};

// The layout stores the two corners as pairs in the order x, z. Contains relies on the first
// corner being the lower one on both axes.
Rect MinimapRect(const Json& base) {
  return {base["MinimapBoundsMin"][0].get<double>(), base["MinimapBoundsMin"][1].get<double>(),
          base["MinimapBoundsMax"][0].get<double>(), base["MinimapBoundsMax"][1].get<double>()};
}

TEST(World, EveryNamedBaseExists) {
  const auto& files = Files();
  const auto all = AllBaseIds();
  // The where text is used only in the failure message, so that a broken name can be traced to the
  // place that uses it.
  struct Named {
    std::string planet, base, where;
  };
  // These names are not read from the content. They stand for places in the game that name a base
  // directly, so they have to be kept in step by hand when such a place or a base id changes.
  std::vector<Named> named = {
      {"Planet_01", "FIRST_BASE", "the first planet's tutorial"}, {"Planet_01", "LAUNCH_PAD", "the HUD's dome button"},
      {"Planet_02", "BASE_02_02", "the random events"},           {"Planet_02", "BASE_02_03", "the forbidden corner"},
      {"Planet_02", "BASE_02_04", "the forbidden corner"},        {"Planet_03", "BASE_03_03", "the forbidden corner"},
      {"Planet_03", "BASE_03_04", "the forbidden corner"},        {"Planet_03", "BASE_03_05", "the forbidden corner"}};
  for (const auto& planet : kPlanets) {
    const auto& store = files.store;
    for (const auto& u : store.ProgressUnlocks.at(planet))
      if (u.BaseId) named.push_back({planet, *u.BaseId, "unlocks"});
    for (const auto& c : store.CamBounds.at(planet))
      if (c.baseid && !c.baseid->empty()) named.push_back({planet, *c.baseid, "camera bounds"});
    // Steps nest, so the walk calls itself for the children. It is a std::function because a plain
    // lambda cannot refer to its own name. Empty and absent trigger bases both mean no base and
    // are skipped.
    std::function<void(const TutorialStepDefinition&)> walk = [&](const TutorialStepDefinition& s) {
      if (s.TriggerBase && !s.TriggerBase->empty()) named.push_back({planet, *s.TriggerBase, "tutorial"});
      for (const auto& c : s.Children) walk(c);
    };
    for (const auto& s : store.TutorialSteps.at(planet)) walk(s);
    const Json& w = files.world.at(planet);
    named.push_back({planet, w["StartBase"].get<std::string>(), "start base"});
    for (const auto& b : w["Bases"])
      for (const auto& c : b["Connectors"]) {
        // Both ends of a link are noted under the planet whose layout lists it, so a link to a
        // base of another planet fails.
        named.push_back({planet, c["SourceBase"].get<std::string>(), "connector"});
        named.push_back({planet, c["ConnectedBase"].get<std::string>(), "connector"});
      }
  }
  for (const auto& n : named) {
    // BaseIds returns a set, so the count is 0 or 1. A name that exists on another planet still
    // fails, because the lookup uses the planet noted with the name.
    EXPECT_EQ(BaseIds(n.planet).count(n.base), 1u) << n.base << " named by " << n.where << " is not on " << n.planet;
  }
  for (const auto& [id, artifact] : files.store.Artifacts)
    for (const auto& base : artifact.UnlockBases) EXPECT_EQ(all.count(base), 1u) << Name(id) << " unlocks at " << base;
  // The tutorial flies the camera to this dome.
  EXPECT_TRUE(HasStartBuilding(files.Base("Planet_01", "FIRST_BASE"), "Dome"));
}

TEST(World, AreasOpenOneAfterAnotherAndHoldTheirBases) {
  const auto& files = Files();
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    const Json& w = files.world.at(planet);
    const auto& bounds = files.store.CamBounds.at(planet);
    // Entry i of the camera bounds is area i of the layout, and bounds and areas are indexed
    // together below. With different sizes the pairing would be meaningless, so the test stops.
    ASSERT_EQ(bounds.size(), w["Areas"].size());
    std::vector<Rect> areas;
    for (const auto& b : bounds) {
      // The camera's lower corner is (right, top), its upper corner (left, bottom).
      EXPECT_LT(b.right, b.left);
      EXPECT_LT(b.top, b.bottom);
      // The edges are reordered into lower and upper corners. With left 100, right -100, top -50
      // and bottom 50 the rectangle runs from (-100, -50) to (100, 50). Feeding them in the order
      // left, top, right, bottom would give a rectangle that contains nothing.
      areas.push_back({b.right, b.top, b.left, b.bottom});
    }
    // The camera keeps the rectangle of the highest open area, so every area
    // holds the ones before it.
    for (std::size_t i = 1; i < areas.size(); ++i) EXPECT_TRUE(areas[i].Contains(areas[i - 1])) << "area " << i;
    EXPECT_TRUE(bounds[0].unlockOnStartup);

    std::map<int, std::string> baseOfArea;
    // Counts the radar plots that name an area as the one they open. An area without an entry
    // reads as 0 in the check below.
    std::map<int, int> radarsOfArea;
    for (const auto& base : w["Bases"]) {
      const std::string id = base["BaseID"];
      const int area = base["AreaUnlockId"];
      ASSERT_GE(area, 0);
      // The index is used on areas a few lines down, so a value out of range must end the test
      // here.
      ASSERT_LT(area, static_cast<int>(areas.size())) << id;
      EXPECT_EQ(baseOfArea.count(area), 0u) << "two bases in area " << area;
      baseOfArea[area] = id;
      // The camera reaches the base's middle once its area opens and all of
      // it once the planet is open.
      const Rect r = MinimapRect(base);
      EXPECT_TRUE(areas[static_cast<std::size_t>(area)].Contains((r.xmin + r.xmax) / 2, (r.zmin + r.zmax) / 2)) << id;
      EXPECT_TRUE(areas.back().Contains(r)) << id;
      EXPECT_TRUE(HasStartBuilding(base, "Storage")) << id;
      EXPECT_TRUE(HasStartBuilding(base, "Dome")) << id;
      for (const auto& list : base["SlotLists"]) {
        const std::string kind = list["Building"];
        // rfind with position 0 matches only at the start, so this is a prefix test that takes in
        // all numbered radar stations and skips other kinds.
        if (kind.rfind("RadarStation", 0) != 0) continue;
        for (const auto& s : list["Slots"]) {
          const int unlocks = s["UnlockIndex"];
          // A station in area 1 may open area 2 or a later one. If it named 0 or 1, building it
          // would change nothing, since its own area must be open for it to be built.
          EXPECT_GT(unlocks, area) << id << " " << kind << " opens an area that is open already";
          radarsOfArea[unlocks]++;
        }
      }
    }
    // Area 0 is the one open from the start, so it has to hold the base the player starts in. If
    // no base had area 0, the map would give an empty string and the comparison would fail.
    EXPECT_EQ(baseOfArea[0], w["StartBase"].get<std::string>());
    for (std::size_t i = 1; i < areas.size(); ++i) {
      const int area = static_cast<int>(i);
      // An area after the first has one of two openers, and the rules differ: a tutorial step
      // opens an area without a base, while a radar station is needed where no step is named.
      const bool byTutorial = bounds[i].unlockOnTutorialStep != TutorialStepId::None;
      if (byTutorial) {
        // Only stored steps open an area at start, and they are top-level.
        bool topLevel = false;
        for (const auto& s : files.store.TutorialSteps.at(planet)) topLevel |= s.ID == bounds[i].unlockOnTutorialStep;
        EXPECT_TRUE(topLevel) << "area " << i;
        EXPECT_EQ(baseOfArea.count(area), 0u) << "a tutorial area enables no base";
      } else {
        // With no station the area would stay closed, and with two the second would open nothing
        // new. The count covers all bases of the planet, so the station may stand in any earlier
        // area.
        EXPECT_EQ(radarsOfArea[area], 1) << "area " << i << " needs exactly one radar station";
      }
    }
    if (!w["ForbiddenArea"].is_null()) {
      const Json& f = w["ForbiddenArea"];
      // Base gives a rectangle of zeros for an unknown id. The test on named bases does not look
      // at UnlockBase, so a misspelt name has to show up here, if at all.
      const Rect locked = MinimapRect(files.Base(planet, f["UnlockBase"]));
      const double x = f["BorderX"], z = f["BorderZ"];
      // In both cases the base lies below BorderX. The orientation decides the other axis: for
      // RightBottom it must lie above BorderZ, otherwise below. The margin of 1e-6 lets a base
      // touch the border: an edge at 40 passes against a border at 40.
      const bool bottom = f["Orientation"] == "RightBottom";
      // The corner hides the base it waits for.
      EXPECT_LT(locked.xmax, x + 1e-6);
      if (bottom) {
        EXPECT_GT(locked.zmin, z - 1e-6);
      } else
        EXPECT_LT(locked.zmax, z + 1e-6);
    }
  }
}

TEST(World, SlotsFollowTheMappingOrderAndHaveDefinitions) {
  // The order the slot lists of a base must follow. A building kind that gets plots must be added
  // here at its place, or the lookup below fails for it.
  const std::vector<std::string> order = {
      "SolarPanels",   "IronDriller", "IronMelter",        "MachinePartsPress", "DroneHangar",     "HarvesterStation",
      "SulfurMiner",   "MercuryMine", "Factory",           "RadarStation1",     "RadarStation2",   "RadarStation3",
      "RadarStation4", "OilJack",     "OilTankExtension",  "ConnectorBelt",     "ConnectorBeltSD", "ConnectorPipe",
      "SpaceCraft",    "BugFarm",     "NuclearPowerPlant", "NuclearSubPlant",   "FermentationTank"};
  const auto& files = Files();
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    const auto& defs = files.store.Buildings.at(planet);
    int spacecraft = 0;
    for (const auto& base : files.world.at(planet)["Bases"]) {
      const Rect r = MinimapRect(base);
      // Starts anew for each base, since the order holds within a base and not across the planet.
      std::size_t last = 0;
      for (const auto& list : base["SlotLists"]) {
        const std::string kind = list["Building"];
        auto it = std::find(order.begin(), order.end(), kind);
        ASSERT_NE(it, order.end()) << kind;
        const std::size_t pos = static_cast<std::size_t>(it - order.begin());
        // Kinds may be left out, but the positions must not go down. SolarPanels at 0 followed by
        // IronMelter at 2 passes; IronDriller at 1 after that fails, because 1 is less than 2.
        EXPECT_GE(pos, last) << kind << " out of mapping order in " << base["BaseID"];
        last = pos;
        EXPECT_TRUE(defs.contains(Id<BuildingId>(kind))) << kind << " has no definition";
        for (std::size_t i = 0; i < list["Slots"].size(); ++i) {
          const Json& s = list["Slots"][i];
          // The stored index has to equal the place in the list, so that a plot found by position
          // and one found by its index are the same.
          EXPECT_EQ(s["Index"], static_cast<int>(i));
          EXPECT_TRUE(r.Contains(s["Position"][0], s["Position"][1])) << kind << " " << i << " outside its base";
        }
        // Plots are added up over all bases of the planet, because the spacecraft may stand in any
        // of them, but there must be exactly one in total.
        if (kind == "SpaceCraft") spacecraft += static_cast<int>(list["Slots"].size());
      }
      for (const auto& s : base["StartBuildings"])
        EXPECT_TRUE(defs.contains(Id<BuildingId>(s["Building"]))) << s["Building"] << " has no definition";
    }
    EXPECT_EQ(spacecraft, 1) << "one spacecraft per planet";
  }
}

// ---- quests ---------------------------------------------------------------------

std::string PlanetOfQuest(const std::string& name) {
  if (name.rfind("P2_", 0) == 0) return "Planet_02";
  if (name.rfind("P3_", 0) == 0) return "Planet_03";
  return "Planet_01";
}

// Counts the plots that the total building quest may use: the four production types. Radar
// stations, power buildings and other types do not add to it, so the result is lower than the
// number of all plots.
int ProductionSlots(const std::string& planet) {
  int n = 0;
  const auto& defs = Files().store.Buildings.at(planet);
  for (const auto& b : Files().world.at(planet)["Bases"])
    for (const auto& list : b["SlotLists"]) {
      const auto* def = &defs.at(Id<BuildingId>(list["Building"]));
      if (def->Type == BuildingType::ProductionTier1 || def->Type == BuildingType::ProductionTier2 ||
          def->Type == BuildingType::ProductionHarvester || def->Type == BuildingType::ProductionBugFarm)
        n += static_cast<int>(list["Slots"].size());
    }
  return n;
}

TEST(Quests, EveryPlanetHasItsQuestsInReachableChains) {
  const auto& store = Files().store;
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    const auto& quests = store.Quests.at(planet);
    // This walks the enumeration and not the content, so an id that no planet uses is found. The
    // loop further down goes the other way and checks that a quest in the content belongs to its
    // planet.
    for (QuestId id : engine::EnumValues<QuestId>()) {
      const std::string name = Name(id);
      if (name.rfind("Dummy", 0) == 0 || PlanetOfQuest(name) != planet) continue;
      EXPECT_TRUE(quests.contains(id)) << name << " missing";
    }
    std::map<QuestId, int> position;
    // Since C++17 the right side of an assignment is evaluated first, so size() is read before
    // position[id] adds the entry. The first quest gets 0, the second 1, and so on in list order.
    for (const auto& [id, q] : quests) position[id] = static_cast<int>(position.size());
    for (const auto& [id, q] : quests) {
      const std::string name = Name(id);
      SCOPED_TRACE(name);
      EXPECT_EQ(PlanetOfQuest(name), planet);
      EXPECT_TRUE(q.Name && !q.Name->empty());
      EXPECT_TRUE(q.Description && !q.Description->empty());
      EXPECT_GT(q.Value, 0);
      for (QuestId req : q.Requirements.value_or(std::vector<QuestId>{})) {
        EXPECT_TRUE(quests.contains(req)) << "requires " << Name(req) << " of another planet";
        // Requirements come earlier in the list, which also rules out cycles.
        if (quests.contains(req)) {
          // The comparison is strict, so a quest that requires itself fails too. The guard around
          // it matters: position[req] would add a missing id with place 0 and so make the order
          // look right.
          EXPECT_LT(position[req], position[id]);
        }
      }
      const bool hasReward = (q.Reward && !q.Reward->empty()) || (q.ArtifactReward && !q.ArtifactReward->empty());
      EXPECT_TRUE(hasReward);
      if (q.Reward)
        for (const auto& [res, amount] : *q.Reward) {
          EXPECT_GT(amount, 0);
          EXPECT_NE(res, ResourceType::None);
        }
      switch (q.Type) {
        case RequirementType::BuildingCount:
          // A count above the number of plots could not be reached, since a building stands on a
          // plot. With 5 plots of a kind, a goal of 5 passes and 6 fails.
          EXPECT_LE(q.Value, PlanetSlotCount(planet, Name(q.Building))) << "more than the planet's plots";
          break;
        case RequirementType::UpgradeCount:
          EXPECT_TRUE(store.Upgrades.at(planet).contains(q.Building)) << Name(q.Building) << " has no upgrades";
          EXPECT_GT(PlanetSlotCount(planet, Name(q.Building)), 0);
          break;
        case RequirementType::OwnResources:
          EXPECT_NE(q.Resource, ResourceType::None);
          break;
        case RequirementType::TotalBuildingCount:
          EXPECT_LE(q.Value, ProductionSlots(planet));
          break;
        case RequirementType::BugsInFarms:
          // The limit is four bugs for each farm plot, so a planet with 3 plots allows a goal of
          // up to 12.
          EXPECT_LE(q.Value, 4 * PlanetSlotCount(planet, "BugFarm"));
          break;
        case RequirementType::ProduceResources:
        case RequirementType::ResearchLevel:
          // These two types are failed outright. The next test reaches the same verdict by a list
          // of counted types, so adding support for one of them means changing both places.
          ADD_FAILURE() << "no game state counts this requirement";
          break;
        default:
          break;
      }
    }
  }
}

// Every active quest must be reachable by play, or the list stalls with it: its requirement is
// one the tracker counts, and what it names is something the planet can build, upgrade, produce,
// catch or equip.
TEST(Quests, NoQuestCanStallTheList) {
  const auto& store = Files().store;
  using R = RequirementType;
  // A type belongs in this set only when the tracker counts it. Adding a type here without a case
  // in the switch below would let its quests pass with no check on whether they can be reached.
  const std::set<R> counted = {R::BuildingCount, R::UpgradeCount, R::CatchUFO,          R::StartDroneExcursion,
                               R::BuyRobotArm,   R::OwnResources, R::ArtifactsEquipped, R::TotalBuildingCount,
                               R::CatchBug,      R::CatchBigBug,  R::BugsInFarms,       R::BugMaxLevel,
                               R::BugMinLevel};
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    const Json& world = Files().world.at(planet);
    const auto& defs = store.Buildings.at(planet);
    // What the planet's plots and start buildings can make, and which kinds it has.
    std::set<ResourceType> produced;
    for (const auto& start : world["InitResources"]) {
      // A resource the player starts with counts as available even if nothing makes it, but only
      // when its amount is above zero.
      if (start["Amount"].get<int64_t>() > 0) produced.insert(Id<ResourceType>(start["Resource"]));
    }
    int tier2Slots = 0;
    int domes = 0;
    for (const auto& b : world["Bases"]) {
      for (const auto& list : b["SlotLists"]) {
        const BuildingId id = Id<BuildingId>(list["Building"]);
        // The contains test keeps defs.at() from throwing for a kind without a definition. An
        // empty slot list is skipped because it offers no plot to build on.
        if (list["Slots"].empty() || !defs.contains(id)) continue;
        if (defs.at(id).Type == BuildingType::ProductionTier2) tier2Slots += static_cast<int>(list["Slots"].size());
        if (store.RecipesPerBuilding.contains(id)) {
          // All recipes of the building count, whether or not they are unlocked or their inputs
          // are at hand. ComputeChains answers that stricter question; here it is enough that the
          // resource belongs to something on the planet.
          for (const auto& r : store.RecipesPerBuilding.at(id)) produced.insert(r.ProducedItem);
        }
      }
      if (HasStartBuilding(b, "Dome")) ++domes;
    }
    const bool hasUfos = world["UFOSpawnPoints"].is_array() && !world["UFOSpawnPoints"].empty();
    const bool hasBugs = world["HasBugSpawner"].get<bool>();
    for (const auto& [id, q] : store.Quests.at(planet)) {
      SCOPED_TRACE(Name(id));
      EXPECT_TRUE(counted.contains(q.Type)) << "no game state counts " << engine::EnumName(q.Type);
      switch (q.Type) {
        case R::BuildingCount:
        case R::UpgradeCount:
          EXPECT_GT(PlanetSlotCount(planet, Name(q.Building)), 0) << Name(q.Building) << " has no plot";
          break;
        case R::OwnResources:
          EXPECT_TRUE(produced.contains(q.Resource)) << Name(q.Resource) << " is made nowhere on the planet";
          break;
        case R::CatchUFO:
          EXPECT_TRUE(hasUfos) << "no UFO appears on the planet";
          break;
        case R::StartDroneExcursion:
          EXPECT_GT(PlanetSlotCount(planet, "DroneHangar"), 0);
          break;
        case R::BuyRobotArm:
          // The goal is held against one arm per tier-2 plot, so a planet with 6 such plots can
          // ask for at most 6 arms.
          EXPECT_GE(tier2Slots, q.Value) << "an arm goes on a tier-2 building";
          break;
        case R::ArtifactsEquipped:
          // Domes are counted once per base that starts with one. Two domes hold six artifacts, so
          // a goal of 7 would fail.
          EXPECT_LE(q.Value, 3 * domes) << "a dome holds three artifacts";
          break;
        case R::CatchBug:
        case R::CatchBigBug:
        case R::BugMaxLevel:
        case R::BugMinLevel:
          EXPECT_TRUE(hasBugs) << "no wild bugs on the planet";
          break;
        case R::BugsInFarms:
          EXPECT_TRUE(hasBugs);
          EXPECT_GT(PlanetSlotCount(planet, "BugFarm"), 0);
          break;
        // Types that reach this case have either been reported by the check on counted above or
        // need no further rule.
        default:
          break;
      }
    }
  }
}

// ---- tutorial -------------------------------------------------------------------

std::string PlanetOfStep(const std::string& name) {
  if (name.rfind("P2_", 0) == 0) return "Planet_02";
  if (name.rfind("P3_", 0) == 0) return "Planet_03";
  if (name.rfind("T", 0) == 0) return "Planet_01";
  return "";
}

// Joins three sources: the interface targets shared by the planets, the targets at the planet's
// bases, and the wreck where the layout has one. A step may point to any slot in the result.
std::set<int> HintSlots(const std::string& planet) {
  std::set<int> out;
  for (const auto& h : Files().hints["Interface"]) out.insert(h["Slot"].get<int>());
  for (const auto& b : Files().world.at(planet)["Bases"])
    for (const auto& h : b["HintTargets"]) out.insert(h["Slot"].get<int>());
  if (!Files().world.at(planet)["Wreck"].is_null())
    out.insert(Files().world.at(planet)["Wreck"]["HintTarget"].get<int>());
  return out;
}

TEST(Tutorial, TreesAreTwoLevelsDeepAndEveryStepCanBeSolved) {
  const auto& store = Files().store;
  // Requirements that play never solves, so a step with one would stop the
  // tutorial for good. (An anomaly start solves AnomalyStart: the random events
  // manager reports it to the tutorial.)
  const std::set<TutorialRequirementType> unsolvable = {TutorialRequirementType::Research,
                                                        TutorialRequirementType::OpenBaseBuildingMenu,
                                                        TutorialRequirementType::OpenDomeMenu};
  // The names of buttons that are registered while the game runs. A step that points to a name
  // nobody registers would have no target, so a new dynamic button must be added here together
  // with its registration.
  const std::set<std::string> dynamicTargets = {
      "IronDrillerBuyButton", "IronDrillerUpgradeButton", "FirstIronMelterBuilding", "IronMelterBuyButton",
      "IronMelterFillButton", "IronMelterRobotArmButton", "FactoryRecipeButton", "QuestClaimButton",
      "RadarStation1BuyButton", "SpaceCraftBuyButton", "SolarPanelsBuyButton", "ConnectorBeltSDBuyButton",
      "MercuryMineBuyButton", "RadarStation4BuyButton", "DroneHangarBuyButton",
      // Registered by the drone hangar menu and the dome popup.
      "ShortMissionButton", "DomePopupCloseButton",
      // Registered by the dome menu (its button that opens the dome popup) and the artifact popup.
      "DomePopupButton", "ArtifactEquipButton"};
  // The empty string stands for a step that calls nothing when solved and must stay in the set,
  // since OnSolvedMethod is looked up for every step.
  const std::set<std::string> methods = {"", "UnlockArea_T00a_Hello2a", "FadeIn_T00a_Hello1"};
  // Event ids of standard buttons (the drone hangar's missions, the dome popup's OK).
  const std::set<std::string> pressedButtonIds = {"ShortMission", "MediumMission", "LongMission", "DomePopupClose"};
  // Steps whose stored state other parts of the game read: they must be
  // stored, so they are top-level steps.
  const std::map<std::string, std::vector<TutorialStepId>> stored = {
      {"Planet_01",
       {TutorialStepId::T00a_Hello1, TutorialStepId::T02_ClaimReward, TutorialStepId::T08_FillTheMelter01,
        TutorialStepId::T09_Anomaly01, TutorialStepId::T09_Artifact01, TutorialStepId::T12_ChangeRecipe01}},
      {"Planet_02", {TutorialStepId::P2_T01_HelloAgain}},
      {"Planet_03", {TutorialStepId::P3_T04_LaunchArea}}};

  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    const auto& steps = store.TutorialSteps.at(planet);
    const auto& defs = store.Buildings.at(planet);
    const auto slots = HintSlots(planet);
    std::map<TutorialStepId, int> seen;
    // The ASSERT inside returns from the lambda and not from the test, so a step without a trigger
    // list is left at that point and the remaining steps are still checked. It also guards the two
    // later uses of *s.TriggerType.
    auto check = [&](const TutorialStepDefinition& s, TutorialStepId parent) {
      const std::string name = Name(s.ID);
      SCOPED_TRACE(name);
      seen[s.ID]++;
      // The spare ids serve whichever planet needs a further step.
      if (name.rfind("Dummy_", 0) != 0) {
        EXPECT_EQ(PlanetOfStep(name), planet);
      }
      // The record repeats its parent's id, and the caller passes the parent found by walking the
      // tree. Top-level steps must therefore carry None, and moving a step means changing both its
      // place and this field.
      EXPECT_EQ(s.ParentStep, parent);
      ASSERT_TRUE(s.TriggerType.has_value()) << "every step needs a trigger list";
      EXPECT_FALSE(s.TriggerType->empty());
      EXPECT_TRUE(s.Title && !s.Title->empty());
      EXPECT_TRUE(s.Text && !s.Text->empty());
      EXPECT_EQ(unsolvable.count(s.Requires), 0u) << "requirement " << Name(s.Requires) << " is never solved";
      EXPECT_EQ(methods.count(s.OnSolvedMethod), 1u) << s.OnSolvedMethod;
      // -1 is the mark for a step without a fixed target. Any other number must be one of the
      // planet's hint slots.
      EXPECT_TRUE(s.TargetNumber == -1 || slots.count(s.TargetNumber) == 1) << "no hint target " << s.TargetNumber;
      if (s.DynamicButtonTarget) {
        EXPECT_EQ(dynamicTargets.count(*s.DynamicButtonTarget), 1u) << *s.DynamicButtonTarget;
      }
      EXPECT_GT(s.ShowAgainDelay, 0.0f) << "a hidden hint must come back";
      for (BuildingId b : {s.RequiredBuilding, s.TriggerBuilding})
        if (b != BuildingId::None) {
          EXPECT_GT(PlanetSlotCount(planet, Name(b)), 0) << Name(b) << " not on the planet";
        }
      // A button press solves a step only when a standard button raises that event id.
      if (s.Requires == TutorialRequirementType::ButtonPress) {
        // An absent button id becomes an empty string, which is not in the set, so a button step
        // without an id fails as well.
        EXPECT_EQ(pressedButtonIds.count(s.RequiredButtonId.value_or("")), 1u) << s.RequiredButtonId.value_or("");
      }
      if (s.Requires == TutorialRequirementType::QuestClaimed) {
        EXPECT_TRUE(store.Quests.at(planet).contains(s.RequiredQuest));
      }
      if (s.Requires == TutorialRequirementType::BuildingUpgrade) {
        EXPECT_TRUE(store.Upgrades.at(planet).contains(s.RequiredBuilding));
      }
      if (s.Requires == TutorialRequirementType::Building || s.Requires == TutorialRequirementType::BuildingUpgrade) {
        EXPECT_NE(s.RequiredBuilding, BuildingId::None);
      }
      for (TutorialTriggerType t : *s.TriggerType) {
        if (t == TutorialTriggerType::CanAffordBuilding) {
          EXPECT_TRUE(defs.contains(s.RequiredBuilding));
          const std::string base = s.TriggerBase.value_or("");
          if (!base.empty()) {
            // A trigger bound to a base needs a plot for the building in that very base; one
            // elsewhere on the planet does not help. An unknown base also gives 0 through the
            // fallback of Base. Without a trigger base this check does not apply.
            EXPECT_GT(SlotCount(Files().Base(planet, base), Name(s.RequiredBuilding)), 0);
          }
        }
      }
    };
    for (const auto& top : steps) {
      check(top, TutorialStepId::None);
      for (const auto& child : top.Children) {
        // Children are held to the same rules as their parents. The tree is not followed any
        // deeper, because a grandchild is a failure in itself on the next check.
        check(child, top.ID);
        EXPECT_TRUE(child.Children.empty()) << Name(child.ID) << ": the tree has two levels only";
      }
    }
    for (TutorialStepId id : engine::EnumValues<TutorialStepId>()) {
      const std::string name = Name(id);
      if (PlanetOfStep(name) != planet) continue;
      // Finds both missing and repeated ids: seen[id] gives 0 for a step that was not met and 2
      // for one listed twice. A repeated id would make a lookup or a stored state ambiguous.
      EXPECT_EQ(seen[id], 1) << name << " must appear exactly once";
    }
    for (TutorialStepId id : stored.at(planet)) {
      bool top = false;
      for (const auto& s : steps) top |= s.ID == id;
      EXPECT_TRUE(top) << Name(id) << " must be a top-level step";
    }
  }
  // front() on an empty list is undefined, so this has to stop the test before the two lines that
  // follow.
  ASSERT_FALSE(store.TutorialSteps.at("Planet_01").empty());
  EXPECT_EQ(store.TutorialSteps.at("Planet_01").front().ID, TutorialStepId::T00a_Hello1);
  EXPECT_TRUE(store.TutorialSteps.at("Planet_01").front().FadeInIntro);
}

// ---- costs ----------------------------------------------------------------------

// A cost must be above zero at every level a player can reach and never fall.
void ExpectGrowing(const Formula& f, int from, int to, const std::string& what) {
  // Any value below zero will do as the start, so the first level passes the comparison as long as
  // its own cost is positive.
  double last = -1;
  for (int level = from; level <= to; ++level) {
    const double v = f.Calc(level);
    EXPECT_GT(v, 0.0) << what << " at level " << level;
    EXPECT_GE(v, last) << what << " falls at level " << level;
    last = v;
  }
  // Plateaus are allowed between levels but not over the whole range: costs of 10, 10, 12 pass and
  // 10, 10, 10 fail. This also means from must be lower than to, since a range of one level can
  // never grow.
  EXPECT_GT(f.Calc(to), f.Calc(from)) << what << " does not grow";
}

TEST(Costs, ArePositiveAndGrowWithTheLevel) {
  const auto& store = Files().store;
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    for (const auto& [id, def] : store.Buildings.at(planet)) {
      const int slots = PlanetSlotCount(planet, Name(id));
      if (slots == 0) continue;  // start buildings are never bought
      ASSERT_TRUE(def.Costs && !def.Costs->empty()) << Name(id) << " has no price";
      // The plot shows two costs at most.
      EXPECT_LE(def.Costs->size(), 2u) << Name(id);
      // Building prices are checked from level 0, upgrade prices below from level 1. For a kind
      // with a single plot the range is widened to 0 through 2, so the growth check has more than
      // one step to look at.
      for (const auto& [res, f] : *def.Costs) ExpectGrowing(f, 0, std::max(slots, 2), Name(id) + " " + Name(res));
    }
    for (const auto& [id, up] : store.Upgrades.at(planet)) {
      ASSERT_TRUE(up.Costs && !up.Costs->empty()) << Name(id);
      // value_or returns a temporary; binding it to a const reference keeps it alive to the end of
      // the scope. An upgrade without ranges is treated as one with an empty list.
      const auto& levels = up.LevelRanges.value_or(std::vector<int>{});
      // The three lists run in parallel, entry i of each belonging together, so a difference in
      // length would pair a level with the wrong effect or with none.
      EXPECT_EQ(levels.size(), up.Effects.value_or(std::vector<ResearchEffectType>{}).size());
      EXPECT_EQ(levels.size(), up.EffectValues.value_or(std::vector<float>{}).size());
      // Strictly rising, so equal neighbours fail. This is also what lets back() stand for the
      // highest range below.
      for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_LT(levels[i - 1], levels[i]) << Name(id);
      // Without ranges there is no last level to read, so the price is followed up to level 60.
      const int last = levels.empty() ? 60 : levels.back();
      for (const auto& [res, f] : *up.Costs) ExpectGrowing(f, 1, last, Name(id) + " upgrade " + Name(res));
    }
  }
  // Robot arms: the store sets LO to the number of unlocked bases and prices
  // at the arms already bought in the base.
  const CostMap& arms = store.ExtrasCosts.at(AddOnId::RobotArmCosts);
  ASSERT_TRUE(arms.contains(ResourceType::Premium));
  // A copy, because LO is changed in the loop. The store is const and shared with the other tests
  // and must keep its own value.
  Formula gems = arms.at(ResourceType::Premium);
  for (int bases = 1; bases <= 5; ++bases) {
    gems.LO = static_cast<float>(bases);
    ExpectGrowing(gems, 0, 8, "robot arm with " + std::to_string(bases) + " bases");
  }
}

// ---- production -----------------------------------------------------------------

int CycleValue(const UpgradeRewardDefinition* up, int level, int amount) {
  float u = 1.0f;
  // Level 1 has no bonus, and a building without an upgrade record keeps factor 1 at all levels.
  // The storage sum in the test below uses the same limit of level 2.
  if (up != nullptr && level >= 2) u = up->GetTotalBonusFactor(level, ResearchEffectType::ResourceValue, true);
  return static_cast<int>(std::nearbyint(u * static_cast<float>(level) * static_cast<float>(amount)));
}

// A tier-2 building starts a cycle only with one cycle's inputs loaded, so
// its storage must hold that at every level the upgrade path reaches.
TEST(Production, InputStoragesHoldTwoCyclesAtEveryLevel) {
  const auto& store = Files().store;
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    for (const auto& [id, def] : store.Buildings.at(planet)) {
      if (def.Type != BuildingType::ProductionTier2) continue;
      const auto* up = store.Upgrades.at(planet).contains(id) ? &store.Upgrades.at(planet).at(id) : nullptr;
      // Looks 50 levels past the last range, since the output keeps growing with the level after
      // the last bonus has been given. A last range of 25 is followed up to 75; without ranges the
      // limit is 100.
      const int top = up && up->LevelRanges && !up->LevelRanges->empty() ? up->LevelRanges->back() + 50 : 100;
      std::vector<const ProductionRecipeDefinition*> recipes;
      for (const auto& r : store.RecipesPerBuilding.at(id)) {
        // Other tier-2 buildings run their default recipe, while the factory can be switched to
        // the recipes the planet unlocks. The pointers refer to records in the shared store, which
        // outlives the test. A recipe unlocked by two entries is listed twice, which only repeats
        // its check.
        if (r.ID == def.DefaultRecipe) recipes.push_back(&r);
        if (id == BuildingId::Factory)
          for (const auto& u : store.ProgressUnlocks.at(planet))
            for (RecipeId unlocked : u.UnlockedRecipes.value_or(std::vector<RecipeId>{}))
              if (unlocked == r.ID && r.ID != def.DefaultRecipe) recipes.push_back(&r);
      }
      ASSERT_FALSE(recipes.empty()) << Name(id);
      for (int level = 1; level <= top; ++level) {
        // 64-bit sums keep a large storage bonus or a high level from overflowing int. The bonus
        // is added to the base capacity, not multiplied with it, and its fraction is cut off.
        int64_t storage = def.StorageCapacity;
        if (up && level >= 2)
          storage += static_cast<int64_t>(up->GetTotalBonusFactor(level, ResearchEffectType::StorageIncrease, false));
        for (const auto* r : recipes)
          for (const auto& [res, count] : r->ConsumedItems.value_or(engine::OrderedMap<ResourceType, int>{})) {
            const int64_t perCycle = static_cast<int64_t>(count) * CycleValue(up, level, r->ProductionAmount);
            // An input of 2 per item, amount 5 and level 3 with no bonus make 15 items a cycle,
            // use 30 and so need a storage of 60. ASSERT ends the test at the first level that
            // fails, as the levels above would mostly fail for the same reason.
            ASSERT_GE(storage, 2 * perCycle)
                << Name(id) << " " << Name(r->ID) << " " << Name(res) << " at level " << level;
          }
      }
    }
  }
}

// What each base can produce by itself, with what its links and pipes bring
// in, grown over the tier-2 recipes it can run.
struct Chains {
  // Holds what can be had in a base, links included. The planet set is the union of these plus
  // what the tanks hold, so a tank resource can be in planet without being in any base's set.
  std::map<std::string, std::set<ResourceType>> perBase;
  std::set<ResourceType> planet;
};

Chains ComputeChains(const std::string& planet) {
  const auto& files = Files();
  const auto& store = files.store;
  const auto& defs = store.Buildings.at(planet);
  // Recipes unlocked anywhere on the planet count for all its factories, with no regard to which
  // base unlocks them or when.
  std::set<RecipeId> unlockedRecipes;
  for (const auto& u : store.ProgressUnlocks.at(planet))
    for (RecipeId r : u.UnlockedRecipes.value_or(std::vector<RecipeId>{})) unlockedRecipes.insert(r);
  Chains out;
  // Bases are walked in area order, so a link from an earlier base is known.
  std::vector<const Json*> bases;
  for (const auto& b : files.world.at(planet)["Bases"]) bases.push_back(&b);
  // Sorts pointers, so the layout itself stays in its own order. The links are resolved in a
  // single pass, which only works when a source has been computed before the base it feeds.
  std::sort(bases.begin(), bases.end(), [](const Json* a, const Json* b) {
    return (*a)["AreaUnlockId"].get<int>() < (*b)["AreaUnlockId"].get<int>();
  });
  for (const Json* base : bases) {
    const std::string id = (*base)["BaseID"];
    // The reference stays valid although perBase[...] below may add further entries, because
    // inserting into a std::map does not move existing ones. Another container type here could
    // leave it dangling.
    auto& have = out.perBase[id];
    for (const auto& list : (*base)["SlotLists"]) {
      const auto& def = defs.at(Id<BuildingId>(list["Building"]));
      // The seeds are what a base has without making it from other goods in place: the raw
      // producers, and the connector pipe, whose default recipe stands for what it delivers.
      if (def.Type == BuildingType::ProductionTier1 || def.Type == BuildingType::ProductionHarvester ||
          def.Type == BuildingType::ProductionBugFarm || def.Id == BuildingId::ConnectorPipe) {
        const auto* r = store.GetRecipe(def.DefaultRecipe);
        if (r != nullptr) have.insert(r->ProducedItem);
      }
    }
    for (const Json* other : bases)
      for (const auto& c : (*other)["Connectors"])
        if (c["ConnectedBase"] == id && c["SourceBase"] != id)
          for (const auto& r : c["ResourcesForGrab"]) {
            const ResourceType res = Id<ResourceType>(r);
            // A linked resource counts only if the source base has it already. A source in a later
            // area has an empty set at this point and so brings nothing, even if the link lists
            // the resource.
            if (out.perBase[c["SourceBase"].get<std::string>()].count(res)) have.insert(res);
          }
    // Repeats until a pass adds nothing, because a recipe may depend on one listed after it. If A
    // needs B and stands first, pass one adds B, pass two adds A and pass three ends the loop. It
    // ends for certain, since a repeat needs a new resource and their number is finite.
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& list : (*base)["SlotLists"]) {
        const BuildingId kind = Id<BuildingId>(list["Building"]);
        const auto& def = defs.at(kind);
        if (def.Type != BuildingType::ProductionTier2) continue;
        for (const auto& r : store.RecipesPerBuilding.at(kind)) {
          // The factory may run any unlocked recipe; the other tier-2 kinds run their default and
          // nothing else, even if more recipes are listed for them.
          const bool runs = kind == BuildingId::Factory ? unlockedRecipes.count(r.ID) > 0 : r.ID == def.DefaultRecipe;
          if (!runs || have.count(r.ProducedItem)) continue;
          bool inputs = true;
          // Every input must be in the set. A recipe without consumed items skips the loop and
          // counts as runnable.
          for (const auto& [res, n] : r.ConsumedItems.value_or(engine::OrderedMap<ResourceType, int>{}))
            inputs &= have.count(res) > 0;
          if (inputs) grew = have.insert(r.ProducedItem).second || grew;
        }
      }
    }
    out.planet.insert(have.begin(), have.end());
  }
  // The oil jacks fill the tank, which the player can collect by hand.
  for (const auto& [id, def] : defs)
    if (def.TankStorage && PlanetSlotCount(planet, Name(id)) > 0) {
      const auto* r = store.GetRecipe(def.DefaultRecipe);
      if (r != nullptr) out.planet.insert(r->ProducedItem);
    }
  return out;
}

TEST(Production, EveryPlanetMakesItsFuelAndWhatItsBuildingsCost) {
  const auto& files = Files();
  const auto& store = files.store;
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    const Chains chains = ComputeChains(planet);
    const auto& defs = store.Buildings.at(planet);
    // Premium is payable from the start because no base makes it. The start resources count here
    // by name, whatever their amount.
    std::set<ResourceType> start = {ResourceType::Premium};
    for (const auto& r : files.world.at(planet)["InitResources"]) start.insert(Id<ResourceType>(r["Resource"]));
    const auto& fuel = defs.at(BuildingId::SpaceCraft).Fuel;
    ASSERT_TRUE(fuel && !fuel->empty());
    EXPECT_LE(fuel->size(), 3u) << "the spacecraft menu shows three fuel lines";
    for (const auto& [res, amount] : *fuel) {
      EXPECT_GT(amount, 0);
      EXPECT_EQ(chains.planet.count(res), 1u) << "fuel " << Name(res) << " is never made";
    }
    // Every price of a base is payable from what the bases up to its own
    // area make; a later base would be a dead end.
    std::set<ResourceType> running = start;
    std::vector<std::pair<int, std::string>> order;
    for (const auto& b : files.world.at(planet)["Bases"]) order.emplace_back(b["AreaUnlockId"].get<int>(), b["BaseID"]);
    // Pairs sort by their first member, so this is the order in which the areas open, the same
    // order ComputeChains uses.
    std::sort(order.begin(), order.end());
    for (const auto& [area, id] : order) {
      running.insert(chains.perBase.at(id).begin(), chains.perBase.at(id).end());
      // Tank contents count from the base of the tank on.
      for (const auto& list : files.Base(planet, id)["SlotLists"]) {
        const auto& def = defs.at(Id<BuildingId>(list["Building"]));
        if (def.TankStorage) running.insert(store.GetRecipe(def.DefaultRecipe)->ProducedItem);
      }
      for (const auto& list : files.Base(planet, id)["SlotLists"]) {
        const BuildingId kind = Id<BuildingId>(list["Building"]);
        const auto& def = defs.at(kind);
        for (const auto& [res, f] : def.Costs.value_or(CostMap{})) {
          // A building in area 1 that costs a good first made in area 2 fails here, even though
          // the planet makes it in the end.
          EXPECT_EQ(running.count(res), 1u) << id << ": " << Name(kind) << " costs " << Name(res);
        }
        if (!store.Upgrades.at(planet).contains(kind)) continue;
        for (const auto& [res, f] : store.Upgrades.at(planet).at(kind).Costs.value_or(CostMap{})) {
          // Upgrades are held to a looser rule than prices: any good made somewhere on the planet
          // will do, since an upgrade can wait until a later base is open.
          EXPECT_TRUE(chains.planet.count(res) > 0 || start.count(res) > 0)
              << Name(kind) << " upgrade costs " << Name(res);
        }
      }
    }
    // Offline production keeps only what some building gives offline storage
    // for; tank resources are never cut.
    std::set<ResourceType> offline;
    for (const auto& [id, def] : defs)
      if (PlanetSlotCount(planet, Name(id)) > 0)
        for (const auto& [res, n] : def.OfflineStorageIncrease.value_or(engine::OrderedMap<ResourceType, int>{}))
          if (n > 0) offline.insert(res);
    for (ResourceType res : chains.planet) {
      // Oil and Ammonia are exempt by name. Another tank resource would have to be added here, or
      // it would be asked for offline storage that it does not need.
      if (res == ResourceType::Oil || res == ResourceType::Ammonia) continue;
      EXPECT_EQ(offline.count(res), 1u) << Name(res) << " has no offline storage";
    }
    for (const auto& u : store.ProgressUnlocks.at(planet)) {
      if (!u.UnlockedDroneDestination) continue;
      for (ResourceType r : u.UnlockedDroneDestination->Resources.value_or(std::vector<ResourceType>{})) {
        // Uses the whole planet's goods and not those of the unlocking base, so a destination may
        // offer something the player can only make later.
        EXPECT_EQ(chains.planet.count(r), 1u) << "a drone destination offers " << Name(r);
      }
    }
  }
}

TEST(Production, RecipesBelongToBuildingsOfSomePlanet) {
  const auto& store = Files().store;
  // Filled in the first loop and read in the second, so the two loops must keep their order. It
  // joins the planets, as the recipes themselves are shared by them.
  std::set<RecipeId> defaults;
  for (const auto& planet : kPlanets)
    for (const auto& [id, def] : store.Buildings.at(planet))
      if (def.DefaultRecipe != RecipeId::None) {
        defaults.insert(def.DefaultRecipe);
        ASSERT_TRUE(store.RecipesPerBuilding.contains(id)) << Name(id);
        bool listed = false;
        // A default recipe has to be in the list of its own building. One that belongs to another
        // building would pass a plain test for existence.
        for (const auto& r : store.RecipesPerBuilding.at(id)) listed |= r.ID == def.DefaultRecipe;
        EXPECT_TRUE(listed) << planet << " " << Name(id) << " runs a recipe of another building";
      }
  for (const auto& [building, recipes] : store.RecipesPerBuilding) {
    int onPlanets = 0;
    // The comparison adds 1 or 0, so this counts planets and not plots. Recipes for a kind that
    // has no plot on any planet would be dead content.
    for (const auto& planet : kPlanets) onPlanets += PlanetSlotCount(planet, Name(building)) > 0;
    EXPECT_GT(onPlanets, 0) << Name(building) << " stands on no planet";
    for (const auto& r : recipes) {
      EXPECT_GT(r.ProductionDuration, 0.0f) << Name(r.ID);
      EXPECT_GT(r.ProductionAmount, 0) << Name(r.ID);
      EXPECT_NE(r.ProducedItem, ResourceType::None) << Name(r.ID);
      // The lambda is called at once and gives the definition from the first planet that has the
      // building, or null. Its type is therefore taken from that planet for all of them.
      const auto& def = [&]() -> const BuildingDefinition* {
        for (const auto& planet : kPlanets)
          if (store.Buildings.at(planet).contains(building)) return &store.Buildings.at(planet).at(building);
        return nullptr;
      }();
      ASSERT_NE(def, nullptr);
      const bool needsInputs = def->Type == BuildingType::ProductionTier2;
      // Compares two truths, so both directions are checked: a tier-2 recipe must consume
      // something, and a recipe of any other type must not. An empty list counts as consuming
      // nothing.
      EXPECT_EQ(r.ConsumedItems.has_value() && !r.ConsumedItems->empty(), needsInputs) << Name(r.ID);
      if (building == BuildingId::Factory) {
        // Factory recipes appear once a base unlocks them.
        bool unlocked = false;
        for (const auto& planet : kPlanets)
          for (const auto& u : store.ProgressUnlocks.at(planet))
            for (RecipeId id : u.UnlockedRecipes.value_or(std::vector<RecipeId>{})) unlocked |= id == r.ID;
        EXPECT_TRUE(unlocked) << Name(r.ID) << " is never unlocked";
      } else {
        // Outside the factory the player has no choice of recipe, so one that is no building's
        // default on any planet could not be run.
        EXPECT_EQ(defaults.count(r.ID), 1u) << Name(r.ID) << " is no building's recipe";
      }
    }
  }
}

// ---- energy, unlocks, tuning ---------------------------------------------------

TEST(Planets, EnergyDronesAndTuningKeepTheGameGoing) {
  const auto& files = Files();
  const auto& store = files.store;
  // Stands outside the planet loop so that a destination offered by two planets is noticed as well
  // as one listed twice on the same planet.
  std::set<DroneDestinationID> destinations;
  for (const auto& planet : kPlanets) {
    SCOPED_TRACE(planet);
    const auto& defs = store.Buildings.at(planet);
    const std::string system = files.world.at(planet)["EnergyUsage"];
    int usage = 0, provision = 0, bases = 0;
    for (const auto& b : files.world.at(planet)["Bases"]) {
      ++bases;
      for (const auto& list : b["SlotLists"]) {
        const auto& def = defs.at(Id<BuildingId>(list["Building"]));
        // Sums as if every plot were built on, which is the highest use the planet can reach.
        // Power from plots is added up in the same way.
        usage += def.EnergyUsage * static_cast<int>(list["Slots"].size());
        provision += def.EnergyProvision * static_cast<int>(list["Slots"].size());
      }
      // Start buildings are not part of the sums, so they must draw nothing or the balance below
      // would be wrong.
      for (const auto& s : b["StartBuildings"]) EXPECT_EQ(defs.at(Id<BuildingId>(s["Building"])).EnergyUsage, 0);
    }
    // Adds one dome for each base. The area test makes sure that a base starts with one, which
    // this sum relies on.
    provision += bases * defs.at(BuildingId::Dome).EnergyProvision;
    const int dome = defs.at(BuildingId::Dome).EnergyProvision;
    if (system == "None") {
      EXPECT_EQ(usage, 0) << "no energy system, no energy use";
    } else if (system == "SolarPanels") {
      // With 3 bases, domes giving 10 and plots giving 50, the total is 80, so plots that draw 80
      // together pass and 81 fails. For a system other than these two names, the balance is not
      // checked.
      EXPECT_GE(provision, usage) << "the solar plots cannot power every plot";
    }
    if (system != "None") {
      // The first power building is bought from what one raw producer
      // running on the dome's energy alone makes.
      const BuildingId power = system == "SolarPanels" ? BuildingId::SolarPanels : BuildingId::NuclearPowerPlant;
      std::set<ResourceType> early;
      for (const auto& r : files.world.at(planet)["InitResources"]) early.insert(Id<ResourceType>(r["Resource"]));
      for (const auto& list : files.Base(planet, files.world.at(planet)["StartBase"])["SlotLists"]) {
        const auto& def = defs.at(Id<BuildingId>(list["Building"]));
        const auto* r = store.GetRecipe(def.DefaultRecipe);
        // Only kinds in the start base that the dome alone can run and that need no input count.
        // If the first power building cost anything beyond this, the player would need power to
        // earn power.
        if (def.EnergyUsage <= dome && r != nullptr && !r->ConsumedItems) early.insert(r->ProducedItem);
      }
      for (const auto& [res, f] : defs.at(power).Costs.value_or(CostMap{}))
        EXPECT_EQ(early.count(res), 1u) << Name(power) << " costs " << Name(res);
      // A power building that drew energy itself could not be started when the supply is used up.
      EXPECT_EQ(defs.at(power).EnergyUsage, 0);
      EXPECT_GT(defs.at(power).EnergyProvision, 0);
    }
    int perPlanet = 0;
    for (const auto& u : store.ProgressUnlocks.at(planet))
      if (u.UnlockedDroneDestination) {
        ++perPlanet;
        const std::string dest = Name(u.UnlockedDroneDestination->ID);
        // Character 8 of the planet name is its number, so Planet_02 gives P2, and the
        // destination's name must begin with that. This ties the destination to its planet by name
        // alone.
        EXPECT_EQ(dest.substr(0, 2), "P" + planet.substr(8, 1)) << dest;
        // insert() reports false in second when the id is already there, so adding and checking
        // for a repeat are one step.
        EXPECT_TRUE(destinations.insert(u.UnlockedDroneDestination->ID).second) << dest << " twice";
        EXPECT_NE(u.UnlockType, ProgressUnlockType::Base) << "base unlocks give no destination";
      }
    EXPECT_EQ(perPlanet, 3);

    const RemoteConfig& c = store.ServerConfigs.at(planet);
    // Zero in one of these would switch off the feature or stop what it scales, so they must be
    // above zero. Upper limits are given only where a value could break a calculation, as for the
    // ad boost.
    EXPECT_GT(c.MaxOfflineTime, 0.0);
    EXPECT_GT(c.OfflineProductionFactor, 0.0f);
    EXPECT_GT(c.AnomalySpeedFactor, 0.0f);
    EXPECT_GT(c.AnomalyResourceBoost, 0);
    // The live ad boost shortens durations by 2 - factor; 2 or more would
    // make cycles take no time.
    EXPECT_GT(c.AdBoostSpeedFactor, 1.0f);
    // A factor of 1.5 leaves half the duration, and 1.9 about a tenth. At exactly 2 nothing would
    // be left, so the limit itself is excluded.
    EXPECT_LT(c.AdBoostSpeedFactor, 2.0f);
    EXPECT_GT(c.AdBoostDuration, 0);
    for (float chance : {c.GlobalGemSpawnChance, c.GlobalManualGemSpawnChance, c.DroneArtifactChanceShort,
                         c.DroneArtifactChanceMedium, c.DroneArtifactChanceLong}) {
      // A chance of 0 would mean the event cannot happen, which is ruled out here, while 1 is
      // allowed and means it happens on each roll.
      EXPECT_GT(chance, 0.0f);
      EXPECT_LE(chance, 1.0f);
    }
    // A gem roll draws from 1 below round(factor * 10); below 2 it fails.
    for (float f : {c.DroneRewardFactorShort, c.DroneRewardFactorMedium, c.DroneRewardFactorLong})
      EXPECT_GE(std::nearbyint(f * 10.0f), 2.0f);
    // Repeat discounts take up to 20 and 30 gems off.
    EXPECT_GT(c.ShopSmallArtifactPrice, 20);
    EXPECT_GT(c.ShopLargeArtifactPrice, 30);
    for (int v : {c.PremiumPriceOfflineProd, c.OfflineStorageIncreasePerLevelBought,
                  c.OfflineStorageIncreasePremiumPrice, c.GemRewardForVideo, c.SolarPanelGemPrice})
      EXPECT_GT(v, 0);
    EXPECT_GT(c.UFOCooldown, 0.0f);
    EXPECT_GT(c.AnomalyCooldown, 0.0f);
  }
  for (const auto& [id, a] : store.Artifacts) {
    ASSERT_TRUE(a.Effects && !a.Effects->empty()) << Name(id);
    for (const auto& e : *a.Effects) {
      ASSERT_TRUE(e.Values.has_value());
      // There is one value per rarity, with the rarity as the index. A shorter list would leave
      // the highest rarities without a value, so adding a rarity means extending the list of every
      // effect.
      ASSERT_EQ(e.Values->size(), engine::EnumCount<ArtifactRarity>()) << Name(id);
      // A higher rarity must not be weaker, but equal neighbours pass. Because of this order the
      // last value is the largest, which the check below depends on.
      for (std::size_t i = 1; i < e.Values->size(); ++i) EXPECT_GE((*e.Values)[i], (*e.Values)[i - 1]) << Name(id);
      // Three equipped efficiency artifacts of one building must leave its
      // cycles longer than zero.
      if (e.EffectType == ResearchEffectType::ProductionAcceleration) {
        // Tests the worst case of three artifacts at the highest rarity: 0.3 each adds up to 0.9
        // and passes, 0.34 gives 1.02 and fails.
        EXPECT_LT(e.Values->back() * 3.0f, 1.0f);
      }
    }
  }
}

}  // namespace
}  // namespace korvel
