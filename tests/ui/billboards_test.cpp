// The billboard over a tier-2 building: inputs and output icons, storage bars and amounts with
// their colours, and which storage changes it reacts to.

#include <gtest/gtest.h>

#include "tests/ui/interface_fixture.h"
#include "ui/billboards.h"

namespace korvel {
namespace {

class BillboardTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01({{BuildingId::IronMelter, 1}});
    BaseController* base = bases["FIRST_BASE"];
    const auto* list = base->GetAllBuildingsOfType(BuildingId::IronMelter);
    ASSERT_TRUE(list != nullptr && !list->empty());
    melter = (*list)[0]->GetComponent<BuildingModel>();
    record = BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::IronMelter), 0);
    Savegame::AddBuilding("FIRST_BASE", BuildingId::IronMelter, record, false);
    melter->Initialize("FIRST_BASE", 0);
    ASSERT_NE(melter->Data(), nullptr);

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
  ProgressBarController* Bar(const std::string& name, engine::GameObject* parent) {
    engine::GameObject* go = engine::CreateUiObject(name, parent->transform());
    auto* bar = go->AddComponent<ProgressBarController>();
    bar->FillerBar = go->AddComponent<engine::Image>();
    return bar;
  }
  void Load(ResourceType type, int64_t amount) { record->ProductionT2->LoadedAmount.insert_or_assign(type, amount); }

  BuildingModel* melter = nullptr;
  std::shared_ptr<BuildingModelData> record;
  ProductionBuildingBillboardController* board = nullptr;
};

TEST_F(BillboardTest, AOneInputRecipeHidesTheSecondBarAndShowsItsIcons) {
  board->BindModel(melter);
  const ProductionRecipeDefinition* recipe = melter->GetActiveRecipe();
  ASSERT_NE(recipe, nullptr);
  ASSERT_EQ(recipe->ConsumedItems->size(), 1u);
  EXPECT_EQ(board->storageRes1(), recipe->ConsumedItems->begin()->first);
  EXPECT_EQ(board->storageRes2(), ResourceType::None);
  EXPECT_FALSE(board->FillAmountProgessBar2->gameObject()->activeSelf());
  EXPECT_FALSE(board->FillAmountText2->gameObject()->activeSelf());
  EXPECT_FALSE(board->StorageIcon2->enabled());
  EXPECT_TRUE(board->StorageIcon1->enabled());
  EXPECT_EQ(board->OutputIcon->spritePath(), ui::ResourceIconPath(recipe->ProducedItem));
  EXPECT_TRUE(board->storageDisplayUpdated());
}

TEST_F(BillboardTest, BarColoursByCyclesLoadedAndFill) {
  board->BindModel(melter);
  const ResourceType in = board->storageRes1();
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
    EXPECT_EQ(board->GetStorageBarColor(in, c.loaded, c.fill, c.perCycle), c.bar) << c.loaded;
    EXPECT_EQ(board->FillAmountText1->color(), c.text) << c.loaded;
  }
}

TEST_F(BillboardTest, AmountsAndReactionsToStorageChanges) {
  board->BindModel(melter);
  const ResourceType in = board->storageRes1();
  const struct {
    int64_t loaded;
    const char* text;
  } cases[] = {{9999, "9999"}, {12500, "12.5k"}};
  for (const auto& c : cases) {
    Load(in, c.loaded);
    board->OnStorageChange(in, 0, static_cast<double>(c.loaded));
    EXPECT_EQ(board->FillAmountText1->text(), c.text);
  }
  Load(in, 1);
  board->OnStorageChange(ResourceType::Premium, 0, 1);  // not an input of the recipe
  EXPECT_EQ(board->FillAmountText1->text(), "12.5k");
  board->SetProductionBuilding(nullptr);  // logged, nothing else
  EXPECT_EQ(board->FillAmountText1->text(), "12.5k");
}

}  // namespace
}  // namespace korvel
