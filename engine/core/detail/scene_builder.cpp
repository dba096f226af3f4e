/*
 * Turns scene JSON into objects in two passes. BuildRoot and BuildTemplate walk the nodes through
 * BuildNode, which creates objects, sets their members, adds components and queues their "fields"
 * in reads_. ReadFields must follow once all objects exist, because a field may refer to an object
 * built later. While it runs, ActiveBuilder() returns this builder, and current_ holds the scope
 * in which ResolvePath and ResolveTemplate look names up. Bad input is logged, and the build goes
 * on with what remains usable.
 */
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "engine/core/component_registry.h"
#include "engine/core/detail/scene_ops.h"
#include "engine/core/detail/world.h"
#include "engine/core/log.h"

namespace engine::detail {

namespace {
Builder* g_activeBuilder = nullptr;

// A root has depth 0, so depth 64 is still built and 65 is refused. An instance node uses up one
// more level for its template's root. The limit also ends a template that contains an instance of
// itself, which would otherwise recurse without end.
constexpr int kMaxNesting = 64;

// Numbers beyond the float range are refused: converting them would be undefined.
bool ReadFloat(const Json& j, float& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  // Written as a negated <= so that NaN, which fails any comparison, is refused too.
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
  out = static_cast<float>(d);
  return true;
}

// Writes out only after all three numbers were read, so a failed read leaves the caller's value as
// it was.
bool ReadVec3(const Json& j, glm::vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  glm::vec3 v(0.0f);
  for (size_t i = 0; i < 3; ++i) {
    if (!ReadFloat(j[i], v[static_cast<int>(i)])) return false;
  }
  out = v;
  return true;
}

bool ReadQuat(const Json& j, glm::quat& out) {
  if (!j.is_array() || j.size() != 4) return false;
  float v[4];
  for (size_t i = 0; i < 4; ++i) {
    if (!ReadFloat(j[i], v[i])) return false;
  }
  // The file order is x, y, z, w, while this glm constructor takes w first.
  const glm::quat q(v[3], v[0], v[1], v[2]);
  // A quaternion of zero length, such as [0, 0, 0, 0], has no direction to normalize.
  if (!(glm::length(q) > 1e-12f)) return false;
  out = glm::normalize(q);
  return true;
}

// The result points into node and lives only as long as that JSON does. Null stands for both a
// missing member and one of another type.
const std::string* StringMember(const Json& node, const char* key) {
  auto it = node.find(key);
  if (it == node.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}
}  // namespace

Builder* ActiveBuilder() { return g_activeBuilder; }

Builder::Builder(World& world, int sceneId, std::string label)
    : world_(world), sceneId_(sceneId), label_(std::move(label)) {}

Builder::~Builder() = default;

// Scopes sit behind unique_ptr, so the returned pointer stays valid while scopes_ grows; queued
// reads rely on that until ReadFields is done.
Scope* Builder::NewScope(std::shared_ptr<const SceneDocument> doc, bool isTemplate, std::string label) {
  auto s = std::make_unique<Scope>();
  s->doc = std::move(doc);
  s->isTemplate = isTemplate;
  s->label = std::move(label);
  scopes_.push_back(std::move(s));
  return scopes_.back().get();
}

void Builder::Problem(const std::string& what) { Log::Error("Scene \"" + label_ + "\": " + what); }

GameObject* Builder::BuildRoot(const Json& node, Scope* scope) {
  GameObject* go = BuildNode(node, nullptr, scope, 0);
  if (go != nullptr) scope->roots.push_back(go);
  return go;
}

GameObject* Builder::BuildTemplate(const TemplateData& t) {
  Scope* scope = NewScope(t.doc, true, t.name);
  GameObject* go = BuildNode(*t.node, nullptr, scope, 0);
  // Setting the root after the build is early enough: paths are resolved in ReadFields, not while
  // nodes are built.
  scope->templateRoot = go;
  return go;
}

// Handles two kinds of node. One with "instance" builds the named template in a scope of its own
// and then applies the node's members, components, overrides and children on top; any other node
// becomes a new object. Null means that this node gave no object; a caller looping over children
// ignores it and goes on with the siblings.
GameObject* Builder::BuildNode(const Json& node, Transform* parent, Scope* scope, int depth) {
  const std::string parentPath = parent ? parent->path() + "/" : std::string();
  if (depth > kMaxNesting) {
    Problem("objects nested too deeply under \"" + parentPath + "\"");
    return nullptr;
  }
  if (!node.is_object()) {
    Problem("an entry under \"" + parentPath + "\" is not an object");
    return nullptr;
  }

  if (node.contains("instance")) {
    const std::string* name = StringMember(node, "instance");
    if (name == nullptr) {
      Problem("\"instance\" under \"" + parentPath + "\" must name a template");
      return nullptr;
    }
    const std::string* file = StringMember(node, "file");
    Template t;
    // Instance "Door" with file "Props" becomes "Props#Door"; without a file it stays "Door" and
    // is looked up in the current document.
    const std::string ref = file ? *file + "#" + *name : *name;
    if (!ResolveTemplateIn(scope->doc, ref, t)) {
      Problem("template \"" + ref + "\" not found (under \"" + parentPath + "\")");
      return nullptr;
    }
    // A fresh scope for each instance keeps ids inside a template apart when the template is used
    // several times.
    Scope* inner = NewScope(t.data()->doc, true, t.name());
    GameObject* go = BuildNode(*t.data()->node, parent, inner, depth + 1);
    if (go == nullptr) return nullptr;
    inner->templateRoot = go;
    const std::string where = parentPath + (StringMember(node, "name") ? *StringMember(node, "name") : go->name());
    ApplyObjectMembers(go, node, where);
    // The instance's own id belongs to the surrounding scope, where its neighbours can refer to
    // it. Components and overrides listed on the node get that outer scope too, so their
    // references resolve outside the template.
    if (const std::string* id = StringMember(node, "id")) scope->ids[*id] = go;
    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
      for (const Json& c : *it) AddComponentNode(go, c, scope, where);
    }
    // Overrides come after the node's extra components, so they can address those, but before its
    // extra children, which an override path therefore cannot reach.
    if (auto it = node.find("overrides"); it != node.end()) {
      if (it->is_array()) {
        for (const Json& ov : *it) ApplyOverride(go, ov, scope, where);
      } else {
        Problem("\"overrides\" of \"" + where + "\" must be a list");
      }
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array()) {
      for (const Json& child : *it) BuildNode(child, go->transform(), scope, depth + 1);
    }
    return go;
  }

