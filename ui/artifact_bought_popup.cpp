/*
 * Reveals a found artifact in timed steps and offers another excursion from the same popup. OnShow
 * resets the stage, fills in texts and prices and queues the reveal with the delayed event
 * handler. It keeps the handles so that CancelReveal can drop the steps on the next showing or
 * when the popup is disabled. BuyNextExcursion buys through a callback and shows the popup again
 * with a new repeat counter, from which the next discount follows. The builder creates the nodes
 * and stores the references the other methods work through.
 */
#include "ui/artifact_bought_popup.h"

#include <algorithm>

#include "backend/network_manager.h"
#include "content/content_manager.h"
#include "content/mappers.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/ui/selectable.h"
#include "engine/world/tween.h"
#include "ui/artifact_tile.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// Taken off the full price once for each discount step.
constexpr int kDiscountStep = 10;

// Looked up on each call and null while there is no KorvelSystem or it has no such component, so
// both callers check the result.
DelayedEventHandler* Events() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetComponent<DelayedEventHandler>() : nullptr;
}

void Show(engine::GameObject* go, bool on) {
  if (go != nullptr) go->SetActive(on);
}

// An effect's description and value share one parent row, so switching the description's parent
// shows or hides both.
engine::GameObject* ParentOf(const engine::Ref<engine::Text>& t) {
  engine::Transform* p = t ? t->transform()->parent() : nullptr;
  return p != nullptr ? p->gameObject() : nullptr;
}

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->SetText(value);
}

}  // namespace

// When excursionPrice is set, its answer is used unchanged. Otherwise the price comes from the
// server config, and it is 0 while no content is loaded.
int ArtifactBoughtPopupController::Price(int discountStack) const {
  if (excursionPrice) return excursionPrice(missionType, discountStack);
  ContentManager* content = KorvelSystem::CurrentContent();
  if (content == nullptr) return 0;
  const RemoteConfig& config = content->ServerConfig();
  const bool large = missionType == ArtifactMissionType::Large;
  const int full = large ? config.ShopLargeArtifactPrice : config.ShopSmallArtifactPrice;
  // Large missions allow three discount steps and the others two. With a full price of 100 and a
  // stack of 5, Large costs 100 - 30 = 70 and the others 100 - 20 = 80. A negative stack counts as
  // 0, and the result can't fall below 0.
  const int steps = std::clamp(discountStack, 0, large ? 3 : 2);
  return std::max(0, full - kDiscountStep * steps);
}

// Medium gives 1 once its free time has come, otherwise 0. Large adds the stored supplies to that:
// 2 supplies and a free time already reached give 3. Other mission types, or a savegame without
// shop data, give 0.
int ArtifactBoughtPopupController::GetForFreeCount() const {
  const Savegame::ShopData* shop = Savegame::Data.Shop.get();
  if (shop == nullptr) return 0;
  const engine::DateTime now = NetworkManager::GetNow();
  switch (missionType) {
    case ArtifactMissionType::Medium:
      return now >= shop->NextFreeMediumExcursion ? 1 : 0;
    case ArtifactMissionType::Large:
      return shop->FreeArtifactSupplies + (now >= shop->NextFreeLargeExcursion ? 1 : 0);
  }
  return 0;
}

