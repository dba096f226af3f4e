/*
 * Builds the artifact tiles and supplies the icons, colors and texts that the artifact screens
 * share. The lookups ask the mappers on the central object or the loaded content and mostly fall
 * back to a built-in value when these give nothing. The two Fill functions clear their old
 * children and rebuild them from the equipped artifacts of a dome. A tap goes from the tile's
 * button to OnTap, which hands the stored artifact and dome to the popup manager. The end of the
 * file reports the open artifact or dome popup as JSON and registers the components and the
 * handlers that buttons name by string.
 */
#include "ui/artifact_tile.h"

#include <cstdio>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "content/content_manager.h"
#include "content/loca.h"
#include "content/mappers.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/data/enum_traits.h"
#include "engine/core/component_registry.h"
#include "engine/ui/handlers.h"
#include "engine/ui/selectable.h"
#include "events/artifact_rules.h"
#include "ui/artifact_bought_popup.h"
#include "ui/artifact_popup.h"
#include "ui/clickable_building.h"
#include "ui/dome_menu.h"
#include "ui/dome_popup.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

// Stands in effect texts where EffectDescriptionText puts the name of the affected building.
constexpr const char* kPlaceholder = "%AFFECTED_BUILDING%";

// Used when the scene gives no rarity colours: grey, green, blue, purple, orange.
constexpr engine::Color kRarityPalette[] = {{0.55f, 0.58f, 0.62f, 1.0f},
                                            {0.3f, 0.7f, 0.35f, 1.0f},
                                            {0.25f, 0.5f, 0.9f, 1.0f},
                                            {0.62f, 0.35f, 0.85f, 1.0f},
                                            {0.95f, 0.6f, 0.15f, 1.0f}};

// Null when there is no system or it lacks the component, so callers need one check for both.
template <typename T>
T* OnCentral() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetComponent<T>() : nullptr;
}

void Show(const engine::Ref<engine::GameObject>& go, bool on) {
  if (engine::GameObject* g = go.get()) g->SetActive(on);
}

