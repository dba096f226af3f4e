/*
 * Lets the player load fuel into a spacecraft and launch it. BuildSpacecraftMenu creates a fixed
 * set of hidden lines, and SetBuildingModel later hands them out to the fuels of the bound
 * definition and starts listening to the wallet. A fill press goes from its line to FillResource,
 * which works on the building's saved fuel record, and UpdateProgressBars then redraws from that
 * record. AddSpacecraftState reports the same record without needing the menu.
 */
#include "ui/spacecraft_menu.h"

#include <string>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/data/enum_traits.h"
#include "logistics/spacecraft.h"
#include "ui/building_menu_parts.h"
#include "ui/korvel_standard_button.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

// The menu holds this many lines; a definition needs no more (the content check holds it to that).
constexpr int kFuelLines = 3;
// Lines repeat every 128 units, this height plus a gap of 8, so three of them take 384.
constexpr float kLineHeight = 120;

// Creates the record on first use so that a fill has somewhere to write. The building's data keeps
// ownership; the returned pointer is only borrowed. Code that merely displays fuel reads the data
// directly and accepts a null record instead.
SpacecraftData* FuelRecord(BuildingModel* model) {
  BuildingModelData* data = model != nullptr ? model->Data() : nullptr;
  if (data == nullptr) return nullptr;
  if (!data->Spacecraft) data->Spacecraft = std::make_shared<SpacecraftData>();
  return data->Spacecraft.get();
}

// Passes null through, so callers test the definition once and need no separate check of the
// model.
const BuildingDefinition* DefinitionOf(BuildingModel* model) {
  return model != nullptr ? model->ContentDefinition() : nullptr;
}

}  // namespace

// ---- one fuel line ----------------------------------------------------------------------------

void SpacecraftMenuFuelEntryController::OnFillButton() {
  if (SpaceCraftMenuController* menu = Menu.get()) menu->FillResource(Resource);
}

void SpacecraftMenuFuelEntryController::describe(engine::Fields& f) {
  f("Resource", Resource)("icon", icon)("StatusText", StatusText)("ProgressBar", ProgressBar)("CheckMark", CheckMark)(
      "FillButton", FillButton)("Menu", Menu);
}

// ---- the menu ---------------------------------------------------------------------------------

void SpaceCraftMenuController::SetBuilding(BuildingModel* spacecraft, MenuController* menus) {
  BuildingMenu::SetBuilding(spacecraft, menus);
  SetBuildingModel(spacecraft);
}

// Rebinds the lines from scratch. A null spacecraft is valid: all lines stay hidden and the launch
// button is turned off by the final redraw.
void SpaceCraftMenuController::SetBuildingModel(BuildingModel* spacecraft) {
  model = spacecraft;
  // Entries left from the previous spacecraft would point at lines that may now show a different
  // fuel.
  FuelEntriesPerResource.clear();
  // Every line is hidden first because the loop below only turns on those it uses; with two fuels
  // the third line stays hidden.
  for (const auto& entry : FuelEntries) {
    if (SpacecraftMenuFuelEntryController* e = entry.get()) e->gameObject()->SetActive(false);
  }
  const BuildingDefinition* def = DefinitionOf(spacecraft);
  if (def != nullptr && def->Fuel) {
    size_t i = 0;
    for (const auto& [resource, need] : *def->Fuel) {
      if (i >= FuelEntries.size()) {
        engine::Log::Error("The spacecraft needs more fuels than its menu has lines");
        break;
      }
      SpacecraftMenuFuelEntryController* e = FuelEntries[i++].get();
      if (e == nullptr) continue;
      // Named after its fuel, so a script can pick a line without knowing the definition's order.
      e->gameObject()->SetName("Fuel_" + std::string(engine::EnumName(resource)));
      e->gameObject()->SetActive(true);
      if (ProgressBarController* bar = e->ProgressBar.get()) bar->SetMaxValue(need);
      e->Resource = resource;
      if (engine::Image* icon = e->icon.get()) icon->SetSprite(ui::ResourceIconPath(resource));
      e->Menu = this;
      FuelEntriesPerResource.insert_or_assign(resource, engine::Ref<SpacecraftMenuFuelEntryController>(e));
    }
  }
  ResourceWallet* central = KorvelSystem::CurrentWallet();
  wallet = central;
  // The new handle replaces the one from an earlier binding. The callback ignores its arguments
  // and redraws all lines, whichever resource changed.
  walletListener_ = central != nullptr
                        ? central->Listen([this](ResourceType, int64_t, int64_t) { UpdateProgressBars(); })
                        : ResourceWallet::Listener();
  // The listener reports later changes only, so the first drawing has to be asked for.
  UpdateProgressBars();
}

