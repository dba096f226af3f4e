/*
 * Checks how a point graph turns the children of a root transform into linked nodes, and how
 * nodes, paths and graphs are then looked up. The fixture makes the root and the graph, a test
 * adds points and links, and Scan builds the nodes from them, so points added later need another
 * scan. Nodes are compared by the names of their points, in order.
 */
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/world/point_graph.h"
#include "engine/world/testing.h"

namespace engine {
namespace {

class PointGraphTest : public testing::WorldFixture {
 protected:
  PointGraphTest() : root(GameObject::Create("Waypoints")->transform()) {
    graph.SetRoot(root);
    graph.SetMaxConnectionDistance(5.0f);
  }
  // Creation order matters: the tests read node(0), node(1) and so on as the points in the order
  // they were made.
  Transform* Point(const char* name, glm::vec3 p, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent ? parent : root);
    go->transform()->SetPosition(p);
    return go->transform();
  }
  static std::vector<std::string> Names(const std::vector<NodeHandle>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n->point->gameObject()->name());
    return out;
  }

  Transform* root;
  PointGraph graph{"Bugs"};
};

TEST_F(PointGraphTest, PointsWithinTheDistanceAreLinked) {
  Point("A", {0, 0, 0});
  Point("B", {4, 0, 0});
  Point("C", {8, 0, 0});
  // D is 4.5 from A but about 6.02 from B, beyond the limit of 5, so the path from D to C has to
  // go through A and B.
  Point("D", {0, 0, 4.5f});
  graph.Scan();
  ASSERT_EQ(graph.nodeCount(), 4);
  EXPECT_EQ(Names(graph.node(0)->Connections()), (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(Names(graph.node(1)->Connections()), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Names(graph.node(3)->Connections()), (std::vector<std::string>{"A"}));
  EXPECT_EQ(graph.NearestNode({7, 0, 1})->point->gameObject()->name(), "C");
  EXPECT_EQ(Names(graph.FindPath(graph.node(3), graph.node(2))), (std::vector<std::string>{"D", "A", "B", "C"}));
}

TEST_F(PointGraphTest, ExplicitLinksJoinFarPoints) {
  // A distance of 0 leaves no links by nearness, so the two added by hand are the only ones. Each
  // counts in both directions, as C lists A and B.
  graph.SetMaxConnectionDistance(0.0f);
  Transform* a = Point("A", {0, 0, 0});
  Point("B", {50, 0, 0});
  Point("C", {100, 0, 0});
  graph.AddLink(a, root->Find("C"));
  graph.AddLink("B", "C");
  graph.Scan();
  EXPECT_EQ(Names(graph.node(2)->Connections()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(graph.node(0)->links.size(), 1u);
}

TEST_F(PointGraphTest, RescanMakesNewNodesAndOldOnesStayReadable) {
  Point("A", {0, 0, 0});
  Transform* b = Point("B", {3, 0, 0});
  graph.Scan();
  NodeHandle held = graph.NodeOf(b);
  ASSERT_TRUE(held);

  GameObject* spare = GameObject::Create("Spare");  // brought in from elsewhere
  spare->transform()->SetPosition({6, 0, 0});
  // Passing true keeps the world position, 3 from B and 6 from A, so the new point is linked to B
  // only.
  spare->transform()->SetParent(root, true);
  graph.Scan();
  EXPECT_EQ(graph.nodeCount(), 3);
  EXPECT_NE(graph.NodeOf(b), held);  // a new node object for the same point
  EXPECT_EQ(held->position, glm::vec3(3, 0, 0));
  EXPECT_EQ(Names(held->Connections()), (std::vector<std::string>{"A"}));  // as of its own scan
  EXPECT_EQ(graph.NearestNode(held->position)->point.get(), b);
  EXPECT_EQ(Names(graph.NodeOf(b)->Connections()), (std::vector<std::string>{"A", "Spare"}));
  // A node of an older scan is not a valid path end.
  EXPECT_TRUE(graph.FindPath(held, graph.node(0)).empty());
}

TEST_F(PointGraphTest, HostFindsGraphsByName) {
  auto* host = GameObject::Create("Astar")->AddComponent<PathfindingHost>();
  PointGraph& g = host->AddGraph("BugGraph");
  g.SetRoot(root);
  Point("A", {0, 0, 0});
  host->ScanAll();
  EXPECT_EQ(host->FindGraph("BugGraph"), &g);
  EXPECT_EQ(host->FindGraph("Other"), nullptr);
  EXPECT_EQ(g.nodeCount(), 1);
  // A graph with no root and no scan has no nodes, and the search answers null.
  EXPECT_EQ(PointGraph().NearestNode({0, 0, 0}), nullptr);
}

}  // namespace
}  // namespace engine
