/*
 * Simulates the review prompt: Show() stores the callback and the next Update() passes it the
 * preset answer.
 */
#include "engine/platform/review_prompt.h"

#include "engine/platform/settings_store.h"

namespace engine {

std::string_view ReviewAnswerName(ReviewAnswer answer) {
  switch (answer) {
    case ReviewAnswer::Refuse:
      return "Refuse";
    case ReviewAnswer::Postpone:
      return "Postpone";
    case ReviewAnswer::Feedback:
      return "Feedback";
    case ReviewAnswer::Rate:
      return "Rate";
  }
  return "";
}

// Either flag is enough, so a stop also holds without a settings store.
bool LocalReviewPrompt::stoppedAsking() const { return stopped_ || (settings_ && settings_->GetInt(kStopKey, 0) == 1); }

void LocalReviewPrompt::Show(std::function<void(ReviewAnswer)> onAnswer) {
  if (stoppedAsking() || pending_) return;
  ++shown_;
  // A set pending_ marks the prompt as open, so a missing callback becomes an empty one.
  pending_ = onAnswer ? std::move(onAnswer) : [](ReviewAnswer) {};
}

void LocalReviewPrompt::StopAsking() {
  stopped_ = true;
  if (settings_) {
    settings_->SetInt(kStopKey, 1);
    settings_->Save();
  }
}

void LocalReviewPrompt::Update() {
  if (!pending_) return;
  auto callback = std::move(pending_);
  // Cleared before the call, so the callback may show the prompt again.
  pending_ = nullptr;
  callback(answer_);
}

}  // namespace engine
