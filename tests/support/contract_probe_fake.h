// The contract suite's probe of the fake backend: it reads the fake's records as the window system would show them.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "tests/support/contract_probe.h"

namespace contract {

class FakeProbe {
 public:
  static constexpr const char* kName = "Fake";

  platform::Platform& Backend() { return m_fake; }
  fake::FakePlatform& Fake() { return m_fake; }

  void Opened(const platform::WindowSpec&) {}
  void Created(const platform::GadgetSpec&) {}
  void Click(int gadget) { m_fake.PushClick(m_fake.gadget(gadget).spec.window, gadget); }
  void Focus(int) {}
  bool RequestClose(int window) {
    m_fake.PushClose(window);
    return false;
  }
  bool IsShown(int window) { return m_fake.IsWindowOpen(window); }
  void Pump() { m_fake.FlushPosted(); }

  // The fake keeps the text set; it shows "\r\n", "\n" and "\r" as line ends.
  std::vector<std::string> ShownLines(int gadget) {
    std::vector<std::string> lines(1);
    const std::string& text = m_fake.gadget(gadget).text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.emplace_back();
      } else {
        lines.back() += text[i];
      }
    }
    return lines;
  }
  int ShownRows(int gadget) { return static_cast<int>(ShownLines(gadget).size()); }

  StatusFieldLook StatusLook(int gadget) {
    const bool field = m_fake.gadget(gadget).spec.kind == platform::GadgetKind::StatusField;
    return {field, field, field, field};
  }

  // Buttons, status fields and editors take the focus, in creation order.
  std::optional<int> NextInTabOrder(int window, int gadget, bool forward) {
    std::vector<int> order;
    for (const fake::GadgetRecord* record : m_fake.GadgetsOf(window)) {
      if (Focusable(record->spec.kind)) order.push_back(record->spec.number);
    }
    const auto at = std::find(order.begin(), order.end(), gadget);
    if (at == order.end()) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(at - order.begin());
    return order[(index + (forward ? 1 : order.size() - 1)) % order.size()];
  }

  // The records keep the place asked for; an image shows at its picture's size.
  Size ShownSize(int gadget) {
    const platform::GadgetSpec& spec = m_fake.gadget(gadget).spec;
    const auto picture = m_fake.images.find(spec.image);
    if (spec.kind == platform::GadgetKind::Image && picture != m_fake.images.end()) {
      return {picture->second.width, picture->second.height};
    }
    return {spec.width, spec.height};
  }
  Size ButtonPictureSize(int gadget) {
    const auto picture = m_fake.images.find(m_fake.gadget(gadget).spec.image);
    if (picture == m_fake.images.end()) return {};
    return {picture->second.width, picture->second.height};
  }

  // The colour the records paint at a point: the topmost gadget there that
  // is not transparent (frames lie below the other gadgets, later gadgets
  // above earlier ones), else the window. A picture's pixels show as they
  // are; a colour left to the system shows as nothing.
  std::optional<platform::Rgb> ColourAt(int window, int x, int y) {
    std::vector<const fake::GadgetRecord*> stack = m_fake.GadgetsOf(window);
    std::stable_partition(stack.begin(), stack.end(),
                          [](const fake::GadgetRecord* g) { return g->spec.kind == platform::GadgetKind::Frame; });
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      const fake::GadgetRecord& g = **it;
      const platform::GadgetSpec& s = g.spec;
      const Size size = ShownSize(s.number);
      if (g.hidden || x < s.x || y < s.y || x >= s.x + size.width || y >= s.y + size.height) continue;
      if (s.kind == platform::GadgetKind::Image) {
        const auto picture = m_fake.images.find(s.image);
        if (picture == m_fake.images.end()) return std::nullopt;
        const std::size_t at = (static_cast<std::size_t>(y - s.y) * picture->second.width + (x - s.x)) * 4;
        const auto& rgba = picture->second.rgba;
        return platform::Rgb{rgba[at], rgba[at + 1], rgba[at + 2]};
      }
      const platform::Colour background = g.backgroundColour.value_or(platform::Colour::SystemDefault());
      if (background.kind == platform::Colour::Kind::Transparent) continue;
      if (background.kind == platform::Colour::Kind::Explicit) return background.rgb;
      return std::nullopt;
    }
    const platform::Colour background =
        m_fake.windows.at(window).background.value_or(platform::Colour::SystemDefault());
    if (background.kind == platform::Colour::Kind::Explicit) return background.rgb;
    return std::nullopt;
  }

  std::string ShownFont(int gadget) {
    const std::optional<int> font = m_fake.gadget(gadget).font;
    if (!font) return "the system's";
    const platform::FontSpec& spec = m_fake.fonts.at(*font);
    return spec.face + " " + std::to_string(spec.pointSize) + (spec.bold ? " bold" : "");
  }

  void TypeInNextRequester(const std::string& typed) {
    m_fake.requesterAnswers = {typed};
    m_fake.refusedAnswers.clear();
  }
  // The fake says no to an answer by recording it, and goes on to the next.
  RequesterSeen FinishRequester() {
    const bool refused = !m_fake.refusedAnswers.empty();
    return {refused, refused};
  }

  void Forget() {}

 private:
  static bool Focusable(platform::GadgetKind kind) {
    return kind == platform::GadgetKind::Button || kind == platform::GadgetKind::ImageButton ||
           kind == platform::GadgetKind::StatusField || kind == platform::GadgetKind::Editor;
  }

  fake::FakePlatform m_fake;
};

}  // namespace contract
