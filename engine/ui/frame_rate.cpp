#include "engine/ui/frame_rate.h"

#include <cmath>

namespace engine {

void FrameRateCounter::Tick(double realDelta) {
  if (!(realDelta > 0.0) || !std::isfinite(realDelta)) return;
  frames_.push_back(realDelta);
  sum_ += realDelta;
  // Keep at least one frame, and no more than the window needs.
  while (frames_.size() > 1 && sum_ - frames_.front() >= window_) {
    sum_ -= frames_.front();
    frames_.pop_front();
  }
}

double FrameRateCounter::value() const { return sum_ > 0.0 ? static_cast<double>(frames_.size()) / sum_ : 0.0; }

int FrameRateCounter::rounded() const { return static_cast<int>(std::lround(value())); }

void FrameRateCounter::Reset() {
  frames_.clear();
  sum_ = 0.0;
}

}  // namespace engine