// "%.7g" of a float: the shortest form of up to seven significant digits.
std::string General(float v) {
  // Seven digits hide the noise of a float: 0.1f prints as "0.1" and 2.0f as "2". The longest
  // output, with sign and exponent, fits easily into 32 characters.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

// Alpha is left out. The grey of the palette (0.55, 0.58, 0.62) becomes 140, 148, 158 and so
// "8C949E".
std::string HexRgb(engine::Color c) {
  auto byte = [](float v) {
    // Without the clamp a channel above 1 could need three hex digits, and the color tag in the
    // headline would break. Six digits and the terminator fit the buffer below.
    const float clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<unsigned>(clamped * 255.0f + 0.5f);
  };
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

// Only children that pick accepts are removed, so fixed decoration under the same parent survives
// a refill.
void DestroyChildrenWith(engine::GameObject* parent, auto pick) {
  if (parent == nullptr) return;
  // Collected first and destroyed afterwards, so the index loop never walks a list of children
  // that is changing.
  std::vector<engine::GameObject*> doomed;
  for (int k = 0; k < parent->transform()->childCount(); ++k) {
    engine::GameObject* child = parent->transform()->GetChild(k)->gameObject();
    if (pick(child)) doomed.push_back(child);
  }
  for (engine::GameObject* go : doomed) {
    // Hidden now, gone at the end of the frame: the new children lay out alone.
    go->SetActive(false);
    engine::Destroy(go);
  }
}

}  // namespace

// ---- the tile -----------------------------------------------------------------------------------

void ArtifactInventoryItemController::Setup(ArtifactId id, ArtifactRarity rarity, bool equipped, bool isSeen,
                                            bool canFuse) {
  // The caller passes the whole state; nothing is looked up in the save here. That makes Setup fit
  // for a fresh tile and for refreshing an old one.
  IsTappable = true;
  artifactId = id;
  artifactRarity = rarity;
  isEquipped = equipped;
  if (engine::Image* icon = Icon.get()) icon->SetSprite(std::string_view(ui::ArtifactIconPath(id)));
  if (engine::Image* bg = Background.get()) bg->SetColor(ui::RarityColor(rarity));
  // The badge is the reverse of the flag: it shows while the artifact has not been seen.
  Show(IsNewBadge, !isSeen);
  Show(FuseBadge, canFuse);
}

// Separate from Setup: the dome is needed only by OnTap, which passes it on so that the popup
// knows where to equip.
void ArtifactInventoryItemController::SetDomeBuildingModel(BuildingModel* model) { buildingModel = model; }

void ArtifactInventoryItemController::OnTap() {
  if (!IsTappable) return;
  KorvelSystem* system = KorvelSystem::Instance();
  IPopupManager* popups = system != nullptr ? system->Popups.get() : nullptr;
  if (popups == nullptr) return;
  // The color is taken from the tile as drawn, so popup and tile match; the rarity color serves
  // only when there is no background.
  const engine::Color color = Background ? Background->color() : ui::RarityColor(artifactRarity);
  popups->ShowArtifactPopup(buildingModel.get(), artifactId, artifactRarity, color, isEquipped);
}

// Tells whether the badge itself is switched on, even if a parent is hidden; a missing badge
// counts as not shown.
bool ArtifactInventoryItemController::newBadgeShown() const { return IsNewBadge && IsNewBadge->activeSelf(); }

bool ArtifactInventoryItemController::fuseBadgeShown() const { return FuseBadge && FuseBadge->activeSelf(); }

// The dome is not listed here; it reaches the tile through SetDomeBuildingModel.
void ArtifactInventoryItemController::describe(engine::Fields& f) {
  f("Background", Background)("IsNewBadge", IsNewBadge)("FuseBadge", FuseBadge)("Icon", Icon)("IsTappable", IsTappable)(
      "artifactId", artifactId)("artifactRarity", artifactRarity)("isEquipped", isEquipped);
}

void InventoryPopupHeadlineController::describe(engine::Fields& f) { f("Icon", Icon)("Headline", Headline); }

void DomeMenuActiveEffectDescriptionController::describe(engine::Fields& f) {
  f("EffectDescription", EffectDescription)("EffectValue", EffectValue);
}

namespace ui {

// Makes the nodes only. The caller must follow with Setup, which stores the artifact in the tile,
// sets the icon sprite and decides the badges.
ArtifactInventoryItemController* MakeArtifactTile(engine::Transform* parent, ArtifactId id, ArtifactRarity rarity) {
  using namespace screen;
  std::string name = std::string(engine::EnumName(id)) + "_" + std::string(engine::EnumName(rarity));
  // Alike tiles under one parent get a number, so each path names one tile.
  int same = 0;
  for (int k = 0; k < parent->childCount(); ++k) {
    const engine::GameObject* child = parent->GetChild(k)->gameObject();
    // DestroyChildrenWith hides old tiles, but they stay children until the end of the frame.
    // Counting them would give the first new tile a number it does not need.
    if (!child->activeSelf()) continue;  // an old tile on its way out
    const std::string& other = child->name();
    // Matches the plain name and its numbered forms. With "Name" and "Name_2" present the count is
    // 2, so the next tile becomes "Name_3".
    if (other == name || other.rfind(name + "_", 0) == 0) ++same;
  }
  if (same > 0) name += "_" + std::to_string(same + 1);
  GameObject* go = Node(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {kArtifactTileSize, kArtifactTileSize});
  go->transform()->SetLocalScale({1, 1, 1});
  auto* tile = go->AddComponent<ArtifactInventoryItemController>();
  tile->Background = AddImage(go, RarityColor(rarity));
  auto* button = go->AddComponent<engine::Button>();
  button->SetTargetGraphic(tile->Background.get());
  // Bound by name, so it depends on the OnTap handler registered at the end of the file.
  engine::BindClick(button, tile, "OnTap");
  tile->Icon = IconAt("Icon", go->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, 80);
  // The two badges sit at opposite corners, each pushed 4 units outward, so both can show at once.
  // They start hidden until Setup decides.
  GameObject* isNew = Node("IsNewBadge", go->transform(), {0, 1}, {0, 1}, {-4, 4}, {54, 28});
  AddImage(isNew, kBadge, nullptr, false);
  Label("Text", isNew->transform(), "new", kTinyFont);
  isNew->SetActive(false);
  tile->IsNewBadge = isNew;
  GameObject* fuse = Node("FuseBadge", go->transform(), {1, 0}, {1, 0}, {4, -4}, {58, 28});
  AddImage(fuse, kGold, nullptr, false);
  Label("Text", fuse->transform(), "fuse", kTinyFont, kPanel);
  fuse->SetActive(false);
  tile->FuseBadge = fuse;
  return tile;
}

std::string ArtifactIconPath(ArtifactId id) {
  if (const auto* mapper = OnCentral<ArtifactImageMapper>()) {
    const std::string& path = mapper->GetArtifactImage(id);
    // An empty path counts as no entry, and the path is then built from the enum name.
    if (!path.empty()) return path;
  }
  return "ArtifactIcons/" + std::string(engine::EnumName(id));
}

engine::Color RarityColor(ArtifactRarity rarity) {
  const auto i = static_cast<size_t>(rarity);
  if (const auto* mapper = OnCentral<ArtifactColorRarityMapper>()) {
    // The scene's list may be shorter than the enum. With three colors given, rarity index 3 falls
    // through to the purple of the palette, and an index beyond the palette gives white.
    if (i < mapper->ArtifactColors.size()) return mapper->ArtifactColors[i];
  }
  return i < std::size(kRarityPalette) ? kRarityPalette[i] : engine::Color::White();
}

// Returns a pointer into the content's own definition, not a copy, so it should be used at once
// and not kept. Null covers missing content, an unknown artifact and an empty effect list alike.
const ArtifactEffect* FirstEffect(ArtifactId id) {
  ContentManager* content = KorvelSystem::CurrentContent();
  const ArtifactDefinition* def = content != nullptr ? content->GetArtifact(id) : nullptr;
  if (def == nullptr || !def->Effects || def->Effects->empty()) return nullptr;
  return &def->Effects->front();
}

std::string EffectValueText(const ArtifactEffect& effect, ArtifactRarity rarity) {
  const auto r = static_cast<size_t>(rarity);
  // The rarity is the index into the values; a list too short for it gives an empty text instead
  // of reading past the end.
  if (!effect.Values || r >= effect.Values->size()) return {};
  const float v = (*effect.Values)[r];
  switch (effect.EffectValueType) {
    case ArtifactEffectValueType::Value:
      return General(v);
    case ArtifactEffectValueType::Factor:
      return "x " + General(v);
    case ArtifactEffectValueType::Percentage:
      // Percentages are stored as fractions: 0.25 becomes "25%". A factor of 1.5 reads "x 1.5".
      return General(v * 100.0f) + "%";
  }
  return {};
}

std::string BuildingDisplayName(BuildingId id) {
  ContentManager* content = KorvelSystem::CurrentContent();
  if (content == nullptr) return {};
  if (const BuildingDefinition* def = content->GetBuilding(id); def != nullptr && def->Name) return *def->Name;
  // When the direct lookup yields no name, each building table is searched and the first named
  // entry wins. An empty result tells EffectDescriptionText that the building cannot be named.
  for (const auto& [planet, table] : content->Buildings) {
    auto it = table.find(id);
    if (it != table.end() && it->second.Name) return *it->second.Name;
  }
  return {};
}

// A text without a placeholder, or an effect without a building, comes back unchanged and may be
// empty. Nullopt means just one thing: a building had to be named and could not be, so callers
// leave the row out.
std::optional<std::string> EffectDescriptionText(const ArtifactEffect& effect) {
  std::string text = effect.EffectDescription.value_or("");
  if (effect.AffectedBuilding == BuildingId::None || text.find(kPlaceholder) == std::string::npos) return text;
  const std::string name = BuildingDisplayName(effect.AffectedBuilding);
  if (name.empty()) return std::nullopt;
  // The search goes on behind the inserted name, so each placeholder is replaced once and a name
  // containing the placeholder could not loop forever.
  for (size_t at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, at + name.size())) {
    text.replace(at, std::char_traits<char>::length(kPlaceholder), name);
  }
  return text;
}

std::string ArtifactHeadline(ArtifactId id, ArtifactRarity rarity, engine::Color color) {
  ContentManager* content = KorvelSystem::CurrentContent();
  const ArtifactDefinition* def = content != nullptr ? content->GetArtifact(id) : nullptr;
  // Without a definition or a name the enum name is shown, so the headline is never left without
  // one.
  const std::string name = def != nullptr && def->Name ? *def->Name : std::string(engine::EnumName(id));
  return name + " <color=#" + HexRgb(color) + ">(" + Loca::GetArtifactRarity(rarity) + ")</color>";
}

// Does nothing without a tutorial display or a target, so callers need not check whether a
// tutorial exists.
void RegisterHintTarget(const std::string& id, engine::GameObject* target) {
  KorvelSystem* system = KorvelSystem::Instance();
  if (ITutorialDisplayManager* tutorial = system != nullptr ? system->TutorialDisplay.get() : nullptr) {
    if (target != nullptr) tutorial->RegisterDynamicTarget(id, target);
  }
}

void FillEquippedSlots(const std::vector<engine::Ref<engine::GameObject>>& slotParents, BuildingModel* dome) {
  const DomeData* data = artifacts::DomeOf(dome);
  // Copied into a list to get positions: entry 0 goes to slot 0 and so on. Without dome data it
  // stays empty and the loop below just clears the slots.
  std::vector<std::pair<ArtifactId, ArtifactRarity>> equipped;
  if (data != nullptr) {
    for (const auto& [id, rarity] : data->Equipped) equipped.emplace_back(id, rarity);
  }
  for (size_t i = 0; i < slotParents.size(); ++i) {
    engine::GameObject* slot = slotParents[i].get();
    if (slot == nullptr) continue;
    // Clearing comes before the check for an entry, so a slot whose artifact was taken off ends up
    // empty. Entries beyond the last slot get no tile.
    DestroyChildrenWith(slot, [](engine::GameObject* c) { return c->GetComponent<ArtifactInventoryItemController>(); });
    if (i >= equipped.size()) continue;
    const auto [id, rarity] = equipped[i];
    ArtifactInventoryItemController* tile = MakeArtifactTile(slot->transform(), id, rarity);
    // An equipped artifact counts as seen, so it never carries the new badge here; the fuse badge
    // is still worked out.
    tile->Setup(id, rarity, true, true, artifacts::CanFuse(id, rarity, true));
    tile->SetDomeBuildingModel(dome);
  }
}

// Returns the number of rows made, which can be lower than the number of equipped artifacts: those
// without an effect or without a nameable building are skipped.
int FillActiveEffects(engine::GameObject* parent, BuildingModel* dome) {
  using namespace screen;
  if (parent == nullptr) return 0;
  // The old rows go before the dome is checked, so a null dome leaves an empty list and not the
  // rows of the last one.
  DestroyChildrenWith(
      parent, [](engine::GameObject* c) { return c->GetComponent<DomeMenuActiveEffectDescriptionController>(); });
  const DomeData* data = artifacts::DomeOf(dome);
  if (data == nullptr) return 0;
  int rows = 0;
  // The rows take the parent's width: the value gets 120 at the right and the description the
  // width less 130, which leaves 10 between them.
  const float width = engine::GetRectTransform(parent)->sizeDelta().x;
  for (const auto& [id, rarity] : data->Equipped) {
    const ArtifactEffect* effect = FirstEffect(id);
    if (effect == nullptr) continue;
    const std::optional<std::string> description = EffectDescriptionText(*effect);
    if (!description) {
      engine::Log::Info("Active effect of " + std::string(engine::EnumName(id)) + " names no known building");
      continue;
    }
    GameObject* row = Node("ActiveEffect_" + std::string(engine::EnumName(id)), parent->transform(), {0, 1}, {0, 1},
                           {0, 0}, {width, 40});
    row->transform()->SetLocalScale({1, 1, 1});
    auto* c = row->AddComponent<DomeMenuActiveEffectDescriptionController>();
    c->EffectDescription = TextAt("EffectDescription", row->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0},
                                  {width - 130, 40}, *description, kTinyFont);
    c->EffectValue = TextAt("EffectValue", row->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {120, 40},
                            EffectValueText(*effect, rarity), kSmallFont, kGold, engine::TextAnchor::MiddleRight);
    ++rows;
  }
  return rows;
}

