// The Win32 backend's images, gadgets and fonts, and the colours a window gives its controls.
#include "platform/win32/win32_platform_class.h"

#include "platform/win32/accessible_name.h"
#include "platform/win32/tooltips.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::win32 {
namespace {

constexpr int kPointsPerInch = 72;

COLORREF ToColorRef(Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

}  // namespace

// --- images and gadgets ------------------------------------------------------------------

bool Win32Platform::CreateImage(int number, const Pixmap& pixmap) {
  // An invalid pixmap stores nothing. A valid one replaces any image of that number, while gadgets
  // made earlier keep the DIB sections copied from it.
  std::optional<Picture> picture = PictureFromPixmap(pixmap);
  if (!picture) return false;
  m_images[number] = std::move(*picture);
  return true;
}

bool Win32Platform::CreateGadget(const GadgetSpec& programSpec) {
  // Everything below works in device pixels.
  const GadgetSpec spec = m_scale.ToDevice(programSpec);
  const auto window = m_windows.find(spec.window);
  if (window == m_windows.end()) return false;
  // A gadget of the same number is freed first, so creating a gadget again replaces it.
  FreeGadget(spec.number);
  Gadget gadget;
  gadget.window = spec.window;
  gadget.kind = spec.kind;
  gadget.text = spec.text;
  const auto image = m_images.find(spec.image);
  // Only image kinds take a picture, and only if the image number is known; other gadgets get an
  // empty shown picture.
  if ((spec.kind == GadgetKind::Image || spec.kind == GadgetKind::ImageButton) && image != m_images.end()) {
    const Picture& original = image->second;
    // Images grow with the resolution like every other size: at 144 dpi a 32-pixel image becomes
    // 48. At 96 dpi the original is copied without scaling.
    const int width = m_scale.ToDevice(original.width);
    const int height = m_scale.ToDevice(original.height);
    gadget.picture = width == original.width && height == original.height
                         ? CreateDibSection(original)
                         : CreateDibSection(ScaledPicture(original, width, height));
    gadget.shown = {gadget.picture, width, height};
  }
  if (spec.kind == GadgetKind::Editor) {
    // The Editor creates and sets up its own control and keeps its text itself; GetGadgetText
    // reads it back from there.
    gadget.editor = Editor::Create(window->second.handle, spec);
    if (gadget.editor != nullptr) {
      gadget.handle = gadget.editor->window();
      gadget.editor->SetText(spec.text);
      LowerFrames(window->second.handle);
    }
  } else {
    gadget.handle = CreateGadgetControl(window->second.handle, spec, gadget.shown);
    if (gadget.handle != nullptr) {
      // Ordinary controls start with the default font, and the last argument redraws them.
      SendMessageW(gadget.handle, WM_SETFONT, reinterpret_cast<WPARAM>(m_defaultFont), TRUE);
      if (spec.kind == GadgetKind::StatusField) KeepLinesUnwrapped(gadget.handle);
    }
  }
  // If no control could be made, its picture is deleted here, since no gadget will own it.
  if (gadget.handle == nullptr) {
    if (gadget.picture != nullptr) DeleteObject(gadget.picture);
    return false;
  }
  // The handle-to-number map lets notifications and WM_CTLCOLOR* find the gadget through GadgetOf.
  m_gadgetOfHandle[gadget.handle] = spec.number;
  if (!spec.accessibleName.empty()) SetAccessibleName(gadget.handle, Widen(spec.accessibleName));
  // The first gadget that takes the focus gets it, as in a dialogue.
  HWND focus = GetFocus();
  // Focus is given only while nothing in this active window has it, so later gadgets do not take
  // it from the first, and a gadget without WS_TABSTOP never gets it.
  if ((focus == nullptr || focus == window->second.handle) && GetActiveWindow() == window->second.handle &&
      (GetWindowLongPtrW(gadget.handle, GWL_STYLE) & WS_TABSTOP)) {
    SetFocus(gadget.handle);
  }
  // Moved into the map last. An Editor is held through its unique_ptr, so its address, which its
  // subclass holds, does not change.
  m_gadgets[spec.number] = std::move(gadget);
  return true;
}

Gadget* Win32Platform::FindGadget(int gadget) {
  const auto found = m_gadgets.find(gadget);
  // nullptr for an unknown number.
  return found != m_gadgets.end() ? &found->second : nullptr;
}

const Gadget* Win32Platform::FindGadget(int gadget) const {
  const auto found = m_gadgets.find(gadget);
  return found != m_gadgets.end() ? &found->second : nullptr;
}

Gadget* Win32Platform::GadgetOf(HWND handle) {
  const auto found = m_gadgetOfHandle.find(handle);
  // Both lookups must succeed; a handle whose gadget is gone gives nullptr.
  return found != m_gadgetOfHandle.end() ? FindGadget(found->second) : nullptr;
}

void Win32Platform::FreeGadget(int number) {
  const auto found = m_gadgets.find(number);
  if (found == m_gadgets.end()) return;
  Gadget& gadget = found->second;
  // The picture is released from the control before either of them is destroyed.
  ReleaseControlPicture(gadget.handle, gadget.kind, gadget.picture);
  if (const auto window = m_windows.find(gadget.window); window != m_windows.end()) {
    RemovePlainTip(window->second.plainTips, gadget.handle);
  }
  for (HWND balloon : gadget.balloons) DestroyWindow(balloon);
  m_gadgetOfHandle.erase(gadget.handle);
  // An Editor destroys its window in its destructor; other controls are destroyed directly.
  if (gadget.editor != nullptr) {
    gadget.editor.reset();
  } else {
    DestroyWindow(gadget.handle);
  }
  // The DIB section is deleted only after the control that showed it is gone.
  if (gadget.picture != nullptr) DeleteObject(gadget.picture);
  m_gadgets.erase(found);
  // This gadget may have been the last user of a retired font.
  FreeUnusedFonts();
}

void Win32Platform::SetGadgetText(int number, const std::string& text) {
  Gadget* gadget = FindGadget(number);
  if (gadget == nullptr) return;
  // The text is recorded for every kind. GetGadgetText returns it for all kinds but the editor,
  // whose text can be edited.
  gadget->text = text;
  if (gadget->editor != nullptr) {
    gadget->editor->SetText(text);
  } else {
    ShowControlText(gadget->handle, gadget->kind, text);
  }
}

std::string Win32Platform::GetGadgetText(int number) const {
  const Gadget* gadget = FindGadget(number);
  if (gadget == nullptr) return {};
  return gadget->editor != nullptr ? gadget->editor->Text() : gadget->text;
}

void Win32Platform::SetGadgetFont(int number, int font) {
  Gadget* gadget = FindGadget(number);
  const auto found = m_fonts.find(font);
  if (gadget == nullptr || found == m_fonts.end()) return;
  // Recording the font lets FreeUnusedFonts see it as used; the font the gadget had before may now
  // be free.
  gadget->font = found->second;
  if (gadget->editor != nullptr) {
    gadget->editor->SetFont(found->second);
  } else {
    SendMessageW(gadget->handle, WM_SETFONT, reinterpret_cast<WPARAM>(found->second), TRUE);
    if (gadget->kind == GadgetKind::StatusField) KeepLinesUnwrapped(gadget->handle);
  }
  FreeUnusedFonts();
}

void Win32Platform::SetGadgetColours(int number, Colour text, Colour background) {
  Gadget* gadget = FindGadget(number);
  if (gadget == nullptr) return;
  gadget->textColour = text;
  gadget->background = background;
  // Colourise handles only coloured gadgets, so a gadget set back to both defaults is left to the
  // system.
  gadget->coloured = text != Colour::SystemDefault() || background != Colour::SystemDefault();
  if (gadget->editor != nullptr) {
    gadget->editor->SetColours(text, background);
    return;
  }
  // Coloured buttons are owner-drawn and painted by DrawOwnerButton; other controls repaint
  // through WM_CTLCOLOR*.
  if (IsButtonKind(gadget->kind)) SetOwnerDrawn(gadget->handle, gadget->coloured);
  InvalidateRect(gadget->handle, nullptr, TRUE);
}

void Win32Platform::SetGadgetHidden(int number, bool hidden) {
  // SW_SHOWNA shows the control without activating it; an unknown number does nothing.
  if (Gadget* gadget = FindGadget(number)) ShowWindow(gadget->handle, hidden ? SW_HIDE : SW_SHOWNA);
}

void Win32Platform::MoveGadget(int number, int x, int y, int width, int height) {
  Gadget* gadget = FindGadget(number);
  if (gadget == nullptr) return;
  // The arguments are in program pixels and are scaled here, like those of CreateGadget.
  MoveWindow(gadget->handle, m_scale.ToDevice(x), m_scale.ToDevice(y), m_scale.ToDevice(width),
             m_scale.ToDevice(height), TRUE);
  if (gadget->kind == GadgetKind::StatusField) KeepLinesUnwrapped(gadget->handle);
}

void Win32Platform::SetGadgetToolTip(int number, const std::string& text) {
  Gadget* gadget = FindGadget(number);
  if (gadget == nullptr) return;
  TopWindow& window = m_windows.at(gadget->window);
  SetPlainTip(window.handle, window.plainTips, gadget->handle, text);
  SetAccessibleDescription(gadget->handle, Widen(text));
}

int Win32Platform::AddBalloonTip(int window, int number, const std::string& text, int maxWidth) {
  const auto owner = m_windows.find(window);
  Gadget* gadget = FindGadget(number);
  if (owner == m_windows.end() || gadget == nullptr) return 0;
  HWND balloon = CreateBalloonTip(owner->second.handle, gadget->handle, text, m_scale.ToDevice(maxWidth));
  if (balloon == nullptr) return 0;
  gadget->balloons.push_back(balloon);
  // The tip becomes the accessible description unless it only repeats the accessible name.
  if (const std::wstring tip = Widen(text); tip != AccessibleNameOf(gadget->handle)) {
    SetAccessibleDescription(gadget->handle, tip);
  }
  // Window handles are 32-bit values, also in 64-bit processes.
  return static_cast<int>(reinterpret_cast<INT_PTR>(balloon));
}

// --- fonts and colours -------------------------------------------------------------------

// Sizes in points become pixels at the program's resolution; the highest
// quality the font mapper knows is asked for (proof quality: the truest
// glyphs; smoothing follows the system's setting).
bool Win32Platform::LoadFont(int number, const FontSpec& spec) {
  // An empty face or a non-positive size fails without touching the existing font of that number.
  if (spec.face.empty() || spec.pointSize <= 0) return false;
  // A negative height asks for the character height: 12 points at 144 dpi give -MulDiv(12, 144,
  // 72) = -24 pixels.
  const int height = -MulDiv(spec.pointSize, m_scale.dpi, kPointsPerInch);
  LOGFONTW description{};
  description.lfHeight = height;
  description.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfOutPrecision = OUT_DEFAULT_PRECIS;
  description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  description.lfQuality = PROOF_QUALITY;
  description.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  const std::wstring face = Widen(spec.face);
  lstrcpynW(description.lfFaceName, face.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&description);
  if (font == nullptr) return false;
  // A replaced font is retired rather than deleted, since gadgets may still draw with it.
  if (const auto old = m_fonts.find(number); old != m_fonts.end()) m_retiredFonts.push_back(old->second);
  m_fonts[number] = font;
  FreeUnusedFonts();
  return true;
}

void Win32Platform::FreeUnusedFonts() {
  // Each retired font that no gadget uses is deleted and dropped from the list; fonts in m_fonts
  // are never deleted here.
  std::erase_if(m_retiredFonts, [this](HFONT font) {
    const bool used = std::any_of(m_gadgets.begin(), m_gadgets.end(),
                                  [font](const auto& entry) { return entry.second.font == font; });
    if (!used) DeleteObject(font);
    return !used;
  });
}

HBRUSH Win32Platform::Brush(COLORREF colour) {
  // One brush per colour, made on first use and then reused from the cache; operator[] inserts a
  // null entry that is filled at once.
  HBRUSH& brush = m_brushes[colour];
  if (brush == nullptr) brush = CreateSolidBrush(colour);
  return brush;
}

COLORREF Win32Platform::WindowColour(const TopWindow& window) const {
  if (window.background.kind == Colour::Kind::Explicit) return ToColorRef(window.background.rgb);
  return GetSysColor(COLOR_BTNFACE);
}

HBRUSH Win32Platform::WindowBrush(const TopWindow& window) {
  if (window.background.kind == Colour::Kind::Explicit) return Brush(ToColorRef(window.background.rgb));
  // GetSysColorBrush returns a system brush, so no brush is created or cached for the default.
  return GetSysColorBrush(COLOR_BTNFACE);
}

// A coloured control's WM_CTLCOLOR*: the system's answer first, for the
// colours left at their default, then the colours asked for. A transparent
// background is the window's own, with text drawn without a background.
bool Win32Platform::Colourise(const TopWindow& window, HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) {
  const Gadget* gadget = GadgetOf(control);
  // Returning false for an uncoloured gadget leaves its colours to the window's default handling.
  if (gadget == nullptr || !gadget->coloured) return false;
  HDC dc = reinterpret_cast<HDC>(wParam);
  // The default answer sets the system's colours and brush, which the explicit colours below
  // override.
  result = DefWindowProcW(window.handle, message, wParam, lParam);
  if (gadget->textColour.kind == Colour::Kind::Explicit) SetTextColor(dc, ToColorRef(gadget->textColour.rgb));
  switch (gadget->background.kind) {
    case Colour::Kind::Explicit: {
      const COLORREF colour = ToColorRef(gadget->background.rgb);
      SetBkColor(dc, colour);
      result = reinterpret_cast<LRESULT>(Brush(colour));
      break;
    }
    case Colour::Kind::Transparent:
      // Text is drawn without filling its background, and the window's colour and brush serve for
      // whatever the control fills itself.
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, WindowColour(window));
      result = reinterpret_cast<LRESULT>(WindowBrush(window));
      break;
    case Colour::Kind::SystemDefault:
      // Only the text colour, if any, was changed; the default brush stands.
      break;
  }
  return true;
}

void Win32Platform::DrawOwnerButton(const TopWindow& window, const DRAWITEMSTRUCT& item) {
  const Gadget* gadget = GadgetOf(item.hwndItem);
  if (gadget == nullptr) return;
  // Unknown handles are ignored; the window's colour is passed so that a transparent button
  // background can be drawn in it.
  DrawButton(item, {gadget->textColour, gadget->background, WindowColour(window), gadget->shown});
}

}  // namespace platform::win32
