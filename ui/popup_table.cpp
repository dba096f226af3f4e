/*
 * Turns the popup fields of PopupManager into rows of plain function pointers, so callers can loop
 * over popups without knowing their concrete types. Row takes a field and its screen builder as
 * template arguments, and from that pair the compiler makes a reader, a maker and a describer with
 * uniform signatures. The rows sit in a constexpr array that lives as long as the program, and
 * PopupTable hands out a view of it. No popup state is kept here: the functions work on the
 * manager passed to them.
 */
#include "ui/popup_table.h"

#include "engine/core/object.h"
#include "engine/data/json.h"
#include "ui/popup_manager.h"

namespace korvel {

namespace {

// Has no definition, so a Field that is not an engine::Ref member of PopupManager stops the build
// here instead of yielding some other type.
template <class Member>
struct RefTarget;
template <class C>
struct RefTarget<engine::Ref<C> PopupManager::*> {
  using type = C;
};
template <auto Field>
using ControllerOf = typename RefTarget<decltype(Field)>::type;

template <auto Field>
PopupController* Read(const PopupManager& manager) {
  return (manager.*Field).get();
}

template <auto Field, auto Build>
void Make(engine::GameObject* object, PopupManager& manager) {
  auto* controller = object->AddComponent<ControllerOf<Field>>();
  // The screen is built before the object is put away, and the manager's field is set last, so a
  // Read of this field from inside Build still gives its earlier value.
  Build(*controller, manager);
  object->SetActive(false);
  manager.*Field = controller;
}

template <auto Field>
void Describe(engine::Fields& f, PopupManager& manager, std::string_view name) {
  f(name, manager.*Field);
}

// One row: the popup's type, its manager field and builder, and its name.
template <auto Field, auto Build>
constexpr PopupRow Row(PopupType type, const char* name, bool standsApart = false) {
  return {type, name, &Read<Field>, &Make<Field, Build>, &Describe<Field>, standsApart};
}

using M = PopupManager;

// Only the account restore row passes true for standsApart; the others take the default of false.
constexpr PopupRow kRows[] = {
    Row<&M::CheatPopup, BuildCheatPopup>(PopupType::Cheat, "CheatPopup"),
    Row<&M::SettingsPopup, BuildSettingsPopup>(PopupType::Settings, "SettingsPopup"),
    Row<&M::OfflineProductionPopup, BuildOfflineProductionPopup>(PopupType::OfflineProduction,
                                                                 "OfflineProductionPopup"),
    Row<&M::DroneRewardsPopup, BuildDroneRewardsPopup>(PopupType::DroneRewards, "DroneRewardsPopup"),
    Row<&M::AnomalyPopup, BuildAnomalyPopup>(PopupType::Anomaly, "AnomalyPopup"),
    Row<&M::RecipePopup, BuildRecipePopup>(PopupType::Recipe, "RecipePopup"),
    Row<&M::AreaUnlockPopup, BuildAreaUnlockPopup>(PopupType::AreaUnlock, "AreaUnlockPopup"),
    Row<&M::ArtifactPopup, BuildArtifactPopup>(PopupType::Artifact, "ArtifactPopup"),
    Row<&M::ShopPopup, BuildShopPopup>(PopupType::Shop, "ShopPopup"),
    Row<&M::ArtifactBoughtPopup, BuildArtifactBoughtPopup>(PopupType::ArtifactBought, "ArtifactBoughtPopup"),
    Row<&M::UnlockedPopup, BuildUnlockedPopup>(PopupType::Unlocked, "UnlockedPopup"),
    Row<&M::NoInternetPopup, BuildNoInternetPopup>(PopupType::NoInternet, "NoInternetPopup"),
    Row<&M::WatchAdPopup, BuildWatchAdPopup>(PopupType::WatchAd, "WatchAdPopup"),
    Row<&M::FastForwardPopup, BuildFastForwardPopup>(PopupType::FastForward, "FastForwardPopup"),
    Row<&M::BuyBuildingPopup, BuildBuyBuildingPopup>(PopupType::BuyBuilding, "BuyBuildingPopup"),
    Row<&M::PlanetSelectionPopup, BuildPlanetSelectionPopup>(PopupType::PlanetSelection, "PlanetSelectionPopup"),
    Row<&M::DomePopup, BuildDomePopup>(PopupType::Dome, "DomePopup"),
    Row<&M::AccountRestorePopup, BuildAccountRestorePopup>(PopupType::GameRestore, "AccountRestorePopup", true),
    Row<&M::ServerMessagePopup, BuildServerMessagePopup>(PopupType::ServerMessage, "ServerMessagePopup"),
    Row<&M::Planet3Popup, BuildPlanet3Popup>(PopupType::Planet3, "Planet3Popup"),
};

}  // namespace

std::span<const PopupRow> PopupTable() { return kRows; }

}  // namespace korvel
