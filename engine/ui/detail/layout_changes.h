#pragma once
// Where the last look for layout changes found them, so a canvas lays out only the parts of its
// tree that can move: the rectangles below which the changes sit (each holding every change
// under it), as RectTransform::LayoutInputsChanged() found them since the last clear.
//
// And the notes of changes to what that look reads beyond what the objects note themselves
// (detail::LayoutInputChanges): a rectangle's values, a layout element's, group's or fitter's
// settings, what a graphic asks for. Each writer notes a value that differs, so a canvas knows
// without looking that nothing it reads changed.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace engine {
class Component;
class RectTransform;
namespace detail {

void ClearLayoutChanges();
const std::vector<const RectTransform*>& LayoutChangeRoots();

// Notes a change made on `owner`'s object (null: on none in particular). A change on an object
// inactive in the hierarchy is left out: the look does not read it there, and the object comes
// back only through a change of activity, which is noted.
void NoteLayoutChange(const Component* owner = nullptr);

// Writes `value` into `field`, noting a change when they differ bit for bit (as the look compares).
template <class T>
void AssignNoted(const Component* owner, T& field, const T& value) {
  if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
  field = value;
  NoteLayoutChange(owner);
}
inline void AssignNoted(const Component* owner, std::string& field, std::string value) {
  if (field == value) return;
  field = std::move(value);
  NoteLayoutChange(owner);
}

}  // namespace detail
}  // namespace engine
