#pragma once
// Frames per second over a sliding window of real time; it only counts, the caller shows it.

#include <deque>

namespace engine {

class FrameRateCounter {
 public:
  explicit FrameRateCounter(double windowSeconds = 0.5) : window_(windowSeconds > 0 ? windowSeconds : 0.5) {}

  // One frame that took `realDelta` seconds.
  void Tick(double realDelta);
  // Frames per second over the window (0 before any frame took time).
  double value() const;
  // Rounded to the nearest whole number.
  int rounded() const;
  void Reset();

 private:
  double window_;
  std::deque<double> frames_;  // durations of the frames in the window
  double sum_ = 0.0;
};

}  // namespace engine
