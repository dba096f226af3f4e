/*
 * Keeps the small boards of production buildings in step with their building, and turns or places
 * billboards for the camera. SetProductionBuilding binds a building, then its model, then the
 * active recipe, which decides the resources the two storage bars stand for. From there storage,
 * recipe, upgrade and model events lead to UpdateStorageDisplay, which reads the amounts afresh
 * from the model, while production progress is polled in Update. The facing components work on
 * their own and share just FaceCamera.
 */
#include "ui/billboards.h"

#include <cstring>

#include "bases/research_effect_manager.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/scene_manager.h"
#include "engine/data/json.h"
#include "engine/ui/canvas.h"
#include "save/savegame.h"
#include "ui/menu_controller.h"
#include "ui/resource_displays.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {
constexpr float kFirstRefresh = 0.5f;
constexpr float kRetryRefresh = 0.3f;
constexpr float kYellowAbove = 0.4f;

// The image is switched off both for None and when the sprite cannot be set, so a sprite left from
// an earlier recipe does not stay visible.
void ShowIcon(const engine::Ref<engine::Image>& image, ResourceType type) {
  engine::Image* i = image.get();
  if (i == nullptr) return;
  const bool has = type != ResourceType::None && i->SetSprite(std::string_view(ui::ResourceIconPath(type)));
  i->SetEnabled(has);
}
}  // namespace

void ProductionBuildingBillboardController::Awake() {
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    // These handlers live in subscriptions_, apart from buildingEvents_, so binding another
    // building does not drop them.
    subscriptions_ += system->OnPlanetLoaded.Subscribe([this](bool isInitial) {
      if (isInitial && gameObject()->activeInHierarchy()) StartRoutine(RefreshUntilDone());
    });
  }
  subscriptions_ +=
      Savegame::OnUpgradeBought.Subscribe([this](BuildingId id, int level) { OnBuildingUpgrade(id, level); });
}

// Tries after 0.5 s, then at 0.8 s, 1.1 s and so on, until UpdateStorageDisplay gets through,
// which it does once a model is bound.
engine::Routine ProductionBuildingBillboardController::RefreshUntilDone() {
  co_await engine::Seconds{kFirstRefresh};
  UpdateStorageDisplay();
  while (!storageDisplayUpdated_) {
    co_await engine::Seconds{kRetryRefresh};
    UpdateStorageDisplay();
  }
}

void ProductionBuildingBillboardController::SetProductionBuilding(ProductionBuildingTier2Controller* building) {
  // A null building leaves the previous binding and its handlers in place.
  if (building == nullptr) {
    engine::Log::Info("A little billboard has lost its production building!");
    return;
  }
  // The base binds again at every enable; the newest binding replaces the old one's handlers.
  building_ = building;
  buildingEvents_.Clear();
  buildingEvents_ += building->OnStorageChange.Subscribe(
      [this](ResourceType type, double oldAmount, double newAmount) { OnStorageChange(type, oldAmount, newAmount); });
  buildingEvents_ +=
      building->OnRecipeChanged.Subscribe([this](const ProductionRecipeDefinition* recipe) { OnRecipeChange(recipe); });
  // The callback holds a Ref, not the raw pointer, so the progress reads 0 once the building is
  // gone.
  engine::Ref<ProductionBuildingTier2Controller> bound(building);
  ProductionProgress = [bound] {
    ProductionBuildingTier2Controller* b = bound.get();
    return b != nullptr ? b->GetProductionProgress() : 0.0f;
  };
  // The model has to be bound before the refresh below, which returns early without one.
  // GetInitials comes after the subscriptions, so an event raised in it would already reach this
  // board.
  BindModel(building->GetModel());
  building->GetInitials();
  UpdateStorageDisplay();
}

void ProductionBuildingBillboardController::BindModel(BuildingModel* model) {
  model_ = model;
  // Dropped before the null check, so the old model can no longer refresh this board even when
  // there is no new one.
  modelEnabled_ = {};
  if (model == nullptr) return;
  modelEnabled_ = model->OnModelEnabled.Subscribe([this] { UpdateStorageDisplay(); });
  OnRecipeChange(model->GetActiveRecipe());
}

