#pragma once
// Where the last look for layout changes found them, so a canvas lays out only the parts of its
// tree that can move: the rectangles below which the changes sit (each holding every change
// under it), as RectTransform::LayoutInputsChanged() found them since the last clear.

#include <vector>

namespace engine {
class RectTransform;
namespace detail {

void ClearLayoutChanges();
const std::vector<const RectTransform*>& LayoutChangeRoots();

}  // namespace detail
}  // namespace engine
