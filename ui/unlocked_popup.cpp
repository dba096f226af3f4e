/*
 * Turns a set of unlocked things into one visible view of the popup. OnShow stores its input and
 * picks the view; resources and recipes are rebuilt as new child objects, while the destination
 * view refills a fixed row of icon slots. All three views switch all three containers, so nothing
 * from an earlier show stays visible beside the new one. BuildUnlockedPopup creates the object
 * tree and sets the references the views write to, so it has to run before OnShow for a popup
 * built in code; a view skips the parts whose reference is empty.
 */
#include "ui/unlocked_popup.h"

#include <string>

#include "content/content_manager.h"
#include "content/loca.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/recipe_popup.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

// The number of icon slots built for a destination. ShowDestination walks the slots, not the
// resources, so a fifth resource would get no icon until this is raised.
constexpr int kDestinationIcons = 4;

// Accepts null, so the views can pass a container reference without testing it first.
void SetActive(engine::GameObject* go, bool active) {
  if (go != nullptr) go->SetActive(active);
}

// Hidden now, gone at the end of the frame: the new entries lay out alone.
void ClearChildren(engine::Transform* parent) {
  if (parent == nullptr) return;
  // The children are gathered before any is touched, so hiding or destroying one cannot disturb
  // the index walk over the parent.
  std::vector<engine::GameObject*> old;
  for (int i = 0; i < parent->childCount(); ++i) old.push_back(parent->GetChild(i)->gameObject());
  for (engine::GameObject* go : old) {
    go->SetActive(false);
    engine::Destroy(go);
  }
}

// The enum value's name is part of the picture path, so renaming a value also changes which
// picture is looked up.
std::string IconPath(ResourceType type) { return "ResIcons/" + std::string(engine::EnumName(type)); }

}  // namespace

void UnlockPopupController::OnShow(const std::vector<ResourceType>& res, const std::vector<RecipeId>& rec,
                                   const std::optional<DroneDestinationDefinition>& dest) {
  resources = res;
  recipes = rec;
  destination = dest;
  ++shows;
  // The order decides when more than one list is filled: resources hide recipes, and recipes hide
  // a destination. With both lists empty the destination view runs, even if no destination was
  // given.
  if (!resources.empty()) {
    ShowResources();
  } else if (!recipes.empty()) {
    ShowRecipes();
  } else {
    ShowDestination();
  }
}

void UnlockPopupController::ShowResources() {
  if (engine::Text* h = Headline.get()) h->SetText("New Resources unlocked!");
  SetActive(RecipeContainer.get(), false);
  SetActive(ResourceContainer.get(), true);
  SetActive(DroneDestinationContainer.get(), false);
  engine::GameObject* container = ResourceContainer.get();
  if (container == nullptr) return;
  ClearChildren(container->transform());
  // One row per list entry, in list order; a type listed twice gets two rows.
  for (ResourceType type : resources) {
    engine::GameObject* row =
        screen::Node(std::string(engine::EnumName(type)), container->transform(), {0, 1}, {0, 1}, {0, 0}, {260, 90});
    // The 80 wide icon sits at the row's left edge and the name starts at 90, which leaves a gap
    // of 10; 90 plus the text width of 170 fills the row's 260.
    screen::IconAt("Icon", row->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 80, IconPath(type).c_str());
    screen::TextAt("Name", row->transform(), {0, 0.5f}, {0, 0.5f}, {90, 0}, {170, 80}, Loca::GetResourceName(type),
                   screen::kSmallFont);
    row->transform()->SetLocalScale({1, 1, 1});
  }
}

void UnlockPopupController::ShowRecipes() {
  if (engine::Text* h = Headline.get()) h->SetText("New Factory recipes unlocked!");
  SetActive(RecipeContainer.get(), true);
  SetActive(ResourceContainer.get(), false);
  SetActive(DroneDestinationContainer.get(), false);
  engine::Transform* parent = RecipeContentParent.get();
  if (parent == nullptr) return;
  // Clearing comes before the lookups below, so if one of them fails the view is empty and does
  // not show the cards of an earlier unlock.
  ClearChildren(parent);
  KorvelSystem* system = KorvelSystem::Instance();
  ContentManager* content = KorvelSystem::CurrentContent();
  // The card factory belongs to the recipe popup, which is reached through the concrete
  // PopupManager; the system's slot has to be cast to it, and the cast gives null for another
  // implementation.
  const auto* popups = system != nullptr ? dynamic_cast<const PopupManager*>(system->Popups.component()) : nullptr;
  const ChooseRecipePopupController* recipePopup = popups != nullptr ? popups->RecipePopup.get() : nullptr;
  if (content == nullptr || recipePopup == nullptr || !recipePopup->MakeEntry) return;
  for (RecipeId id : recipes) {
    const ProductionRecipeDefinition* recipe = content->GetRecipe(id);
    // An id without a definition is skipped and the remaining recipes still get their cards.
    if (recipe == nullptr) continue;
    // The recipe popup's own card, shown for reading only: not active, no popup to choose in.
    ChoosableRecipeController* card = recipePopup->MakeEntry(parent);
    if (card == nullptr) continue;
    card->gameObject()->SetName(std::string(engine::EnumName(id)));
    card->transform()->SetLocalScale({1, 1, 1});
    card->Init(*recipe, false, nullptr);
  }
}

