#include "engine/render/world_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine::render {

namespace {

struct Rules {
  int next = 1;
  std::vector<std::pair<int, StyleRule>> list;
};

Rules& R() {
  static Rules r;
  return r;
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
  return k.empty() ? name : k;
}

Color KindColor(const std::string& kind) {
  uint32_t h = 2166136261u;
  for (unsigned char c : kind) {
    h ^= c;
    h *= 16777619u;
  }
  // Muted hues that read well on the dark ground.
  float hue = static_cast<float>(h % 360u) / 60.0f;
  float s = 0.5f, v = 0.85f;
  float c = v * s, x = c * (1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f)), m = v - c;
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  return {r + m, g + m, b + m, 1.0f};
}

ShapeStyle StyleFor(const GameObject& object, bool small) {
  ShapeStyle style;
  std::string kind = KindOf(object.name());
  style.color = KindColor(kind);
  style.label = object.name();
  style.shape = small ? ShapeStyle::Shape::Square : ShapeStyle::Shape::Box;
  if (small) style.label.clear();
  // A copy: a rule may add or remove rules.
  auto rules = R().list;
  for (const auto& [id, rule] : rules) {
    ShapeStyle s = style;
    if (rule(object, s)) return s;
  }
  return style;
}

}  // namespace engine::render
