/*
 * Fills one popup from the arguments of OnShow and passes the equip, unequip and fuse taps on to
 * the artifacts:: rules. OnShow and ResetAfterFuse both draw through the same SetUp helpers, which
 * read the fields artifact, rarity, isEquipped and dome, so these must be set first. A fuse has
 * two halves: OnFuse applies it and starts the dissolve, then a delayed entry calls ResetAfterFuse
 * with the new rarity. fuseResetEventHandler is non-empty between the halves, and OnHide cancels
 * the entry and clears dome. BuildArtifactPopup creates the nodes and fills the references the
 * other methods work on.
 */
#include "ui/artifact_popup.h"

#include "bases/building_model.h"
#include "content/mappers.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/data/enum_traits.h"
#include "engine/ui/effects.h"
#include "engine/ui/selectable.h"
#include "engine/world/tween.h"
#include "events/artifact_rules.h"
#include "ui/artifact_tile.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"
#include "ui/sound_fx.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// Shared by the background bounce and the effect row's spring and fade, which ResetAfterFuse
// starts together, so they also end together.
constexpr float kBounceSeconds = 0.4f;

// An unset reference is skipped, so a layout without this text still works; the same holds for the
// two helpers below.
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->SetText(value);
}

// The parent is the row that holds both the description and its value. Switching the description
// alone would leave the value standing on its own.
void ShowParent(const engine::Ref<engine::Text>& text, bool on) {
  if (engine::Text* t = text.get()) {
    if (engine::Transform* parent = t->transform()->parent()) parent->gameObject()->SetActive(on);
  }
}

// Unlike ShowParent this switches the image's own object, so the frame of an empty fuse slot stays
// visible.
void ShowImage(const engine::Ref<engine::Image>& image, bool on) {
  if (engine::Image* i = image.get()) i->gameObject()->SetActive(on);
}

// Null without a system or without the component; OnFuse then redraws at once instead of waiting.
DelayedEventHandler* Events() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetComponent<DelayedEventHandler>() : nullptr;
}

// The dissolve of the fuse: the images fade out over the transition and come back whole after it.
void Dissolve(const std::vector<engine::Ref<engine::Graphic>>& images, bool play) {
  for (const auto& ref : images) {
    engine::Graphic* g = ref.get();
    if (g == nullptr) continue;
    // Stopped in both directions: a fade still running from a fuse would otherwise go on lowering
    // the alpha after it was set back to 1.
    engine::Tween::StopAll(g->gameObject());
    if (play) {
      // The fade lasts as long as the delay of the reset entry in OnFuse, so the images have just
      // vanished when the fused artifact is drawn.
      engine::Tween::Alpha(g, 0.0f, ArtifactPopupController::kFuseRefreshSeconds);
    } else {
      g->SetAlpha(1.0f);
    }
  }
}

}  // namespace

// BuildArtifactPopup normally sets the reference. Otherwise it is looked up here and kept; a
// failed lookup, or a popup manager of another type, leaves it null and the next call tries again.
PopupManager* ArtifactPopupController::Popups() {
  if (!popups) {
    KorvelSystem* system = KorvelSystem::Instance();
    popups = system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr;
  }
  return popups.get();
}

// An empty clip name or a missing audio source means silence, not an error.
void ArtifactPopupController::PlaySound(const std::string& clip) const {
  if (engine::AudioSource* audio = ui::FindHudAudio(); audio != nullptr && !clip.empty()) audio->PlayOneShot(clip);
}

// The color comes from the caller, so the popup shows the same background as the tile that was
// tapped. After a fuse, ResetAfterFuse takes it from the new rarity instead.
void ArtifactPopupController::OnShow(BuildingModel* domeModel, ArtifactId id, ArtifactRarity r, engine::Color color,
                                     bool equipped) {
  ++shows;
  dome = domeModel;
  artifact = id;
  rarity = r;
  isEquipped = equipped;
  // Needed when the last showing was closed during a dissolve: OnHide cancels the delayed reset
  // but does not restore the alpha of the images.
  Dissolve(DissolveEffects, false);
  if (engine::Image* bg = ArtifactBackground.get()) {
    bg->SetColor(color);
    // Undoes the tiny start scale of ResetAfterFuse in case its bounce was cut short.
    bg->transform()->SetLocalScale({1, 1, 1});
  }
  if (engine::Image* icon = ArtifactIcon.get()) icon->SetSprite(std::string_view(ui::ArtifactIconPath(id)));
  SetUpEffectDescription(color, false);
  SetUpFuseCandidates(color, r);
  SetUpEquippableStatus();
  // The tutorial's equip step points at this button.
  if (KorvelStandardButton* equip = EquipButton.get()) {
    equip->EventID = "ArtifactEquipButton";
    ui::RegisterHintTarget("ArtifactEquipButton", equip->gameObject());
  }
}

