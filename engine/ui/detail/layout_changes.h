#pragma once
// Where the last look for layout changes found them, so a canvas lays out only the part of its
// tree that can move: the rectangle below which every change sits, read right after
// RectTransform::LayoutInputsChanged() answered true.

namespace engine {
class RectTransform;
namespace detail {

RectTransform* LastLayoutChangeRoot();

}  // namespace detail
}  // namespace engine
