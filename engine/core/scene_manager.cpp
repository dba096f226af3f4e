/*
 * Loads, unloads and looks up scenes, and builds objects from templates. Asynchronous requests
 * become SceneOperation records in one queue; Process steps the front one through reading,
 * building, holding and activation over several frames, so later requests wait for it. LoadScene
 * drives the same stepping code to its end at once, outside the queue. Parsed files are cached as
 * shared documents that templates point into, so a document lives as long as a template uses it.
 * Scene handles look their record up by id on each call, while AsyncOperation handles share the
 * operation itself.
 */
#include "engine/core/scene_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/detail/scene_ops.h"
#include "engine/core/detail/world.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace engine {

namespace fs = std::filesystem;

namespace detail {

namespace {
constexpr size_t kNodesPerFrame = 400;

SceneManagerState& State() { return *W().sceneManager; }

// Turns "PlanetScenes\Planet_01.json" into "PlanetScenes/Planet_01". Backslashes must be replaced
// before SafeRelative runs, because that check splits on "/" only. A bare ".json" is kept as it
// is, since cutting it would leave an empty name.
std::string NormaliseName(std::string_view name) {
  std::string n(name);
  std::replace(n.begin(), n.end(), '\\', '/');
  if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0) n.resize(n.size() - 5);
  return n;
}

// Scene names may come from saved data; they never leave the scenes folder.
bool SafeRelative(const std::string& n) {
  if (n.empty() || n[0] == '/' || n.find(':') != std::string::npos) return false;
  std::stringstream ss(n);
  std::string part;
  while (std::getline(ss, part, '/')) {
    // Compares whole parts, so "a..b/c" is accepted while "a/../b" is refused.
    if (part == "..") return false;
  }
  return true;
}

std::string Stem(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

SceneManagerState::SceneManagerState() = default;
SceneManagerState::~SceneManagerState() = default;

// Maps each file stem to the paths that carry it, for names given without a folder. The lists are
// sorted because directory order is unspecified; the first entry is then the same on every
// machine. A missing folder ends the loop through ec and leaves the index empty, and indexed stays
// true so the walk is not repeated.
void SceneManagerState::BuildIndex() {
  indexed = true;
  byStem.clear();
  std::error_code ec;
  const fs::path root(scenesRoot.empty() ? DataPath("scenes") : scenesRoot);
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    std::string rel = fs::relative(it->path(), root, ec).generic_string();
    if (ec) continue;
    rel.resize(rel.size() - 5);
    byStem[Stem(rel)].push_back(rel);
  }
  for (auto& [stem, paths] : byStem) std::sort(paths.begin(), paths.end());
}

// An exact path under the root wins. Otherwise only the last part of the name is looked up in the
// index, and the first path in sorted order is taken: with "A/Hut" and "B/Hut" on disk, "Hut"
// gives "A/Hut". The index is built on the first name that needs it. Returns "" on failure and
// fills error if given.
std::string SceneManagerState::ResolveScenePath(std::string_view nameOrPath, std::string* error) {
  const std::string n = NormaliseName(nameOrPath);
  if (!SafeRelative(n)) {
    if (error) *error = "invalid scene name \"" + std::string(nameOrPath) + "\"";
    return {};
  }
  const fs::path root(SceneManager::ScenesRoot());
  std::error_code ec;
  if (fs::is_regular_file(root / (n + ".json"), ec)) return n;
  if (!indexed) BuildIndex();
  auto it = byStem.find(Stem(n));
  if (it != byStem.end() && !it->second.empty()) return it->second.front();
  if (error) *error = "scene \"" + std::string(nameOrPath) + "\" not found under " + root.generic_string();
  return {};
}

// Returns the cached document or reads and parses the file. Failures are not cached, so a file
// that has been corrected can be loaded on the next try. A change to a file already cached is not
// seen until SetScenesRoot clears the cache.
std::shared_ptr<const SceneDocument> SceneManagerState::Document(const std::string& path, std::string* error) {
  auto cached = documents.find(path);
  if (cached != documents.end()) return cached->second;
  const fs::path file = fs::path(SceneManager::ScenesRoot()) / (path + ".json");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + file.generic_string();
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string parseError;
  std::optional<Json> json = ParseJson(text.str(), &parseError);
  if (!json) {
    if (error) *error = file.generic_string() + ": " + parseError;
    return nullptr;
  }
  if (!json->is_object()) {
    if (error) *error = file.generic_string() + ": a scene file holds one JSON object";
    return nullptr;
  }
  if (json->contains("objects") && !(*json)["objects"].is_array()) {
    if (error) *error = file.generic_string() + ": \"objects\" must be a list";
    return nullptr;
  }
  auto doc = std::make_shared<SceneDocument>();
  doc->path = path;
  doc->name = Stem(path);
  doc->json = std::move(*json);
  if (auto it = doc->json.find("templates"); it != doc->json.end() && it->is_object()) {
    // These pointers lead into doc->json, so they are taken only after the JSON has been moved to
    // its final place, and the document must not be altered afterwards.
    for (auto t = it->begin(); t != it->end(); ++t) doc->templates[t.key()] = &t.value();
  }
  documents[path] = doc;
  return doc;
}

// "Door" is looked up in doc, while "Props#Door" switches to the file Props and ignores doc. A
// reference such as "#Door" fails because its file part is empty. On failure out is left
// untouched; nothing is logged here, so callers report it.
bool ResolveTemplateIn(const std::shared_ptr<const SceneDocument>& doc, std::string_view ref, Template& out) {
  std::shared_ptr<const SceneDocument> where = doc;
  std::string_view name = ref;
  const size_t hash = ref.find('#');
  if (hash != std::string_view::npos) {
    SceneManagerState& s = State();
    std::string err;
    const std::string path = s.ResolveScenePath(ref.substr(0, hash), &err);
    if (path.empty()) return false;
    where = s.Document(path, &err);
    name = ref.substr(hash + 1);
  }
  if (!where) return false;
  auto it = where->templates.find(name);
  if (it == where->templates.end()) return false;
  auto data = std::make_shared<TemplateData>();
  data->doc = where;
  // The node is a bare pointer into the document; data->doc above keeps that document alive.
  data->node = it->second;
  data->name = std::string(name);
  out = Template(std::move(data));
  return true;
}

std::shared_ptr<SceneOperation> SceneManagerState::Enqueue(std::shared_ptr<SceneOperation> op) {
  queue.push_back(op);
  return op;
}

// The budget is shared by the operations of one frame, so several small scenes can finish
// together. An operation that is not done stays at the front and ends the loop, which keeps
// requests in order.
void SceneManagerState::Process(World& w) {
  size_t budget = kNodesPerFrame;
  while (!queue.empty()) {
    std::shared_ptr<SceneOperation> op = queue.front();
    if (!Step(w, op, budget)) break;
    queue.pop_front();
    Finish(w, op);
    if (budget == 0) break;
  }
}

// Advances one operation as far as the budget allows. True means it has ended, successfully or
// not; false means it must be stepped again.
bool SceneManagerState::Step(World& w, const std::shared_ptr<SceneOperation>& op, size_t& budget) {
  if (op->stage == OpStage::Done) return true;
  if (op->kind == OpKind::Unload) {
    SceneRecord* rec = w.FindScene(op->sceneId);
    if (rec == nullptr || !rec->loaded || rec->dontDestroyOnLoad) {
      Fail(w, op, "scene to unload is not loaded");
      return true;
    }
    // A replacement has to be loaded before the last scene can go, so at least one scene stays
    // loaded.
    if (w.LoadedScenes().size() <= 1) {
      Fail(w, op, "the last loaded scene \"" + rec->path + "\" cannot be unloaded");
      return true;
    }
    UnloadNow(w, op->sceneId);
    op->progress = 1;
    op->stage = OpStage::Done;
    return true;
  }

  switch (op->stage) {
    case OpStage::Queued: {
      std::string err;
      const std::string path = ResolveScenePath(op->request, &err);
      if (path.empty()) {
        Fail(w, op, err);
        return true;
      }
      op->doc = Document(path, &err);
      if (!op->doc) {
        Fail(w, op, err);
        return true;
      }
      op->sceneId = w.NewScene(op->doc->name, op->doc->path, false);
      op->builder = std::make_unique<Builder>(w, op->sceneId, op->doc->path);
      op->scope = op->builder->NewScope(op->doc, false, op->doc->path);
      if (auto it = op->doc->json.find("objects"); it != op->doc->json.end()) op->totalNodes = CountNodes(*it) + 1;
      op->stage = OpStage::Building;
      // The extra 1 in the counts stands for reading the file. If CountNodes gives 99, totalNodes
      // is 100 and progress starts at 0.9 / 101, about 0.009.
      op->progress = 0.9f / static_cast<float>(op->totalNodes + 1);
      return false;  // reading the file is this frame's work
    }
    case OpStage::Building: {
      static const Json kEmpty = Json::array();
      auto it = op->doc->json.find("objects");
      const Json& objects = it != op->doc->json.end() ? *it : kEmpty;
      while (op->nextRoot < objects.size() && budget > 0) {
        const size_t before = op->builder->builtNodes();
        op->builder->BuildRoot(objects[op->nextRoot++], op->scope);
        // A root is built whole, so it may overrun the budget: with 150 left, a root of 250 nodes
        // takes it to 0, and the min stops the unsigned value from wrapping. Each root costs at
        // least 1, so roots that build nothing still use up the budget.
        const size_t used = std::max<size_t>(1, op->builder->builtNodes() - before);
        budget -= std::min(used, budget);
      }
      const float built = static_cast<float>(op->builder->builtNodes() + 1);
      // The cap keeps 0.9 for a scene that is fully built. With 99 nodes, 49 built give 0.9 * 50 /
      // 101, about 0.45; all 99 give about 0.891, which is cut to 0.89.
      op->progress = std::min(0.89f, 0.9f * built / static_cast<float>(op->totalNodes + 1));
      if (op->nextRoot < objects.size()) return false;
      // Fields are read once all roots exist, so a reference may name an object that comes later
      // in the file.
      op->builder->ReadFields();
      op->stage = OpStage::Held;
      op->progress = 0.9f;
      [[fallthrough]];
    }
    case OpStage::Held:
      // A held operation stays at the front of the queue, so the requests behind it wait until
      // activation is allowed.
      if (!op->allowActivation) return false;
      Activate(w, *op);
      return true;
    case OpStage::Reading:
    case OpStage::Done:
      return true;
  }
  return true;
}

void SceneManagerState::Activate(World& w, SceneOperation& op) {
  if (op.mode == LoadSceneMode::Single) {
    // The ids are collected first because UnloadNow drops records and can run handlers that change
    // the list of scenes.
    std::vector<int> old;
    for (SceneRecord* s : w.LoadedScenes()) {
      if (s->id != op.sceneId) old.push_back(s->id);
    }
    // Moved before the unloading, so UnloadNow does not choose one of the old scenes as the next
    // active one.
    w.activeScene = op.sceneId;
    for (int id : old) UnloadNow(w, id);
  }
  // The record is looked up only now, since handlers run by the unloading may have removed it.
  SceneRecord* rec = w.FindScene(op.sceneId);
  if (rec == nullptr) {
    op.failed = true;
    op.error = "scene vanished while loading";
    op.stage = OpStage::Done;
    op.progress = 1;
    return;
  }
  rec->loaded = true;
  if (w.FindScene(w.activeScene) == nullptr || !w.FindScene(w.activeScene)->loaded) w.activeScene = op.sceneId;
  op.stage = OpStage::Done;
  op.progress = 1;
  op.builder.reset();
  // The scene already counts as loaded and the operation as done, so code run by the release or by
  // the loaded event sees both.
  w.ReleaseAll(rec->roots());
  loaded.Raise(Scene(op.sceneId), op.mode);
}

// Destroys the scene's roots, raises the unloaded event and drops the record, in that order. If
// the scene was active, another loaded scene takes over first; with none left, activeScene stays
// 0.
void SceneManagerState::UnloadNow(World& w, int sceneId) {
  SceneRecord* rec = w.FindScene(sceneId);
  if (rec == nullptr || rec->dontDestroyOnLoad) return;
  if (w.activeScene == sceneId) {
    w.activeScene = 0;
    for (SceneRecord* s : w.LoadedScenes()) {
      if (s->id != sceneId) {
        w.activeScene = s->id;
        break;
      }
    }
  }
  // OnDestroy handlers may still add roots here; a few rounds catch them.
  for (int round = 0; round < 8; ++round) {
    // Looked up again in each round, because destroying objects can run code that changes the
    // scene records.
    rec = w.FindScene(sceneId);
    if (rec == nullptr || rec->rootCount() == 0) break;
    // Iterates over a copy, as DestroyNow takes roots out of the scene's own list.
    std::vector<GameObject*> roots = rec->roots();
    for (GameObject* r : roots) w.DestroyNow(r);
  }
  rec = w.FindScene(sceneId);
  if (rec == nullptr) return;
  const bool wasLoaded = rec->loaded;
  rec->loaded = false;
  // Raised while the record still exists, so handlers can read the scene's name and path although
  // isLoaded() is already false. A scene that never became loaded raises nothing.
  if (wasLoaded) unloaded.Raise(Scene(sceneId));
  w.DropScene(sceneId);
}

// A failed operation also ends with stage Done and progress 1, so code waiting for isDone() goes
// on and must ask failed() for the outcome.
void SceneManagerState::Fail(World& w, const std::shared_ptr<SceneOperation>& op, std::string error) {
  op->failed = true;
  op->error = std::move(error);
  op->stage = OpStage::Done;
  op->progress = 1;
  Log::Error("Scene " + std::string(op->kind == OpKind::Load ? "load" : "unload") + " of \"" + op->request +
             "\" failed: " + op->error);
  if (op->kind == OpKind::Load && op->sceneId != 0) {
    SceneRecord* rec = w.FindScene(op->sceneId);
    if (rec != nullptr && !rec->loaded) {
      std::vector<GameObject*> roots = rec->roots();
      for (GameObject* r : roots) w.DestroyNow(r);
      w.DropScene(op->sceneId);
    }
  }
  op->builder.reset();
}

void SceneManagerState::Finish(World&, const std::shared_ptr<SceneOperation>& op) {
  // Set before the event is raised, so a handler that calls OnCompleted from inside it gets its
  // call directly instead of subscribing to an event that will not be raised again.
  op->completionRaised = true;
  op->completed.Raise(AsyncOperation(op));
}

// The operation lives in the caller's frame, hence the deleter that does nothing; no one may keep
// this pointer after the call. Activation must be allowed, or the loop would spin forever on a
// held scene.
bool SceneManagerState::RunLoadNow(World& w, SceneOperation& op) {
  // Shares the stepping code with an unlimited budget and activation allowed.
  auto shared = std::shared_ptr<SceneOperation>(&op, [](SceneOperation*) {});
  op.allowActivation = true;
  size_t budget = static_cast<size_t>(-1);
  while (!Step(w, shared, budget)) {
  }
  return !op.failed;
}

// Without a runtime nothing is visited and the result is false.
bool VisitLoadedObjects(const std::function<bool(GameObject*)>& visit, bool includeInactive) {
  World* w = CurrentWorld();
  return w != nullptr && w->VisitLoaded(visit, includeInactive);
}

}  // namespace detail