void ArtifactBoughtPopupController::OnShow(ArtifactId id, ArtifactRarity r, engine::Color color,
                                           ArtifactMissionType mission, int counter) {
  ++shows;
  // The popup can be shown again while steps of the last reveal are still queued. They are dropped
  // before the state changes, or they would act on the new artifact.
  CancelReveal();
  revealStepsRun_ = 0;
  artifact = id;
  rarity = r;
  missionType = mission;
  showAgainCounter = counter;

  if (engine::Image* q = QuestionMark.get()) {
    // A fade still running from the previous reveal would go on changing the alpha that is set
    // next.
    engine::Tween::StopAll(q->gameObject());
    q->SetAlpha(1.0f);
    q->gameObject()->SetActive(true);
  }
  if (engine::Image* s = SparkleAnimation.get()) s->gameObject()->SetActive(false);
  if (engine::Image* bg = ArtifactBackground.get()) {
    bg->SetColor(color);
    bg->gameObject()->SetActive(false);
    // The tiny scale is the starting point from which the reveal step grows the tile.
    bg->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});
  }
  if (engine::Image* icon = ArtifactIcon.get()) icon->SetSprite(std::string_view(ui::ArtifactIconPath(id)));
  ContentManager* content = KorvelSystem::CurrentContent();
  const ArtifactDefinition* def = content != nullptr ? content->GetArtifact(id) : nullptr;
  // Falls back to the enum name when there is no content, no definition or no name in the
  // definition.
  SetText(Headline, def != nullptr && def->Name ? *def->Name : std::string(engine::EnumName(id)));
  // Hides all three rows. Only the first is filled below and shown again by the reveal, so the
  // second and third stay hidden.
  for (const auto* t : {&EffectDescription1, &EffectDescription2, &EffectDescription3}) Show(ParentOf(*t), false);
  const ArtifactEffect* effect = ui::FirstEffect(id);
  const std::optional<std::string> description =
      effect != nullptr ? ui::EffectDescriptionText(*effect) : std::optional<std::string>();
  SetText(EffectDescription1, description.value_or(""));
  SetText(EffectValue1, effect != nullptr ? ui::EffectValueText(*effect, r) : std::string());

  const int free = GetForFreeCount();
  // Only Large missions replace the price with the free label and its count.
  const bool showFree = mission == ArtifactMissionType::Large && free > 0;
  if (engine::Text* t = FreeText.get()) {
    t->gameObject()->SetActive(showFree);
    t->SetText("free! (" + std::to_string(free) + ")");
  }
  Show(NotFreeTexts.get(), !showFree);
  if (!showFree) {
    // With a full price of 50, no excursionPrice set and a counter of 2, this shows 50 struck
    // through and 30 beside it. A counter of 0 shows the full price alone.
    SetText(BuyAgainPrice, std::to_string(Price(0)));
    const bool discounted = showAgainCounter > 0;
    Show(BuyAgainDiscoutStrikethrough.get(), discounted);
    if (engine::Text* t = BuyAgainDiscountPrice.get()) {
      t->gameObject()->SetActive(discounted);
      if (discounted) t->SetText(std::to_string(Price(showAgainCounter)));
    }
  }

  DelayedEventHandler* events = Events();
  if (events == nullptr) return;
  // The steps run after OnShow has returned, when the popup may no longer exist, so they hold a
  // Ref and check it.
  engine::Ref<ArtifactBoughtPopupController> self = this;
  // Queues one action and keeps its handle for CancelReveal. The outer lambda may capture by
  // reference because it is used only inside OnShow; the queued one owns copies of self and
  // action.
  auto step = [&](float at, std::function<void(ArtifactBoughtPopupController&)> action) {
    eventHandles.push_back(events->EnqueueEntry(at, [self, action = std::move(action)] {
      if (ArtifactBoughtPopupController* p = self.get()) {
        ++p->revealStepsRun_;
        action(*p);
      }
    }));
  };
  step(kQuestionMarkAt, [](ArtifactBoughtPopupController& p) {
    if (engine::Image* q = p.QuestionMark.get()) engine::Tween::Alpha(q, 0.0f, 0.4f);
  });
  step(kSparkleAt, [](ArtifactBoughtPopupController& p) {
    engine::Image* s = p.SparkleAnimation.get();
    if (s == nullptr) return;
    s->gameObject()->SetActive(true);
    // Without a colour manager, a Large mission leaves the sparkle in the colour it already had.
    if (p.missionType == ArtifactMissionType::Large) {
      if (ColorManager* colors = ui::FindColors()) s->SetColor(colors->GemPink);
    } else {
      s->SetColor(engine::Color::White());
    }
    // The sparkle's animation: one turn while it shows.
    s->transform()->SetLocalScale({0.6f, 0.6f, 0.6f});
    // The growth lasts exactly until the step at kSparkleEndAt hides the sparkle again, so both
    // change together when either time is moved.
    engine::Tween::Scale(s->transform(), {1.3f, 1.3f, 1.3f}, kSparkleEndAt - kSparkleAt)
        .SetEase(engine::Ease::SineInOut);
  });
  step(kArtifactAt, [](ArtifactBoughtPopupController& p) {
    engine::Image* bg = p.ArtifactBackground.get();
    if (bg == nullptr) return;
    bg->gameObject()->SetActive(true);
    bg->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    engine::Tween::Scale(bg->transform(), {1, 1, 1}, 0.5f).SetEase(engine::Ease::BounceOut);
  });
  // Queued for the same moment as the artifact tile, so the effect row appears together with it.
  // The row shrinks from triple size while its texts fade in from zero alpha.
  step(kArtifactAt, [](ArtifactBoughtPopupController& p) {
    engine::GameObject* row = ParentOf(p.EffectDescription1);
    if (row == nullptr) return;
    row->SetActive(true);
    row->transform()->SetLocalScale({3, 3, 3});
    engine::Tween::Scale(row->transform(), {1, 1, 1}, 0.4f).SetEase(engine::Ease::ElasticOut);
    for (engine::Text* t : {p.EffectDescription1.get(), p.EffectValue1.get()}) {
      if (t == nullptr) continue;
      t->SetAlpha(0.0f);
      engine::Tween::Alpha(t, 1.0f, 0.4f);
    }
  });
  step(kSparkleEndAt, [](ArtifactBoughtPopupController& p) {
    if (engine::Image* s = p.SparkleAnimation.get()) s->gameObject()->SetActive(false);
  });
}

