#pragma once
// Perspective camera. It looks along its transform's +Z with +Y up. Screen points are pixels with
// (0, 0) at the bottom-left; their z is the depth in world units along the camera's forward axis.
// Viewport points are the same with x and y in 0..1.

#include <vector>

#include "engine/core/component.h"
#include "engine/world/math.h"

namespace engine {

class Camera final : public Component {
 public:
  // The camera marked main, else the first enabled camera; null without one.
  static Camera* main();
  // Enabled cameras, in the order they were enabled.
  static const std::vector<Camera*>& allCameras();

  bool isMain() const { return isMain_; }
  void SetMain(bool main) { isMain_ = main; }

  float fieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void SetFieldOfView(float degrees);
  float nearClipPlane() const { return near_; }
  float farClipPlane() const { return far_; }
  void SetClipPlanes(float nearPlane, float farPlane);

  // The screen size unless a pixel size of its own was set (render targets, tests).
  int pixelWidth() const;
  int pixelHeight() const;
  void SetPixelSize(int width, int height);
  void UseScreenSize() { ownWidth_ = ownHeight_ = 0; }
  float aspect() const;

  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  // From the near plane through the screen point.
  Ray ScreenPointToRay(const glm::vec3& screen) const;
  Ray ViewportPointToRay(const glm::vec3& viewport) const;

  // Left-handed view (camera looks along +Z) and projection to clip space with z in -1..1.
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 projectionMatrix() const;

  // Conservative frustum test: false only when the box lies wholly outside one frustum plane.
  bool CanSee(const Bounds& worldBounds) const { return CanSee(view(), worldBounds); }

  // What the frustum test reads of the camera, worked out once for many tests.
  struct View {
    glm::quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 position{0.0f};
    float tanHalfHeight = 0.0f;
    float tanHalfWidth = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    // Worked out from the above by view(): the camera's axes in world space, rows of the inverse
    // rotation, and the outward normals of the four side planes (right, left, top, bottom).
    glm::vec3 axes[3]{};
    glm::vec3 sides[4]{};
  };
  View view() const;
  static bool CanSee(const View& view, const Bounds& worldBounds);

  void describe(Fields& f) override;

  ~Camera() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float tanHalfFov() const;

  bool isMain_ = false;
  bool listed_ = false;
  float fieldOfView_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  int ownWidth_ = 0;
  int ownHeight_ = 0;
};

}  // namespace engine