  const std::string* nameMember = StringMember(node, "name");
  std::string name = nameMember ? *nameMember : std::string("GameObject");
  const std::string where = parentPath + name;
  // Only a root is created held. Its descendants stay inactive through it, so no Awake runs before
  // the root is released.
  GameObject* go = world_.NewObject(name, parent, sceneId_, parent == nullptr);
  // Counts the objects inside templates as well, so an instance of a three-object template adds 3
  // here but 1 in CountNodes.
  ++builtNodes_;
  ApplyObjectMembers(go, node, where);
  if (const std::string* id = StringMember(node, "id")) {
    if (scope->ids.count(*id) != 0) Problem("id \"" + *id + "\" is used twice (\"" + where + "\")");
    // On a duplicate id the later object replaces the earlier one.
    scope->ids[*id] = go;
  }
  if (auto it = node.find("components"); it != node.end()) {
    if (it->is_array()) {
      for (const Json& c : *it) AddComponentNode(go, c, scope, where);
    } else {
      Problem("\"components\" of \"" + where + "\" must be a list");
    }
  }
  if (auto it = node.find("children"); it != node.end()) {
    if (it->is_array()) {
      for (const Json& child : *it) BuildNode(child, go->transform(), scope, depth + 1);
    } else {
      Problem("\"children\" of \"" + where + "\" must be a list");
    }
  }
  return go;
}

// Shared by plain nodes, instances and overrides. A member that is absent leaves the current value
// alone, which is how an instance keeps what its template set.
void Builder::ApplyObjectMembers(GameObject* go, const Json& node, const std::string& where) {
  if (const std::string* name = StringMember(node, "name")) go->SetName(*name);
  if (auto it = node.find("active"); it != node.end()) {
    if (it->is_boolean()) {
      world_.SetActive(go, it->get<bool>());
    } else {
      Problem("\"active\" of \"" + where + "\" must be true or false");
    }
  }
  if (const std::string* tag = StringMember(node, "tag")) go->SetTag(*tag);
  if (const std::string* layer = StringMember(node, "layer")) go->SetLayer(*layer);
  Transform* t = go->transform();
  if (auto it = node.find("position"); it != node.end()) {
    glm::vec3 p;
    if (ReadVec3(*it, p)) {
      t->SetLocalPosition(p);
    } else {
      Problem("\"position\" of \"" + where + "\" must be [x, y, z]");
    }
  }
  if (auto it = node.find("rotation"); it != node.end()) {
    glm::vec3 e;
    if (ReadVec3(*it, e)) {
      t->SetLocalRotation(EulerToQuat(e));
    } else {
      Problem("\"rotation\" of \"" + where + "\" must be Euler degrees [x, y, z]");
    }
  }
  // Read after "rotation", so the quaternion wins when a node has both.
  if (auto it = node.find("rotationQuat"); it != node.end()) {
    glm::quat q;
    if (ReadQuat(*it, q)) {
      t->SetLocalRotation(q);
    } else {
      Problem("\"rotationQuat\" of \"" + where + "\" must be [x, y, z, w]");
    }
  }
  if (auto it = node.find("scale"); it != node.end()) {
    glm::vec3 s;
    float v = 0;
    // A single number scales evenly: 2 gives (2, 2, 2).
    if (ReadFloat(*it, v)) {
      t->SetLocalScale(glm::vec3(v));
    } else if (ReadVec3(*it, s)) {
      t->SetLocalScale(s);
    } else {
      Problem("\"scale\" of \"" + where + "\" must be [x, y, z] or a number");
    }
  }
}

void Builder::AddComponentNode(GameObject* go, const Json& node, Scope* scope, const std::string& where) {
  if (!node.is_object()) {
    Problem("a component of \"" + where + "\" is not an object");
    return;
  }
  const std::string* type = StringMember(node, "type");
  if (type == nullptr) {
    Problem("a component of \"" + where + "\" has no \"type\"");
    return;
  }
  if (*type == "Transform") return;  // every object has one; its values are object members
  const ComponentType* ct = ComponentRegistry::Global().Find(*type);
  if (ct == nullptr) {
    Problem("unknown component type \"" + *type + "\" on \"" + where + "\"");
    return;
  }
  Component* c = go->AddComponentInstance(ct->create());
  if (auto it = node.find("enabled"); it != node.end() && it->is_boolean()) world_.SetEnabled(c, it->get<bool>());
  if (const std::string* id = StringMember(node, "id")) {
    if (scope->ids.count(*id) != 0) Problem("id \"" + *id + "\" is used twice (\"" + where + "\")");
    scope->ids[*id] = c;
  }
  if (auto it = node.find("fields"); it != node.end()) {
    if (it->is_object()) {
      // The entry keeps a pointer into the JSON, so the document must outlive ReadFields. The Ref
      // lets that pass notice a component that has died in between.
      reads_.push_back({Ref<Component>(c), &*it, scope, where + " " + *type});
    } else {
      Problem("\"fields\" of " + *type + " on \"" + where + "\" must be an object");
    }
  }
}

// The path is relative to the instance root, and a missing or empty one means the root itself.
// Object members are applied first; "component" and "index" then pick the component whose enabled
// state and fields change.
void Builder::ApplyOverride(GameObject* root, const Json& ov, Scope* scope, const std::string& where) {
  if (!ov.is_object()) {
    Problem("an override of \"" + where + "\" is not an object");
    return;
  }
  const std::string* path = StringMember(ov, "path");
  GameObject* target = root;
  if (path != nullptr && !path->empty()) {
    Transform* t = root->transform()->Find(*path);
    if (t == nullptr) {
      Problem("override path \"" + *path + "\" not found in \"" + where + "\"");
      return;
    }
    target = t->gameObject();
  }
  const std::string targetWhere = path && !path->empty() ? where + "/" + *path : where;
  ApplyObjectMembers(target, ov, targetWhere);
  const std::string* type = StringMember(ov, "component");
  if (type == nullptr) return;
  const ComponentType* ct = ComponentRegistry::Global().Find(*type);
  int index = 0;
  if (auto it = ov.find("index"); it != ov.end() && it->is_number_integer()) index = it->get<int>();
  Component* c = nullptr;
  if (ct != nullptr) {
    int seen = 0;
    for (Component* candidate : target->components()) {
      // The index counts only components of the named type or derived from it. With components A,
      // X, B, where B derives from A, type "A" and index 1 pick B. A negative or too large index
      // finds nothing and is reported below.
      if (!ct->isInstance(candidate)) continue;
      if (seen++ == index) {
        c = candidate;
        break;
      }
    }
  }
  if (c == nullptr) {
    Problem("override: no component \"" + *type + "\" #" + std::to_string(index) + " on \"" + targetWhere + "\"");
    return;
  }
  if (auto it = ov.find("enabled"); it != ov.end() && it->is_boolean()) world_.SetEnabled(c, it->get<bool>());
  if (auto it = ov.find("fields"); it != ov.end()) {
    if (it->is_object()) {
      // Queued behind the template's own read of this component, so the override's values are
      // applied last.
      reads_.push_back({Ref<Component>(c), &*it, scope, targetWhere + " " + *type});
    } else {
      Problem("override \"fields\" of " + *type + " on \"" + targetWhere + "\" must be an object");
    }
  }
}

void Builder::ReadFields() {
  // The previous builder is put back at the end, so a build started from within another one's
  // field reading does not leave it without its builder.
  Builder* previous = g_activeBuilder;
  g_activeBuilder = this;
  for (PendingRead& p : reads_) {
    Component* c = p.component.get();
    if (c == nullptr) continue;
    current_ = p.scope;
    JsonReader r(this);
    // An exception from one component's describe() becomes a logged problem, and the remaining
    // reads still run.
    try {
      Fields f = Fields::ForRead(*p.fields, r);
      c->describe(f);
    } catch (const std::exception& e) {
      r.fail(e.what());
    } catch (...) {
      r.fail("unexpected failure");
    }
    if (r.failed()) Problem(p.where + ": " + r.error());
  }
  reads_.clear();
  current_ = nullptr;
  g_activeBuilder = previous;
}

// Knows three forms. "#id" looks in the scope's ids and can give an object or a component. In a
// template, "." is its root and other text is a path below that root. In a scene the first part
// names a root: "A/B/C" searches for "B/C" under a root called A.
Object* Builder::ResolvePath(const std::string& text, JsonReader& r) {
  Scope* s = current_;
  if (s == nullptr || text.empty()) return nullptr;
  Object* found = nullptr;
  if (text[0] == '#') {
    auto it = s->ids.find(text.substr(1));
    if (it != s->ids.end()) found = it->second;
  } else if (s->isTemplate) {
    GameObject* root = s->templateRoot;
    if (root != nullptr) {
      if (text == ".") {
        found = root;
      } else if (Transform* t = root->transform()->Find(text)) {
        found = t->gameObject();
      }
    }
  } else {
    const size_t slash = text.find('/');
    const std::string first = text.substr(0, slash);
    const std::string rest = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    // Roots may share a name, so a root without the rest of the path does not end the search.
    for (GameObject* root : s->roots) {
      if (root->destroyed() || root->name() != first) continue;
      if (rest.empty()) {
        found = root;
        break;
      }
      if (Transform* t = root->transform()->Find(rest)) {
        found = t->gameObject();
        break;
      }
    }
  }
  if (found == nullptr) {
    Log::Warn("Scene \"" + label_ + "\": reference \"" + text + "\" not found (" + s->label + ", member \"" + r.path() +
              "\")");
  }
  return found;
}

bool Builder::ResolveTemplate(const std::string& text, Template& out) {
  std::shared_ptr<const SceneDocument> doc = current_ ? current_->doc : nullptr;
  if (ResolveTemplateIn(doc, text, out)) return true;
  Log::Warn("Scene \"" + label_ + "\": template \"" + text + "\" not found");
  return false;
}

// Counts the nodes of a list with their nested children and skips entries that are not objects:
// [{"children": [{}, {}]}, 5] gives 3.
size_t CountNodes(const Json& list) {
  if (!list.is_array()) return 0;
  size_t n = 0;
  for (const Json& node : list) {
    if (!node.is_object()) continue;
    ++n;
    if (auto it = node.find("children"); it != node.end()) n += CountNodes(*it);
  }
  return n;
}

}  // namespace engine::detail
