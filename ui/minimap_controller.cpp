/*
 * Draws the planet's map in the HUD with its fog, item markers and a camera marker, and turns
 * clicks on it into camera moves. InitScaling supplies the terrain's size and offset, which the
 * conversions between world and map need. Each MinimapItem waits for the planet to load and then
 * registers itself; from there the controller's Update moves the dynamic markers and blinks the
 * flashing ones. Opened areas are cut out of a private copy of the fog texture and also remembered
 * as world rectangles, which AddPlanetScreensState reports as JSON.
 */
#include "ui/minimap_controller.h"

#include <algorithm>
#include <cmath>

#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/glm_json.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/camera.h"
#include "engine/world/screen.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {

// Width, in fog pixels, of the fading border inside each cleared block. A block less than 24
// pixels wide or high is all border, because no cell can be 12 away from both sides.
constexpr int kFogEdge = 12;
constexpr float kVerticalRayLength = 200.0f;
// The map's place in the HUD, in the overlay canvas's units: the bottom right corner.
constexpr glm::vec2 kMapSize{300.0f, 300.0f};
constexpr glm::vec2 kMapCorner{-24.0f, 24.0f};
constexpr engine::Color kCameraMarker{1.0f, 0.85f, 0.25f, 0.55f};
// The fog when no packed picture loads: opaque grey clouds, so the map still shows what is open.
constexpr engine::Color kFallbackFog{0.87f, 0.89f, 0.92f, 1.0f};
constexpr int kFallbackFogSize = 256;

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
float RoundHalfEven(float v) { return std::nearbyint(v); }

MinimapController* CurrentMinimap() {
  KorvelSystem* system = KorvelSystem::Instance();
  // The cast also gives null when the reference is empty or holds another kind of component, so
  // callers need just one check.
  return system != nullptr ? dynamic_cast<MinimapController*>(system->Minimap.component()) : nullptr;
}

}  // namespace

// ---- set-up ------------------------------------------------------------------------------------

void MinimapController::Awake() {
  // The widgets come first, because a planet that is already loaded sets the map picture during
  // the subscription, and without MapImage that step would be skipped.
  BuildMinimap(*this);
  SubscribeToPlanetLoads();
}

void MinimapController::SubscribeToPlanetLoads() {
  if (planetLoaded_) return;
  // The central system may wake after the HUD; then the first frame subscribes.
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    planetLoaded_ = system->OnPlanetLoaded.Subscribe([this](bool) { OnPlanetLoaded(); });
    // A load that finished before this subscription is handled directly, so the map picture does
    // not depend on catching the event.
    if (system->IsPlanetLoaded()) OnPlanetLoaded();
  }
}

void MinimapController::Start() {
  if (engine::Image* fog = FOWTexture.get()) fog->gameObject()->SetActive(true);
  // Fog that already exists is kept, since an area may have been cleared before Start and a new
  // texture would cover it again.
  if (!fog_) InitFOW();
}

// The subscribed lambda captures this, so the subscription must be dropped before the component
// goes away.
void MinimapController::OnDestroy() { planetLoaded_ = {}; }

void MinimapController::OnPlanetLoaded() {
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return;
  if (engine::Image* map = MapImage.get()) map->SetSprite("MapBackgroundImages/" + system->GetCurrentPlanetID());
}

PanZoomCamera* MinimapController::Camera() const {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->touchCam() : nullptr;
}

void MinimapController::InitScaling(glm::vec2 size, glm::vec3 offset, float camOffset) {
  // The central system may call before the HUD has woken this component.
  BuildMinimap(*this);
  // The conversions divide by both parts of TerrainSize, so neither may be zero. Its y part is the
  // extent along the world's z axis.
  TerrainSize = size;
  TerrainOffset = offset;
  CamTransformOffsetY = camOffset;
  if (engine::Image* map = MapImage.get()) MinimapImageRect = map->rectTransform()->rect();
}

