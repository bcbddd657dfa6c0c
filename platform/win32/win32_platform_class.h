// The Win32 backend's class and its window and gadget records: defined in win32_platform.cpp and win32_gadgets.cpp.
#pragma once

#include "platform/platform.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/editor.h"
#include "platform/win32/gadget_controls.h"
#include "platform/win32/pictures.h"
#include "platform/win32/post_box.h"
#include "platform/win32/screen_scale.h"
#include "platform/win32/top_window.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::win32 {

// Plain and image buttons count alike: their clicks become gadget events, Enter presses them when
// focused (DM_GETDEFID), and only on them does Enter reach the dialogue manager.
inline bool IsButtonKind(GadgetKind kind) { return kind == GadgetKind::Button || kind == GadgetKind::ImageButton; }

// Kept in m_windows under the program's window number; WindowOf finds it from a handle by a linear
// scan. OpenWindow adds it only after the native window exists, so messages sent during creation
// find no record and take the default paths.
struct TopWindow {
  HWND handle = nullptr;
  WindowSpec spec;
  // Starts as the system default; WM_ERASEBKGND fills the client area only for an explicit colour
  // and otherwise leaves erasing to the default path.
  Colour background;
  HWND plainTips = nullptr;  // made on the first plain tooltip
  // Reactivate uses it only while IsWindow and IsChild still hold, since the gadget may have been
  // freed meanwhile.
  HWND lastFocus = nullptr;  // the gadget that had the focus when the window was left
  // Set only for popups in OpenWindow; ShowIfPending or TakePendingPopups clear it, so each popup
  // goes through this path at most once.
  bool showPending = false;  // a popup not shown yet (see ShowPendingWindows)
};

// Posted to a popup just opened: it is shown when this comes, if nothing
// waited before (see ShowPendingWindows).
inline constexpr UINT kShowPendingMessage = WM_APP + 1;

// Kept in m_gadgets under its number, with m_gadgetOfHandle mapping the handle back; `window` is
// the owning window's number, and CloseWindow frees every gadget with that number before
// destroying the window.
struct Gadget {
  HWND handle = nullptr;
  int window = 0;
  GadgetKind kind = GadgetKind::Text;
  std::string text;
  Colour textColour;
  Colour background;
  bool coloured = false;     // some colour is not the system's default
  HBITMAP picture = nullptr; // owned: the gadget's own copy of its image
  ShownPicture shown;
  // Only gadgets with an editor get WM_NOTIFY, forwarded as a Scintilla notification.
  std::unique_ptr<Editor> editor;
  HFONT font = nullptr;
  std::vector<HWND> balloons;
};

// OnMessage returns false to leave a message to default handling; what the program must see is
// queued in m_events and handed out one at a time by WaitEvent.
class Win32Platform final : public Platform, public MessageHandler {
 public:
  Win32Platform(std::shared_ptr<PostBox> posts, bool oleStarted, ScreenScale scale);
  ~Win32Platform() override;

  bool OpenWindow(const WindowSpec& spec) override;
  void CloseWindow(int window) override;
  bool IsWindowOpen(int window) const override { return m_windows.count(window) != 0; }
  void ShowWindowAgain(int window) override;
  void SetWindowColour(int window, Colour background) override;
  ScreenRect ScreenArea() const override { return m_scale.FromDevice(PrimaryScreen()); }
  ScreenRect AvailableScreenArea() const override { return m_scale.FromDevice(WorkArea()); }
  FrameExtents WindowFrame(unsigned style) const override { return m_scale.FromDevice(FrameFor(style)); }
  void AcceptFileDrops(int window) override;
  bool CreateImage(int number, const Pixmap& pixmap) override;
  bool CreateGadget(const GadgetSpec& spec) override;
  bool GadgetExists(int gadget) const override { return m_gadgets.count(gadget) != 0; }
  void SetGadgetText(int gadget, const std::string& text) override;
  std::string GetGadgetText(int gadget) const override;
  void SetGadgetFont(int gadget, int font) override;
  void SetGadgetColours(int gadget, Colour text, Colour background) override;
  void SetGadgetHidden(int gadget, bool hidden) override;
  void MoveGadget(int gadget, int x, int y, int width, int height) override;
  void SetGadgetToolTip(int gadget, const std::string& text) override;
  int AddBalloonTip(int window, int gadget, const std::string& text, int maxWidth) override;
  bool LoadFont(int number, const FontSpec& spec) override;
  Event WaitEvent() override;
  void RunKeepingPainted(std::function<void()> work) override;
  void RunCancellable(std::function<void()> work, std::atomic<bool>& cancel) override;
  void SetPlatformLanguage(const std::string& languageCode) override;
  // TakePendingPopups clears the pending flags first, so the next WaitEvent does not show those
  // popups; they are handed to `hidden` with the popups for as long as the dialogue runs.
  std::string FileRequester(const RequesterSpec& spec) override {
    const HiddenPopups hidden(PopupHandles(), TakePendingPopups());
    return RunFileRequester(spec, DialogueOwner(), TopHandles());
  }
  int ShowMessageBox(const std::string& title, const std::string& text, unsigned type) override {
    const HiddenPopups hidden(PopupHandles(), TakePendingPopups());
    return RunMessageBox(title, text, type, m_buttonWords, DialogueOwner(), TopHandles());
  }
  // The post box's hidden window stands as the clipboard's owner.
  std::optional<std::string> GetClipboardText() override { return ReadClipboardText(m_posts->window()); }
  bool SetClipboardText(const std::string& text) override { return WriteClipboardText(m_posts->window(), text); }
  void RunOnUiThread(std::function<void()> change) override;
  bool StartThread(std::function<void()> work) override;
  void Delay(int milliseconds) override;
  [[noreturn]] void EndProcess(int exitCode) override;

  bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  TopWindow* WindowOf(HWND handle);
  Gadget* GadgetOf(HWND handle);
  Gadget* FindGadget(int gadget);
  const Gadget* FindGadget(int gadget) const;
  void FreeGadget(int gadget);
  void FreeUnusedFonts();
  HBRUSH Brush(COLORREF colour);
  HBRUSH WindowBrush(const TopWindow& window);
  COLORREF WindowColour(const TopWindow& window) const;
  bool Colourise(const TopWindow& window, HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void DrawOwnerButton(const TopWindow& window, const DRAWITEMSTRUCT& item);
  void TakeDrop(const TopWindow& window, HDROP drop);
  bool Reactivate(TopWindow& window, WPARAM wParam, LRESULT& result);
  bool PassToDialogManager(MSG& message);
  bool TakeEscape(const MSG& message);
  void ShowIfPending(TopWindow& window);
  void ShowPendingWindows();
  std::vector<HWND> TakePendingPopups();
  void RunOnWorker(std::function<void()> work, std::atomic<bool>* cancel);
  HWND DialogueOwner() const;
  std::vector<HWND> TopHandles() const;
  std::vector<HWND> PopupHandles() const;

  std::shared_ptr<PostBox> m_posts;
  bool m_oleStarted = false;
  ScreenScale m_scale;
  // The message-box font, or the stock GUI font when that cannot be made; the destructor deletes
  // it either way.
  HFONT m_defaultFont = nullptr;
  std::map<int, TopWindow> m_windows;
  std::map<int, Gadget> m_gadgets;
  // Must hold every live gadget's handle: WM_COMMAND and DM_GETDEFID look it up with at().
  std::unordered_map<HWND, int> m_gadgetOfHandle;
  std::map<int, Picture> m_images;
  std::map<int, HFONT> m_fonts;
  std::vector<HFONT> m_retiredFonts;  // replaced while a gadget still shows them
  // One brush per colour, shared by every user and deleted only in the destructor.
  std::map<COLORREF, HBRUSH> m_brushes;
  // First in, first out: OnMessage, TakeEscape and TakeDrop append; WaitEvent pumps messages while
  // it is empty, then takes the front.
  std::deque<Event> m_events;
  // English until SetPlatformLanguage replaces it.
  ButtonWords m_buttonWords = ButtonWordsFor("en");
};

}  // namespace platform::win32
