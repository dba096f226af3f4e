#pragma once
// Text widget with simple colour tags.
//
// With richText on (the default) the string may hold <color=#RRGGBB>, <color=#RRGGBBAA> or
// <color=name> ... </color> (names: red, green, lime, blue, white, black, yellow, orange,
// grey/gray, cyan, magenta) and <b>..</b>, <i>..</i>, <size=N>..</size>; tags nest. A tag that does not parse
// stays in the text as written. Colour tags replace the widget's colour for their runs; the
// widget's alpha still applies to every run.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/data/enum_traits.h"
#include "engine/ui/detail/layout_changes.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
ENGINE_ENUM(TextAnchor, Name, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
            LowerCenter, LowerRight)

struct TextRun {
  std::string text;
  Color color;
  bool bold = false;
  bool italic = false;
  int size = 0;  // 0: the widget's font size
  bool operator==(const TextRun&) const = default;
};

// Splits rich text into runs; runs with the same style are merged.
std::vector<TextRun> ParseRichText(std::string_view text, const Color& baseColor);
// The text without its tags.
std::string StripRichText(std::string_view text);

class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string t) { detail::AssignNoted(this, text_, std::move(t)); }
  int fontSize() const { return fontSize_; }
  void SetFontSize(int s) { detail::AssignNoted(this, fontSize_, s > 0 ? s : 1); }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { alignment_ = a; }
  bool richText() const { return richText_; }
  void SetRichText(bool r) { detail::AssignNoted(this, richText_, r); }
  bool bold() const { return bold_; }
  void SetBold(bool b) { detail::AssignNoted(this, bold_, b); }

  // What is shown, tags removed (the raw string when richText is off).
  std::string plainText() const;
  // Runs in the widget's colour unless tagged (alpha not yet applied).
  std::vector<TextRun> runs() const;

  glm::vec2 preferredSize() const override;

  // How wide and tall a line of text is in canvas units; the window installs the font's own
  // measure, headless code estimates from the font size.
  using Measure = std::function<glm::vec2(std::string_view plain, int fontSize, bool bold)>;
  static void SetMeasure(Measure m);
  static glm::vec2 MeasureText(std::string_view plain, int fontSize, bool bold = false);

  void describe(Fields& f) override;

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool richText_ = true;
  bool bold_ = false;

  // The last measured size and what it was measured from (layouts ask for it many times a frame).
  struct Measured {
    std::string text;
    int fontSize = 0;
    bool richText = false;
    bool bold = false;
    uint64_t measure = 0;  // which measure function
    glm::vec2 size{0.0f};
  };
  mutable Measured measured_;
  mutable bool measuredValid_ = false;
};

}  // namespace engine
