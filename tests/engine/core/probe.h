// A component that records its life-cycle calls, shared by the engine core tests.
#pragma once

#include <string>
#include <vector>

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/data/fields.h"

namespace coretest {

// Every hook call as "label:Hook", in call order.
std::vector<std::string>& Calls();
// The calls whose label is `label`, hook names only.
std::vector<std::string> CallsOf(const std::string& label);

class Probe : public engine::Component {
 public:
  std::string Label;
  int Value = 0;
  engine::Ref<engine::GameObject> Target;
  engine::Ref<Probe> Other;
  std::vector<engine::Ref<Probe>> List;
  engine::Template Prefab;
  glm::vec3 Offset{0.0f};

  // What Awake saw, to show fields and references are in place before it runs.
  std::string awakeSawTarget;
  int childProbesSeenInAwake = -1;

  void describe(engine::Fields& f) override {
    f("Label", Label)("Value", Value)("Target", Target)("Other", Other)("List", List)("Prefab", Prefab)("Offset",
                                                                                                        Offset);
  }

 protected:
  void Record(const char* hook) { Calls().push_back(Label + ":" + hook); }
  void Awake() override {
    Record("Awake");
    awakeSawTarget = Target ? Target->name() : "";
    childProbesSeenInAwake = static_cast<int>(GetComponentsInChildren<Probe>().size());
  }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }
};

}  // namespace coretest
