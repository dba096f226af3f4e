/*
 * Enters the interface component types in a ComponentRegistry under the names given here, and has
 * the world types registered ahead of them.
 */
#include "engine/ui/registration.h"

#include "engine/ui/canvas.h"
#include "engine/ui/effects.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_line.h"
#include "engine/world/registration.h"

namespace engine {

void RegisterUiTypes(ComponentRegistry& r) {
  // A false result from BeginLibrary ends the call here, before RegisterWorldTypes runs and before
  // any of the names below are added to the registry.
  if (!r.BeginLibrary("engine_ui")) return;
  RegisterWorldTypes(r);
  r.Add<Canvas>("Canvas");
  r.Add<CanvasGroup>("CanvasGroup");
  r.Add<RectMask2D>("RectMask2D");
  r.Add<WorldFollower>("WorldFollower");
  r.Add<UiLine>("UiLine");
  r.Add<ShineEffect>("ShineEffect");
  r.Add<DissolveEffect>("DissolveEffect");
  r.Add<Image>("Image");
  r.Add<LayoutElement>("LayoutElement");
  r.Add<VerticalLayoutGroup>("VerticalLayoutGroup");
  r.Add<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  r.Add<GridLayoutGroup>("GridLayoutGroup");
  r.Add<ContentSizeFitter>("ContentSizeFitter");
  r.Add<RectTransform>("RectTransform");
  r.Add<ScrollRect>("ScrollRect");
  r.Add<Button>("Button");
  r.Add<Toggle>("Toggle");
  r.Add<Slider>("Slider");
  r.Add<Text>("Text");
}

}  // namespace engine
