/*
 * Checks a state machine that queues requested changes and applies them during updates. The
 * fixture registers three recording states and the allowed transitions, and the states write each
 * call they receive into one shared journal. Comparing that journal with an expected list checks
 * the order of enter, update and exit calls as well as the final state.
 */
#include "content/state_machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace korvel {
namespace {

// Records every call into a journal shared by all states of a test.
class RecordingState : public IFSMState {
 public:
  explicit RecordingState(std::vector<std::string>& journal) : journal_(journal) {}
  const std::string& ID() const override { return id_; }
  void SetID(std::string id) override { id_ = std::move(id); }
  void UpdateState(float) override { journal_.push_back("update " + id_); }
  void OnStateEnter() override { journal_.push_back("enter " + id_); }
  void OnStateExit() override { journal_.push_back("exit " + id_); }
  void OnMessage(StateMessage message) override { journal_.push_back(id_ + " got " + message.Message); }

 private:
  // Held by reference, so the journal must outlive every state that writes to it.
  std::vector<std::string>& journal_;
  std::string id_;
};

class StateMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* id : {"Idle", "Walk", "Run"}) {
      auto s = std::make_shared<RecordingState>(journal);
      // The states are registered without an id of their own; they get it from this call, and the
      // journal lines depend on it.
      fsm.AddState(id, s);
      states.push_back(s);
    }
    idle = states[0];
    walk = states[1];
    run = states[2];
    ASSERT_TRUE(fsm.AddTransition(idle, walk));
    ASSERT_TRUE(fsm.AddTransition(walk, run));
    // Idle to Run is needed beside Walk to Run: the queue test asks for Run while Idle is still
    // current, and a request is checked against the current state.
    ASSERT_TRUE(fsm.AddTransition(idle, run));
  }

  // Declared before the machine and the states, so it is destroyed after them.
  std::vector<std::string> journal;
  StateMachine fsm;
  std::vector<std::shared_ptr<RecordingState>> states;
  std::shared_ptr<RecordingState> idle, walk, run;
};

TEST_F(StateMachineTest, QueuedChangesApplyOnePerUpdateInRequestOrder) {
  fsm.Start("Idle");
  EXPECT_EQ(fsm.CurrentStateId(), "Idle");
  // Both are allowed from the state current at request time (Idle).
  EXPECT_TRUE(fsm.ChangeState("Walk"));
  EXPECT_TRUE(fsm.ChangeState("Run"));
  EXPECT_EQ(fsm.CurrentStateId(), "Idle");

  fsm.Update(0.1f);
  EXPECT_EQ(fsm.CurrentStateId(), "Walk");
  fsm.Update(0.1f);
  EXPECT_EQ(fsm.CurrentStateId(), "Run");
  // With an empty queue an update only updates the current state, which adds the single last
  // journal line.
  fsm.Update(0.1f);

  const std::vector<std::string> expected = {
      "enter Idle",                              // Start
      "update Idle", "exit Idle", "enter Walk",  // first Update
      "update Walk", "exit Walk", "enter Run",   // second Update
      "update Run",                              // nothing queued
  };
  EXPECT_EQ(journal, expected);
}

TEST_F(StateMachineTest, RefusedChangesLogAndQueueNothing) {
  std::vector<std::string> lines;
  // The sink stays registered as long as its returned handle is kept, and it copies each line
  // because a string_view does not own its text.
  auto sink = engine::Log::AddSink([&](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
  fsm.Start("Walk");
  EXPECT_FALSE(fsm.ChangeState("Idle"));    // no transition Walk -> Idle
  EXPECT_FALSE(fsm.ChangeState("Sprint"));  // not registered
  EXPECT_EQ(fsm.QueuedChanges(), 0u);
  fsm.Update(0.1f);
  EXPECT_EQ(fsm.CurrentStateId(), "Walk");
  EXPECT_EQ(lines, (std::vector<std::string>{"state not changed: Idle", "state not changed: Sprint"}));
}

TEST_F(StateMachineTest, TransitionsNeedRegisteredStates) {
  // Given an id but not passed to AddState, so a transition is refused whether this state is its
  // source or its target.
  auto stranger = std::make_shared<RecordingState>(journal);
  stranger->SetID("Stranger");
  EXPECT_FALSE(fsm.AddTransition(idle, stranger));
  EXPECT_FALSE(fsm.AddTransition(stranger, idle));
  // AddState names the state after its id.
  EXPECT_EQ(run->ID(), "Run");
}

TEST_F(StateMachineTest, MessagesGoToTheCurrentState) {
  fsm.Start("Idle");
  fsm.OnStateMessage(StateMessage{"hello"});
  EXPECT_EQ(journal.back(), "Idle got hello");
}

}  // namespace
}  // namespace korvel