// ---- Scene -----------------------------------------------------------------------

namespace {
const detail::SceneRecord* Record(int id) {
  detail::World* w = detail::CurrentWorld();
  return w ? w->FindScene(id) : nullptr;
}
const std::string& Empty() {
  // Gives getters that return a reference something lasting to refer to when the scene or
  // operation is absent.
  static const std::string kEmpty;
  return kEmpty;
}
}  // namespace

bool Scene::IsValid() const { return Record(handle_) != nullptr; }
const std::string& Scene::name() const {
  const auto* r = Record(handle_);
  return r ? r->name : Empty();
}
const std::string& Scene::path() const {
  const auto* r = Record(handle_);
  return r ? r->path : Empty();
}
bool Scene::isLoaded() const {
  const auto* r = Record(handle_);
  return r != nullptr && r->loaded;
}
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  const auto* r = Record(handle_);
  return r ? r->roots() : std::vector<GameObject*>();
}
int Scene::rootCount() const {
  const auto* r = Record(handle_);
  return r ? static_cast<int>(r->rootCount()) : 0;
}

// ---- AsyncOperation ------------------------------------------------------------------

float AsyncOperation::progress() const { return op_ ? op_->progress : 0.0f; }
// An empty handle never reports done, so a loop that waits on one does not end.
bool AsyncOperation::isDone() const { return op_ && op_->stage == detail::OpStage::Done; }
bool AsyncOperation::failed() const { return op_ && op_->failed; }
const std::string& AsyncOperation::error() const { return op_ ? op_->error : Empty(); }
bool AsyncOperation::allowSceneActivation() const { return op_ && op_->allowActivation; }
void AsyncOperation::SetAllowSceneActivation(bool allow) {
  if (op_) op_->allowActivation = allow;
}
Scene AsyncOperation::scene() const { return op_ ? Scene(op_->sceneId) : Scene(); }

