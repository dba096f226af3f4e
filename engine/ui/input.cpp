/*
 * Holds the program's single input state and turns queued raw events into per-frame touches, keys
 * and mouse values. The Push functions only add to the queue, so queries do not change until the
 * events are applied. Once a frame, BeginFrame must run first to clear the one-frame values and
 * hand over the queue; the caller then passes each event to Apply in order. The query functions
 * read whatever state that left.
 */
#include "engine/ui/input.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {

constexpr size_t kKeys = static_cast<size_t>(Key::Count);

struct State {
  std::vector<InputEvent> queue;
  std::vector<Touch> touches;
  // held lasts across frames, while down and up are cleared by each BeginFrame. The mouse arrays
  // work the same way.
  std::array<bool, kKeys> held{};
  std::array<bool, kKeys> down{};
  std::array<bool, kKeys> up{};
  std::array<bool, 3> mouseHeld{};
  std::array<bool, 3> mouseDown{};
  std::array<bool, 3> mouseUp{};
  glm::vec2 mouse{0.0f};
  float scroll = 0.0f;
};

State& S() {
  static State s;
  return s;
}

size_t KeyIndex(Key k) {
  size_t i = static_cast<size_t>(k);
  // Out-of-range keys share slot 0 with Unknown. Apply never sets that slot, so queries for them
  // are false.
  return i < kKeys ? i : 0;
}

bool ValidButton(int b) { return b >= 0 && b < 3; }

Touch* FindTouch(int id) {
  for (Touch& t : S().touches) {
    // Finished touches are passed over, so a finger id may return within one frame: up then down
    // for id 0 leaves two entries, one Ended and one Began.
    if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
  }
  return nullptr;
}

void Push(InputEvent e) { S().queue.push_back(e); }

}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

