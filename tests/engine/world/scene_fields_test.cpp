/*
 * Builds one planet from JSON text and checks that its components act on the fields they were
 * given: a ray hits the box, the spline has the right length and the path graph links its nodes.
 */
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/world/physics.h"
#include "engine/world/point_graph.h"
#include "engine/world/spline_component.h"
#include "engine/world/testing.h"

namespace engine {
namespace {

// World components read their fields from scene text like any other component.
class SceneFieldsTest : public testing::WorldFixture {};

TEST_F(SceneFieldsTest, WorldComponentsLoadFromSceneText) {
  Template t = Template::FromJson(Json::parse(R"({
    "name": "Planet",
    "children": [
      {"name": "Terrain", "layer": "Ground", "position": [0, -1, 0],
       "components": [{"type": "BoxCollider", "fields": {"size": [50, 2, 50]}}]},
      {"name": "Belt", "components": [{"type": "SplineComponent",
        "fields": {"points": [[0, 0, 0], [0, 0, 4], [0, 0, 8]]}}]},
      {"name": "Waypoints", "children": [{"name": "W1", "position": [0, 0, 0]},
                                          {"name": "W2", "position": [3, 0, 0]},
                                          {"name": "W3", "position": [30, 0, 0]}]},
      {"name": "Astar", "components": [{"type": "PathfindingHost", "fields": {"graphs": [
        {"name": "BugGraph", "root": "Waypoints", "maxConnectionDistance": 5, "links": [["W2", "W3"]]}]}}]}
    ]})"),
                                  "Planet");
  GameObject* planet = Instantiate(t);
  ASSERT_NE(planet, nullptr);

  RaycastHit hit;
  // The box is centred at y = -1 and is 2 high, so its top lies at 0. The hit depends on the
  // layer, position and size all having been read.
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, kVecDown, hit, 100.0f, LayerMask::GetMask({"Ground"})));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);

  auto* belt = planet->transform()->Find("Belt")->gameObject()->GetComponent<SplineComponent>();
  ASSERT_NE(belt, nullptr);
  EXPECT_NEAR(belt->Length(), 8.0f, 1e-3f);

  auto* host = planet->transform()->Find("Astar")->gameObject()->GetComponent<PathfindingHost>();
  ASSERT_NE(host, nullptr);
  PointGraph* g = host->FindGraph("BugGraph");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->nodeCount(), 3);  // scanned when the host woke
  // W1 and W2 are 3 apart, within the limit of 5. W2 and W3 are 27 apart, so only the entry in
  // "links" joins them, and it counts in both directions though written once.
  EXPECT_EQ(g->node(2)->links, std::vector<int>{1});
  EXPECT_EQ(g->node(1)->links, (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace engine
