// The billboard over a tier-2 building: inputs and output icons, storage bars and amounts with
// their colours, and which storage changes it reacts to; a crystal field's health bar over its field.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/template.h"
#include "engine/world/camera.h"
#include "events/crystal_sites.h"
#include "tests/ui/interface_fixture.h"
#include "ui/billboards.h"
#include "ui/progress_bar.h"

namespace korvel {
namespace {

// These tests bind a production billboard to a real IronMelter model and read the result off its
// bars, texts and icons. SetUp stores a record for the melter in the savegame, initializes the
// model from it and builds the billboard's widgets by hand; each test then calls BindModel before
// anything else. Amounts change in two steps: Load writes the record, then the test calls
// OnStorageChange itself. The crystal field tests further down work the other way round: they let
// frames run and look for the health bar that the field makes for itself.
class BillboardTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01({{BuildingId::IronMelter, 1}});
    BaseController* base = bases["FIRST_BASE"];
    // The lookup can give null as well as an empty list, so both are ruled out before the first
    // element is taken. A fatal failure in SetUp makes gtest skip the test body.
    const auto* list = base->GetAllBuildingsOfType(BuildingId::IronMelter);
    ASSERT_TRUE(list != nullptr && !list->empty());
    melter = (*list)[0]->GetComponent<BuildingModel>();
    // The record has to be in the savegame before Initialize runs, and both use base FIRST_BASE
    // and index 0. The check on Data() confirms that the model ended up with a record, which Load
    // depends on.
    record = BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::IronMelter), 0);
    Savegame::AddBuilding("FIRST_BASE", BuildingId::IronMelter, record, false);
    melter->Initialize("FIRST_BASE", 0);
    ASSERT_NE(melter->Data(), nullptr);

    // Both input slots get real widgets although the melter's recipe has one input, so a test can
    // watch the second slot being hidden.
    engine::GameObject* go = engine::CreateUiObject("Billboard", interface_->transform());
    board = go->AddComponent<ProductionBuildingBillboardController>();
    board->FillAmountProgessBar1 = Bar("Bar1", go);
    board->FillAmountProgessBar2 = Bar("Bar2", go);
    board->FillAmountText1 = engine::CreateUiObject("Text1", go->transform())->AddComponent<engine::Text>();
    board->FillAmountText2 = engine::CreateUiObject("Text2", go->transform())->AddComponent<engine::Text>();
    board->StorageIcon1 = engine::CreateUiObject("Icon1", go->transform())->AddComponent<engine::Image>();
    board->StorageIcon2 = engine::CreateUiObject("Icon2", go->transform())->AddComponent<engine::Image>();
    board->OutputIcon = engine::CreateUiObject("Out", go->transform())->AddComponent<engine::Image>();
  }
  // The controller and its filler image sit on the same object, so switching that object off hides
  // the whole bar.
  ProgressBarController* Bar(const std::string& name, engine::GameObject* parent) {
    engine::GameObject* go = engine::CreateUiObject(name, parent->transform());
    auto* bar = go->AddComponent<ProgressBarController>();
    bar->FillerBar = go->AddComponent<engine::Image>();
    return bar;
  }
  // Replaces the stored amount instead of adding to it, and needs a record that has ProductionT2.
  // It tells the board nothing, so the caller must follow it with OnStorageChange.
  void Load(ResourceType type, int64_t amount) { record->ProductionT2->LoadedAmount.insert_or_assign(type, amount); }

  BuildingModel* melter = nullptr;
  std::shared_ptr<BuildingModelData> record;
  ProductionBuildingBillboardController* board = nullptr;
};

TEST_F(BillboardTest, AOneInputRecipeHidesTheSecondBarAndShowsItsIcons) {
  board->BindModel(melter);
  const ProductionRecipeDefinition* recipe = melter->GetActiveRecipe();
  ASSERT_NE(recipe, nullptr);
  // The expected input comes from the content's recipe, so the test first makes sure there is
  // exactly one; begin() below would be invalid on an empty map.
  ASSERT_EQ(recipe->ConsumedItems->size(), 1u);
  EXPECT_EQ(board->storageRes1(), recipe->ConsumedItems->begin()->first);
  EXPECT_EQ(board->storageRes2(), ResourceType::None);
  EXPECT_FALSE(board->FillAmountProgessBar2->gameObject()->activeSelf());
  EXPECT_FALSE(board->FillAmountText2->gameObject()->activeSelf());
  // The unused icon is hidden through the component's enabled flag, unlike the bar and the text,
  // whose objects are switched off.
  EXPECT_FALSE(board->StorageIcon2->enabled());
  EXPECT_TRUE(board->StorageIcon1->enabled());
  EXPECT_EQ(board->OutputIcon->spritePath(), ui::ResourceIconPath(recipe->ProducedItem));
  // No storage change has been reported yet, so the first drawing must come from BindModel.
  EXPECT_TRUE(board->storageDisplayUpdated());
}