// The color tints only the rarity part of the headline. bounceIn is set after a fuse, where the
// row springs back in; a plain showing puts it up at once.
void ArtifactPopupController::SetUpEffectDescription(engine::Color color, bool bounceIn) {
  SetText(Headline, ui::ArtifactHeadline(artifact, rarity, color));
  ShowParent(EffectDescription2, false);
  ShowParent(EffectDescription3, false);
  const ArtifactEffect* effect = ui::FirstEffect(artifact);
  const std::optional<std::string> description =
      effect != nullptr ? ui::EffectDescriptionText(*effect) : std::optional<std::string>();
  // An artifact without an effect is normal and stays quiet. An effect whose building has no name
  // is a content problem, so it is logged.
  if (effect != nullptr && !description) {
    engine::Log::Error("This artifact has a planet compat problem: " + std::string(engine::EnumName(artifact)));
  }
  // No effect or no building to name: the row is left out instead of showing a placeholder.
  ShowParent(EffectDescription1, description.has_value());
  // This also guards the dereference of effect below: a description exists only when the effect
  // does.
  if (!description) return;
  SetText(EffectDescription1, *description);
  SetText(EffectValue1, ui::EffectValueText(*effect, rarity));
  engine::Text* value = EffectValue1.get();
  engine::Transform* row = value != nullptr ? value->transform()->parent() : nullptr;
  if (!bounceIn || row == nullptr) return;
  // The row starts four times too large and springs down to its normal size while both texts fade
  // in.
  row->SetLocalScale({4, 4, 4});
  engine::Tween::Scale(row, {1, 1, 1}, kBounceSeconds).SetEase(engine::Ease::ElasticOut);
  for (engine::Text* t : {EffectDescription1.get(), value}) {
    if (t == nullptr) continue;
    t->SetAlpha(0.0f);
    engine::Tween::Alpha(t, 1.0f, kBounceSeconds);
  }
}

// Not stored: each call asks the rules with the fields as they stand, so the answer follows a
// fuse.
int ArtifactPopupController::fuseCount() const { return artifacts::FuseCount(artifact, rarity, isEquipped); }

void ArtifactPopupController::SetUpFuseCandidates(engine::Color color, ArtifactRarity r) {
  const int n = artifacts::FuseCount(artifact, r, isEquipped);
  ColorManager* colors = ui::FindColors();
  KorvelStandardButton* fuse = FuseButton.get();
  auto* shine = fuse != nullptr ? fuse->GetComponent<ShinyButton>() : nullptr;
  // Button, label and shine are all set to inactive first, so only the CanFuse branch at the end
  // has to turn them on.
  if (fuse != nullptr) fuse->SetActive(false);
  if (engine::Text* t = FuseButtonText.get(); t != nullptr && colors != nullptr) t->SetColor(colors->ActionInactive);
  if (shine != nullptr) shine->StopShine();
  if (n <= 0) return;
  const std::string icon = ui::ArtifactIconPath(artifact);
  // An empty slot is just hidden and keeps its old color and sprite; both are set again when it
  // fills.
  auto slot = [&](const engine::Ref<engine::Image>& bg, const engine::Ref<engine::Image>& ic, bool filled) {
    ShowImage(bg, filled);
    ShowImage(ic, filled);
    if (!filled) return;
    if (engine::Image* b = bg.get()) b->SetColor(color);
    if (engine::Image* i = ic.get()) i->SetSprite(std::string_view(icon));
  };
  // The count includes the shown artifact itself, so the slots need one more than their number:
  // with 2 alike only the first slot fills, with 3 both do.
  slot(SlotBackground1, SlotIcon1, n >= 2);
  slot(SlotBackground2, SlotIcon2, n >= 3);
  // The button follows CanFuse, not the filled slots, so the rules alone decide whether a fuse is
  // offered.
  if (artifacts::CanFuse(artifact, r, isEquipped)) {
    if (fuse != nullptr) fuse->SetActive(true);
    if (engine::Text* t = FuseButtonText.get(); t != nullptr && colors != nullptr) t->SetColor(colors->UIGold);
    if (shine != nullptr) shine->Shine();
  }
}

