/*
 * Flattens a canvas tree depth first into graphics in drawing order, each with the index of its
 * innermost mask, from which the parent indices lead outwards to -1.
 */
#include "engine/ui/detail/traversal.h"

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui_detail {

namespace {

void Visit(const Transform* t, int mask, std::vector<DrawnGraphic>& graphics, std::vector<MaskNode>& masks) {
  const GameObject* go = t->gameObject();
  if (!go->activeInHierarchy() || go->destroyPending()) return;
  if (const WorldFollower* f = go->GetComponent<WorldFollower>()) {
    if (f->isActiveAndEnabled() && f->behindCamera()) return;
  }
  for (Graphic* g : go->GetComponents<Graphic>()) {
    if (g->isActiveAndEnabled()) graphics.push_back({g, mask});
  }
  // An object's own graphics, pushed above, keep the outer mask; its RectMask2D clips only the
  // children.
  int childMask = mask;
  if (const RectMask2D* m = go->GetComponent<RectMask2D>()) {
    const RectTransform* rt = go->GetComponent<RectTransform>();
    if (m->isActiveAndEnabled() && rt != nullptr) {
      masks.push_back({rt, mask});
      childMask = static_cast<int>(masks.size()) - 1;
    }
  }
  for (const Transform* c : t->children()) Visit(c, childMask, graphics, masks);
}

}  // namespace

// Appends to both lists without clearing them; a null root adds nothing.
void CollectGraphics(const Canvas* root, std::vector<DrawnGraphic>& graphics, std::vector<MaskNode>& masks) {
  if (root == nullptr) return;
  Visit(root->transform(), -1, graphics, masks);
}

}  // namespace engine::ui_detail
