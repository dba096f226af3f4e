/*
 * Runs one current state and moves between registered states along allowed transitions.
 * ChangeState only checks and queues a request; Update carries it out, so a state is not swapped
 * out in the middle of its own update. States must be added before the transitions between them,
 * and Start must succeed before a change is accepted.
 */
#include "content/state_machine.h"

#include <algorithm>

#include "engine/core/log.h"

namespace korvel {

void StateMachine::AddState(const std::string& stateId, std::shared_ptr<IFSMState> state) {
  if (!state) return;
  if (states_.contains(stateId)) {
    engine::Log::Warn("state already registered: " + stateId);
    return;
  }
  // Set before storing, because transitions are checked and recorded by what ID() returns.
  state->SetID(stateId);
  states_.emplace(stateId, std::move(state));
}

bool StateMachine::AddTransition(const std::shared_ptr<IFSMState>& fromState,
                                 const std::shared_ptr<IFSMState>& toState) {
  if (!fromState || !toState) return false;
  if (!states_.contains(fromState->ID()) || !states_.contains(toState->ID())) return false;
  transitions_[fromState->ID()].push_back(toState->ID());
  return true;
}

void StateMachine::Start(const std::string& startStateId) {
  auto it = states_.find(startStateId);
  if (it == states_.end()) {
    engine::Log::Warn("state not registered: " + startStateId);
    return;
  }
  // Entered before it becomes current, so on the first Start a ChangeState call made inside
  // OnStateEnter is refused.
  it->second->OnStateEnter();
  currentState_ = it->second;
}

bool StateMachine::ChangeState(const std::string& toStateId) {
  bool allowed = false;
  if (currentState_ && states_.contains(toStateId)) {
    auto it = transitions_.find(currentState_->ID());
    allowed =
        it != transitions_.end() && std::find(it->second.begin(), it->second.end(), toStateId) != it->second.end();
  }
  if (!allowed) {
    engine::Log::Info("state not changed: " + toStateId);
    return false;
  }
  stateChangeQueue_.push_back(toStateId);
  return true;
}

std::string StateMachine::CurrentStateId() const { return currentState_ ? currentState_->ID() : std::string(); }

void StateMachine::Update(float frameTime) {
  if (currentState_) currentState_->UpdateState(frameTime);
  if (stateChangeQueue_.empty()) return;
  // Copied, since pop_front destroys the queued string. A change requested in UpdateState above is
  // applied in this same call if the queue was empty.
  const std::string next = stateChangeQueue_.front();
  stateChangeQueue_.pop_front();
  if (currentState_) currentState_->OnStateExit();
  // Queued ids were checked against the registered states when queued.
  const std::shared_ptr<IFSMState>& entering = states_.at(next);
  entering->OnStateEnter();
  currentState_ = entering;
}

void StateMachine::OnStateMessage(StateMessage message) {
  if (currentState_) currentState_->OnMessage(std::move(message));
}

}  // namespace korvel