Touch Input::GetTouch(int index) {
  if (index < 0 || index >= touchCount()) return Touch{};
  return S().touches[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::touches() { return S().touches; }

bool Input::GetKey(Key k) { return S().held[KeyIndex(k)]; }
bool Input::GetKeyDown(Key k) { return S().down[KeyIndex(k)]; }
bool Input::GetKeyUp(Key k) { return S().up[KeyIndex(k)]; }
// The button is checked before it is used as an index; an invalid one reads as not pressed.
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().mouseHeld[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().mouseDown[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().mouseUp[static_cast<size_t>(b)]; }
glm::vec2 Input::mousePosition() { return S().mouse; }
float Input::mouseScrollDelta() { return S().scroll; }

void Input::PushPointerDown(int id, glm::vec2 p) {
  Push({InputEvent::Type::PointerDown, id, p, Key::Unknown, true, 0.0f});
}
void Input::PushPointerMove(int id, glm::vec2 p) {
  Push({InputEvent::Type::PointerMove, id, p, Key::Unknown, false, 0.0f});
}
void Input::PushPointerUp(int id, glm::vec2 p) {
  Push({InputEvent::Type::PointerUp, id, p, Key::Unknown, false, 0.0f});
}
void Input::PushPointerCancel(int id) {
  // A cancel carries no real position, and Apply leaves the touch where it last was.
  Push({InputEvent::Type::PointerCancel, id, {0.0f, 0.0f}, Key::Unknown, false, 0.0f});
}
void Input::PushKey(Key key, bool down) { Push({InputEvent::Type::Key, 0, {0.0f, 0.0f}, key, down, 0.0f}); }
void Input::PushMouseButton(int button, bool down, glm::vec2 p) {
  // The button number travels in the event's id field.
  Push({InputEvent::Type::MouseButton, button, p, Key::Unknown, down, 0.0f});
}
void Input::PushMouseMove(glm::vec2 p) { Push({InputEvent::Type::MouseMove, 0, p, Key::Unknown, false, 0.0f}); }
void Input::PushScroll(glm::vec2 p, float notches) {
  Push({InputEvent::Type::Scroll, 0, p, Key::Unknown, false, notches});
}
size_t Input::pendingEvents() { return S().queue.size(); }

std::vector<InputEvent> Input::BeginFrame() {
  State& s = S();
  s.down.fill(false);
  s.up.fill(false);
  s.mouseDown.fill(false);
  s.mouseUp.fill(false);
  s.scroll = 0.0f;
  // Touches that finished last frame leave here, after being visible for one frame. This must come
  // before the phases are reset below, or they would turn Stationary and stay in the list.
  s.touches.erase(
      std::remove_if(s.touches.begin(), s.touches.end(),
                     [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
      s.touches.end());
  for (Touch& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0.0f, 0.0f};
  }
  std::vector<InputEvent> events;
  // The swap empties the queue, so events pushed while this batch is being handled wait for the
  // next BeginFrame.
  events.swap(s.queue);
  return events;
}

void Input::Apply(const InputEvent& e) {
  State& s = S();
  switch (e.type) {
    case InputEvent::Type::PointerDown: {
      if (Touch* t = FindTouch(e.id)) {  // a second down without an up: restart that finger
        t->phase = TouchPhase::Began;
        t->position = t->startPosition = e.position;
        t->deltaPosition = {0.0f, 0.0f};
        break;
      }
      Touch t;
      t.fingerId = e.id;
      t.position = t.startPosition = e.position;
      t.phase = TouchPhase::Began;
      s.touches.push_back(t);
      break;
    }
    case InputEvent::Type::PointerMove:
      if (Touch* t = FindTouch(e.id)) {
        // Movement adds up over the frame and needs the old position, so it comes before the
        // assignment. From (10, 10), moves to (15, 10) and (18, 12) give a delta of (8, 2).
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        // A finger that lands and moves in one frame stays Began, so readers still see the start
        // of the touch.
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      }
      break;
    case InputEvent::Type::PointerUp:
      if (Touch* t = FindTouch(e.id)) {
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        // This replaces Began as well: a tap that starts and ends within one frame is only seen as
        // Ended.
        t->phase = TouchPhase::Ended;
      }
      break;
    case InputEvent::Type::PointerCancel:
      if (Touch* t = FindTouch(e.id)) t->phase = TouchPhase::Canceled;
      break;
    case InputEvent::Type::Key: {
      size_t i = KeyIndex(e.key);
      // Slot 0 must stay untouched, because KeyIndex sends out-of-range keys there.
      if (i == 0) break;
      if (e.down) {
        if (!s.held[i]) s.down[i] = true;  // key repeat is not a new press
        s.held[i] = true;
      } else {
        // A release counts only for a key that was held. A press and release in one frame leaves
        // both down and up true and held false.
        if (s.held[i]) s.up[i] = true;
        s.held[i] = false;
      }
      break;
    }
    case InputEvent::Type::MouseButton: {
      if (!ValidButton(e.id)) break;
      size_t b = static_cast<size_t>(e.id);
      s.mouse = e.position;
      if (e.down) {
        // Same rule as for keys: a repeated down for a held button is not a new press.
        if (!s.mouseHeld[b]) s.mouseDown[b] = true;
        s.mouseHeld[b] = true;
      } else {
        if (s.mouseHeld[b]) s.mouseUp[b] = true;
        s.mouseHeld[b] = false;
      }
      break;
    }
    case InputEvent::Type::MouseMove:
      s.mouse = e.position;
      break;
    case InputEvent::Type::Scroll:
      // Wheel events add up within a frame: 1 and then 2 notches read as 3.
      s.scroll += e.scroll;
      s.mouse = e.position;
      break;
  }
}

void Input::Reset() { S() = State{}; }

std::string_view Input::KeyName(Key k) {
  static constexpr std::string_view kNames[] = {
      "Unknown", "Escape",   "Return", "Space",     "Backspace",  "Tab",         "Delete",
      "Left",    "Right",    "Up",     "Down",      "PageUp",     "PageDown",    "Home",
      "End",     "Plus",     "Minus",  "LeftShift", "RightShift", "LeftControl", "RightControl",
      "LeftAlt", "RightAlt", "A",      "B",         "C",          "D",           "E",
      "F",       "G",        "H",      "I",         "J",          "K",           "L",
      "M",       "N",        "O",      "P",         "Q",          "R",           "S",
      "T",       "U",        "V",      "W",         "X",          "Y",           "Z",
      "Alpha0",  "Alpha1",   "Alpha2", "Alpha3",    "Alpha4",     "Alpha5",      "Alpha6",
      "Alpha7",  "Alpha8",   "Alpha9", "F1",        "F2",         "F3",          "F4",
      "F5",      "F6",       "F7",     "F8",        "F9",         "F10",         "F11",
      "F12"};
  // This checks the number of names, not their order; a key added to the enum needs its name at
  // the same position here.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == kKeys, "a name for every key");
  size_t i = static_cast<size_t>(k);
  return i < kKeys ? kNames[i] : "Unknown";
}

}  // namespace engine