void MinimapController::Reset() {
  // Marker objects are destroyed before the lists that refer to them are cleared, and the three
  // dynamic lists are emptied together because they share indexes. Items are not told: one that
  // stays enabled does not register again until its next OnEnable.
  for (const auto& icon : DynamicIcons) {
    if (engine::Image* image = icon.get()) engine::Destroy(image->gameObject());
  }
  for (const auto& icon : StaticIcons) {
    if (engine::Image* image = icon.Image.get()) engine::Destroy(image->gameObject());
  }
  DynamicIcons.clear();
  DynamicPositions.clear();
  DynamicIsMovingVertical.clear();
  StaticIcons.clear();
  FlashingIcons.clear();
  InitFOW();
}

// ---- fog ---------------------------------------------------------------------------------------

void MinimapController::InitFOW() {
  BuildMinimap(*this);
  clearedAreas.clear();
  std::shared_ptr<engine::Texture2D> packed = engine::TextureLibrary::Load("FOW/fullclouds");
  if (packed) {
    // The packed picture is copied because clearing an area writes into fog_, and the library's
    // texture must stay whole for the next reset.
    fog_ = std::make_shared<engine::Texture2D>(packed->width(), packed->height(), engine::TextureFormat::ARGB32);
    fog_->CopyPixelsFrom(*packed);
  } else {
    fog_ = std::make_shared<engine::Texture2D>(kFallbackFogSize, kFallbackFogSize, engine::TextureFormat::ARGB32);
    fog_->SetPixels(std::vector<engine::Color>(static_cast<size_t>(kFallbackFogSize) * kFallbackFogSize, kFallbackFog));
  }
  fog_->SetName("FOW");
  fog_->Apply();
  if (engine::Image* image = FOWTexture.get()) {
    const glm::vec2 pivot = image->rectTransform()->pivot();
    image->SetSprite(engine::Sprite::Create(
        fog_, {0, 0, static_cast<float>(fog_->width()), static_cast<float>(fog_->height())}, pivot));
  }
}

glm::vec2 MinimapController::MapAreaBoundsToMinimap(glm::vec3 point) const {
  // Both axes are mirrored: the terrain's low corner lands at the far end of the texture. With
  // offset 0, size 100 and a width of 256, x = 25 gives 256 - 64 = 192 and x = 100 gives 0.
  // Results are held at 0 from below only; a point before the offset comes out beyond the width,
  // so callers limit that side.
  const float wt = fog_ ? static_cast<float>(fog_->width()) : 0.0f;
  const float ht = fog_ ? static_cast<float>(fog_->height()) : 0.0f;
  const float u = std::min(1.0f, (point.x - TerrainOffset.x) / TerrainSize.x);
  const float v = std::min(1.0f, (point.z - TerrainOffset.z) / TerrainSize.y);
  return {std::max(0.0f, wt - u * wt), std::max(0.0f, ht - v * ht)};
}

void MinimapController::UpdateFOWTexture(float minX, float minZ, float maxX, float maxZ) {
  // InitFOW empties clearedAreas, so it has to run before the new rectangle is stored.
  if (!fog_) InitFOW();
  clearedAreas.emplace_back(minX, minZ, maxX, maxZ);
  const float h = static_cast<float>(fog_->height());
  // Because of the mirroring, the world's maximum corner becomes the low pixel corner a and the
  // minimum corner the high one b. On a terrain of 100 with a 256 wide texture, x from 25 to 50
  // gives b.x = 192 and a.x = 128.
  glm::vec2 a = MapAreaBoundsToMinimap({std::max(TerrainOffset.x, maxX), 0, std::max(TerrainOffset.z, maxZ)});
  glm::vec2 b = MapAreaBoundsToMinimap(
      {std::min(TerrainOffset.x + TerrainSize.x, minX), 0, std::min(TerrainOffset.z + TerrainSize.y, minZ)});
  a = {std::max(0.0f, a.x), std::min(h, a.y)};
  b = {std::max(0.0f, b.x), std::min(h, b.y)};
  // The high corner goes first: SetFOWTexturePixels subtracts the second point from the first to
  // get the block's size.
  SetFOWTexturePixels(b, a);
}

void MinimapController::SetFOWTexturePixels(glm::vec2 from, glm::vec2 to) {
  if (!fog_) InitFOW();
  const float w = static_cast<float>(fog_->width());
  const float h = static_cast<float>(fog_->height());
  const glm::vec2 p{std::max(from.x, 0.0f), std::max(from.y, 0.0f)};
  const glm::vec2 q{std::min(to.x, w), std::min(to.y, h)};
  // Width and height are the first corner minus the second, so 192 and 128 give 64 columns. The
  // two checks that follow shrink a block that would reach past the texture's far edges.
  int c = static_cast<int>(std::floor(p.x - q.x));
  int d = static_cast<int>(std::floor(p.y - q.y));
  if (q.x + static_cast<float>(c) > w) c = static_cast<int>(std::floor(w - q.x));
  if (q.y + static_cast<float>(d) > h) d = static_cast<int>(std::floor(h - q.y));
  // Corners passed in the wrong order end here and leave the fog untouched. A size of zero is let
  // through and writes no pixels.
  if (c < 0 || d < 0) {
    engine::Log::Error("Array for FOW pixels negative size!");
    return;
  }
  const int qx = static_cast<int>(std::floor(q.x));
  const int qy = static_cast<int>(std::floor(q.y));
  // If either size is zero the block is empty and the loop does not run, which also keeps its
  // modulo and division by c from meeting a zero.
  std::vector<engine::Color> block(static_cast<size_t>(c) * static_cast<size_t>(d));
  for (size_t i = 0; i < block.size(); ++i) {
    // The block is stored row by row, so with c = 64 the index 130 is column 3 of row 2. Columns
    // count from 1 and rows from 0.
    const int col = static_cast<int>(i % static_cast<size_t>(c)) + 1;
    const int r = static_cast<int>(i / static_cast<size_t>(c));
    if (col >= kFogEdge && col <= c - kFogEdge && r >= kFogEdge && r <= d - kFogEdge) {
      block[i] = engine::Color{1, 1, 1, 0};
      continue;
    }
    // Edge cells fade the fog's own alpha towards clear; a clear pixel stays clear.
    const engine::Color old = fog_->GetPixel(qx + col, qy + r);
    // The fade grows towards the border: column 3 gives 1 - 3/12 = 0.75. The shares of both axes
    // are added, so a corner cell with 0.75 and 0.5 reaches 1.25 and is capped at 1 when the old
    // alpha is 1.
    float fx = 0;
    if (col < kFogEdge) {
      fx = 1.0f - static_cast<float>(col) / kFogEdge;
    } else if (col > c - kFogEdge) {
      fx = 1.0f - static_cast<float>(c - col) / kFogEdge;
    }
    float fy = 0;
    if (r < kFogEdge) {
      fy = 1.0f - static_cast<float>(r) / kFogEdge;
    } else if (r > d - kFogEdge) {
      fy = 1.0f - static_cast<float>(d - r) / kFogEdge;
    }
    block[i] = engine::Color{old.r, old.g, old.b, std::min(1.0f, (fx + fy) * old.a)};
  }
  if (c > 0 && d > 0) {
    fog_->SetPixels(static_cast<int>(RoundHalfEven(q.x)), static_cast<int>(RoundHalfEven(q.y)), c, d, block);
  }
  fog_->Apply();
}

float MinimapController::FogAlphaAt(float worldX, float worldZ) const {
  // Before the fog texture exists, every point counts as fully covered.
  if (!fog_) return 1.0f;
  const glm::vec2 px = MapAreaBoundsToMinimap({worldX, 0, worldZ});
  // A point on the terrain's low edge maps to the full width, one past the last pixel, so the
  // index is clamped before the read.
  const int x = std::clamp(static_cast<int>(px.x), 0, fog_->width() - 1);
  const int y = std::clamp(static_cast<int>(px.y), 0, fog_->height() - 1);
  return fog_->GetPixel(x, y).a;
}

// ---- markers -----------------------------------------------------------------------------------

glm::vec2 MinimapController::TerrainPointToMinimap(glm::vec3 point, bool isMovingVertical) const {
  // An item that moves vertically is projected along the camera's view direction onto the ground,
  // and its marker goes to the point that was hit. If nothing lies within the ray's length, the
  // item's own position is used.
  if (isMovingVertical) {
    if (PanZoomCamera* cam = Camera()) {
      engine::RaycastHit hit;
      if (engine::Physics::Raycast(point, cam->transform()->forward(), hit, kVerticalRayLength, GroundLayerMask)) {
        point = hit.point;
      }
    }
  }
  const float w = MinimapImageRect.width;
  const float h = MinimapImageRect.height;
  // The result is measured from the map's centre and mirrored like the fog. With a map 300 wide,
  // offset 0 and size 100, x = 25 gives 150 - 75 = 75 and x = 100 gives -150.
  float x = w / 2 - (point.x - TerrainOffset.x) / TerrainSize.x * w;
  float y = h / 2 - (point.z - TerrainOffset.z) / TerrainSize.y * h;
  // Height shifts the marker down by a fifth: a point at height 10 is drawn 2 units lower.
  if (!isMovingVertical) y += -0.2f * point.y;
  return {x, y};
}

glm::vec3 MinimapController::MinimapToTerrainPoint(glm::vec2 local) const {
  const float w = MinimapImageRect.width;
  const float h = MinimapImageRect.height;
  // Until the map's rectangle is known there is nothing to scale by, so the terrain's offset
  // corner is returned instead of dividing by zero.
  if (w <= 0 || h <= 0) return {TerrainOffset.x, 0, TerrainOffset.z};
  // Undoes the mirrored scaling of TerrainPointToMinimap, but not its height shift: on a map of
  // 300 and a terrain of 100, local x = 75 gives (150 - 75) / 300 * 100 = 25.
  return {TerrainOffset.x + (w / 2 - local.x) / w * TerrainSize.x, 0.0f,
          TerrainOffset.z + (h / 2 - local.y) / h * TerrainSize.y};
}

bool MinimapController::HasMarker(const MinimapItem* item) const {
  return std::any_of(StaticIcons.begin(), StaticIcons.end(),
                     [item](const StaticIcon& s) { return s.Item.get() == item; });
}

void MinimapController::AddIcon(MinimapItem* item, bool isStatic, int iconSize, engine::Color color) {
  if (item == nullptr) return;
  // The rectangle is fetched here if it still has no width, since the first marker position below
  // is scaled by it.
  if (MinimapImageRect.width <= 0) {
    if (engine::Image* map = MapImage.get()) MinimapImageRect = map->rectTransform()->rect();
  }
  // One marker per item: a static item enabled again keeps the one it has.
  if (isStatic && HasMarker(item)) return;
  // Dynamic entries store only the item's transform, so that is what identifies a duplicate here.
  if (!isStatic) {
    for (const auto& tracked : DynamicPositions) {
      if (tracked.get() == item->transform()) return;
    }
  }
  engine::Transform* parent = IconParent.get() != nullptr ? IconParent.get() : transform();
  engine::GameObject* go = engine::CreateUiObject(item->gameObject()->name() + "_minimapicon", parent);
  auto* image = go->AddComponent<engine::Image>();
  if (!item->Icon.empty()) image->SetSprite(std::string_view(item->Icon));
  image->SetRaycastTarget(false);
  image->SetColor(color);
  // Sized in screen pixels; the overlay canvas's scale turns them into its own units.
  const float s = static_cast<float>(engine::Screen::width()) * (1.0f / 1024.0f) * static_cast<float>(iconSize);
  engine::RectTransform* rt = image->rectTransform();
  rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rt->SetSizeDelta({s, s});
  // The first position ignores vertical movement. For a dynamic item the controller's Update
  // replaces it, using the item's own flag.
  rt->SetAnchoredPosition(TerrainPointToMinimap(item->transform()->position(), false));
  if (isStatic) {
    StaticIcons.push_back({item, image});
  } else {
    // These three lists are parallel: entry i in each belongs to the same marker, so they must
    // grow and shrink together.
    DynamicIcons.emplace_back(image);
    DynamicPositions.emplace_back(item->transform());
    DynamicIsMovingVertical.push_back(item->IsMovingVertical);
  }
}

void MinimapController::StartFlash(MinimapItem* item) {
  // Only static markers are searched, so a dynamic item adds no flashing entry.
  for (const StaticIcon& s : StaticIcons) {
    if (s.Item.get() == item) FlashingIcons.push_back({s.Image, s.Item, 0.0f, false});
  }
}

void MinimapController::StopFlash(MinimapItem* item) {
  // The search runs from the newest entry and removes one. The standard colour is restored first,
  // as the marker could otherwise stay in its warning colour. A reverse iterator's base lies one
  // element further on, hence the step before erasing.
  for (auto it = FlashingIcons.rbegin(); it != FlashingIcons.rend(); ++it) {
    if (it->Item.get() != item) continue;
    if (engine::Image* image = it->ImageOnMap.get()) image->SetColor(item->StandardColor);
    FlashingIcons.erase(std::next(it).base());
    return;
  }
}

// ---- per frame ---------------------------------------------------------------------------------

void MinimapController::Update() {
  SubscribeToPlanetLoads();
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr || !system->IsPlanetLoaded()) return;
  DrawCam();
  const float halfFog = fog_ ? static_cast<float>(fog_->width()) / 2 : 0.0f;
  for (size_t i = DynamicPositions.size(); i-- > 0;) {
    engine::Transform* tracked = DynamicPositions[i].get();
    // The tracked object is gone, so its marker is destroyed and the same index removed from all
    // three lists. The pass then stops, and entries with lower indexes wait for the next frame.
    if (tracked == nullptr) {
      if (engine::Image* image = DynamicIcons[i].get()) engine::Destroy(image->gameObject());
      DynamicIcons.erase(DynamicIcons.begin() + static_cast<std::ptrdiff_t>(i));
      DynamicPositions.erase(DynamicPositions.begin() + static_cast<std::ptrdiff_t>(i));
      DynamicIsMovingVertical.erase(DynamicIsMovingVertical.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
    engine::Image* image = DynamicIcons[i].get();
    if (image == nullptr) continue;
    const glm::vec2 at = TerrainPointToMinimap(tracked->position(), DynamicIsMovingVertical[i]);
    image->rectTransform()->SetAnchoredPosition(at);
    image->gameObject()->SetActive(std::abs(at.x) <= halfFog && std::abs(at.y) <= halfFog);
  }
  const float dt = engine::Time::deltaTime();
  for (FlashingIcon& icon : FlashingIcons) {
    icon.timer += dt;
    // The colour flips on the first frame that reaches the interval, and the excess is dropped:
    // with an interval of 0.5 and frames of 0.2 it flips after 0.6. Entries whose item or image is
    // gone stay in the list but do nothing.
    if (icon.timer < flashInterval) continue;
    icon.timer = 0;
    MinimapItem* item = icon.Item.get();
    engine::Image* image = icon.ImageOnMap.get();
    if (item == nullptr || image == nullptr) continue;
    icon.Flashed = !icon.Flashed;
    image->SetColor(icon.Flashed ? item->WarningColor : item->StandardColor);
  }
}

void MinimapController::DrawCam() {
  PanZoomCamera* cam = Camera();
  engine::Transform* marker = CamTransformImage.get();
  // A zoom limit of zero would be divided by when the scale is computed, so the marker is left
  // alone until the limit is known.
  if (cam == nullptr || marker == nullptr || cam->CamZoomMax() == 0) return;
  const glm::vec3 c = cam->transform()->position();
  const float zoom = cam->CamZoom();
  // A view held past the zoom limit (the first planet's intro shows the whole base) would reach
  // past the map: the marker hides until the view is back within the limit.
  const bool withinLimit = zoom <= cam->CamZoomMax() + cam->camOverzoomMargin;
  if (marker->gameObject()->activeSelf() != withinLimit) marker->gameObject()->SetActive(withinLimit);
  if (!withinLimit) return;
  if (engine::RectTransform* rt = engine::GetRectTransform(marker->gameObject())) {
    // The camera's height is taken off its z, which moves the marker up the map, and the zoom
    // stands in for the height, which lowers it again by 0.2 per unit.
    rt->SetAnchoredPosition(TerrainPointToMinimap({c.x, zoom, CamTransformOffsetY + c.z - c.y}, false));
  }
  // At the zoom limit the marker has 0.9 of its built size, at half of it 0.45.
  const float scale = 0.9f * zoom / cam->CamZoomMax();
  marker->SetLocalScale({scale, scale, scale});
}

void MinimapController::OnPointerClick(engine::PointerEventData& e) {
  PanZoomCamera* cam = Camera();
  engine::Image* map = MapImage.get();
  if (cam == nullptr || map == nullptr || cam->IsInputLocked()) return;
  glm::vec2 local;
  if (!map->rectTransform()->ScreenPointToLocal(e.position, local)) return;
  // The map's rectangle is centred on its pivot, as the marker positions are.
  const engine::Rect r = map->rectTransform()->rect();
  // A rectangle starting at -150 with width 300 has its centre at 0 and needs no shift; one
  // starting at -300 has it at -150, so 150 is added. MinimapToTerrainPoint expects a point
  // measured from the centre.
  local -= glm::vec2(r.x + r.width / 2, r.y + r.height / 2);
  cam->FocusOnObject(MinimapToTerrainPoint(local), tapFocusSeconds, false, -1, false, nullptr);
}

void MinimapController::describe(engine::Fields& f) {
  // Only the references and settings are listed. The fog, the cleared areas and the marker lists
  // are built while running and are not described here.
  f("MapImage", MapImage)("FOWTexture", FOWTexture)("IconParent", IconParent)("CamTransformImage", CamTransformImage)(
      "TerrainSize", TerrainSize)("TerrainOffset", TerrainOffset)("CamTransformOffsetY", CamTransformOffsetY)(
      "flashInterval", flashInterval);
}

// ---- MinimapItem -------------------------------------------------------------------------------

void MinimapItem::Awake() {
  planetLoadedEvent = false;
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    // The event only sets a flag. The marker itself is added in Update, where a map that is not
    // available yet can simply be tried again on the next frame.
    planetLoaded_ = system->OnPlanetLoaded.Subscribe([this](bool) { planetLoadedEvent = true; });
  }
}

void MinimapItem::OnEnable() {
  isFlashing = false;
  KorvelSystem* system = KorvelSystem::Instance();
  // The load state is read again on each enable, so an item enabled after the load does not wait
  // for an event that has already passed.
  planetLoadedEvent = system != nullptr && system->IsPlanetLoaded();
  // Update will register the item again, and AddIcon ignores it if its marker is still there.
  iconAdded = false;
}

void MinimapItem::OnDestroy() { planetLoaded_ = {}; }

MinimapController* MinimapItem::Minimap() {
  // The controller is cached and looked up again whenever the reference is empty, so this keeps
  // returning null until a minimap exists.
  if (minimap.get() == nullptr) minimap = CurrentMinimap();
  return minimap.get();
}

void MinimapItem::Update() {
  if (!planetLoadedEvent) return;
  MinimapController* map = Minimap();
  if (map == nullptr) return;
  if (!iconAdded) {
    // The marker must be added before the flash request below is handled, because StartFlash looks
    // for it among the static icons.
    map->AddIcon(this, Static, IconSize, StandardColor);
    iconAdded = true;
  }
  if (shouldStartFlashing) {
    isFlashing = true;
    map->StartFlash(this);
    shouldStartFlashing = false;
  }
}

void MinimapItem::StartFlashing() {
  if (isFlashing) return;
  // This only records the request; Update passes it on once the planet is loaded and the map is
  // found. Calls made while the item already flashes change nothing.
  shouldStartFlashing = true;
}

void MinimapItem::StopFlashing() {
  if (!isFlashing) return;
  isFlashing = false;
  if (MinimapController* map = Minimap()) map->StopFlash(this);
}

void MinimapItem::describe(engine::Fields& f) {
  f("Icon", Icon)("Static", Static)("IsMovingVertical", IsMovingVertical)("IconSize", IconSize)(
      "StandardColor", StandardColor)("WarningColor", WarningColor);
}

// ---- layout ------------------------------------------------------------------------------------

void BuildMinimap(MinimapController& minimap) {
  // Awake, InitScaling and InitFOW all call this, and whichever comes first builds the widgets. A
  // MapImage supplied by the scene counts as built, so the other references must then come from
  // the scene as well.
  if (minimap.MapImage) return;
  engine::Transform* root = minimap.transform();
  if (engine::RectTransform* rt = engine::GetRectTransform(minimap.gameObject())) {
    // Anchor and pivot both sit in the bottom right corner, so the corner offset keeps the map 24
    // units in from both edges.
    rt->SetAnchors({1, 0}, {1, 0});
    rt->SetPivot({1, 0});
    rt->SetAnchoredPosition(kMapCorner);
    rt->SetSizeDelta(kMapSize);
  }
  engine::GameObject* map = screen::Fill("MapImage", root);
  minimap.MapImage = screen::AddImage(map, engine::Color::White());
  // Fog, icons and camera marker are created in this order under the map so that markers lie over
  // the fog and the camera marker over them.
  engine::GameObject* fog = screen::Fill("FOWTexture", map->transform());
  minimap.FOWTexture = screen::AddImage(fog, engine::Color::White(), nullptr, false);
  engine::GameObject* icons = screen::Fill("Icons", map->transform());
  minimap.IconParent = icons->transform();
  // This is the size at scale 1, 90 by 60; DrawCam scales it with the zoom.
  engine::GameObject* cam = screen::Node("CamTransformImage", map->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                         {kMapSize.x * 0.3f, kMapSize.y * 0.2f});
  screen::AddImage(cam, kCameraMarker, nullptr, false);
  minimap.CamTransformImage = cam->transform();
}

// ---- --state -----------------------------------------------------------------------------------

void AddPlanetScreensState(engine::Json& state) {
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return;
  if (const MinimapController* map = CurrentMinimap()) {
    engine::Json cleared = engine::Json::array();
    for (const glm::vec4& r : map->clearedAreas) {
      // Each rectangle is stored as min x, min z, max x, max z, and only its centre is sampled.
      // The exact comparison with zero works because fully cleared cells are written with alpha 0.
      const float alpha = map->FogAlphaAt((r.x + r.z) / 2, (r.y + r.w) / 2);
      cleared.push_back({{"min", {r.x, r.y}}, {"max", {r.z, r.w}}, {"clear", alpha == 0.0f}});
    }
    engine::Json flashing = engine::Json::array();
    for (const auto& icon : map->FlashingIcons) {
      if (const MinimapItem* item = icon.Item.get())
        flashing.push_back(engine::detail::ReferencePath(item->gameObject()));
    }
    state["minimap"] = {{"clearedAreas", cleared}, {"flashing", flashing}};
  }
  const auto* popups = dynamic_cast<const PopupManager*>(system->Popups.component());
  // The minimap part has been written by now; without a popup manager only the two popup entries
  // are left out.
  if (popups == nullptr) return;
  engine::Json queue = engine::Json::array();
  for (const auto& entry : popups->PopupQueue()) {
    queue.push_back(entry.QType == PopupManager::QueueablePopupType::AreaUnlocked ? "AreaUnlock" : "Unlocked");
  }
  state["popupQueue"] = queue;
  const PlanetSelectionPopupController* selection = popups->PlanetSelectionPopup.get();
  const bool open = popups->GetCurrentPopup() == PopupType::PlanetSelection;
  engine::Json choices = engine::Json::array();
  // Choices are listed only while the popup is the current one. Otherwise the entry is still
  // written, with open false and an empty list.
  if (selection != nullptr && open) {
    for (const auto& choice : selection->Choices()) choices.push_back(choice);
  }
  state["planetSelection"] = {{"open", open}, {"choices", choices}};
}

}  // namespace korvel
