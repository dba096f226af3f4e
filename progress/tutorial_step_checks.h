// The two questions a tutorial step answers from the running game: may its hint show now
// (trigger), and does the game already meet what it asks for (solved). Both only read state.
// Also the shape check of a planet's step tree, run when the tutorial reads its steps.
#pragma once

#include <string>
#include <vector>

#include "content/definitions.h"

namespace korvel {

// Every entry of TriggerType holds (an empty or absent list holds at once).
bool CheckTrigger(const TutorialStepDefinition& step);
// False while TriggerRequired is set and the trigger fails; else the requirement's state test.
bool CheckSolved(const TutorialStepDefinition& step);

// Requirements that no game event can ever meet in this build, so a step that asks for one would
// hold the tutorial for good unless its hint offers the OK button instead.
bool RequirementHasNoSolver(const TutorialStepDefinition& step);

// One problem of a step tree: the step and what is wrong with it.
struct TutorialTreeProblem {
  TutorialStepId step = TutorialStepId::None;
  std::string reason;
};

// Problems of a planet's tree: a child whose ParentStep names another step, a step below a child
// (never reached), an id used twice, a step that asks for something nothing can give.
std::vector<TutorialTreeProblem> CheckTutorialTree(const std::vector<TutorialStepDefinition>& steps);

}  // namespace korvel
