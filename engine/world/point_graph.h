#pragma once
// Point graphs for path-finding: the scene points under a root object become nodes at each Scan().
//
// Links come from a maximum connection distance (every pair of points at most that far apart) and
// from explicit links between named or given points; both may be used together. Every scan builds
// new node objects; nodes handed out earlier stay readable (position, scene point, connections
// among their own scan) for as long as they are held, so callers key lasting data by scene point.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/world/math.h"

namespace engine {

struct GraphNode;
struct GraphScan;
using NodeHandle = std::shared_ptr<const GraphNode>;

struct GraphNode {
  int index = -1;            // position in its scan's node list
  glm::vec3 position{0.0f};  // world position of the scene point at scan time
  Ref<Transform> point;      // the scene point (fails once that object is gone)
  std::vector<int> links;    // indices of connected nodes of the same scan, ascending

  // The connected nodes of the same scan, in ascending index order.
  std::vector<NodeHandle> Connections() const;

 private:
  friend class PointGraph;
  std::weak_ptr<const GraphScan> scan_;
};

struct GraphScan {
  std::vector<GraphNode> nodes;
};

class PointGraph {
 public:
  explicit PointGraph(std::string name = {}) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  Transform* root() const { return root_.get(); }
  void SetRoot(Transform* root) { root_ = root; }
  // Points are the root's children; with recursive, every descendant.
  bool recursive() const { return recursive_; }
  void SetRecursive(bool r) { recursive_ = r; }
  // 0 or less: no links by distance.
  float maxConnectionDistance() const { return maxDistance_; }
  void SetMaxConnectionDistance(float d) { maxDistance_ = d; }

  // Two-way links; applied at each scan when both points are nodes.
  void AddLink(Transform* a, Transform* b);
  void AddLink(std::string nameA, std::string nameB);
  void ClearLinks();

  // Rebuilds every node from the points under the root (in child order) and links them.
  void Scan();

  int nodeCount() const { return scan_ ? static_cast<int>(scan_->nodes.size()) : 0; }
  NodeHandle node(int index) const;
  std::vector<NodeHandle> nodes() const;
  // Nearest node of the last scan to a world position; null without nodes.
  NodeHandle NearestNode(const glm::vec3& position) const;
  // The node of a scene point in the last scan; null when it is none.
  NodeHandle NodeOf(const Transform* point) const;
  // Shortest path by straight-line link lengths (A*), both ends included; empty when unreachable
  // or when either node is not from the last scan.
  std::vector<NodeHandle> FindPath(const NodeHandle& from, const NodeHandle& to) const;

 private:
  NodeHandle Handle(int index) const;

  std::string name_;
  Ref<Transform> root_;
  bool recursive_ = false;
  float maxDistance_ = 0.0f;
  std::vector<std::pair<Ref<Transform>, Ref<Transform>>> pointLinks_;
  std::vector<std::pair<std::string, std::string>> nameLinks_;
  std::shared_ptr<GraphScan> scan_;
};

// How a scene describes one graph of a host.
struct PointGraphSettings {
  std::string name;
  Transform* root = nullptr;
  float maxConnectionDistance = 0.0f;
  bool recursive = false;
  std::vector<std::vector<std::string>> links;  // pairs of point names
  void describe(Fields& f);
};

// The path-finding host of a scene: owns graphs by name.
class PathfindingHost final : public Component {
 public:
  void describe(Fields& f) override;

  PointGraph& AddGraph(std::string name);
  PointGraph* FindGraph(std::string_view name) const;
  const std::vector<std::unique_ptr<PointGraph>>& graphs() const { return graphs_; }
  // Scans every graph; also runs once when the host wakes.
  void ScanAll();

 protected:
  void Awake() override { ScanAll(); }

 private:
  std::vector<std::unique_ptr<PointGraph>> graphs_;
  std::vector<PointGraphSettings> settings_;
};

}  // namespace engine