// Sets index to the place of the given dome in the returned list. If the dome is null or not in
// the list, index keeps the caller's value, so it must be initialized before the call.
std::vector<engine::Ref<ClickableBuilding>> DomeCycle(BuildingModel* dome, int& index) {
  std::vector<engine::Ref<ClickableBuilding>> out;
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return out;
  int k = 0;
  for (BaseController* base : system->GetAllBases()) {
    if (base == nullptr || !base->isUnlocked()) continue;
    BuildingModel* model = base->GetDomeModel();
    ClickableBuilding* clickable = ClickableOf(model);
    if (clickable == nullptr) continue;
    // k counts only the domes that reach the list, so index and OrderFlag are positions in it.
    // With the second of three bases locked, the third gets 1, not 2.
    if (dome != nullptr && base->BaseID == dome->BaseID) index = k;
    clickable->OrderFlag = k;
    out.emplace_back(clickable);
    ++k;
  }
  return out;
}

}  // namespace ui
namespace {

// The path identifies a tile among alike ones, thanks to the numbering in MakeArtifactTile.
engine::Json TilesState(const std::vector<ArtifactInventoryItemController*>& tiles) {
  engine::Json out = engine::Json::array();
  for (const ArtifactInventoryItemController* t : tiles) {
    out.push_back({{"path", engine::detail::ReferencePath(t->gameObject())},
                   {"kind", std::string(engine::EnumName(t->artifactId))},
                   {"rarity", std::string(engine::EnumName(t->artifactRarity))},
                   {"new", t->newBadgeShown()},
                   {"fuse", t->fuseBadgeShown()}});
  }
  return out;
}

}  // namespace

