#pragma once
// Input state of the current frame: touches, keys, mouse buttons and wheel.
//
// Backends (the window, the headless runner, tests) push raw events at any time; they are applied
// in order at the start of the next frame (the Input frame phase, run by UiSystems), where each
// pointer event also goes to the event system and the gesture detector. Within that frame:
//   - a touch that began is listed with phase Began, one that ended with Ended (it leaves the list
//     the frame after), so touchCount() counts a finger in the frame it lifts;
//   - GetKeyDown / GetKeyUp are true in the frame the key went down / up, GetKey while it is held.
// The back key is Escape (the window maps Escape and Backspace to it).

#include <cstddef>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class Key {
  Unknown,
  Escape,
  Return,
  Space,
  Backspace,
  Tab,
  Delete,
  Left,
  Right,
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
  Plus,
  Minus,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};  // movement this frame
  glm::vec2 startPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

// One queued raw event.
struct InputEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, PointerCancel, Key, MouseButton, MouseMove, Scroll };
  Type type = Type::PointerMove;
  int id = 0;  // pointer id, or mouse button (0 left, 1 right, 2 middle)
  glm::vec2 position{0.0f};
  Key key = Key::Unknown;
  bool down = false;
  float scroll = 0.0f;  // wheel notches, > 0 away from the user
};

class Input {
 public:
  static int touchCount();
  // A default Touch for an index out of range.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();

  static bool GetKey(Key k);
  static bool GetKeyDown(Key k);
  static bool GetKeyUp(Key k);
  // The back key was released this frame.
  static bool backKeyReleased() { return GetKeyUp(Key::Escape); }

  // Buttons 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static glm::vec2 mousePosition();
  // Wheel notches this frame.
  static float mouseScrollDelta();

  static void PushPointerDown(int pointerId, glm::vec2 screen);
  static void PushPointerMove(int pointerId, glm::vec2 screen);
  static void PushPointerUp(int pointerId, glm::vec2 screen);
  static void PushPointerCancel(int pointerId);
  static void PushKey(Key key, bool down);
  static void PushMouseButton(int button, bool down, glm::vec2 screen);
  static void PushMouseMove(glm::vec2 screen);
  static void PushScroll(glm::vec2 screen, float notches);
  static size_t pendingEvents();

  // Frame processing (UiSystems calls these): clears the per-frame flags and returns the queued
  // events; Apply updates the state for one of them.
  static std::vector<InputEvent> BeginFrame();
  static void Apply(const InputEvent& e);
  // Drops all state and queued events.
  static void Reset();

  static std::string_view KeyName(Key k);
};

}  // namespace engine