// Needs the buyExcursion callback; without it a press only writes a log line. The current counter
// goes along with the purchase so that the callback can apply the repeat discount.
void ArtifactBoughtPopupController::BuyNextExcursion() {
  if (!buyExcursion) {
    engine::Log::Info("Buying an excursion again waits for the shop");
    return;
  }
  const std::optional<Savegame::InventoryArtifact> found = buyExcursion(missionType, showAgainCounter);
  if (!found) return;  // not enough gems: the popup stays as it is
  // Read after the purchase. If a free excursion remains, the counter returns to 0; otherwise it
  // grows by one, so a counter of 1 becomes 2 and the next price is one step lower, up to the
  // limit in Price.
  const int next = GetForFreeCount() > 0 ? 0 : showAgainCounter + 1;
  KorvelSystem* system = KorvelSystem::Instance();
  if (IPopupManager* popups = system != nullptr ? system->Popups.get() : nullptr) {
    popups->ShowArtifactBoughtPopup(found->ID, found->Rarity, ui::RarityColor(found->Rarity), missionType, next);
  }
}

// The list also holds handles of steps that have already run, since a step does not remove its
// own. It is cleared even when there is no event handler, so old handles don't pile up.
void ArtifactBoughtPopupController::CancelReveal() {
  if (DelayedEventHandler* events = Events()) {
    for (const std::string& h : eventHandles) events->CancelHandler(h);
  }
  eventHandles.clear();
}

// Keeps queued steps from switching objects on or starting tweens while the popup is disabled.
void ArtifactBoughtPopupController::OnDisable() { CancelReveal(); }

void ArtifactBoughtPopupController::describe(engine::Fields& f) {
  f("ArtifactBackground", ArtifactBackground)("ArtifactIcon", ArtifactIcon)("QuestionMark", QuestionMark)(
      "SparkleAnimation", SparkleAnimation)("Headline", Headline)("EffectDescription1", EffectDescription1)(
      "EffectDescription2", EffectDescription2)("EffectDescription3", EffectDescription3)("EffectValue1", EffectValue1)(
      "EffectValue2", EffectValue2)("EffectValue3", EffectValue3)("FreeText", FreeText)("NotFreeTexts", NotFreeTexts)(
      "BuyAgainPrice", BuyAgainPrice)("BuyAgainDiscoutStrikethrough", BuyAgainDiscoutStrikethrough)(
      "BuyAgainDiscountPrice", BuyAgainDiscountPrice);
}