// An equipped artifact can be taken off without asking the rules, so only the equip direction can
// yield a refusal here.
void ArtifactPopupController::SetUpEquippableStatus() {
  SetText(EquippedButtonText, isEquipped ? "Unequip" : "Equip");
  equipRefusal_ = isEquipped ? Refusal::Ok : artifacts::EquipRefusal(dome.get(), artifact);
  const bool refused = equipRefusal_ != Refusal::Ok;
  if (engine::Text* notice = CanNotEquipText.get()) {
    // The text is set for Ok as well, but the notice is visible only for a real refusal. Whoever
    // reads it must check that the object is active.
    notice->SetText(artifacts::RefusalText(equipRefusal_));
    notice->gameObject()->SetActive(refused);
  }
  if (KorvelStandardButton* button = EquipButton.get()) button->SetActive(!refused);
}

// The equip branch closes the popup only on success. The unequip branch goes on to close either
// way, and its result decides just the sound.
void ArtifactPopupController::OnEquip() {
  BuildingModel* model = dome.get();
  KorvelSystem* system = KorvelSystem::Instance();
  SoundFX* sounds = system != nullptr ? system->GetComponent<SoundFX>() : nullptr;
  if (isEquipped) {
    if (artifacts::Unequip(model, artifact, rarity) && sounds != nullptr) PlaySound(sounds->UnequipArtifact);
  } else {
    const PurchaseResult<> done = artifacts::Equip(model, artifact, rarity);
    if (!done) {
      // The button was inactive for any refusal known when the popup filled; this one came later.
      engine::Log::Info("Equip refused: " + std::string(ToString(done.reason)));
      // Asks the rules again, so the notice and the inactive button show the current state while
      // the popup stays open.
      SetUpEquippableStatus();
      return;
    }
    if (sounds != nullptr) PlaySound(sounds->EquipArtifact);
  }
  if (PopupManager* manager = Popups()) manager->CloseAll(false);
}

void ArtifactPopupController::OnFuse() {
  KorvelStandardButton* fuse = FuseButton.get();
  // Switched off before the rule runs, so a second tap during the 1.5 s dissolve does not start
  // another fuse. SetUpFuseCandidates turns it on again if the new rarity can be fused too.
  if (fuse != nullptr) fuse->SetActive(false);
  if (auto* shine = fuse != nullptr ? fuse->GetComponent<ShinyButton>() : nullptr) shine->StopShine();
  if (ColorManager* colors = ui::FindColors(); colors != nullptr && FuseButtonText)
    FuseButtonText->SetColor(colors->ActionInactive);
  // The fuse takes effect here, not at the end of the dissolve. Closing the popup meanwhile skips
  // only the redraw.
  const PurchaseResult<ArtifactRarity> fused = artifacts::Fuse(dome.get(), artifact, rarity, isEquipped);
  if (!fused) {
    engine::Log::Info("Fuse refused: " + std::string(ToString(fused.reason)));
    return;
  }
  const ArtifactRarity newRarity = fused.value;
  Dissolve(DissolveEffects, true);
  // The row still shows the value of the old rarity; ResetAfterFuse brings it back with the new
  // one.
  ShowParent(EffectDescription1, false);
  DelayedEventHandler* events = Events();
  if (events != nullptr) {
    // At most one reset may be pending, otherwise an older entry would redraw with an outdated
    // rarity.
    if (!fuseResetEventHandler.empty()) events->CancelHandler(fuseResetEventHandler);
    // The entry holds a reference it checks when it fires, not a raw this, because the popup may
    // be gone by then.
    engine::Ref<ArtifactPopupController> self = this;
    fuseResetEventHandler = events->EnqueueEntry(kFuseRefreshSeconds, [self, newRarity] {
      if (ArtifactPopupController* p = self.get()) {
        // Cleared before the redraw, so fuseTransitionRunning is false again and OnHide does not
        // try to cancel an entry that has already fired.
        p->fuseResetEventHandler.clear();
        p->ResetAfterFuse(newRarity);
      }
    });
  } else {
    ResetAfterFuse(newRarity);
  }
  KorvelSystem* system = KorvelSystem::Instance();
  if (SoundFX* sounds = system != nullptr ? system->GetComponent<SoundFX>() : nullptr) PlaySound(sounds->FuseArtifact);
}

