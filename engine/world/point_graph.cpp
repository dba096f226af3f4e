/*
 * Builds waypoint graphs from a transform hierarchy and finds shortest paths over them. Scan takes
 * a snapshot of point positions and links, and lookups and FindPath read that snapshot, so later
 * moves or setting changes have no effect until the next Scan. Handles pair a node with the scan
 * it belongs to, and FindPath accepts only handles from the current one. PathfindingHost turns
 * loaded settings into graphs but leaves them unscanned, so ScanAll or Scan has to follow.
 */
#include "engine/world/point_graph.h"

#include <algorithm>
#include <limits>
#include <queue>

#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/data/fields.h"

namespace engine {

std::vector<NodeHandle> GraphNode::Connections() const {
  std::vector<NodeHandle> out;
  // A node refers back to its scan weakly, because the scan owns the nodes and a strong reference
  // would form a cycle. Once the scan is gone the result is empty.
  auto scan = scan_.lock();
  if (!scan) return out;
  out.reserve(links.size());
  for (int i : links) out.emplace_back(scan, &scan->nodes[static_cast<size_t>(i)]);
  return out;
}

void PointGraph::AddLink(Transform* a, Transform* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  pointLinks_.emplace_back(Ref<Transform>(a), Ref<Transform>(b));
}

void PointGraph::AddLink(std::string nameA, std::string nameB) {
  if (nameA.empty() || nameB.empty() || nameA == nameB) return;
  nameLinks_.emplace_back(std::move(nameA), std::move(nameB));
}

void PointGraph::ClearLinks() {
  pointLinks_.clear();
  nameLinks_.clear();
}

void PointGraph::Scan() {
  auto scan = std::make_shared<GraphScan>();
  std::vector<Transform*> points;
  if (Transform* r = root_.get()) {
    // Depth first in child order, so node indices follow the authored order.
    auto collect = [&](auto&& self, Transform* t) -> void {
      for (Transform* c : t->children()) {
        points.push_back(c);
        if (recursive_) self(self, c);
      }
    };
    collect(collect, r);
  }
  // The node array gets its full size here and must not grow afterwards: handles and the check in
  // FindPath rely on node addresses.
  scan->nodes.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    GraphNode& n = scan->nodes[i];
    n.index = static_cast<int>(i);
    n.position = points[i]->position();
    n.point = points[i];
    n.scan_ = scan;
  }

  // Links go both ways and are stored once per side, so a pair that is both within range and
  // listed explicitly still yields one link.
  auto link = [&](size_t a, size_t b) {
    if (a == b) return;
    auto& la = scan->nodes[a].links;
    auto& lb = scan->nodes[b].links;
    if (std::find(la.begin(), la.end(), static_cast<int>(b)) == la.end()) la.push_back(static_cast<int>(b));
    if (std::find(lb.begin(), lb.end(), static_cast<int>(a)) == lb.end()) lb.push_back(static_cast<int>(a));
  };
  // A distance of zero or less turns automatic linking off. Squares are compared to avoid a root:
  // with a maximum of 5, an offset of (3, 4, 0) gives 25 <= 25 and links.
  if (maxDistance_ > 0.0f) {
    float maxSq = maxDistance_ * maxDistance_;
    for (size_t a = 0; a < points.size(); ++a)
      for (size_t b = a + 1; b < points.size(); ++b) {
        glm::vec3 d = scan->nodes[a].position - scan->nodes[b].position;
        if (glm::dot(d, d) <= maxSq) link(a, b);
      }
  }
  auto indexOf = [&](const Transform* t) -> int {
    for (size_t i = 0; i < points.size(); ++i)
      if (points[i] == t) return static_cast<int>(i);
    return -1;
  };
  // When several points share a name, the one with the lowest index is used.
  auto indexOfName = [&](const std::string& name) -> int {
    for (size_t i = 0; i < points.size(); ++i)
      if (points[i]->name() == name) return static_cast<int>(i);
    return -1;
  };
  // A link with an end outside the collected points is skipped.
  for (const auto& [a, b] : pointLinks_) {
    int ia = indexOf(a.get()), ib = indexOf(b.get());
    if (ia >= 0 && ib >= 0) link(static_cast<size_t>(ia), static_cast<size_t>(ib));
  }
  for (const auto& [a, b] : nameLinks_) {
    int ia = indexOfName(a), ib = indexOfName(b);
    if (ia >= 0 && ib >= 0) link(static_cast<size_t>(ia), static_cast<size_t>(ib));
  }
  for (auto& n : scan->nodes) std::sort(n.links.begin(), n.links.end());
  // The new scan replaces the old one only when complete.
  scan_ = std::move(scan);
}

NodeHandle PointGraph::Handle(int index) const {
  // An index out of range gives null, which is how NearestNode's -1 for an empty graph reaches the
  // caller.
  if (!scan_ || index < 0 || index >= static_cast<int>(scan_->nodes.size())) return nullptr;
  return NodeHandle(scan_, &scan_->nodes[static_cast<size_t>(index)]);
}

