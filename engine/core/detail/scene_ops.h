// Internal: scene documents, the object builder shared by scene loads and Instantiate, and the
// queue of asynchronous scene operations.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/scene_manager.h"
#include "engine/core/template.h"
#include "engine/data/json.h"

namespace engine::detail {

class World;

// A parsed scene file.
struct SceneDocument {
  std::string path;  // under the scenes folder, without ".json"; "" for in-memory templates
  std::string name;  // file stem
  Json json;
  std::map<std::string, const Json*, std::less<>> templates;
};

struct TemplateData {
  std::shared_ptr<const SceneDocument> doc;
  const Json* node = nullptr;
  std::string name;
};

// Where names in one block of JSON resolve: a scene's roots, or one template instance.
struct Scope {
  std::shared_ptr<const SceneDocument> doc;
  bool isTemplate = false;
  GameObject* templateRoot = nullptr;
  std::vector<GameObject*> roots;  // scene scope
  std::unordered_map<std::string, Object*> ids;
  std::string label;  // for log lines: scene or template name
};

// Builds objects from nodes, then reads every component's fields once all objects exist.
class Builder {
 public:
  Builder(World& world, int sceneId, std::string label);
  ~Builder();

  // Builds a scene root (held until Activate) and returns it, or null when the node is unusable.
  GameObject* BuildRoot(const Json& node, Scope* scope);
  // Builds a template as a held root.
  GameObject* BuildTemplate(const TemplateData& t);
  // Reads the queued fields; call after every object is built.
  void ReadFields();
  size_t builtNodes() const { return builtNodes_; }
  Scope* NewScope(std::shared_ptr<const SceneDocument> doc, bool isTemplate, std::string label);

  // Used by the reference codecs while fields are read.
  Object* ResolvePath(const std::string& text, JsonReader& r);
  bool ResolveTemplate(const std::string& text, Template& out);
  Scope* currentScope() const { return current_; }

 private:
  struct PendingRead {
    Ref<Component> component;
    const Json* fields;
    Scope* scope;
    std::string where;
  };

  GameObject* BuildNode(const Json& node, Transform* parent, Scope* scope, int depth);
  void ApplyObjectMembers(GameObject* go, const Json& node, const std::string& where);
  void AddComponentNode(GameObject* go, const Json& node, Scope* scope, const std::string& where);
  void ApplyOverride(GameObject* instanceRoot, const Json& ov, Scope* scope, const std::string& where);
  void Problem(const std::string& what);

  World& world_;
  int sceneId_;
  std::string label_;
  std::vector<std::unique_ptr<Scope>> scopes_;
  std::vector<PendingRead> reads_;
  Scope* current_ = nullptr;
  size_t builtNodes_ = 0;
};

// The builder whose fields are being read right now (null outside scene building).
Builder* ActiveBuilder();

enum class OpKind { Load, Unload };
enum class OpStage { Queued, Building, Reading, Held, Done };

struct SceneOperation {
  OpKind kind = OpKind::Load;
  std::string request;
  LoadSceneMode mode = LoadSceneMode::Single;
  int sceneId = 0;
  OpStage stage = OpStage::Queued;
  float progress = 0;
  bool allowActivation = true;
  bool failed = false;
  bool completionRaised = false;
  std::string error;
  Event<AsyncOperation> completed;

  std::shared_ptr<const SceneDocument> doc;
  std::unique_ptr<Builder> builder;
  Scope* scope = nullptr;
  size_t nextRoot = 0;
  size_t totalNodes = 1;
};

class SceneManagerState {
 public:
  SceneManagerState();
  ~SceneManagerState();

  // Turns a scene name into its path under the scenes folder ("" when not found).
  std::string ResolveScenePath(std::string_view nameOrPath, std::string* error);
  std::shared_ptr<const SceneDocument> Document(const std::string& path, std::string* error);

  std::shared_ptr<SceneOperation> Enqueue(std::shared_ptr<SceneOperation> op);
  // Advances the queue by this frame's share of work.
  void Process(World& w);
  // Runs one load to its end at once.
  bool RunLoadNow(World& w, SceneOperation& op);
  void Finish(World& w, const std::shared_ptr<SceneOperation>& op);
  void Fail(World& w, const std::shared_ptr<SceneOperation>& op, std::string error);
  void UnloadNow(World& w, int sceneId);

  std::string scenesRoot;
  std::deque<std::shared_ptr<SceneOperation>> queue;
  std::map<std::string, std::shared_ptr<const SceneDocument>, std::less<>> documents;
  std::map<std::string, std::vector<std::string>, std::less<>> byStem;  // stem -> paths
  bool indexed = false;
  Event<Scene, LoadSceneMode> loaded;
  Event<Scene> unloaded;

 private:
  // One step of the head operation; true when it ended and the next may start this frame.
  bool Step(World& w, const std::shared_ptr<SceneOperation>& op, size_t& budget);
  void Activate(World& w, SceneOperation& op);
  void BuildIndex();
};

// "Name" (a template of doc) or "File#Name" (of another scene file).
bool ResolveTemplateIn(const std::shared_ptr<const SceneDocument>& doc, std::string_view ref, Template& out);

// Number of nodes (objects, instances counted as one) in a list of nodes.
size_t CountNodes(const Json& list);

}  // namespace engine::detail