void ArtifactPopupController::ResetAfterFuse(ArtifactRarity newRarity) {
  // A null dome means the popup was closed in the meantime, so there is nothing to draw.
  if (!dome) return;
  // Has to come before the bounce below, since Dissolve stops the tweens on the background object.
  Dissolve(DissolveEffects, false);
  rarity = newRarity;
  const engine::Color color = ui::RarityColor(newRarity);
  if (engine::Image* bg = ArtifactBackground.get()) {
    bg->SetColor(color);
    // The icon is a child of the background, so this one tween makes both grow.
    bg->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    engine::Tween::Scale(bg->transform(), {1, 1, 1}, kBounceSeconds).SetEase(engine::Ease::BounceOut);
  }
  if (engine::Image* icon = ArtifactIcon.get()) icon->SetSprite(std::string_view(ui::ArtifactIconPath(artifact)));
  // Read from the save as it stands now, not from what the popup saw before the fuse.
  SetUpFuseCandidates(color, newRarity);
  SetUpEquippableStatus();
  SetUpEffectDescription(color, true);
}

void ArtifactPopupController::OnHide() {
  // Kept in a local because the field is cleared right away, yet the dome is still needed for the
  // request at the end.
  BuildingModel* d = dome.get();
  dome = nullptr;
  if (!fuseResetEventHandler.empty()) {
    if (DelayedEventHandler* events = Events()) events->CancelHandler(fuseResetEventHandler);
    fuseResetEventHandler.clear();
  }
  // Without a dome, as on a second hide, no dome popup is asked for.
  if (d == nullptr) return;
  KorvelSystem* system = KorvelSystem::Instance();
  if (IPopupManager* manager = system != nullptr ? system->Popups.get() : nullptr) manager->ShowDomePopupNextFrame(d);
}

// Lists the scene references only. The state of a showing, the popup manager and DissolveEffects
// are set by code and left out.
void ArtifactPopupController::describe(engine::Fields& f) {
  f("ArtifactBackground", ArtifactBackground)("ArtifactIcon", ArtifactIcon)("Headline", Headline)(
      "EffectDescription1", EffectDescription1)("EffectDescription2", EffectDescription2)(
      "EffectDescription3", EffectDescription3)("EffectValue1", EffectValue1)("EffectValue2", EffectValue2)(
      "EffectValue3", EffectValue3)("SlotBackground1", SlotBackground1)("SlotIcon1", SlotIcon1)(
      "SlotBackground2", SlotBackground2)("SlotIcon2", SlotIcon2)("EquipButton", EquipButton)("FuseButton", FuseButton)(
      "EquippedButtonText", EquippedButtonText)("CanNotEquipText", CanNotEquipText)("FuseButtonText", FuseButtonText);
}