NodeHandle PointGraph::node(int index) const { return Handle(index); }

std::vector<NodeHandle> PointGraph::nodes() const {
  std::vector<NodeHandle> out;
  for (int i = 0; i < nodeCount(); ++i) out.push_back(Handle(i));
  return out;
}

NodeHandle PointGraph::NearestNode(const glm::vec3& position) const {
  int best = -1;
  float bestSq = std::numeric_limits<float>::infinity();
  for (int i = 0; i < nodeCount(); ++i) {
    glm::vec3 d = scan_->nodes[static_cast<size_t>(i)].position - position;
    float sq = glm::dot(d, d);
    // The strict comparison leaves ties with the lower index.
    if (sq < bestSq) {
      bestSq = sq;
      best = i;
    }
  }
  return Handle(best);
}

NodeHandle PointGraph::NodeOf(const Transform* point) const {
  if (point == nullptr) return nullptr;
  for (int i = 0; i < nodeCount(); ++i)
    if (scan_->nodes[static_cast<size_t>(i)].point.get() == point) return Handle(i);
  return nullptr;
}

std::vector<NodeHandle> PointGraph::FindPath(const NodeHandle& from, const NodeHandle& to) const {
  std::vector<NodeHandle> path;
  if (!scan_ || !from || !to) return path;
  const auto& nodes = scan_->nodes;
  auto inScan = [&](const NodeHandle& n) {
    return n->index >= 0 && n->index < static_cast<int>(nodes.size()) &&
           &nodes[static_cast<size_t>(n->index)] == n.get();
  };
  if (!inScan(from) || !inScan(to)) return path;

  const size_t count = nodes.size();
  std::vector<float> g(count, std::numeric_limits<float>::infinity());
  std::vector<int> cameFrom(count, -1);
  std::vector<bool> closed(count, false);
  using Item = std::pair<float, int>;
  // Smallest estimated total first. A node may be queued again when a cheaper route turns up;
  // outdated entries are skipped once it is closed.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  const glm::vec3 goal = to->position;
  g[static_cast<size_t>(from->index)] = 0.0f;
  open.emplace(glm::length(from->position - goal), from->index);
  while (!open.empty()) {
    int cur = open.top().second;
    open.pop();
    if (closed[static_cast<size_t>(cur)]) continue;
    closed[static_cast<size_t>(cur)] = true;
    if (cur == to->index) break;
    const GraphNode& cn = nodes[static_cast<size_t>(cur)];
    for (int nb : cn.links) {
      float cost = g[static_cast<size_t>(cur)] + glm::length(nodes[static_cast<size_t>(nb)].position - cn.position);
      if (cost < g[static_cast<size_t>(nb)]) {
        g[static_cast<size_t>(nb)] = cost;
        cameFrom[static_cast<size_t>(nb)] = cur;
        // Straight-line distance never exceeds the remaining route, so a closed node's cost is
        // final. For points at x = 0, 3 and 7, reaching the middle one costs 3 and queues it at 3
        // + 4 = 7.
        open.emplace(cost + glm::length(nodes[static_cast<size_t>(nb)].position - goal), nb);
      }
    }
  }
  // An unreachable goal gives an empty path, while equal ends give a path of one node.
  if (!closed[static_cast<size_t>(to->index)]) return path;
  for (int at = to->index; at != -1; at = cameFrom[static_cast<size_t>(at)]) path.push_back(Handle(at));
  std::reverse(path.begin(), path.end());
  return path;
}

void PointGraphSettings::describe(Fields& f) {
  f("name", name)("root", root)("maxConnectionDistance", maxConnectionDistance)("recursive", recursive)("links", links);
}

void PathfindingHost::describe(Fields& f) {
  f("graphs", settings_);
  if (!f.reading()) return;
  // Loading destroys the existing graphs, including those added by code, so references from
  // AddGraph or FindGraph end here.
  graphs_.clear();
  for (const auto& s : settings_) {
    PointGraph& g = AddGraph(s.name);
    g.SetRoot(s.root);
    g.SetMaxConnectionDistance(s.maxConnectionDistance);
    g.SetRecursive(s.recursive);
    for (const auto& l : s.links)
      if (l.size() == 2) g.AddLink(l[0], l[1]);
  }
}

PointGraph& PathfindingHost::AddGraph(std::string name) {
  // Each graph has its own allocation, so the returned reference survives growth of the list.
  graphs_.push_back(std::make_unique<PointGraph>(std::move(name)));
  return *graphs_.back();
}

PointGraph* PathfindingHost::FindGraph(std::string_view name) const {
  for (const auto& g : graphs_)
    if (g->name() == name) return g.get();
  return nullptr;
}

void PathfindingHost::ScanAll() {
  for (auto& g : graphs_) g->Scan();
}

}  // namespace engine