Event<AsyncOperation>& AsyncOperation::completed() {
  static Event<AsyncOperation> none;
  return op_ ? op_->completed : none;
}

// A handler added after completion is called at once, and the returned Subscription is then empty.
// A direct subscription to completed() gets no such late call.
Subscription AsyncOperation::OnCompleted(std::function<void(const AsyncOperation&)> handler) {
  if (!op_ || !handler) return {};
  if (op_->completionRaised) {
    handler(*this);
    return {};
  }
  return op_->completed.Subscribe([h = std::move(handler)](AsyncOperation op) { h(op); });
}

// ---- SceneManager --------------------------------------------------------------------

AsyncOperation SceneManager::LoadSceneAsync(std::string_view nameOrPath, LoadSceneMode mode) {
  auto op = std::make_shared<detail::SceneOperation>();
  op->kind = detail::OpKind::Load;
  op->request = std::string(nameOrPath);
  op->mode = mode;
  return AsyncOperation(detail::State().Enqueue(op));
}

// Runs ahead of whatever is queued and returns with the scene activated, or an empty Scene on
// failure. The operation's own completed event is not raised, but sceneLoaded() is.
Scene SceneManager::LoadScene(std::string_view nameOrPath, LoadSceneMode mode) {
  detail::World& w = detail::W();
  detail::SceneOperation op;
  op.kind = detail::OpKind::Load;
  op.request = std::string(nameOrPath);
  op.mode = mode;
  if (!w.sceneManager->RunLoadNow(w, op)) return Scene();
  return Scene(op.sceneId);
}

AsyncOperation SceneManager::UnloadSceneAsync(Scene scene) {
  auto op = std::make_shared<detail::SceneOperation>();
  op->kind = detail::OpKind::Unload;
  op->request = scene.path();
  op->sceneId = scene.handle();
  return AsyncOperation(detail::State().Enqueue(op));
}

AsyncOperation SceneManager::UnloadSceneAsync(std::string_view nameOrPath) {
  // The name is matched against the scenes loaded at this moment, not when the operation runs.
  // With no match the handle is 0, and the failure shows up when the queue reaches the operation.
  Scene s = GetSceneByName(nameOrPath);
  auto op = std::make_shared<detail::SceneOperation>();
  op->kind = detail::OpKind::Unload;
  op->request = std::string(nameOrPath);
  op->sceneId = s.handle();
  return AsyncOperation(detail::State().Enqueue(op));
}

Scene SceneManager::CreateScene(std::string name) {
  detail::World& w = detail::W();
  std::string path = name;
  return Scene(w.NewScene(std::move(name), std::move(path), true));
}

Scene SceneManager::GetActiveScene() {
  detail::World& w = detail::W();
  const auto* r = w.FindScene(w.activeScene);
  return r && r->loaded ? Scene(w.activeScene) : Scene();
}

bool SceneManager::SetActiveScene(Scene scene) {
  detail::World& w = detail::W();
  const auto* r = w.FindScene(scene.handle());
  if (r == nullptr || !r->loaded || r->dontDestroyOnLoad) return false;
  w.activeScene = r->id;
  return true;
}