void BuildArtifactPopup(ArtifactPopupController& popup, PopupManager& popups) {
  using namespace screen;
  // A row spans 1160 - 380 - 40 = 740, from the right column to a margin of 40.
  constexpr float kW = 1160, kH = 820, kRight = 380, kRowW = kW - kRight - 40;
  Transform* root = popup.transform();
  if (engine::RectTransform* rt = engine::GetRectTransform(popup.gameObject())) rt->SetSizeDelta({kW, kH});
  popup.popups = &popups;
  engine::Text* headline = PopupTitle(root, "Artifact");
  headline->SetFontSize(38);
  popup.Headline = headline;

  GameObject* bg = Node("ArtifactBackground", root, {0, 1}, {0, 1}, {70, -130}, {260, 260});
  popup.ArtifactBackground = AddImage(bg, Color::White(), "UI/_artifact_tile", false);
  popup.ArtifactIcon = IconAt("ArtifactIcon", bg->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, 190);

  // Three effect rows; only the first is filled.
  engine::Ref<engine::Text>* descriptions[] = {&popup.EffectDescription1, &popup.EffectDescription2,
                                               &popup.EffectDescription3};
  engine::Ref<engine::Text>* values[] = {&popup.EffectValue1, &popup.EffectValue2, &popup.EffectValue3};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    // Rows are 60 high and 64 apart, at -130, -194 and -258. Of the 740 width the description
    // takes 570 and the value 160 from the right edge, which leaves a gap of 10.
    GameObject* row = Node("EffectRow" + n, root, {0, 1}, {0, 1}, {kRight, -130.0f - 64.0f * i}, {kRowW, 60});
    *descriptions[i] = TextAt("EffectDescription" + n, row->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0},
                              {kRowW - 170, 60}, "", kSmallFont);
    *values[i] = TextAt("EffectValue" + n, row->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {160, 60}, "", kFont, kGold,
                        engine::TextAnchor::MiddleRight);
  }

  // The two fuse candidates.
  TextAt("FuseLabel", root, {0, 1}, {0, 1}, {kRight, -330}, {kRowW, 40}, "Fuse three alike into a higher rarity",
         kTinyFont, kDim);
  engine::Ref<engine::Image>* slotBgs[] = {&popup.SlotBackground1, &popup.SlotBackground2};
  engine::Ref<engine::Image>* slotIcons[] = {&popup.SlotIcon1, &popup.SlotIcon2};
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i + 1);
    // The frames stand at x 380 and 530, each 130 wide, so 20 lies between them. They stay
    // visible; only the images inside are switched.
    GameObject* frame = Node("Slot" + n, root, {0, 1}, {0, 1}, {kRight + 150.0f * i, -380}, {130, 130});
    AddImage(frame, kTrack, nullptr, false);
    GameObject* sb = Node("SlotBackground" + n, frame->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 120});
    *slotBgs[i] = AddImage(sb, Color::White(), "UI/_artifact_tile", false);
    *slotIcons[i] = IconAt("SlotIcon" + n, frame->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, 90);
    sb->SetActive(false);
    (*slotIcons[i])->gameObject()->SetActive(false);
  }
  // Must follow the creation of all six images, because the list takes their pointers as they are
  // now and would not notice a field assigned later.
  popup.DissolveEffects = {popup.ArtifactBackground.get(), popup.ArtifactIcon.get(),    popup.SlotBackground1.get(),
                           popup.SlotIcon1.get(),          popup.SlotBackground2.get(), popup.SlotIcon2.get()};

  // The click is bound by method name, so "OnFuse" and "OnEquip" must match the handlers
  // registered in RegisterArtifactScreenTypes.
  KorvelStandardButton* fuse =
      StandardButton("FuseButton", root, {0.5f, 0}, {0.5f, 0}, {-200, 170}, {340, 96}, "Fuse", &popup, "OnFuse");
  popup.FuseButton = fuse;
  popup.FuseButtonText = fuse->Label.get();
  auto* shiny = fuse->gameObject()->AddComponent<ShinyButton>();
  shiny->ShinyEffect = fuse->gameObject()->AddComponent<engine::ShineEffect>();
  // Off until SetUpFuseCandidates finds a possible fuse and starts the shine through ShinyButton.
  shiny->ShinyEffect->SetEnabled(false);
  fuse->SetActive(false);
  KorvelStandardButton* equip =
      StandardButton("EquipButton", root, {0.5f, 0}, {0.5f, 0}, {200, 170}, {340, 96}, "Equip", &popup, "OnEquip");
  equip->SetActive(true);
  popup.EquipButton = equip;
  popup.EquippedButtonText = equip->Label.get();
  popup.CanNotEquipText = TextAt("CanNotEquipText", root, {0.5f, 0}, {0.5f, 0}, {200, 136}, {460, 34}, "", kTinyFont,
                                 kBadge, engine::TextAnchor::MiddleCenter);
  popup.CanNotEquipText->gameObject()->SetActive(false);
  PopupCloseButton(root)->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel
