#include "content/mappers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/component_registry.h"
#include "engine/core/object_refs.h"

namespace korvel {

KORVEL_REGISTER_COMPONENT(korvel::ColorManager);
KORVEL_REGISTER_COMPONENT(korvel::ArtifactColorRarityMapper);
KORVEL_REGISTER_COMPONENT(korvel::ArtifactImageMapper);
KORVEL_REGISTER_COMPONENT(korvel::ResourcePrefabMapper);

void ColorManager::describe(engine::Fields& f) {
  f("Action", Action)("ActionInactive", ActionInactive)("KorvelBlueLight", KorvelBlueLight)(
      "KorvelBlueDark", KorvelBlueDark)("KorvelBlueSuperDark", KorvelBlueSuperDark)(
      "KorvelBackground", KorvelBackground)("OverchargeFuelBar", OverchargeFuelBar)("NormalText", NormalText)(
      "DisabledButton", DisabledButton)("DisabledButtonLabel", DisabledButtonLabel)("WarningRed", WarningRed)(
      "SemiWarningOrange", SemiWarningOrange)("OkayishYellow", OkayishYellow)("GoodGreen", GoodGreen)(
      "UIGold", UIGold)("UIToggleSwitchGreen", UIToggleSwitchGreen)(
      "UIToggleSwitchWhite", UIToggleSwitchWhite)("OutlineNormal", OutlineNormal)(
      "OutlineOvercharging", OutlineOvercharging)("GemPink", GemPink);
}

engine::Color ArtifactColorRarityMapper::GetColor(ArtifactRarity rarity) const {
  const int i = static_cast<int>(rarity);
  if (i < 0 || static_cast<size_t>(i) >= ArtifactColors.size()) return engine::Color::White();
  return ArtifactColors[static_cast<size_t>(i)];
}

void ArtifactColorRarityMapper::describe(engine::Fields& f) { f("ArtifactColors", ArtifactColors); }

void ArtifactImageMapper::Start() {
  // An id without an icon entry is left unmapped; a repeated id keeps its first icon.
  const size_t n = std::min(ArtifactMappingID.size(), ArtifactMappingImage.size());
  for (size_t i = 0; i < n; ++i) {
    ArtifactToImage.try_emplace(ArtifactMappingID[i], ArtifactMappingImage[i]);
  }
}

const std::string& ArtifactImageMapper::GetArtifactImage(ArtifactId id) const {
  static const std::string kNone;
  auto it = ArtifactToImage.find(id);
  return it == ArtifactToImage.end() ? kNone : it->second;
}

void ArtifactImageMapper::describe(engine::Fields& f) {
  f("ArtifactMappingID", ArtifactMappingID)("ArtifactMappingImage", ArtifactMappingImage);
}

namespace {

const engine::Template* FindItem(const std::vector<ResourceType>& mapped,
                                 const std::vector<engine::Template>& items, ResourceType resource) {
  for (size_t i = 0; i < mapped.size(); ++i) {
    if (mapped[i] != resource) continue;
    // Only the first position counts, even when its item slot is empty.
    if (i >= items.size() || !items[i].valid()) return nullptr;
    return &items[i];
  }
  return nullptr;
}

}  // namespace

const engine::Template* ResourcePrefabMapper::GetResourcePrefab(ResourceType resource) const {
  return FindItem(MappedResources, ResourcePrefabs, resource);
}

const engine::Template* ResourcePrefabMapper::GetBoostedResourcePrefab(ResourceType resource) const {
  return FindItem(MappedResources, BoostedResourcePrefabs, resource);
}

void ResourcePrefabMapper::describe(engine::Fields& f) {
  f("MappedResources", MappedResources)("ResourcePrefabs", ResourcePrefabs)("BoostedResourcePrefabs",
                                                                            BoostedResourcePrefabs);
}

}  // namespace korvel

namespace engine {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadHexColor(std::string_view text, Color& out) {
  if (text.empty() || text[0] != '#') return false;
  text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return false;
  float channels[4] = {0, 0, 0, 1};
  for (size_t c = 0; c < text.size() / 2; ++c) {
    const int hi = HexDigit(text[2 * c]);
    const int lo = HexDigit(text[2 * c + 1]);
    if (hi < 0 || lo < 0) return false;
    channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = Color(channels[0], channels[1], channels[2], channels[3]);
  return true;
}

}  // namespace

bool JsonCodec<korvel::SceneColor>::read(const Json& j, korvel::SceneColor& out, JsonReader& r) {
  if (j.is_string()) {
    Color c;
    if (!ReadHexColor(j.get_ref<const std::string&>(), c)) {
      r.fail("expected colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      return false;
    }
    out = c;
    return true;
  }
  float* channels[4] = {&out.r, &out.g, &out.b, &out.a};
  if (j.is_array()) {
    if (j.size() != 3 && j.size() != 4) {
      r.fail("expected 3 or 4 colour channels");
      return false;
    }
    Color c;
    float* target[4] = {&c.r, &c.g, &c.b, &c.a};
    for (size_t i = 0; i < j.size(); ++i) {
      JsonReader::Scope scope(r, i);
      if (!ReadValue(j[i], *target[i], r)) return false;
    }
    out = c;
    return true;
  }
  if (j.is_object()) {
    static const char* const kNames[4] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
      auto it = j.find(kNames[i]);
      if (it == j.end() || it->is_null()) continue;
      JsonReader::Scope scope(r, kNames[i]);
      if (!ReadValue(*it, *channels[i], r)) return false;
    }
    return true;
  }
  r.fail("expected colour");
  return false;
}

void JsonCodec<korvel::SceneColor>::write(Json& j, const korvel::SceneColor& v, JsonWriter& w) {
  j = Json::object();
  WriteValue(j["r"], v.r, w);
  WriteValue(j["g"], v.g, w);
  WriteValue(j["b"], v.b, w);
  WriteValue(j["a"], v.a, w);
}

}  // namespace engine