TEST_F(BillboardTest, BarColoursByCyclesLoadedAndFill) {
  board->BindModel(melter);
  // The text read in the loop belongs to slot 1, so the colour has to be asked for slot 1's
  // resource.
  const ResourceType in = board->storageRes1();
  // With 3 units per cycle, 2 loaded cannot run one cycle and both colours turn red. From 3 on the
  // text is blue and the bar goes by how full it is: 0.3 orange, 0.5 yellow, 1.0 green. The fills
  // match a storage of 10, as 5 / 10 = 0.5.
  const struct {
    double loaded;
    float fill;
    double perCycle;
    engine::Color bar, text;
  } cases[] = {
      {2, 0.2f, 3, colors->WarningRed, colors->WarningRed},
      {3, 0.3f, 3, colors->SemiWarningOrange, colors->KorvelBlueLight},
      {5, 0.5f, 3, colors->OkayishYellow, colors->KorvelBlueLight},
      {10, 1.0f, 3, colors->GoodGreen, colors->KorvelBlueLight},
  };
  for (const auto& c : cases) {
    // The call returns the bar's colour and also sets the text's colour as a side effect, so the
    // text can only be checked after it.
    EXPECT_EQ(board->GetStorageBarColor(in, c.loaded, c.fill, c.perCycle), c.bar) << c.loaded;
    EXPECT_EQ(board->FillAmountText1->color(), c.text) << c.loaded;
  }
}

TEST_F(BillboardTest, AmountsAndReactionsToStorageChanges) {
  board->BindModel(melter);
  const ResourceType in = board->storageRes1();
  // Four digits are written out in full, while 12500 is shortened to 12500 / 1000 = 12.5 with a
  // "k".
  const struct {
    int64_t loaded;
    const char* text;
  } cases[] = {{9999, "9999"}, {12500, "12.5k"}};
  for (const auto& c : cases) {
    // The record is updated before the event, so the stored amount and the reported one agree when
    // the board redraws.
    Load(in, c.loaded);
    board->OnStorageChange(in, 0, static_cast<double>(c.loaded));
    EXPECT_EQ(board->FillAmountText1->text(), c.text);
  }
  // The record now holds 1 but the event names another resource. A board that redrew on every
  // event would show "1", so the old "12.5k" shows that the event was ignored.
  Load(in, 1);
  board->OnStorageChange(ResourceType::Premium, 0, 1);  // not an input of the recipe
  EXPECT_EQ(board->FillAmountText1->text(), "12.5k");
  // A null building must leave the last drawn amount standing instead of clearing it.
  board->SetProductionBuilding(nullptr);  // logged, nothing else
  EXPECT_EQ(board->FillAmountText1->text(), "12.5k");
}