// Readiness starts as true and each incomplete fuel clears it, so a bound spacecraft whose
// definition lists no fuel can be launched at once.
void SpaceCraftMenuController::UpdateProgressBars() {
  BuildingModel* spacecraft = model.get();
  const BuildingDefinition* def = DefinitionOf(spacecraft);
  // Read without creating a record, unlike FuelRecord, so redrawing never alters the saved data.
  // The pointer may be null here and is handed to Filled as it is.
  const SpacecraftData* fuel =
      spacecraft != nullptr && spacecraft->Data() != nullptr ? spacecraft->Data()->Spacecraft.get() : nullptr;
  bool ready = true;
  if (def != nullptr && def->Fuel) {
    for (const auto& [resource, need] : *def->Fuel) {
      const int64_t filled = SpacecraftFuel::Filled(fuel, resource);
      const bool complete = filled >= need;
      // Counted before the line is looked up, so a fuel that has no line still holds back the
      // launch.
      ready = ready && complete;
      auto it = FuelEntriesPerResource.find(resource);
      SpacecraftMenuFuelEntryController* e = it != FuelEntriesPerResource.end() ? it->second.get() : nullptr;
      if (e == nullptr) continue;
      if (ProgressBarController* bar = e->ProgressBar.get()) {
        // 50 loaded of 200 gives 0.25. A need of zero would divide by zero, so it shows a full
        // bar, in agreement with complete being true for it.
        bar->SetFillAmount(need > 0 ? static_cast<float>(static_cast<double>(filled) / need) : 1.0f);
      }
      if (engine::Text* status = e->StatusText.get()) {
        status->SetText(std::to_string(filled) + " / " + std::to_string(need));
      }
      if (engine::GameObject* check = e->CheckMark.get()) check->SetActive(complete);
      // The button and the check mark share one place in the row, so exactly one of the two may be
      // active.
      if (KorvelStandardButton* fill = e->FillButton.get()) fill->gameObject()->SetActive(!complete);
    }
  }
  if (KorvelStandardButton* launch = LaunchButton.get()) launch->SetActive(spacecraft != nullptr && ready);
}

// Does nothing unless definition, record and wallet are all present. FuelRecord runs before that
// test, so a press without a wallet can still leave a new empty record behind.
void SpaceCraftMenuController::FillResource(ResourceType resource) {
  BuildingModel* spacecraft = model.get();
  const BuildingDefinition* def = DefinitionOf(spacecraft);
  SpacecraftData* fuel = FuelRecord(spacecraft);
  ResourceWallet* w = wallet.get();
  if (def == nullptr || fuel == nullptr || w == nullptr) return;
  // The wallet's change event comes before the fuel is recorded, so the lines are drawn again here.
  SpacecraftFuel::Fill(*def, *fuel, *w, resource);
  UpdateProgressBars();
}

void SpaceCraftMenuController::OnLaunchButton() {
  BuildingModel* spacecraft = model.get();
  KorvelSystem* system = KorvelSystem::Instance();
  if (spacecraft == nullptr || system == nullptr) return;
  // The base is found through the spacecraft's own BaseID, and the decision to launch is left to
  // it.
  if (BaseController* base = system->GetBase(spacecraft->BaseID)) base->LaunchSpacecraft();
}

// The listener goes first, so no wallet change can trigger a redraw once the model is cleared. The
// wallet reference stays set, but FillResource returns early without a model.
void SpaceCraftMenuController::OnHide() {
  walletListener_ = ResourceWallet::Listener();
  model = nullptr;
  BuildingMenu::OnHide();
}

void SpaceCraftMenuController::describe(engine::Fields& f) {
  f("LaunchButton", LaunchButton)("FuelEntries", FuelEntries)("model", model)("wallet", wallet);
}

// ---- screen -----------------------------------------------------------------------------------

