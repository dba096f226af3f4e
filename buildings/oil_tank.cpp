/*
 * Keeps a base's tank contents, shows how full the tank is and halts the oil jacks when no room is
 * left. The fill lives in the building's save record and is reached through FillSlot, while
 * TotalCapacity is summed at run time from the main tank and its registered extensions. StoreOil,
 * DecreaseStorage, Store and SetFillAmount change the fill and then refresh the display. Jacks ask
 * IsFull when they are enabled; afterwards the tank switches them through SetProductionEnabled.
 * Each extension registers itself once with the main tank.
 */
#include "buildings/oil_tank.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/resource_wallet.h"
#include "buildings/production_building_tier1_controller.h"
#include "content/mappers.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/numbers.h"
#include "engine/ui/text.h"
#include "engine/world/math.h"
#include "save/savegame.h"

namespace korvel {

namespace {

// Truncation toward zero into the fill's 32-bit range; NaN gives 0.
int64_t Truncate(double amount) {
  if (!(amount == amount)) return 0;
  const double t = std::trunc(amount);
  // Limited before the cast, because converting a double that the integer type cannot hold is
  // undefined. The 64-bit result lets callers add to a fill without overflowing int.
  if (t > 2147483647.0) return 2147483647;
  if (t < -2147483648.0) return -2147483648LL;
  return static_cast<int64_t>(t);
}

// Fifteen digits keep large amounts readable: at the stream's default of six, 1500000 would print
// as 1.5e+06.
std::string NumberText(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

IHUDController* Hud() { return Game().HUD(); }

}  // namespace

// ---- status texts and fill bar -----------------------------------------------------------------

void OilMonitorDisplayController::describe(engine::Fields& f) { f("OKText", OKText)("FullText", FullText); }

void OilMonitorDisplayController::ShowFull(bool full) {
  if (engine::GameObject* ok = OKText.get()) ok->SetActive(!full);
  if (engine::GameObject* text = FullText.get()) text->SetActive(full);
}

void OilTankStorageDisplayController::describe(engine::Fields& f) {
  f("FillAmountProgressBar", FillAmountProgressBar)("FillAmountText", FillAmountText);
}

void OilTankStorageDisplayController::Start() {
  if (Game().system != nullptr) colors = Game().CentralComponent<ColorManager>();
}

// Each limit belongs to the next colour up: a fill of exactly 0.7f is already yellow, and 0.9f is
// already red.
engine::Color OilTankStorageDisplayController::ColorFor(float fill, const ColorManager& c) {
  if (fill < 0.7f) return c.GoodGreen;
  if (fill < 0.8f) return c.OkayishYellow;
  if (fill < 0.9f) return c.SemiWarningOrange;
  return c.WarningRed;
}

// The colour follows the fill the bar currently shows, not the tank's record. Until Start has
// found the ColorManager the bar keeps its own colour.
void OilTankStorageDisplayController::Update() {
  IProgressBar* bar = FillAmountProgressBar.get();
  const ColorManager* c = colors.get();
  if (bar != nullptr && c != nullptr) bar->SetFillerColor(ColorFor(bar->FillAmount(), *c));
}

// ---- main tank ---------------------------------------------------------------------------------

void OilTankMonitorController::describe(engine::Fields& f) {
  f("WorldSpaceDisplay", WorldSpaceDisplay)("RewardDisplayTemplate", RewardDisplayTemplate)("MonitorDisplay",
                                                                                            MonitorDisplay);
}

void OilTankMonitorController::Awake() {
  model = GetComponent<BuildingModel>();
  if (BuildingModel* m = model.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnTankEnabled(); });
  if (Game().system != nullptr) wallet = Game().Wallet();
  if (OilMonitorDisplayController* d = MonitorDisplay.get()) d->ShowFull(false);
}

void OilTankMonitorController::OnDestroy() { modelEnabled_.Reset(); }

// Points straight into the save record, so writing through it changes the saved fill. It is null
// until the building has a record, and the tank entry is created on first use. The record owns the
// value, so callers fetch the pointer anew instead of keeping it.
int* OilTankMonitorController::FillSlot() {
  BuildingModel* m = model.get();
  BuildingModelData* record = m != nullptr ? m->Data() : nullptr;
  if (record == nullptr) return nullptr;
  if (!record->OilTank) record->OilTank = std::make_shared<OilTankMonitorData>();
  return &record->OilTank->Fill;
}

double OilTankMonitorController::GetStoredAmount() {
  const int* fill = FillSlot();
  return fill != nullptr ? static_cast<double>(*fill) : 0.0;
}

// A tank of unknown capacity (0) or in a base that is not unlocked does not count as full.
// Otherwise a fill equal to the capacity is enough, as with 500 of 500.
bool OilTankMonitorController::IsFull() {
  BuildingModel* m = model.get();
  const int* fill = FillSlot();
  if (m == nullptr || fill == nullptr) return false;
  const BaseController* base = Game().GetBase(m->BaseID);
  return base != nullptr && base->isUnlocked() && TotalCapacity > 0 && TotalCapacity <= static_cast<double>(*fill);
}

void OilTankMonitorController::SetJacks(bool enabled) {
  for (const auto& ref : oilJacksThisBase) {
    if (OilJackControllerNew* jack = ref.get()) jack->SetProductionEnabled(enabled);
  }
}

void OilTankMonitorController::ShowFullState(bool full) {
  if (OilMonitorDisplayController* d = MonitorDisplay.get()) d->ShowFull(full);
}

void OilTankMonitorController::OnTankEnabled() {
  BuildingModel* m = model.get();
  if (m == nullptr) return;
  if (const BaseController* base = Game().GetBase(m->BaseID)) {
    if (const auto* jacks = base->GetAllBuildingsOfType(BuildingId::OilJack)) {
      for (const auto& go : *jacks) {
        if (engine::GameObject* o = go.get()) {
          if (auto* jack = o->GetComponent<OilJackControllerNew>()) oilJacksThisBase.emplace_back(jack);
        }
      }
    }
  }
  // Assigned and not added, then the known extensions are added again, because an extension may
  // register before the main tank is enabled. A tank of 1000 with two extensions of 500 comes to
  // 2000 in either order, since later ones are added by RegisterExtension.
  TotalCapacity = m->GetStorageCapacity();
  for (const auto& ref : extensionTanks) {
    if (OilTankExtension* ext = ref.get()) {
      if (BuildingModel* em = ext->Model()) TotalCapacity += em->GetStorageCapacity();
    }
  }
  if (OilTankStorageDisplayController* d = WorldSpaceDisplay.get()) {
    const BuildingDefinition* def = m->ContentDefinition();
    d->ResourceIconPath =
        "ResIcons/" + std::string(engine::EnumName(def != nullptr ? def->TankResource : ResourceType::Oil));
  }
  // The full check runs a frame later, so extensions that register in the meantime count towards
  // the capacity.
  StartRoutine(AfterEnableCR());
}

engine::Routine OilTankMonitorController::AfterEnableCR() {
  co_await engine::NextFrame{};
  const bool full = IsFull();
  if (IHUDController* hud = Hud()) {
    if (full) {
      hud->ShowOilTankButton(this);
    } else {
      hud->HideOilTankButton();
    }
  }
  ShowFullState(full);
  UpdateWorldSpaceDisplay();
}

void OilTankMonitorController::StoreOil(double amount) {
  int* fill = FillSlot();
  if (fill == nullptr) return;
  // Negative amounts store nothing, and fractions are dropped on each call. With a capacity of
  // 1000 and a fill of 990, an amount of 25.7 adds 25 and is cut at 1000. A fill of 1200 over the
  // same capacity stays at 1200.
  const int64_t add = std::max<int64_t>(0, Truncate(amount));
  const int64_t cap = Truncate(TotalCapacity);
  // A capacity of 0 means the tank has not been enabled yet: it takes nothing, and what it holds
  // stays; a fill above a (shrunk) capacity is never cut back by storing.
  if (cap > 0) *fill = static_cast<int>(std::max<int64_t>(*fill, std::min<int64_t>(cap, *fill + add)));
  if (TotalCapacity > 0 && TotalCapacity <= static_cast<double>(*fill)) {
    SetJacks(false);
    ShowFullState(true);
    if (IHUDController* hud = Hud()) hud->ShowOilTankButton(this);
  }
  UpdateWorldSpaceDisplay();
}

// Returns what was really taken, which may be less than asked: 50 requested from a fill of 30
// gives 30, and a negative request gives 0. Callers should go by the result and not by their
// request.
double OilTankMonitorController::DecreaseStorage(double amount) {
  int* fill = FillSlot();
  if (fill == nullptr) return 0;
  // std::clamp needs its upper bound to be no lower than 0, so the fill must not be negative. The
  // methods that write it here keep to that.
  const int64_t take = std::clamp<int64_t>(Truncate(amount), 0, *fill);
  *fill -= static_cast<int>(take);
  if (!IsFull()) {
    SetJacks(true);
    ShowFullState(false);
    // The bar still shows the previous refresh, so the button goes at the first draw that found
    // the bar below the mark.
    const OilTankStorageDisplayController* d = WorldSpaceDisplay.get();
    const IProgressBar* bar = d != nullptr ? d->FillAmountProgressBar.get() : nullptr;
    if (bar != nullptr && bar->FillAmount() < kHideButtonBelow) {
      if (IHUDController* hud = Hud()) hud->HideOilTankButton();
    }
  }
  UpdateWorldSpaceDisplay();
  return static_cast<double>(take);
}

void OilTankMonitorController::Store() {
  int* fill = FillSlot();
  if (fill != nullptr && *fill >= 1) {
    BuildingModel* m = model.get();
    // No null check on m is needed: FillSlot gives a pointer just when the model exists.
    const BuildingDefinition* def = m->ContentDefinition();
    const ResourceType resource = def != nullptr ? def->TankResource : ResourceType::Oil;
    ResourceWallet* w = wallet.get();
    if (w == nullptr) {
      if (Game().system != nullptr) wallet = w = Game().Wallet();
    }
    // The fill is emptied in the same branch that pays it into the wallet, so without a wallet the
    // contents stay in the tank.
    if (w != nullptr) {
      w->ChangeResources(resource, *fill);
      *fill = 0;
    }
    SetJacks(true);
    ShowFullState(false);
    IHUDController* hud = Hud();
    if (hud != nullptr) hud->HideOilTankButton();
    ISoundFX* sounds = Game().SoundFX();
    engine::AudioSource* audio = hud != nullptr ? hud->HudAudioSource() : nullptr;
    if (audio != nullptr && sounds != nullptr) {
      if (auto clip = sounds->FillBuildingStorageFX()) audio->PlayOneShot(clip);
    }
  }
  UpdateWorldSpaceDisplay();
}

// Sets the fill outright, so unlike StoreOil it can also lower it. With a capacity of 1000 an
// amount of 1500 becomes 1000, and a negative one becomes 0. Jacks, full sign and HUD button are
// not touched.
void OilTankMonitorController::SetFillAmount(double amount) {
  engine::Log::Info("Set oil tank fill amount to: " + NumberText(amount) +
                    " max capacity: " + NumberText(TotalCapacity));
  int* fill = FillSlot();
  if (fill == nullptr) return;
  const int64_t cap = Truncate(TotalCapacity);
  const int64_t value = std::max<int64_t>(0, Truncate(amount));
  // Before the tank is enabled its capacity is not known: keep the amount rather than cut it to 0.
  *fill = static_cast<int>(cap > 0 ? std::min(cap, value) : value);
  UpdateWorldSpaceDisplay();
}

// The list is not checked for duplicates; the extension's capacityRegistered flag ensures that
// each one registers once. A second call would count its capacity twice.
void OilTankMonitorController::RegisterExtension(OilTankExtension* extensionTank) {
  if (extensionTank == nullptr) return;
  extensionTanks.emplace_back(extensionTank);
  if (BuildingModel* em = extensionTank->Model()) TotalCapacity += em->GetStorageCapacity();
  SetJacks(true);
  ShowFullState(false);
  UpdateWorldSpaceDisplay();
  engine::Log::Info("Register Oil Tank Extension! Total Capacity now: " + NumberText(TotalCapacity));
}

void OilTankMonitorController::RegisterPipe(engine::Component* p) {
  pipe = p;
  UpdateWorldSpaceDisplay();
}

void OilTankMonitorController::UpdateWorldSpaceDisplay() {
  const int* fill = FillSlot();
  if (fill == nullptr) return;
  OilTankStorageDisplayController* d = WorldSpaceDisplay.get();
  if (d == nullptr) return;
  if (IProgressBar* bar = d->FillAmountProgressBar.get()) {
    // A capacity of 0 shows an empty bar instead of dividing by zero. The clamp matters when the
    // fill exceeds a shrunk capacity: 1200 of 1000 draws a full bar, while the text still reads
    // 1200/1000.
    const float f = TotalCapacity > 0 ? static_cast<float>(static_cast<double>(*fill) / TotalCapacity) : 0.0f;
    bar->SetFillAmount(std::clamp(f, 0.0f, 1.0f));
  }
  if (engine::Text* text = d->FillAmountText.get())
    text->SetText(std::to_string(*fill) + "/" + NumberText(TotalCapacity));
}

// ---- oil jack ----------------------------------------------------------------------------------

void OilJackControllerNew::describe(engine::Fields& f) {
  f("MainTank", MainTank)("WarningSign", WarningSign)("FrontWeight", FrontWeight)("Cable", Cable)("Rails", Rails)(
      "CounterWeight", CounterWeight)("RailAttachment", RailAttachment)(
      "RailToFrontWeightAttachment", RailToFrontWeightAttachment)("CableAttachment", CableAttachment)("speed", speed);
}

// Records the rest pose that the later motion is measured from: the swing of the front weight
// starts at its stored rotation, and the cable keeps its initial height difference to the
// attachment.
void OilJackControllerNew::Awake() {
  if (engine::GameObject* fw = FrontWeight.get()) FrontWeightStartRotation = fw->transform()->localRotation();
  engine::Transform* attach = CableAttachment.get();
  engine::GameObject* cable = Cable.get();
  if (attach != nullptr && cable != nullptr) {
    InitialCableYOffset = attach->position().y - cable->transform()->position().y;
  }
  model = GetComponent<BuildingModel>();
  if (BuildingModel* m = model.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { OnJackEnabled(); });
}

void OilJackControllerNew::OnDestroy() {
  modelEnabled_.Reset();
  frontWeightTween.Stop();  // the handle outlives its manager safely
}

// A jack without a main tank has nothing to fill up, so it stays enabled.
void OilJackControllerNew::OnJackEnabled() {
  OilTankMonitorController* tank = MainTank.get();
  SetProductionEnabled(tank == nullptr || !tank->IsFull());
  StartRoutine(TweenCR());
}

engine::Routine OilJackControllerNew::TweenCR() {
  co_await engine::EndOfFrame{};
  if (engine::GameObject* fw = FrontWeight.get()) {
    // The target is worked out from the stored start rotation, not the current one, so restarting
    // the tween does not add another 90 degrees each time.
    glm::vec3 target = engine::QuatToEuler(FrontWeightStartRotation);
    target.x -= 90.0f;
    // One swing lasts as long as the counterweight in Step needs for half a turn: at a speed of 60
    // that is 3 s. A swing there and back thus matches one full turn. A speed of 0 or less would
    // break the division and takes 3 s instead.
    const float duration = speed > 0.0f ? 180.0f / speed : 3.0f;
    frontWeightTween.Stop();
    engine::Ref<OilJackControllerNew> self(this);
    frontWeightTween = engine::Tween::RotateLocalEuler(fw->transform(), target, duration)
                           .SetEase(engine::Ease::SineInOut)
                           .SetLoops(999, engine::LoopType::PingPong)
                           .OnComplete([self] {
                             // The 999 loops do run out, so completion starts the routine again.
                             // It goes through a Ref, checked first, because the jack may be gone
                             // by then.
                             if (OilJackControllerNew* jack = self.get()) jack->StartRoutine(jack->TweenCR());
                           });
  }
  // Applied again because OnJackEnabled set the state on the earlier tween handle. Without this,
  // the tween just created would not be paused for a full tank.
  OilTankMonitorController* tank = MainTank.get();
  SetProductionEnabled(tank == nullptr || !tank->IsFull());
}

// The one switch for a jack's running state: it keeps the flag that Step tests, the warning sign,
// the swing and the production interruption in agreement. Setting productionIsEnabled alone would
// leave the others behind.
void OilJackControllerNew::SetProductionEnabled(bool enabled) {
  productionIsEnabled = enabled;
  if (engine::GameObject* sign = WarningSign.get()) sign->SetActive(!enabled);
  if (enabled) {
    frontWeightTween.Resume();
  } else {
    frontWeightTween.Pause();
  }
  if (auto* production = GetComponent<ProductionBuildingTier1Controller>()) production->SetInterruptionState(!enabled);
}

void OilJackControllerNew::Update() { Step(engine::Time::deltaTime()); }

void OilJackControllerNew::Step(float deltaTime) {
  if (!productionIsEnabled) return;
  BuildingModel* m = model.get();
  const float k = m != nullptr ? m->ProductionSpeedFactor() : 1.0f;
  if (engine::GameObject* cw = CounterWeight.get()) {
    engine::Transform* t = cw->transform();
    // The turn per step is factor times time times speed: with 2, 0.02 s and 60 it is 2.4 degrees.
    t->SetLocalRotation(t->localRotation() * engine::Euler(-(k * deltaTime * speed), 0.0f, 0.0f));
  }
  engine::GameObject* rails = Rails.get();
  engine::Transform* toFront = RailToFrontWeightAttachment.get();
  if (rails != nullptr && toFront != nullptr) {
    engine::Transform* rt = rails->transform();
    // Position first, because the direction below is measured from the rail's new place.
    rt->SetPosition(toFront->position());
    if (engine::Transform* ra = RailAttachment.get()) {
      const glm::vec3 dir = rt->position() - ra->position();
      // With both points in the same spot the length is 0 and normalising would give NaN, so the
      // old rotation is kept.
      if (glm::dot(dir, dir) > 1e-12f) rt->SetRotation(engine::LookRotation(glm::normalize(dir), engine::kVecUp));
    }
  }
  engine::GameObject* cable = Cable.get();
  engine::Transform* attach = CableAttachment.get();
  if (cable != nullptr && attach != nullptr) {
    glm::vec3 p = cable->transform()->position();
    // Just the height follows. If the attachment starts at 10 and the cable at 4, the offset is 6,
    // and an attachment lowered to 8 puts the cable at 2.
    p.y = attach->position().y - InitialCableYOffset;
    cable->transform()->SetPosition(p);
  }
  // The swing gets the same factor as the counterweight above; otherwise the two would drift apart
  // when the production speed changes.
  frontWeightTween.SetTimeScale(k);
}

// ---- extension tank ----------------------------------------------------------------------------

void OilTankExtension::describe(engine::Fields& f) { f("MainTank", MainTank); }

void OilTankExtension::Awake() {
  model = GetComponent<BuildingModel>();
  if (BuildingModel* m = model.get()) modelEnabled_ = m->OnModelEnabled.Subscribe([this] { Register(); });
}

void OilTankExtension::OnDestroy() { modelEnabled_.Reset(); }

// Reached from the model's enable event or from Update, whichever comes first. The flag is set
// once a main tank is found, so an extension without one stays unregistered and Update tries
// again.
void OilTankExtension::Register() {
  if (capacityRegistered) return;
  OilTankMonitorController* tank = MainTank.get();
  if (tank == nullptr) return;
  capacityRegistered = true;
  tank->RegisterExtension(this);
}

// Covers an extension that the enable event did not register; it waits for the planet to be loaded
// and goes idle once registered.
void OilTankExtension::Update() {
  if (capacityRegistered) return;
  if (Game().IsPlanetLoaded()) Register();
}

}  // namespace korvel