void ProductionBuildingBillboardController::OnRecipeChange(const ProductionRecipeDefinition* newRecipe) {
  recipe_ = newRecipe;
  // Reset first, so a recipe with fewer inputs, or none, does not keep resources of the old one.
  // The first two consumed items in iteration order get the bars; further ones are counted but not
  // shown.
  storageRes1_ = storageRes2_ = ResourceType::None;
  size_t inputs = 0;
  if (newRecipe != nullptr && newRecipe->ConsumedItems) {
    for (const auto& [type, count] : *newRecipe->ConsumedItems) {
      if (inputs == 0) storageRes1_ = type;
      if (inputs == 1) storageRes2_ = type;
      ++inputs;
    }
  }
  // With a single input the second bar and its text are hidden and storageRes2_ stays None, which
  // also turns the second icon off.
  const bool two = inputs >= 2;
  if (ProgressBarController* bar2 = FillAmountProgessBar2.get()) {
    bar2->gameObject()->SetActive(two);
    if (engine::Text* t = FillAmountText2.get()) t->gameObject()->SetActive(two);
  }
  ShowIcon(StorageIcon1, storageRes1_);
  ShowIcon(StorageIcon2, storageRes2_);
  ShowIcon(OutputIcon, newRecipe != nullptr ? newRecipe->ProducedItem : ResourceType::None);
  UpdateStorageDisplay();
}

// Besides answering the bar colour, this tints the amount text that belongs to res. Too little for
// one cycle wins over the fill level: 30 loaded of 120 with 40 needed is red, though with 10
// needed the same fill of 0.25 is orange. Above 0.4 the bar is yellow, and from 1 on green.
engine::Color ProductionBuildingBillboardController::GetStorageBarColor(ResourceType res, double loaded, float fill,
                                                                        double perCycle) {
  ColorManager* c = ui::FindColors();
  if (c == nullptr) return engine::Color::White();
  engine::Text* text =
      res == storageRes1_ ? FillAmountText1.get() : (res == storageRes2_ ? FillAmountText2.get() : nullptr);
  if (loaded < perCycle) {
    if (text != nullptr) text->SetColor(c->WarningRed);
    return c->WarningRed;
  }
  if (text != nullptr) text->SetColor(c->KorvelBlueLight);
  if (fill >= 1.0f) return c->GoodGreen;
  if (fill > kYellowAbove) return c->OkayishYellow;
  return c->SemiWarningOrange;
}

void ProductionBuildingBillboardController::UpdateStorageDisplay() {
  // Cleared up front, so the early return below leaves it false and RefreshUntilDone tries again.
  storageDisplayUpdated_ = false;
  BuildingModel* model = model_.get();
  if (model == nullptr) return;
  BuildingModelData* data = model->Data();
  KorvelSystem* system = KorvelSystem::Instance();
  ResearchEffectManager* research = system != nullptr ? system->research() : nullptr;
  const double capacity = model->GetStorageCapacity();
  const ResourceAmounts* perCycle = nullptr;
  // Without research or model data the need per cycle stays 0, so a stock of 0 or more never
  // counts as short.
  if (research != nullptr && data != nullptr) perCycle = &research->GetConsumedAmount(model->ID, data->ActiveRecipe);
  auto bar = [&](const engine::Ref<ProgressBarController>& barRef, const engine::Ref<engine::Text>& textRef,
                 ResourceType res) {
    ProgressBarController* b = barRef.get();
    // A missing bar skips its text as well.
    if (b == nullptr) return;
    double amount = 0;
    if (data != nullptr && data->ProductionT2) {
      // Looked up with find, so a resource that was never loaded shows as 0 and no entry is added
      // to the building's data.
      auto it = data->ProductionT2->LoadedAmount.find(res);
      if (it != data->ProductionT2->LoadedAmount.end()) amount = static_cast<double>(it->second);
    }
    double cycle = 0;
    if (perCycle != nullptr) {
      auto it = perCycle->find(res);
      if (it != perCycle->end()) cycle = static_cast<double>(it->second);
    }
    // An empty storage size shows an empty bar rather than a division by zero.
    const float fill = capacity > 0 ? static_cast<float>(amount / capacity) : 0.0f;
    b->SetFillAmount(fill);
    if (engine::Text* t = textRef.get()) t->SetText(KorvelUtility::FormatNumber(amount, true));
    b->SetFillerColor(GetStorageBarColor(res, amount, fill, cycle));
  };
  bar(FillAmountProgessBar1, FillAmountText1, storageRes1_);
  bar(FillAmountProgessBar2, FillAmountText2, storageRes2_);
  storageDisplayUpdated_ = true;
}

// The amounts passed in are ignored, because the refresh reads the model. A change of a resource
// that is not one of the two shown inputs is skipped.
void ProductionBuildingBillboardController::OnStorageChange(ResourceType resource, double, double) {
  if (resource == storageRes1_ || resource == storageRes2_) UpdateStorageDisplay();
}

void ProductionBuildingBillboardController::OnBuildingUpgrade(BuildingId id, int) {
  // The event is shared by all buildings, so it is filtered by id. The refresh then picks up the
  // current capacity and the need per cycle.
  if (BuildingModel* m = model_.get(); m != nullptr && m->ID == id) UpdateStorageDisplay();
}

void ProductionBuildingBillboardController::Update() {
  // Without a model or a progress callback the bar keeps its last fill.
  if (!model_ || !ProductionProgress) return;
  if (ProgressBarController* bar = ProductionProgressBar.get()) bar->SetFillAmount(ProductionProgress());
}

void ProductionBuildingBillboardController::describe(engine::Fields& f) {
  f("FillAmountProgessBar1", FillAmountProgessBar1)("FillAmountProgessBar2", FillAmountProgessBar2)(
      "ProductionProgressBar", ProductionProgressBar)("FillAmountText1", FillAmountText1)(
      "FillAmountText2", FillAmountText2)("StorageIcon1", StorageIcon1)("StorageIcon2", StorageIcon2)("OutputIcon",
                                                                                                      OutputIcon);
}

void AddBillboardState(engine::Json& state) {
  engine::Json boards = engine::Json::array();
  for (ProductionBuildingBillboardController* board :
       engine::FindObjectsOfType<ProductionBuildingBillboardController>()) {
    if (!board->isActiveAndEnabled()) continue;
    engine::Json b = engine::Json::object();
    b["path"] = engine::detail::ReferencePath(board->gameObject());
    const ProductionBuildingTier2Controller* building = board->productionBuilding();
    // A board with no building is still listed, with null here.
    b["building"] =
        building != nullptr ? engine::Json(engine::detail::ReferencePath(building->gameObject())) : engine::Json();
    engine::Json stocks = engine::Json::object();
    const auto stock = [&](ResourceType type, const engine::Ref<engine::Text>& text) {
      if (type != ResourceType::None && text.get() != nullptr) {
        // Records the text as displayed, after number formatting, not the raw amount.
        stocks[std::string(engine::EnumName(type))] = text->text();
      }
    };
    stock(board->storageRes1(), board->FillAmountText1);
    stock(board->storageRes2(), board->FillAmountText2);
    b["stocks"] = std::move(stocks);
    const ProgressBarController* bar = board->ProductionProgressBar.get();
    b["progress"] = bar != nullptr ? bar->FillAmount() : 0.0f;
    boards.push_back(std::move(b));
  }
  state["billboards"] = std::move(boards);
}

// ---- facing the camera ------------------------------------------------------------------------

namespace {
// Copies the camera's rotation instead of aiming at its position, so the board stays parallel to
// the view plane wherever it stands on screen.
void FaceCamera(engine::Transform* t, const engine::Transform* cam) {
  const glm::quat r = cam->rotation();
  t->SetRotation(r);
}
}  // namespace

void Billboard::LateUpdate() {
  engine::Camera* cam = camera.get();
  if (cam == nullptr) cam = engine::Camera::main();
  engine::Canvas* canvas = GetComponentInParent<engine::Canvas>(true);
  engine::Transform* anchor = CanvasPosition.get();
  // The anchor is required in both modes, although just the screen branch below reads its
  // position.
  if (cam == nullptr || canvas == nullptr || anchor == nullptr) return;
  if (canvas->renderMode() == engine::CanvasRenderMode::WorldSpace) {
    engine::Transform* t = transform();
    const glm::quat r = cam->transform()->rotation();
    // Skips the turn when neither side has changed. The camera's rotation is compared bit for bit,
    // so the slightest turn counts, and the version check catches a move of the board made by
    // other code.
    if (faced_ && std::memcmp(&r, &facedRotation_, sizeof r) == 0 && t->version() == facedVersion_) return;
    FaceCamera(t, cam->transform());
    (void)t->rotation();  // the pose computed, so its version moves with any later move
    facedRotation_ = r;
    facedVersion_ = t->version();
    faced_ = true;
  } else {
    // On a canvas that is not in world space the board is not turned but moved to the anchor's
    // projected screen point, with depth held at 0.
    const glm::vec3 p = cam->WorldToScreenPoint(anchor->position());
    transform()->SetPosition({p.x, p.y, 0.0f});
  }
}

void canvasBillboard::LateUpdate() {
  KorvelSystem* system = KorvelSystem::Instance();
  engine::Camera* cam = system != nullptr ? system->SurfaceCamera.get() : nullptr;
  // Applied at each call without the change check of Billboard; with no surface camera the last
  // pose stays.
  if (cam != nullptr) FaceCamera(transform(), cam->transform());
}

void BaseBuildingOnScreenBillboardHUD::OnBillboardButton() {
  KorvelSystem* system = KorvelSystem::Instance();
  // The cast gives null when there is no menu object or it is another implementation, and the tap
  // then does nothing.
  if (auto* menus = system != nullptr ? dynamic_cast<MenuController*>(system->Menus.get()) : nullptr) {
    menus->OpenBuildingHudMenu(BuildingModelRef.get(), nullptr);
  }
}

}  // namespace korvel