void UnlockPopupController::ShowDestination() {
  if (engine::Text* h = Headline.get()) h->SetText("New drone destination unlocked!");
  SetActive(RecipeContainer.get(), false);
  SetActive(ResourceContainer.get(), false);
  SetActive(DroneDestinationContainer.get(), true);
  // Without a destination only the headline and the container switch take effect; the picture and
  // slots are left alone.
  if (!destination) return;
  if (engine::Image* image = DroneDestinationImage.get()) {
    image->SetSprite("DroneDestinations/" + std::string(engine::EnumName(destination->ID)));
  }
  // A destination without a resource list counts as one with an empty list, which hides all the
  // slots below.
  const std::vector<ResourceType> found = destination->Resources.value_or(std::vector<ResourceType>{});
  for (size_t i = 0; i < DroneDestinationResourceIcons.size(); ++i) {
    engine::Image* icon = DroneDestinationResourceIcons[i].get();
    if (icon == nullptr) continue;
    // The holder carries the tinted backing, so it is switched instead of the icon; otherwise
    // empty squares would remain. With two resources, slots 0 and 1 show and slots 2 and 3 are
    // hidden.
    engine::Transform* holder = icon->transform()->parent();
    const bool shown = i < found.size();
    SetActive(holder != nullptr ? holder->gameObject() : icon->gameObject(), shown);
    // Only a shown slot has a matching entry; reading found[i] for a hidden one would run past the
    // end of the list.
    if (shown) icon->SetSprite(IconPath(found[i]));
  }
}

// Lists the widget references only; the stored resources, recipes and destination are set anew by
// OnShow.
void UnlockPopupController::describe(engine::Fields& f) {
  f("Headline", Headline)("ResourceContainer", ResourceContainer)("RecipeContainer", RecipeContainer)(
      "RecipeContentParent", RecipeContentParent)("DroneDestinationContainer", DroneDestinationContainer)(
      "DroneDestinationImage", DroneDestinationImage)("DroneDestinationResourceIcons", DroneDestinationResourceIcons);
}

// Builds the popup's objects under its own transform and stores each in the field its view reads.
// All sizes derive from or fit inside the 1240 by 700 panel.
void BuildUnlockedPopup(UnlockPopupController& popup, PopupManager& popups) {
  using namespace screen;
  constexpr float kW = 1240, kH = 700;
  if (engine::RectTransform* rt = engine::GetRectTransform(popup.gameObject())) rt->SetSizeDelta({kW, kH});
  engine::Transform* root = popup.transform();
  popup.Headline = PopupTitle(root, "Unlocked");
  GameObject* resources = Node("ResourceContainer", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {kW - 80, 360});
  // The layout group places the rows side by side, which is why ShowResources can give every row
  // the same zero position.
  auto* grid = resources->AddComponent<engine::HorizontalLayoutGroup>();
  grid->SetSpacing(20);
  grid->SetChildAlignment(engine::TextAnchor::MiddleCenter);
  popup.ResourceContainer = resources;
  GameObject* recipes = Node("RecipeContainer", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {kW - 60, 400});
  popup.RecipeContainer = recipes;
  GameObject* content = Fill("RecipeContentParent", recipes->transform());
  auto* row = content->AddComponent<engine::HorizontalLayoutGroup>();
  row->SetSpacing(20);
  row->SetChildAlignment(engine::TextAnchor::MiddleCenter);
  popup.RecipeContentParent = content->transform();
  GameObject* destination =
      Node("DroneDestinationContainer", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {kW - 80, 400});
  popup.DroneDestinationContainer = destination;
  popup.DroneDestinationImage =
      IconAt("DroneDestinationImage", destination->transform(), {0.5f, 1}, {0.5f, 1}, {0, 0}, 240);
  for (int i = 0; i < kDestinationIcons; ++i) {
    // Centres the slots around the middle: for four of them x is -165, -55, 55 and 165. Dividing
    // by 2.0f matters, since integer division would turn 3 / 2 into 1 and shift the row. Holders
    // are 96 wide, so a step of 110 leaves gaps of 14.
    const float x = (static_cast<float>(i) - (kDestinationIcons - 1) / 2.0f) * 110.0f;
    GameObject* holder =
        Node("ResourceHolder" + std::to_string(i), destination->transform(), {0.5f, 0}, {0.5f, 0}, {x, 10}, {96, 96});
    AddImage(holder, Color{1, 1, 1, 0.08f}, nullptr, false);
    // Slots are appended from left to right, so a resource's place in the destination's list is
    // also its place on screen.
    popup.DroneDestinationResourceIcons.emplace_back(
        IconAt("Icon", holder->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, 80));
  }
  // All three start hidden; the view chosen by OnShow switches its own container on.
  resources->SetActive(false);
  recipes->SetActive(false);
  destination->SetActive(false);
  // The binding refers to the method by its text name, so renaming CloseAll means changing this
  // string too.
  PopupCloseButton(root)->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel
