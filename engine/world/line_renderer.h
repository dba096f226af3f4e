#pragma once
// Lines through a list of points, with widths, colours and named end caps ("Round", "Arrow", ...).
// The points are world positions, or local to the object when useWorldSpace is off. Drawing is
// up to the renderer backend; this holds what to draw.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/world/color.h"

namespace engine {

class LineRenderer final : public Component {
 public:
  const std::vector<glm::vec3>& positions() const { return positions_; }
  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int n);
  void SetPositions(std::vector<glm::vec3> p) { positions_ = std::move(p); }
  // Ignored outside 0 .. positionCount() - 1.
  void SetPosition(int index, glm::vec3 p);
  glm::vec3 GetPosition(int index) const;
  // The points in world space.
  std::vector<glm::vec3> WorldPositions() const;

  bool useWorldSpace() const { return useWorldSpace_; }
  void SetUseWorldSpace(bool w) { useWorldSpace_ = w; }
  bool loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }

  float startWidth() const { return startWidth_; }
  float endWidth() const { return endWidth_; }
  void SetWidth(float w) { startWidth_ = endWidth_ = w; }
  void SetWidths(float start, float end) {
    startWidth_ = start;
    endWidth_ = end;
  }
  Color startColor() const { return startColor_; }
  Color endColor() const { return endColor_; }
  void SetColor(const Color& c) { startColor_ = endColor_ = c; }
  void SetColors(const Color& start, const Color& end) {
    startColor_ = start;
    endColor_ = end;
  }

  // "" is a plain end.
  const std::string& startCap() const { return startCap_; }
  const std::string& endCap() const { return endCap_; }
  void SetCaps(std::string start, std::string end) {
    startCap_ = std::move(start);
    endCap_ = std::move(end);
  }

  void describe(Fields& f) override;

 private:
  std::vector<glm::vec3> positions_;
  bool useWorldSpace_ = true;
  bool loop_ = false;
  float startWidth_ = 1.0f;
  float endWidth_ = 1.0f;
  Color startColor_ = Color::White();
  Color endColor_ = Color::White();
  std::string startCap_;
  std::string endCap_;
};

}  // namespace engine