// Has to run before the first showing is of use: OnShow skips every reference that is not set, so
// an unbuilt popup would show nothing.
void BuildArtifactBoughtPopup(ArtifactBoughtPopupController& popup, PopupManager& popups) {
  using namespace screen;
  constexpr float kW = 1000, kH = 840;
  Transform* root = popup.transform();
  if (engine::RectTransform* rt = engine::GetRectTransform(popup.gameObject())) rt->SetSizeDelta({kW, kH});
  TextAt("Found", root, {0.5f, 1}, {0.5f, 1}, {0, -20}, {kW - 80, 50}, "Artifact found", kSmallFont, kDim,
         engine::TextAnchor::MiddleCenter);
  popup.Headline = TextAt("Headline", root, {0.5f, 1}, {0.5f, 1}, {0, -70}, {kW - 80, 64}, "", 40, kGold,
                          engine::TextAnchor::MiddleCenter);
  GameObject* stage = Node("Stage", root, {0.5f, 1}, {0.5f, 0.5f}, {0, -300}, {300, 300});
  GameObject* sparkle = Node("SparkleAnimation", stage->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {340, 340});
  popup.SparkleAnimation = AddImage(sparkle, Color::White(), "UI/_sparkle", false);
  // Starts hidden, as OnShow also leaves it, until the sparkle step turns it on.
  sparkle->SetActive(false);
  GameObject* bg = Node("ArtifactBackground", stage->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {260, 260});
  popup.ArtifactBackground = AddImage(bg, Color::White(), "UI/_artifact_tile", false);
  popup.ArtifactIcon = IconAt("ArtifactIcon", bg->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, 190);
  GameObject* question = Node("QuestionMark", stage->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {240, 240});
  popup.QuestionMark = AddImage(question, kButton, nullptr, false);
  Label("Mark", question->transform(), "?", 120, kGold);

  // Pointers to the popup's own references, so the loop can fill the numbered members by index.
  engine::Ref<engine::Text>* descriptions[] = {&popup.EffectDescription1, &popup.EffectDescription2,
                                               &popup.EffectDescription3};
  engine::Ref<engine::Text>* values[] = {&popup.EffectValue1, &popup.EffectValue2, &popup.EffectValue3};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    // Each row sits 60 below the one before: -500, -560 and -620.
    GameObject* row = Node("EffectRow" + n, root, {0.5f, 1}, {0.5f, 0.5f}, {0, -500.0f - 60.0f * i}, {kW - 120, 56});
    *descriptions[i] =
        TextAt("EffectDescription" + n, row->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {kW - 300, 56}, "", kSmallFont);
    *values[i] = TextAt("EffectValue" + n, row->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {160, 56}, "", kFont, kGold,
                        engine::TextAnchor::MiddleRight);
    row->SetActive(false);
  }

  // Buy again: free, or the price with the repeat discount beside it struck through.
  KorvelStandardButton* again = StandardButton("BuyAgainButton", root, {0.5f, 0}, {0.5f, 0}, {-200, 150}, {380, 110},
                                               "", &popup, "BuyNextExcursion");
  again->SetActive(true);
  // The button's own label is switched off because separate texts for "Again", the free label and
  // the prices take its place.
  if (engine::Text* label = again->Label.get()) label->gameObject()->SetActive(false);
  TextAt("BuyAgainLabel", again->transform(), {0.5f, 1}, {0.5f, 1}, {0, -6}, {360, 40}, "Again", kSmallFont,
         Color::White(), engine::TextAnchor::MiddleCenter);
  popup.FreeText = TextAt("FreeText", again->transform(), {0.5f, 0}, {0.5f, 0}, {0, 8}, {360, 50}, "free!", kFont,
                          kGold, engine::TextAnchor::MiddleCenter);
  GameObject* prices = Node("NotFreeTexts", again->transform(), {0.5f, 0}, {0.5f, 0}, {0, 8}, {360, 50});
  // Parent of both prices and the strike line, so OnShow can swap the whole group for the free
  // label with one call.
  popup.NotFreeTexts = prices;
  // The right edge lies 10 left of the centre and the discount price begins 10 right of it, so the
  // two stay apart whatever their length.
  popup.BuyAgainPrice = TextAt("BuyAgainPrice", prices->transform(), {0.5f, 0.5f}, {1, 0.5f}, {-10, 0}, {150, 50}, "",
                               kFont, kGold, engine::TextAnchor::MiddleRight);
  // Shares the anchor, pivot and offset of the full price, which puts the thin bar across that
  // text.
  GameObject* strike =
      Node("BuyAgainDiscoutStrikethrough", prices->transform(), {0.5f, 0.5f}, {1, 0.5f}, {-10, 0}, {110, 4});
  AddImage(strike, kBadge, nullptr, false);
  popup.BuyAgainDiscoutStrikethrough = strike;
  popup.BuyAgainDiscountPrice = TextAt("BuyAgainDiscountPrice", prices->transform(), {0.5f, 0.5f}, {0, 0.5f}, {10, 0},
                                       {150, 50}, "", kFont, Color::White());
  KorvelStandardButton* close =
      StandardButton("CloseButton", root, {0.5f, 0}, {0.5f, 0}, {200, 150}, {320, 110}, "OK", nullptr, nullptr);
  close->SetActive(true);
  // Bound to the popup manager and not to this popup, which is why the button is created without a
  // target.
  close->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel
