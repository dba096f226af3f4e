/*
 * Turns tagged text into flat styled runs and works out the size a text widget asks for.
 * ParseRichText makes one pass with a stack of styles, and tag stripping is that same parse with
 * the styles thrown away, so shown and measured text agree on what counts as a tag. The measure
 * function is shared by all widgets; a serial number, raised at each install, tells every widget
 * that its remembered size is out of date.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cstdlib>

#include "engine/data/json.h"
#include "engine/data/fields.h"

namespace engine {

namespace {

// One level of tag nesting. It holds the complete style in force, not just what its tag changed,
// so popping it restores the enclosing style; `kind` records which closing tag ends it.
struct Style {
  enum Kind { Base, ColorTag, BoldTag, ItalicTag, SizeTag } kind = Base;
  Color color;
  bool bold = false;
  bool italic = false;
  int size = 0;
};

bool NamedColor(std::string_view name, Color& out) {
  struct Entry {
    std::string_view name;
    Color color;
  };
  static const Entry kNames[] = {
      {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},    {"lime", {0, 1, 0, 1}},
      {"blue", {0, 0, 1, 1}},          {"white", {1, 1, 1, 1}},       {"black", {0, 0, 0, 1}},
      {"yellow", {1, 1, 0, 1}},        {"orange", {1, 0.647f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},        {"magenta", {1, 0, 1, 1}},
  };
  for (const Entry& e : kNames) {
    if (e.name == name) {
      out = e.color;
      return true;
    }
  }
  return false;
}

// Removes one matching pair of quotes. The length check keeps a lone quote from counting as both
// ends.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Opens a style for tag text like "color=#FF0000"; false when it is no tag we know.
bool OpenTag(std::string_view tag, const Style& top, Style& out) {
  // Starting from the enclosing style makes nested tags add up. On a false return `out` is of no
  // use, and the parser discards it.
  out = top;
  if (tag == "b") {
    out.kind = Style::BoldTag;
    out.bold = true;
    return true;
  }
  if (tag == "i") {
    out.kind = Style::ItalicTag;
    out.italic = true;
    return true;
  }
  if (tag.substr(0, 6) == "color=") {
    std::string_view v = Unquote(tag.substr(6));
    Color c;
    if (!ParseHexColor(v, c) && !NamedColor(v, c)) return false;
    out.kind = Style::ColorTag;
    out.color = c;
    return true;
  }
  if (tag.substr(0, 5) == "size=") {
    std::string v(Unquote(tag.substr(5)));
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // The whole value must be a number, so "12px" is refused. An empty value needs its own test
    // because strtol leaves `end` on the terminator there; overflow returns an extreme value that
    // the range check rejects.
    if (v.empty() || *end != '\0' || n <= 0 || n > 1000) return false;
    out.kind = Style::SizeTag;
    out.size = static_cast<int>(n);
    return true;
  }
  return false;
}

// Base stands for an unknown closing tag, so no tag can close the base style.
Style::Kind CloseKind(std::string_view tag) {
  if (tag == "/color") return Style::ColorTag;
  if (tag == "/b") return Style::BoldTag;
  if (tag == "/i") return Style::ItalicTag;
  if (tag == "/size") return Style::SizeTag;
  return Style::Base;
}

// Merging also hides tags that changed nothing: "a<b></b>b" becomes the single run "ab".
void Append(std::vector<TextRun>& runs, std::string_view piece, const Style& s) {
  if (piece.empty()) return;
  if (!runs.empty()) {
    TextRun& last = runs.back();
    if (last.color == s.color && last.bold == s.bold && last.italic == s.italic && last.size == s.size) {
      last.text.append(piece);
      return;
    }
  }
  runs.push_back(TextRun{std::string(piece), s.color, s.bold, s.italic, s.size});
}

Text::Measure& MeasureFn() {
  static Text::Measure m;
  return m;
}

// Counts the measure functions installed, so sizes measured with an earlier one are measured again.
uint64_t g_measureSerial = 0;

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, const Color& baseColor) {
  std::vector<TextRun> runs;
  std::vector<Style> stack;
  Style base;
  base.color = baseColor;
  // This entry is never popped, so stack.back() is valid throughout.
  stack.push_back(base);
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('<', i);
    if (open == std::string_view::npos) {
      Append(runs, text.substr(i), stack.back());
      break;
    }
    Append(runs, text.substr(i, open - i), stack.back());
    size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) {
      Append(runs, text.substr(open), stack.back());
      break;
    }
    std::string_view tag = text.substr(open + 1, close - open - 1);
    bool handled = false;
    if (!tag.empty() && tag[0] == '/') {
      Style::Kind kind = CloseKind(tag);
      if (kind != Style::Base) {
        // Searches from the innermost style outwards and stops before the base at index 0. Cutting
        // at the match also drops tags opened after it: in "<b><i>x</b>y" the y is plain, and a
        // later "</i>" finds no partner and stays as text.
        for (size_t k = stack.size(); k-- > 1;) {
          if (stack[k].kind == kind) {
            stack.resize(k);
            handled = true;
            break;
          }
        }
      }
    } else {
      Style s;
      if (OpenTag(tag, stack.back(), s)) {
        stack.push_back(s);
        handled = true;
      }
    }
    if (handled) {
      i = close + 1;
    } else {
      // Emits only the "<" and resumes right behind it, so a real tag further on is still found:
      // in "a < <b>c" the first "<" is text and the c is bold.
      Append(runs, text.substr(open, 1), stack.back());
      i = open + 1;
    }
  }
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  for (const TextRun& r : ParseRichText(text, Color::White())) out += r.text;
  return out;
}

std::string Text::plainText() const { return richText_ ? StripRichText(text_) : text_; }

std::vector<TextRun> Text::runs() const {
  if (!richText_) {
    if (text_.empty()) return {};
    return {TextRun{text_, color(), bold_, false, 0}};
  }
  std::vector<TextRun> r = ParseRichText(text_, color());
  // Applied after parsing, so neighbouring runs that differed only in bold stay separate.
  if (bold_) {
    for (TextRun& run : r) run.bold = true;
  }
  return r;
}

void Text::SetMeasure(Measure m) {
  // An empty function brings back the estimate in MeasureText.
  MeasureFn() = std::move(m);
  ++g_measureSerial;
  detail::NoteLayoutChange();
}

glm::vec2 Text::MeasureText(std::string_view plain, int fontSize, bool bold) {
  if (MeasureFn()) return MeasureFn()(plain, fontSize, bold);
  // Estimate: an average glyph is a little over half the font size wide.
  size_t glyphs = 0;
  for (unsigned char c : plain) {
    if ((c & 0xC0) != 0x80) ++glyphs;  // count UTF-8 lead bytes only
  }
  // "Iron" at size 14, not bold, comes to 4 x 7.7 = 30.8 wide and 16.8 tall.
  float per = static_cast<float>(fontSize) * (bold ? 0.6f : 0.55f);
  return {per * static_cast<float>(glyphs), static_cast<float>(fontSize) * 1.2f};
}

glm::vec2 Text::preferredSize() const {
  // Each input of the measurement is compared, the text last because it costs most. A new setting
  // that affects size must be added both here and where measured_ is filled.
  if (measuredValid_ && measured_.fontSize == fontSize_ && measured_.richText == richText_ && measured_.bold == bold_ &&
      measured_.measure == g_measureSerial && measured_.text == text_)
    return measured_.size;
  std::string plain = plainText();
  glm::vec2 total{0.0f, 0.0f};
  size_t start = 0;
  while (true) {
    // Width is that of the widest line, height the sum of all lines. Empty text still counts as
    // one line, and a trailing newline adds another.
    size_t nl = plain.find('\n', start);
    std::string_view line =
        std::string_view(plain).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    glm::vec2 s = MeasureText(line, fontSize_, bold_);
    total.x = std::max(total.x, s.x);
    total.y += s.y;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  measured_.text = text_;
  measured_.fontSize = fontSize_;
  measured_.richText = richText_;
  measured_.bold = bold_;
  measured_.measure = g_measureSerial;
  measured_.size = total;
  measuredValid_ = true;
  return total;
}

void Text::describe(Fields& f) {
  Graphic::describe(f);
  f("text", text_)("fontSize", fontSize_)("alignment", alignment_)("richText", richText_)("bold", bold_);
  if (f.reading()) {
    // Reading writes the fields directly, bypassing the setters, so the minimum size of 1 is
    // enforced here and the layout change is noted for all fields at once.
    SetFontSize(fontSize_);
    detail::NoteLayoutChange();
  }
}

}  // namespace engine
