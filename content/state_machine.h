// A small string-keyed state machine: states registered by id, allowed
// transitions per state, and state changes queued and applied one per Update.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

struct StateMessage {
  std::string Message;
};

struct FSMStateId {
  std::string ID;
};

class IFSMState {
 public:
  virtual ~IFSMState() = default;
  virtual const std::string& ID() const = 0;
  virtual void SetID(std::string id) = 0;
  virtual void UpdateState(float frameTime) = 0;
  virtual void OnStateEnter() = 0;
  virtual void OnStateExit() = 0;
  virtual void OnMessage(StateMessage message) = 0;
};

class StateMachine {
 public:
  StateMachine() = default;

  // Names the state stateId and registers it. An id is registered once; a
  // second registration under the same id is refused with a log line.
  void AddState(const std::string& stateId, std::shared_ptr<IFSMState> state);

  // Allows fromState -> toState; false (no change) unless both are registered.
  bool AddTransition(const std::shared_ptr<IFSMState>& fromState, const std::shared_ptr<IFSMState>& toState);

  // Enters the state registered under startStateId and makes it current.
  void Start(const std::string& startStateId);

  // Queues a change to toStateId when the current state may go there.
  bool ChangeState(const std::string& toStateId);

  // Empty before Start.
  std::string CurrentStateId() const;

  // Updates the current state, then applies at most one queued change.
  void Update(float frameTime);

  void OnStateMessage(StateMessage message);

  const std::shared_ptr<IFSMState>& currentState() const { return currentState_; }
  size_t QueuedChanges() const { return stateChangeQueue_.size(); }

 private:
  std::shared_ptr<IFSMState> currentState_;
  std::map<std::string, std::shared_ptr<IFSMState>> states_;
  std::map<std::string, std::vector<std::string>> transitions_;
  std::deque<std::string> stateChangeQueue_;
};

}  // namespace korvel