// Accepts a stem or a full path; if several loaded scenes share a stem, the first in load list
// order is returned.
Scene SceneManager::GetSceneByName(std::string_view nameOrPath) {
  const std::string n = detail::NormaliseName(nameOrPath);
  for (detail::SceneRecord* s : detail::W().LoadedScenes()) {
    if (s->name == n || s->path == n) return Scene(s->id);
  }
  return Scene();
}

int SceneManager::sceneCount() { return static_cast<int>(detail::W().LoadedScenes().size()); }

Scene SceneManager::GetSceneAt(int index) {
  auto scenes = detail::W().LoadedScenes();
  if (index < 0 || static_cast<size_t>(index) >= scenes.size()) return Scene();
  return Scene(scenes[static_cast<size_t>(index)]->id);
}

void SceneManager::DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr || object->destroyed()) return;
  // Only roots belong to a scene, so the whole tree above the object moves along with it.
  GameObject* root = object->transform()->root()->gameObject();
  if (root != object)
    Log::Warn("DontDestroyOnLoad on \"" + object->name() + "\" keeps its root \"" + root->name() + "\"");
  detail::World& w = detail::W();
  MoveGameObjectToScene(root, Scene(w.dontDestroyScene));
}

bool SceneManager::MoveGameObjectToScene(GameObject* root, Scene scene) {
  detail::World& w = detail::W();
  if (root == nullptr || root->destroyed() || root->transform()->parent() != nullptr) return false;
  const auto* r = w.FindScene(scene.handle());
  if (r == nullptr || !r->loaded) return false;
  // Checked before the move, so a root already in the scene keeps its place in the order.
  if (w.SceneOf(root) == r->id) return true;
  w.RemoveRoot(root);
  w.AddRoot(root, r->id);
  return true;
}

Event<Scene, LoadSceneMode>& SceneManager::sceneLoaded() { return detail::State().loaded; }
Event<Scene>& SceneManager::sceneUnloaded() { return detail::State().unloaded; }

// Both caches are keyed by paths under the old root, so they go with it. Templates already handed
// out keep their own document alive.
void SceneManager::SetScenesRoot(std::string directory) {
  detail::SceneManagerState& s = detail::State();
  s.scenesRoot = std::move(directory);
  s.documents.clear();
  s.byStem.clear();
  s.indexed = false;
}

std::string SceneManager::ScenesRoot() {
  detail::World* w = detail::CurrentWorld();
  if (w != nullptr && !w->sceneManager->scenesRoot.empty()) return w->sceneManager->scenesRoot;
  return DataPath("scenes");
}

size_t SceneManager::pendingOperations() { return detail::State().queue.size(); }

// ---- templates ------------------------------------------------------------------------

const std::string& Template::name() const { return data_ ? data_->name : Empty(); }
const std::string& Template::file() const { return data_ && data_->doc ? data_->doc->path : Empty(); }

// There is no surrounding document here, so the reference must name its file with a "#".
Template Template::Load(std::string_view fileAndName) {
  Template t;
  if (fileAndName.find('#') == std::string_view::npos || !detail::ResolveTemplateIn(nullptr, fileAndName, t)) {
    Log::Error("Template \"" + std::string(fileAndName) + "\" not found");
    return Template();
  }
  return t;
}

Template Template::FromJson(const Json& node, std::string name) {
  auto doc = std::make_shared<detail::SceneDocument>();
  doc->name = name;
  doc->json = node;
  auto data = std::make_shared<detail::TemplateData>();
  // Points at the document's copy of the node, not at the argument, and is taken before doc is
  // moved from. The path stays empty, so file() returns "" for such a template.
  data->node = &doc->json;
  data->doc = std::move(doc);
  data->name = std::move(name);
  return Template(std::move(data));
}

namespace {
GameObject* Build(const Template& t, Transform* parent, const glm::vec3* position, const glm::quat* rotation) {
  if (!t.valid()) {
    Log::Error("Instantiate: no template");
    return nullptr;
  }
  detail::World& w = detail::W();
  if (parent != nullptr && parent->gameObject()->destroyed()) parent = nullptr;
  // The object is built in its parent's scene, or in the active scene when there is no parent or
  // the parent has been destroyed.
  const int sceneId = parent ? w.SceneOf(parent->gameObject()) : w.activeScene;
  detail::Builder b(w, sceneId, t.file().empty() ? t.name() : t.file() + "#" + t.name());
  GameObject* go = b.BuildTemplate(*t.data());
  if (go == nullptr) return nullptr;
  b.ReadFields();
  if (parent != nullptr) w.Reparent(go->transform(), parent);
  if (position != nullptr) go->transform()->SetPosition(*position);
  if (rotation != nullptr) go->transform()->SetRotation(*rotation);
  // Comes last, so the object is released only with its fields read, its parent set and its
  // position and rotation applied.
  w.ReleaseAll({go});
  return go;
}
}  // namespace

GameObject* Instantiate(const Template& t, Transform* parent) { return Build(t, parent, nullptr, nullptr); }

GameObject* Instantiate(const Template& t, glm::vec3 position, glm::quat rotation, Transform* parent) {
  return Build(t, parent, &position, &rotation);
}

}  // namespace engine