void BuildSpacecraftMenu(SpaceCraftMenuController& menu) {
  using namespace screen;
  constexpr float w = kMenuInner;
  // 96 for the headline area, 3 * 128 for the lines and 150 for the launch button make 630. The
  // button needs 134 of its share: 110 high, raised by 24.
  constexpr float kHeight = 96 + kFuelLines * (kLineHeight + 8) + 150;
  PrepareMenuPanel(menu.gameObject(), kHeight);
  Transform* root = menu.transform();
  TextAt("Headline", root, {0, 1}, {0, 1}, {16, -16}, {w, 56}, "Spacecraft", 38, kGold);
  GameObject* lines = Node("FuelEntries", root, {0, 1}, {0, 1}, {16, -88}, {w, kFuelLines * (kLineHeight + 8)});
  // Rows sit at 0, -128 and -256. Their order in FuelEntries decides which fuel each one receives.
  for (int i = 0; i < kFuelLines; ++i) {
    GameObject* row = Node("FuelEntry" + std::to_string(i), lines->transform(), {0, 1}, {0, 1},
                           {0, -static_cast<float>(i) * (kLineHeight + 8)}, {w, kLineHeight});
    AddImage(row, Color{1, 1, 1, 0.05f}, nullptr, false);
    auto* entry = row->AddComponent<SpacecraftMenuFuelEntryController>();
    Transform* t = row->transform();
    entry->icon = IconAt("Icon", t, {0, 0.5f}, {0, 0.5f}, {8, 0}, 72);
    entry->StatusText =
        TextAt("StatusText", t, {0, 1}, {0, 1}, {96, -8}, {w - 300, 44}, "0 / 0", kSmallFont, Color::White());
    entry->ProgressBar = MenuBar("ProgressBar", t, {0, 0}, {0, 0}, {96, 16}, {w - 300, 36}, false);
    // The handler is given by name, so renaming OnFillButton means changing this string too.
    KorvelStandardButton* fill =
        SmallButton("FillButton", t, {1, 0.5f}, {1, 0.5f}, {-8, 0}, {180, 72}, "Fill", entry, "OnFillButton");
    entry->FillButton = fill;
    // Centred where the fill button is: the button spans -188 to -8 from the right edge and the
    // mark -134 to -62, both with their middle at -98.
    GameObject* check = Node("CheckMark", t, {1, 0.5f}, {1, 0.5f}, {-62, 0}, {72, 72});
    AddImage(check, kMenuFill, "UI/Check", false);
    check->SetActive(false);
    entry->CheckMark = check;
    entry->Menu = &menu;
    // Rows wait hidden until SetBuildingModel gives them a fuel, so the "0 / 0" text is not shown.
    row->SetActive(false);
    menu.FuelEntries.emplace_back(entry);
  }
  KorvelStandardButton* launch = StandardButton("LaunchButton", root, {0.5f, 0}, {0.5f, 0}, {0, 24}, {360, 110},
                                                "Launch", &menu, "OnLaunchButton");
  launch->SetActive(false);
  menu.LaunchButton = launch;
}

// ---- the --state member ------------------------------------------------------------------------

void AddSpacecraftState(engine::Json& state) {
  engine::Json crafts = engine::Json::array();
  for (BuildingModel* model : engine::FindObjectsOfType<BuildingModel>()) {
    // Only spacecraft with data and an object active in the scene are reported.
    if (model->ID != BuildingId::SpaceCraft || model->Data() == nullptr || !model->gameObject()->activeInHierarchy()) {
      continue;
    }
    const BuildingDefinition* def = DefinitionOf(model);
    const SpacecraftData* record = model->Data()->Spacecraft.get();
    engine::Json fuel = engine::Json::object();
    // Without a definition or fuel needs the spacecraft is still listed, with an empty fuel
    // object.
    if (def != nullptr && def->Fuel) {
      for (const auto& [resource, need] : *def->Fuel) {
        fuel[std::string(engine::EnumName(resource))] = {{"filled", SpacecraftFuel::Filled(record, resource)},
                                                         {"need", need}};
      }
    }
    crafts.push_back({{"path", engine::detail::ReferencePath(model->gameObject())}, {"fuel", std::move(fuel)}});
  }
  // Written even when nothing matched, so readers find an empty array rather than a missing key.
  state["spacecraft"] = std::move(crafts);
}

}  // namespace korvel
