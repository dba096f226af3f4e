#pragma once
// Animation controllers as state models: integer parameters, named states per layer, transitions
// on parameter conditions, and the normalized time of the current state (1 per completed loop).
// Nothing is drawn; game code drives it and reads it back.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/data/enum_traits.h"

namespace engine {

struct AnimationClipInfo {
  std::string name;
  float length = 1.0f;  // seconds at speed 1
  bool loop = true;
  void describe(Fields& f);
};

struct AnimatorStateDef {
  std::string name;
  std::vector<AnimationClipInfo> clips;  // usually one; the first sets the state's length
  float speed = 1.0f;
  void describe(Fields& f);
};

enum class AnimatorConditionOp { Equals, NotEqual, Greater, Less };
ENGINE_ENUM(AnimatorConditionOp, Name, Equals, NotEqual, Greater, Less)

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionOp op = AnimatorConditionOp::Equals;
  int value = 0;
  void describe(Fields& f);
};

struct AnimatorTransition {
  std::string from;  // "" = from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  void describe(Fields& f);
};

struct AnimatorLayerDef {
  std::string name;
  std::string defaultState;  // "" = the first state
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransition> transitions;
  void describe(Fields& f);
};

struct AnimatorParameter {
  std::string name;
  int defaultValue = 0;
  void describe(Fields& f);
};

struct AnimatorController {
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayerDef> layers;
  void describe(Fields& f);
};

struct AnimatorStateInfo {
  std::string name;  // "" when the layer has no state
  float normalizedTime = 0.0f;
  float length = 0.0f;
  bool loop = true;
  bool IsName(std::string_view n) const { return name == n; }
};

class Animator final : public Component {
 public:
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }

  // Unknown parameters are ignored on write and read as 0.
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // Switches the layer to the state; normalizedTime < 0 keeps the time when it is already the state
  // (and starts at 0 otherwise). False for an unknown state.
  bool Play(std::string_view state, int layer = 0, float normalizedTime = -1.0f);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  std::vector<AnimationClipInfo> GetCurrentAnimatorClipInfo(int layer = 0) const;
  int layerCount() const { return static_cast<int>(layers_.size()); }

  float speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s; }

  // Applies transitions, then advances every layer by dt x speed (Update does this with game time).
  void Advance(float dt);

  void describe(Fields& f) override;

 protected:
  void Update() override;

 private:
  struct LayerState {
    int state = -1;
    float time = 0.0f;  // seconds in the current state
  };
  void Reset();
  const AnimatorStateDef* StateDef(int layer) const;
  int FindState(int layer, std::string_view name) const;

  std::shared_ptr<const AnimatorController> controller_;
  AnimatorController authored_;
  std::vector<std::pair<std::string, int>> params_;
  std::vector<LayerState> layers_;
  float speed_ = 1.0f;
};

}  // namespace engine
