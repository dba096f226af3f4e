// The tutorial's layer on the HUD canvas: one hint panel at a time (headline, text, optional
// picture "TutorialHints/<step>", optional OK button, a bobbing robot), the arrow from the panel
// to its target, the 30 fixed target slots and the targets registered under string ids, the
// full-screen intro plane, and the hiding and showing of the panel as menus and popups open.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "content/definitions.h"
#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_line.h"
#include "engine/world/tween.h"

namespace korvel {

class TutorialDisplayManager;

class TutorialHintController : public engine::Component {
 public:
  engine::Ref<engine::Text> Headline, DescriptionBig, DescriptionSmall, Description;
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::GameObject> OKButton, Robot, RobotMirrored;
  // A template's start marks, kept for its layout; the arrow itself starts at the panel's rim
  // where it is nearest the target, clear of the robot portrait.
  engine::Ref<engine::RectTransform> HintLineStartRight, HintLineStartLeft, HintLineStartRightBottom,
      HintLineStartLeftBottom;
  // What the arrow points at; empty for no arrow.
  engine::Ref<engine::GameObject> Target;
  engine::Ref<engine::UiLine> HintLine;
  bool lineSetUp = false;
  // Where the robots rest in the panel's layout, so every bob starts from the same place however
  // the panel was placed since.
  glm::vec2 robotRest{0.0f}, robotMirroredRest{0.0f};
  bool restTaken = false;
  // The built panel's robot shown over a menu stands at the right edge, over the end of the text:
  // the descriptions give up this much width while it shows (0 keeps a template's layout).
  float mirroredRobotRoom = 0;
  float descriptionBigWidth = 0, descriptionSmallWidth = 0;

  void SetTarget(engine::GameObject* target, const TutorialStepDefinition& step);
  void OnOKButton();
  // The step's registered target id: while the object registered under it (after the panel was
  // made, or as the panel's own target) is shown, the arrow points there, else back at the target
  // the panel was made with. So the arrow moves from a plot to the buy button of its popup, and
  // from the quest button to the claim button of the quest menu.
  std::string DynamicTargetId;
  bool targetFromRegistry = false;
  int seenRegistration = 0;
  engine::Ref<engine::GameObject> SpawnTarget;
  engine::Ref<TutorialDisplayManager> Display;
  void FollowRegisteredTarget();
  // The other edge's parent: the panel moves there (or slides towards the screen's edge) when it
  // covers its own target or the title of the popup or menu the target sits on.
  engine::Ref<engine::GameObject> OtherParent;
  void MoveOffTarget();
  // Recomputes the arrow's two points from the panel and the target's current screen place.
  void UpdateArrow();
  void LateUpdate() override;
  void OnDestroy() override;
  void describe(engine::Fields& f) override;

 private:
  bool bottom_ = false;
  int placements_ = 0;
};

class TutorialDisplayManager : public engine::Component, public ITutorialDisplayManager {
 public:
  static constexpr int kTargetSlots = 30;

  engine::Template HintPrefab;
  std::vector<engine::Ref<engine::GameObject>> TargetList;
  // Interface slots found by path below the display's parent (the HUD is built at run time);
  // entry i is slot i, an empty text leaves the slot to TutorialTarget.
  std::vector<std::string> InterfaceTargets;
  std::map<std::string, engine::Ref<engine::GameObject>> DynamicTargetList;
  engine::Ref<engine::Image> FadeInPlane;
  engine::Ref<engine::GameObject> HintParent, HintParentBottom;
  engine::Ref<TutorialHintController> currentHint;
  std::optional<TutorialStepDefinition> currentDef;
  engine::TweenHandle RobotTween;
  bool planeFadingOut = false;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  void describe(engine::Fields& f) override;

  void SpawnHint(const TutorialStepDefinition& def, engine::GameObject* target);
  void RemoveHint();
  void ShowHint();
  void HideHint();
  void FadeOutPlane(float delay);
  // Switches the intro plane on, opaque black.
  void ShowIntroPlane();
  void AddTutorialTarget(int id, engine::GameObject* target);
  void RegisterDynamicTarget(const std::string& id, engine::GameObject* target) override;
  // How often something was registered under the id.
  int RegistrationCount(const std::string& id) const;
  void Subscribe();
  void Deactivate();

  // The first planet's intro: frames the given world points whole (at the nearest zoom that shows
  // them all) in the part of the screen the intro's hint panel and the bottom buttons leave free,
  // and holds the camera there until ReleaseIntroView, so a new player sees the whole first base
  // while the robot introduces itself.
  void FrameIntroView(const std::vector<glm::vec3>& points);
  void ReleaseIntroView();
  bool IntroViewHeld() const { return introViewHeld_; }

  // The object in a fixed slot (an interface slot found by its path when empty); null for none.
  engine::GameObject* TargetInSlot(int slot);
  // The panel on screen and visible, else null.
  TutorialHintController* VisibleHint() const;
  // What a tap on the hint reaches: its OK button when the panel waits for it, else its target.
  engine::GameObject* HintTapTarget() const;

 private:
  void EnsureParts();
  // Brings a world target on screen (a camera glide) and moves the panel off a target it covers.
  void KeepTargetInView(TutorialHintController* hint, engine::GameObject* target, const TutorialStepDefinition& def);
  // Glides the camera onto a world target that lies off screen.
  void BringWorldTargetIntoView(engine::GameObject* target);
  engine::GameObject* BuildPanel(engine::Transform* parent);
  void OnMenuShow(MenuType type);
  void OnMenuHide(MenuType type);
  void OnPopupShow(PopupType type);
  void OnPopupHide(PopupType type);

  bool introViewHeld_ = false;
  std::map<std::string, int> registrations_;
  engine::SubscriptionBag listening_;
  bool isListening_ = false;
};

}  // namespace korvel