// A crystal field's health bar: a Finite field makes it on its first frame under the floating
// labels' canvas, keeps it over its bar point and counts its crystals down; an Infinte field has none.
class CrystalFieldBarTest : public testing::InterfaceFixture {
 protected:
  // Sets the labels' parent before any field exists and aims the camera so that a field made by
  // Field() stands in the middle of the view.
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01();
    labels_ = engine::CreateUiObject("UfoRewardDisplayParent", interface_->transform());
    labels_->GetComponent<engine::RectTransform>()->StretchToParent();
    system->UfoRewardDisplayParent = labels_;
    engine::Camera* cam = system->SurfaceCamera.get();
    // The touch camera is switched off so that the pose set below stays the one the bar's position
    // is compared with.
    touchCam->SetEnabled(false);
    // The view points down at 45 degrees: from (50, 60, -20), going 60 down and 60 forward ends at
    // (50, 0, 40), which is where Field() puts its object.
    cam->transform()->SetPosition({50, 60, -20});
    cam->transform()->SetRotation(engine::LookRotation(glm::normalize(glm::vec3(0, -60, 60)), {0, 1, 0}));
  }

  // Builds a field without a scene file. The number of objects under "Crystals" is the field's
  // crystal count, so Field(Finite, 4) starts at 4/4.
  CrystalFieldController* Field(CrystalFieldController::ResourceFieldType type, int crystals) {
    engine::GameObject* go = engine::GameObject::Create("Field");
    // The object stays inactive until its references are set, so the controller's first active
    // frame finds its type, models and prefab in place.
    go->SetActive(false);
    go->transform()->SetPosition({50, 0, 40});
    auto* field = go->AddComponent<CrystalFieldController>();
    field->Type = type;
    engine::GameObject* models = engine::GameObject::Create("Crystals", go->transform());
    for (int i = 0; i < crystals; ++i) engine::GameObject::Create("Crystal_" + std::to_string(i), models->transform());
    field->CrystalModelParent = models;
    engine::GameObject* point = engine::GameObject::Create("HealthBarPosition", go->transform());
    // The field is not rotated or scaled, so the bar point lies at (50, 6, 40) in the world.
    point->transform()->SetLocalPosition({0, 6, 0});
    field->HealthBarPosition = point->transform();
    // The strings under "fields" name the child objects that hold the filler image and the text;
    // renaming a child means changing its field as well.
    field->HealthBarPrefab = engine::Template::FromJson(engine::Json::parse(R"({"name": "HealthBar",
        "components": [{"type": "RectTransform", "fields": {"sizeDelta": [180, 30]}},
                       {"type": "HealthBarController",
                        "fields": {"FillerBar": "FillerBar", "HealthText": "HealthText"}},
                       {"type": "Billboard"}],
        "children": [{"name": "FillerBar", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                     {"name": "HealthText", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})"));
    go->SetActive(true);
    return field;
  }

  engine::GameObject* labels_ = nullptr;
};

TEST_F(CrystalFieldBarTest, AFiniteFieldCountsItsCrystalsDownOnABarOverItsPoint) {
  CrystalFieldController* field = Field(CrystalFieldController::ResourceFieldType::Finite, 4);
  StepFrames(2);
  // The cast gives null both when there is no bar and when it is of another type, so the assertion
  // below covers the two cases.
  auto* bar = dynamic_cast<HealthBarController*>(field->HealthBar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->transform()->parent(), labels_->transform()) << "under the floating labels' canvas";
  EXPECT_EQ(bar->HealthText->text(), "4/4");
  EXPECT_FLOAT_EQ(bar->FillerBar->fillAmount(), 1.0f);
  // The bar lives on the canvas and its point in the world, so the two are compared in screen
  // pixels, with 2 pixels of tolerance.
  const glm::vec3 seen = system->SurfaceCamera->WorldToScreenPoint(field->HealthBarPosition->position());
  const glm::vec2 centre = engine::GetRectTransform(bar->gameObject())->ScreenCenter();
  EXPECT_NEAR(centre.x, seen.x, 2.0f);
  EXPECT_NEAR(centre.y, seen.y, 2.0f);

  // 4 - 3 leaves 1, and 1 / 4 fills the bar to 0.25. No frame runs in between, so RemoveCrystals
  // must redraw the bar itself.
  field->RemoveCrystals(3);
  EXPECT_EQ(field->CurrentCrystalCount(), 1);
  EXPECT_EQ(bar->HealthText->text(), "1/4");
  EXPECT_FLOAT_EQ(bar->FillerBar->fillAmount(), 0.25f);
  // Taking 5 from 1 stops at zero instead of showing a negative count.
  field->RemoveCrystals(5);  // more than are left
  EXPECT_EQ(bar->HealthText->text(), "0/4");
  EXPECT_FLOAT_EQ(bar->FillerBar->fillAmount(), 0.0f);

  CrystalFieldController* endless = Field(CrystalFieldController::ResourceFieldType::Infinte, 3);
  StepFrames(2);
  EXPECT_EQ(endless->HealthBar(), nullptr);
  // Removing crystals from an endless field leaves its count at 3.
  endless->RemoveCrystals(2);
  EXPECT_EQ(endless->CurrentCrystalCount(), 3);
  // The one bar found belongs to the first field, so the endless field has not left one elsewhere
  // in the scene either.
  EXPECT_EQ(engine::FindObjectsOfType<HealthBarController>().size(), 1u);

  // The bar lives under the main scene's canvas: it goes with its field (a planet's unload).
  engine::Destroy(field->gameObject());
  // The bar is not a child of the field, so it does not go through the hierarchy when the field is
  // destroyed. The frames give the removal time to happen before the count.
  StepFrames(2);
  EXPECT_TRUE(engine::FindObjectsOfType<HealthBarController>().empty());
}

}  // namespace
}  // namespace korvel
