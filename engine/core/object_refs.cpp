/*
 * Turns JSON references into objects and templates, and turns those back into text. Reading first
 * reduces the accepted JSON forms to one string, then gives it to the active builder while a scene
 * is being built, or searches without one otherwise. JSON of the wrong shape fails the reader,
 * whereas a well-formed reference that finds nothing outside a build only logs a warning and
 * leaves the result empty.
 */
#include "engine/core/object_refs.h"

#include "engine/core/detail/scene_ops.h"
#include "engine/core/detail/world.h"
#include "engine/core/log.h"

namespace engine::detail {

namespace {
// Outside scene building: a path from the roots of the loaded scenes, inactive objects included.
Object* FindLoadedPath(const std::string& path) {
  World* w = CurrentWorld();
  if (w == nullptr) return nullptr;
  const size_t slash = path.find('/');
  // Without a slash the position is npos and substr takes the whole text: "Hall" gives first
  // "Hall" and an empty rest, "Hall/Door/Key" gives "Hall" and "Door/Key".
  const std::string first = path.substr(0, slash);
  const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  std::vector<SceneRecord*> scenes = w->LoadedScenes();
  if (SceneRecord* d = w->FindScene(w->dontDestroyScene)) scenes.push_back(d);
  for (SceneRecord* s : scenes) {
    for (GameObject* r : s->roots()) {
      if (r->name() != first) continue;
      if (rest.empty()) return r;
      // A root lacking the rest of the path is passed over, since another root may have the same
      // name.
      if (Transform* t = r->transform()->Find(rest)) return t->gameObject();
    }
  }
  return nullptr;
}

// Reduces each form to one text: {"id":"door"} becomes "#door", {"path":"A/B"} becomes "A/B", and
// null becomes empty, meaning no reference. A string id wins over a path; an id of another type is
// ignored and the path is tried.
bool ReferenceText(const Json& j, JsonReader& r, std::string& out) {
  if (j.is_null()) {
    out.clear();
    return true;
  }
  if (j.is_string()) {
    out = j.get<std::string>();
    return true;
  }
  if (j.is_object()) {
    if (auto it = j.find("id"); it != j.end() && it->is_string()) {
      // Built in two steps: g++ 12 misreports `"#" + temporary` under -O2 (-Wrestrict).
      out.assign(1, '#');
      out += it->get_ref<const std::string&>();
      return true;
    }
    if (auto it = j.find("path"); it != j.end() && it->is_string()) {
      out = it->get<std::string>();
      return true;
    }
  }
  r.fail("expected a reference: \"#id\", a path of names, or null");
  return false;
}
}  // namespace

// True means the JSON had an acceptable form, not that a target was found, so callers must still
// check `out` for null.
bool ResolveObjectReference(const Json& j, JsonReader& r, Object*& out) {
  out = nullptr;
  std::string text;
  if (!ReferenceText(j, r, text)) return false;
  if (text.empty()) return true;
  if (Builder* b = ActiveBuilder()) {
    out = b->ResolvePath(text, r);
    return true;
  }
  // Ids are looked up only through a builder; here the reference stays null with a warning.
  if (text[0] == '#') {
    Log::Warn("Reference \"" + text + "\" by id outside a scene load (member \"" + r.path() + "\")");
    return true;
  }
  out = FindLoadedPath(text);
  if (out == nullptr) Log::Warn("Reference \"" + text + "\" not found (member \"" + r.path() + "\")");
  return true;
}

bool ResolveTemplateReference(const Json& j, JsonReader& r, Template& out) {
  std::string text;
  if (j.is_object()) {
    auto it = j.find("template");
    if (it == j.end() || !it->is_string()) return r.fail("expected a template: \"@Name\" or \"@File#Name\""), false;
    text = it->get<std::string>();
    // The file goes in front: template "Orc" with file "units" gives "units#Orc", the same form as
    // the string "@units#Orc" once its "@" is removed.
    if (auto f = j.find("file"); f != j.end() && f->is_string()) text = f->get<std::string>() + "#" + text;
  } else if (j.is_null()) {
    out = Template();
    return true;
  } else if (j.is_string()) {
    text = j.get<std::string>();
  } else {
    return r.fail("expected a template: \"@Name\" or \"@File#Name\""), false;
  }
  if (!text.empty() && text[0] == '@') text.erase(0, 1);
  // Cleared only after the shape checks, so malformed input leaves the caller's template
  // untouched.
  out = Template();
  if (text.empty()) return true;
  if (Builder* b = ActiveBuilder()) {
    b->ResolveTemplate(text, out);
    return true;
  }
  if (!ResolveTemplateIn(nullptr, text, out)) {
    Log::Warn("Template \"" + text + "\" not found (member \"" + r.path() + "\")");
  }
  return true;
}

std::string ReferencePath(const Object* target) {
  if (target == nullptr) return {};
  const GameObject* go = dynamic_cast<const GameObject*>(target);
  // A component is written as its object's path, so the text does not say which component was
  // meant.
  if (go == nullptr) {
    if (const auto* c = dynamic_cast<const Component*>(target)) go = c->gameObject();
  }
  return go ? go->transform()->path() : std::string();
}

// Yields "@Orc", or "@units#Orc" when a file is set, both of which ResolveTemplateReference reads
// back.
std::string TemplateReferenceText(const Template& t) {
  if (!t.valid()) return {};
  return "@" + (t.file().empty() ? t.name() : t.file() + "#" + t.name());
}

void WarnReferenceType(const Json& j, JsonReader& r, const std::string& wanted) {
  Log::Warn("Reference " + j.dump() + " has no " + wanted + " (member \"" + r.path() + "\")");
}

}  // namespace engine::detail