void AddArtifactScreenState(engine::Json& state) {
  KorvelSystem* system = KorvelSystem::Instance();
  auto* popups = system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr;
  if (popups == nullptr) return;
  // The controllers keep the data of their last showing, so a section is written only while its
  // popup is the open one. Otherwise the key is absent.
  const PopupType open = popups->GetCurrentPopup();
  if (const ArtifactPopupController* p = popups->ArtifactPopup.get(); p != nullptr && open == PopupType::Artifact) {
    const KorvelStandardButton* equip = p->EquipButton.get();
    // The notice is reported only while it is active, because its text is also set when nothing is
    // refused.
    const engine::Text* notice = p->CanNotEquipText.get();
    state["artifactPopup"] = {
        {"artifact", std::string(engine::EnumName(p->artifact))},
        {"rarity", std::string(engine::EnumName(p->rarity))},
        {"equipped", p->isEquipped},
        {"fuseCount", p->fuseCount()},
        {"canFuse", p->FuseButton && p->FuseButton->Active()},
        {"equipRefusal", std::string(ToString(p->equipRefusal()))},
        {"notice", notice != nullptr && notice->gameObject()->activeSelf() ? notice->text() : std::string()},
        {"equipButtonActive", equip != nullptr && equip->Active()}};
  }
  if (const DomePopupController* d = popups->DomePopup.get(); d != nullptr && open == PopupType::Dome) {
    engine::Json groups = engine::Json::array();
    for (const std::string& g : d->GroupHeadlines()) groups.push_back(g);
    // The dome reference can be null, in which case the base is reported as an empty string.
    state["domePopup"] = {{"base", d->dome ? d->dome->BaseID : std::string()},
                          {"groups", std::move(groups)},
                          {"tiles", TilesState(d->InventoryTiles())},
                          {"equipped", TilesState(d->EquippedTiles())}};
  }
}

