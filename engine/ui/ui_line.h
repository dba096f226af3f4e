#pragma once
// A line through points of its rectangle's local space, drawn over the widgets before it: the
// screen-space lines of the minimap and the tutorial hints. Ends may carry named caps ("Round",
// "Arrow"; "" is a plain end). Lines take no pointer hits unless raycastTarget is set again.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/graphic.h"

namespace engine {

class UiLine final : public Graphic {
 public:
  UiLine() { SetRaycastTarget(false); }

  const std::vector<glm::vec2>& points() const { return points_; }
  void SetPoints(std::vector<glm::vec2> p) { points_ = std::move(p); }
  float width() const { return width_; }
  void SetWidth(float w) { width_ = w; }
  bool loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }
  const std::string& startCap() const { return startCap_; }
  const std::string& endCap() const { return endCap_; }
  void SetCaps(std::string start, std::string end) {
    startCap_ = std::move(start);
    endCap_ = std::move(end);
  }

  void describe(Fields& f) override;

 private:
  std::vector<glm::vec2> points_;
  float width_ = 2.0f;
  bool loop_ = false;
  std::string startCap_;
  std::string endCap_;
};

}  // namespace engine
