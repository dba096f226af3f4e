/*
 * Works out how a scene object looks by refining one ShapeStyle in stages. StyleFor starts with a
 * colour and label from the object's name, StyleFromMaterial overwrites parts of it by the
 * material's folder, and the registered rules then get the result in order. The rules sit in one
 * list shared by all callers, which AddStyleRule, RemoveStyleRule and ClearStyleRules change.
 */
#include "engine/render/world_view.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/image_folder.h"
#include "engine/ui/sprites.h"
#include "engine/world/renderer.h"

namespace engine::render {

namespace {

struct Rules {
  // Clearing the list does not reset this, so an old id can't remove a newer rule.
  int next = 1;
  std::vector<std::pair<int, StyleRule>> list;
};

Rules& R() {
  static Rules r;
  return r;
}

// The packed image of a path when the image folder lists it, with its colour.
bool ListedIcon(const std::string& path, ShapeStyle& style) {
  const PackedImageInfo* info = FindPackedImage(path);
  if (info == nullptr) return false;
  style.icon = path;
  style.color = info->color;
  return true;
}

std::string StripSuffix(std::string name, std::string_view suffix) {
  // Strictly longer, so a name that is nothing but the suffix stays whole instead of becoming
  // empty.
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    name.resize(name.size() - suffix.size());
  }
  return name;
}

}  // namespace

int AddStyleRule(StyleRule rule) {
  int id = R().next++;
  R().list.emplace_back(id, std::move(rule));
  return id;
}

void RemoveStyleRule(int id) {
  auto& l = R().list;
  l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& e) { return e.first == id; }), l.end());
}

void ClearStyleRules() { R().list.clear(); }

std::string KindOf(const std::string& name) {
  std::string k = name;
  // Trailing " (n)", digits, underscores and spaces mark copies of one kind.
  while (!k.empty()) {
    char c = k.back();
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ' ' || c == '_' || c == '-') {
      k.pop_back();
    } else {
      break;
    }
  }
  // A name made only of stripped characters, such as "(12)", comes back unchanged, so a kind is
  // empty only for an empty name.
  return k.empty() ? name : k;
}

// Muted hues that read well on the dark ground.
Color KindColor(const std::string& kind) { return ColorFromName(kind, 0.5f, 0.85f); }

bool StyleFromMaterial(const std::string& material, bool small, ShapeStyle& style) {
  // Splits at the first slash only: "Items/a/b" gives folder "Items" and name "a/b".
  const size_t slash = material.find('/');
  if (slash == std::string::npos) return false;
  const std::string folder = material.substr(0, slash), name = material.substr(slash + 1);
  if (folder == "Backgrounds" || folder == "Parts") {
    style.shape = ShapeStyle::Shape::Hidden;
  } else if (folder == "Ground") {
    style.shape = ShapeStyle::Shape::Ground;
    style.color = Color(0.20f, 0.19f, 0.17f, 1.0f);
    style.label.clear();
  } else if (folder == "Effects") {
    style.shape = ShapeStyle::Shape::Veil;
    style.color = Color(0.80f, 0.83f, 0.88f, 0.35f);
    style.label.clear();
  } else if (folder == "Slots") {
    style.shape = ShapeStyle::Shape::Plot;
    style.color = Color(0.55f, 0.62f, 0.70f, 1.0f);
  } else if (folder == "Items") {
    style.shape = ShapeStyle::Shape::Square;
    style.squarePixels = 16;
    style.worldSize = 1.6f;
    style.label.clear();
    // "Items/GemBoosted" looks up "ResIcons/Gem". If that is not listed, the icon and colour stay
    // as the caller set them.
    ListedIcon("ResIcons/" + StripSuffix(name, "Boosted"), style);
  } else if (folder == "Sites") {
    style.shape = ShapeStyle::Shape::Disc;
    style.height = 0.3f;
    ListedIcon("ResIcons/" + name, style);
    // Must follow ListedIcon, which replaces the whole colour, alpha included.
    style.color.a = 0.55f;
  } else if (folder == "Buildings") {
    style.shape = small ? ShapeStyle::Shape::Square : ShapeStyle::Shape::Box;
    if (small) style.squarePixels = 14;
    if (!small) style.label = name;
    ListedIcon("BuildingIcons/" + name, style);
  } else {
    return false;
  }
  return true;
}

ShapeStyle StyleFor(const GameObject& object, bool small) {
  ShapeStyle style;
  std::string kind = KindOf(object.name());
  style.color = KindColor(kind);
  style.label = object.name();
  style.shape = small ? ShapeStyle::Shape::Square : ShapeStyle::Shape::Box;
  if (small) style.label.clear();
  // The result can be ignored: an unknown folder returns false before changing the style, so the
  // name-based look stands.
  if (const Renderer* r = object.GetComponent<Renderer>()) StyleFromMaterial(r->materialName(), small, style);
  // A copy: a rule may add or remove rules.
  auto rules = R().list;
  for (const auto& [id, rule] : rules) {
    // Each rule edits its own copy, so changes by a rule that returns false never reach the next
    // rule or the default.
    ShapeStyle s = style;
    if (rule(object, s)) return s;
  }
  return style;
}

}  // namespace engine::render