// Buttons name their handlers by string, so a method bound in one of the Build functions needs its
// entry here, also when its class lives in another file. Renaming a method means changing both
// places.
void RegisterArtifactScreenTypes(engine::ComponentRegistry& r) {
  ENGINE_REGISTER_COMPONENT(r, korvel::ArtifactInventoryItemController);
  ENGINE_REGISTER_COMPONENT(r, korvel::InventoryPopupHeadlineController);
  ENGINE_REGISTER_COMPONENT(r, korvel::DomeMenuActiveEffectDescriptionController);
  ENGINE_REGISTER_HANDLER(r, korvel::ArtifactInventoryItemController, OnTap);
  ENGINE_REGISTER_HANDLER(r, korvel::ArtifactPopupController, OnEquip);
  ENGINE_REGISTER_HANDLER(r, korvel::ArtifactPopupController, OnFuse);
  ENGINE_REGISTER_HANDLER(r, korvel::DomePopupController, OnCycleNext);
  ENGINE_REGISTER_HANDLER(r, korvel::DomePopupController, OnCyclePrevious);
  ENGINE_REGISTER_HANDLER(r, korvel::DomeMenuController, OnCycleNext);
  ENGINE_REGISTER_HANDLER(r, korvel::DomeMenuController, OnCyclePrevious);
  ENGINE_REGISTER_HANDLER(r, korvel::DomeMenuController, OnOpenDomePopup);
  ENGINE_REGISTER_HANDLER(r, korvel::ArtifactBoughtPopupController, BuyNextExcursion);
}

}  // namespace korvel
