#pragma once
// The store-review prompt. The local prompt answers with a preset answer on the next
// Update() (the window may later show a real dialog); once told to stop asking it
// shows nothing more. The stop is kept in the stored settings.

#include <functional>
#include <string_view>

namespace engine {

class ISettingsStore;

enum class ReviewAnswer { Refuse = 0, Postpone = 1, Feedback = 2, Rate = 3 };

// "Refuse", "Postpone", "Feedback", "Rate".
std::string_view ReviewAnswerName(ReviewAnswer answer);

class IReviewPrompt {
 public:
  virtual ~IReviewPrompt() = default;
  // Shows the prompt with its default content; onAnswer gets the player's answer.
  // Does nothing after StopAsking().
  virtual void Show(std::function<void(ReviewAnswer)> onAnswer) = 0;
  virtual void StopAsking() = 0;
  virtual bool stoppedAsking() const = 0;
  virtual void Update() {}
};

class LocalReviewPrompt final : public IReviewPrompt {
 public:
  static constexpr std::string_view kStopKey = "ReviewPromptStopped";

  explicit LocalReviewPrompt(ISettingsStore* settings = nullptr, ReviewAnswer answer = ReviewAnswer::Postpone)
      : settings_(settings), answer_(answer) {}

  void Show(std::function<void(ReviewAnswer)> onAnswer) override;
  void StopAsking() override;
  bool stoppedAsking() const override;
  void Update() override;

  void SetAnswer(ReviewAnswer answer) { answer_ = answer; }
  int shownCount() const { return shown_; }

 private:
  ISettingsStore* settings_;
  ReviewAnswer answer_;
  bool stopped_ = false;
  int shown_ = 0;
  std::function<void(ReviewAnswer)> pending_;
};

}  // namespace engine
