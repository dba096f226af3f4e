/*
 * Runs a controller as a small state machine: each layer holds the index of its current state and
 * the seconds spent there. Setting a controller rebuilds parameters and layers, so layer indexes
 * match between the controller and the runtime state. Game code then writes parameters, Advance
 * tests them against the transitions and moves time on, and the getters turn seconds into
 * normalized time. Time is stored unwrapped, which lets normalized time count completed loops.
 */
#include "engine/world/animator.h"

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/data/fields.h"

namespace engine {

void AnimationClipInfo::describe(Fields& f) { f("name", name)("length", length)("loop", loop); }
void AnimatorStateDef::describe(Fields& f) { f("name", name)("clips", clips)("speed", speed); }
void AnimatorCondition::describe(Fields& f) { f("parameter", parameter)("op", op)("value", value); }
void AnimatorTransition::describe(Fields& f) { f("from", from)("to", to)("conditions", conditions); }
void AnimatorLayerDef::describe(Fields& f) {
  f("name", name)("defaultState", defaultState)("states", states)("transitions", transitions);
}
void AnimatorParameter::describe(Fields& f) { f("name", name)("default", defaultValue); }
void AnimatorController::describe(Fields& f) { f("parameters", parameters)("layers", layers); }

void Animator::describe(Fields& f) {
  f("controller", authored_)("speed", speed_);
  // The animator runs on a shared copy, so authored_ stays separate from the controller in use.
  // Reading also restarts all layers and parameters through Reset.
  if (f.reading()) SetController(std::make_shared<AnimatorController>(authored_));
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  Reset();
}

void Animator::Reset() {
  params_.clear();
  layers_.clear();
  if (!controller_) return;
  for (const auto& p : controller_->parameters) params_.emplace_back(p.name, p.defaultValue);
  for (size_t l = 0; l < controller_->layers.size(); ++l) {
    const auto& def = controller_->layers[l];
    LayerState s;
    // -1 marks a layer without states. Otherwise the first state is the fallback, also when
    // defaultState names a state that is not found.
    s.state = def.states.empty() ? -1 : 0;
    if (!def.defaultState.empty()) {
      int found = FindState(static_cast<int>(l), def.defaultState);
      if (found >= 0) s.state = found;
    }
    layers_.push_back(s);
  }
}

// Returns an index into the layer's states, or -1 for a bad layer or unknown name. With duplicate
// names the first one wins.
int Animator::FindState(int layer, std::string_view name) const {
  if (!controller_ || layer < 0 || layer >= static_cast<int>(controller_->layers.size())) return -1;
  const auto& states = controller_->layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

const AnimatorStateDef* Animator::StateDef(int layer) const {
  if (!controller_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return nullptr;
  int s = layers_[static_cast<size_t>(layer)].state;
  if (s < 0) return nullptr;
  return &controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(s)];
}

void Animator::SetInteger(std::string_view name, int value) {
  for (auto& [n, v] : params_)
    if (n == name) {
      v = value;
      return;
    }
}

int Animator::GetInteger(std::string_view name) const {
  for (const auto& [n, v] : params_)
    if (n == name) return v;
  return 0;
}

bool Animator::HasParameter(std::string_view name) const {
  for (const auto& p : params_)
    if (p.first == name) return true;
  return false;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
  int s = FindState(layer, state);
  if (s < 0) return false;
  LayerState& ls = layers_[static_cast<size_t>(layer)];
  const auto& def = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(s)];
  // The first clip sets the length, and a state without clips counts as one second. With a 2
  // second clip, normalizedTime 0.25 starts at 0.5 seconds. The comparison with ls.state needs the
  // old state, so the switch comes last.
  float length = def.clips.empty() ? 1.0f : def.clips.front().length;
  if (normalizedTime >= 0.0f)
    ls.time = normalizedTime * length;
  else if (ls.state != s)
    ls.time = 0.0f;
  ls.state = s;
  return true;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  const AnimatorStateDef* def = StateDef(layer);
  if (def == nullptr) return info;
  info.name = def->name;
  info.length = def->clips.empty() ? 1.0f : def->clips.front().length;
  info.loop = def->clips.empty() ? true : def->clips.front().loop;
  float t = layers_[static_cast<size_t>(layer)].time;
  // 3 seconds into a looping 2 second clip reads as 1.5. A zero length reads as 0 instead of
  // dividing by zero.
  info.normalizedTime = info.length > 0.0f ? t / info.length : 0.0f;
  // A clip that does not loop holds its last frame.
  if (!info.loop && info.normalizedTime > 1.0f) info.normalizedTime = 1.0f;
  return info;
}

std::vector<AnimationClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
  const AnimatorStateDef* def = StateDef(layer);
  return def ? def->clips : std::vector<AnimationClipInfo>{};
}

// Takes at most one transition per layer and call: the first in list order whose source and
// conditions match. Transitions are tested even when dt is zero or negative; only the clock then
// stands still.
void Animator::Advance(float dt) {
  if (!controller_) return;
  for (size_t l = 0; l < layers_.size(); ++l) {
    const auto& def = controller_->layers[l];
    LayerState& ls = layers_[l];
    std::string_view current = ls.state >= 0 ? std::string_view(def.states[static_cast<size_t>(ls.state)].name) : "";
    for (const auto& tr : def.transitions) {
      if (!tr.from.empty() && tr.from != current) continue;
      // Without this, a from-any transition whose conditions stay true would restart its own
      // target on every call.
      if (tr.to == current) continue;
      // A transition without conditions keeps this true and fires as soon as its source matches.
      bool ok = true;
      for (const auto& c : tr.conditions) {
        int v = GetInteger(c.parameter);
        switch (c.op) {
          case AnimatorConditionOp::Equals:
            ok = v == c.value;
            break;
          case AnimatorConditionOp::NotEqual:
            ok = v != c.value;
            break;
          case AnimatorConditionOp::Greater:
            ok = v > c.value;
            break;
          case AnimatorConditionOp::Less:
            ok = v < c.value;
            break;
        }
        if (!ok) break;
      }
      if (!ok) continue;
      // An unknown target leaves state and time alone, but the search still ends here.
      int target = FindState(static_cast<int>(l), tr.to);
      if (target >= 0) {
        ls.state = target;
        ls.time = 0.0f;
      }
      break;
    }
    // Uses the state after any transition, so a newly entered state already gets this dt. With dt
    // 0.1, animator speed 2 and state speed 0.5, time grows by 0.1.
    if (ls.state >= 0 && dt > 0.0f) ls.time += dt * speed_ * def.states[static_cast<size_t>(ls.state)].speed;
  }
}

void Animator::Update() { Advance(Time::deltaTime()); }

}  // namespace engine
