#include "engine/render/world_view.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/sprites.h"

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

// Muted hues that read well on the dark ground.
Color KindColor(const std::string& kind) { return ColorFromName(kind, 0.5f, 0.85f); }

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
