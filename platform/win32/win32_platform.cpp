// The native Win32 backend of the windowing layer: windows, the message loop, dispatch and threads.
#include "platform/win32/win32_platform.h"

#include "platform/common/worker_threads.h"
#include "platform/win32/win32_platform_class.h"
#include "platform/win32/wide_text.h"
#include "platform/window_placement.h"

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <Scintilla.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::win32 {
namespace {

// The font the controls start with: the one the system uses for message
// boxes, as a native program's dialogues show.
HFONT CreateDefaultFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    if (HFONT font = CreateFontIndirectW(&metrics.lfMessageFont)) return font;
  }
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Whether the message is the user's input that RunCancellable drops: keys,
// clicks and wheel turns, in the client area or on the frame. Pointer moves
// still pass, for the cursor's shape.
bool IsDroppedInput(UINT message) {
  if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) return false;
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

Win32Platform::Win32Platform(std::shared_ptr<PostBox> posts, bool oleStarted, ScreenScale scale)
    : m_posts(std::move(posts)), m_oleStarted(oleStarted), m_scale(scale), m_defaultFont(CreateDefaultFont()) {}

Win32Platform::~Win32Platform() {
  m_posts->Close();
  while (!m_windows.empty()) CloseWindow(m_windows.begin()->first);
  for (auto& [number, font] : m_fonts) DeleteObject(font);
  for (HFONT font : m_retiredFonts) DeleteObject(font);
  for (auto& [colour, brush] : m_brushes) DeleteObject(brush);
  DeleteObject(m_defaultFont);
  if (m_oleStarted) OleUninitialize();
}

// --- windows -----------------------------------------------------------------------------

bool Win32Platform::OpenWindow(const WindowSpec& spec) {
  if (spec.clientWidth <= 0 || spec.clientHeight <= 0) return false;
  CloseWindow(spec.number);
  // Placed in device pixels, where the screen, the work area and the frame are whole.
  const ScreenRect outer = PlaceWindow(m_scale.ToDevice(spec), PrimaryScreen(), WorkArea(), FrameFor(spec.style));
  const auto owner = m_windows.find(spec.owner);
  // Messages that come before the record exists take the default paths.
  HWND handle = CreateTopWindow(spec, outer, owner != m_windows.end() ? owner->second.handle : nullptr, this);
  if (handle == nullptr) return false;
  m_windows[spec.number] = TopWindow{handle, spec, Colour::SystemDefault(), nullptr, nullptr};
  if (spec.style & kPopup) {
    m_windows[spec.number].showPending = true;
    PostMessageW(handle, kShowPendingMessage, 0, 0);
  }
  return true;
}

void Win32Platform::CloseWindow(int window) {
  const auto found = m_windows.find(window);
  if (found == m_windows.end()) return;
  std::vector<int> gadgets;
  for (const auto& [number, gadget] : m_gadgets) {
    if (gadget.window == window) gadgets.push_back(number);
  }
  for (int number : gadgets) FreeGadget(number);
  HWND handle = found->second.handle;
  m_windows.erase(found);
  DestroyWindow(handle);  // its tooltips go with it
}

void Win32Platform::ShowWindowAgain(int window) {
  const auto found = m_windows.find(window);
  if (found == m_windows.end()) return;
  ShowWindow(found->second.handle, SW_SHOW);  // a minimised window stays minimised
  SetForegroundWindow(found->second.handle);
}

void Win32Platform::SetWindowColour(int window, Colour background) {
  const auto found = m_windows.find(window);
  if (found == m_windows.end()) return;
  found->second.background = background;
  RedrawWindow(found->second.handle, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Win32Platform::AcceptFileDrops(int window) {
  const auto found = m_windows.find(window);
  if (found != m_windows.end()) DragAcceptFiles(found->second.handle, TRUE);
}

// The first file of a drop becomes the event; the others are let go, as a
// drop of several files starts one conversion.
void Win32Platform::TakeDrop(const TopWindow& window, HDROP drop) {
  const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  std::wstring path(length + 1, L'\0');
  const UINT copied = length > 0 ? DragQueryFileW(drop, 0, path.data(), length + 1) : 0;
  DragFinish(drop);
  if (copied == 0) return;
  path.resize(copied);
  m_events.push_back({EventKind::FileDrop, window.spec.number, -1, Narrow(path.c_str())});
}

TopWindow* Win32Platform::WindowOf(HWND handle) {
  for (auto& [number, window] : m_windows) {
    if (window.handle == handle) return &window;
  }
  return nullptr;
}

std::vector<HWND> Win32Platform::TopHandles() const {
  std::vector<HWND> handles;
  for (const auto& [number, window] : m_windows) handles.push_back(window.handle);
  return handles;
}

std::vector<HWND> Win32Platform::PopupHandles() const {
  std::vector<HWND> handles;
  for (const auto& [number, window] : m_windows) {
    if (window.spec.style & kPopup) handles.push_back(window.handle);
  }
  return handles;
}

// The active program window owns a dialogue; without one, the dialogue is
// modal to all of them through the owner-less path.
HWND Win32Platform::DialogueOwner() const {
  HWND active = GetActiveWindow();
  for (const auto& [number, window] : m_windows) {
    if (window.handle == active && !(window.spec.style & kPopup)) return active;
  }
  return nullptr;
}

// --- events ------------------------------------------------------------------------------

bool Win32Platform::OnMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  TopWindow* window = WindowOf(handle);
  if (window == nullptr) return false;
  switch (message) {
    case WM_CLOSE:  // the close box, the system menu, Alt+F4: the program decides
      m_events.push_back({EventKind::CloseRequest, window->spec.number, -1});
      result = 0;
      return true;
    case WM_ERASEBKGND: {
      if (window->background.kind != Colour::Kind::Explicit) return false;
      RECT client;
      GetClientRect(handle, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, WindowBrush(*window));
      result = 1;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return Colourise(*window, reinterpret_cast<HWND>(lParam), message, wParam, lParam, result);
    case WM_DRAWITEM:
      DrawOwnerButton(*window, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      result = TRUE;
      return true;
    case WM_COMMAND: {
      // Every click of a button is a gadget event; other notifications are not.
      const Gadget* gadget = GadgetOf(reinterpret_cast<HWND>(lParam));
      const WORD code = HIWORD(wParam);
      if (gadget == nullptr || !IsButtonKind(gadget->kind)) return false;
      if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
        m_events.push_back({EventKind::Gadget, window->spec.number, m_gadgetOfHandle.at(gadget->handle)});
      }
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      Gadget* gadget = GadgetOf(header->hwndFrom);
      if (gadget == nullptr || gadget->editor == nullptr) return false;
      gadget->editor->OnNotify(*reinterpret_cast<const SCNotification*>(lParam));
      result = 0;
      return true;
    }
    case WM_ACTIVATE:
      return Reactivate(*window, wParam, result);
    case kShowPendingMessage:
      ShowIfPending(*window);
      result = 0;
      return true;
    case WM_DROPFILES:
      TakeDrop(*window, reinterpret_cast<HDROP>(wParam));
      result = 0;
      return true;
    case DM_GETDEFID: {
      // Enter presses the focused button.
      const Gadget* focused = GadgetOf(GetFocus());
      result = focused != nullptr && IsButtonKind(focused->kind) && focused->window == window->spec.number
                   ? MAKELRESULT(m_gadgetOfHandle.at(focused->handle), DC_HASDEFID)
                   : 0;
      return true;
    }
    default:
      return false;
  }
}

// A window left and activated again gives the focus back to the gadget
// that had it, or to its first focusable gadget, as a dialogue does.
bool Win32Platform::Reactivate(TopWindow& window, WPARAM wParam, LRESULT& result) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window.handle, focus)) window.lastFocus = focus;
    return false;
  }
  if (HIWORD(wParam) != 0) return false;  // minimised
  HWND target = window.lastFocus;
  if (target == nullptr || !IsWindow(target) || !IsChild(window.handle, target)) {
    target = GetNextDlgTabItem(window.handle, nullptr, FALSE);
  }
  if (target == nullptr) return false;
  SetFocus(target);
  result = 0;
  return true;
}

// Tab, Shift+Tab, arrows, Space and mnemonics work as in a dialogue.
// Escape, and Enter away from a button, stay with the focused control: the
// dialogue manager would turn them into clicks of controls 1 and 2.
bool Win32Platform::PassToDialogManager(MSG& message) {
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  if (root == nullptr || WindowOf(root) == nullptr) return false;
  const bool key = message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR;
  if (key && message.wParam == VK_ESCAPE) return false;
  if (key && message.wParam == VK_RETURN) {
    const Gadget* focused = GadgetOf(GetFocus());
    if (focused == nullptr || !IsButtonKind(focused->kind)) return false;
  }
  return IsDialogMessageW(root, &message) != 0;
}

// Escape in a window that asks for it is that window's close request, as
// in a dialogue; the focused control never sees it.
bool Win32Platform::TakeEscape(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE) return false;
  const TopWindow* window = WindowOf(GetAncestor(message.hwnd, GA_ROOT));
  if (window == nullptr || !(window->spec.style & kEscapeCloses)) return false;
  m_events.push_back({EventKind::CloseRequest, window->spec.number, -1});
  return true;
}

// A popup goes on the screen only once the program waits, with the
// gadgets and colours it was given meanwhile: shown at once, it would be
// drawn with the system's grey and no text first.
void Win32Platform::ShowIfPending(TopWindow& window) {
  if (!window.showPending) return;
  window.showPending = false;
  ShowWindow(window.handle, SW_SHOWNOACTIVATE);
  UpdateWindow(window.handle);
}

void Win32Platform::ShowPendingWindows() {
  for (auto& [number, window] : m_windows) ShowIfPending(window);
}

// The popups not shown yet, to be shown once a dialogue has gone, not under it.
std::vector<HWND> Win32Platform::TakePendingPopups() {
  std::vector<HWND> pending;
  for (auto& [number, window] : m_windows) {
    if (!window.showPending) continue;
    window.showPending = false;
    pending.push_back(window.handle);
  }
  return pending;
}

Event Win32Platform::WaitEvent() {
  ShowPendingWindows();
  while (m_events.empty()) {
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return {EventKind::Other, -1, -1};
    if (got == 0) continue;  // nobody ends this loop with WM_QUIT; only a close request counts
    if (TakeEscape(message)) continue;
    if (PassToDialogManager(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  const Event next = m_events.front();
  m_events.pop_front();
  return next;
}

void Win32Platform::RunKeepingPainted(std::function<void()> work) { RunOnWorker(std::move(work), nullptr); }

void Win32Platform::RunCancellable(std::function<void()> work, std::atomic<bool>& cancel) {
  RunOnWorker(std::move(work), &cancel);
}

// The work runs on a thread of its own while this one dispatches only
// paint, sent and posted messages (worker changes come as posted ones):
// input stays in the queue, in order, for the next WaitEvent. With a cancel
// flag, input is taken too: Escape sets the flag and the rest is dropped
// (IsDroppedInput). The worker's last act is an empty post, which wakes the
// loop when the work is done.
void Win32Platform::RunOnWorker(std::function<void()> work, std::atomic<bool>* cancel) {
  ShowPendingWindows();
  for (const auto& [number, window] : m_windows) {
    RedrawWindow(window.handle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  const std::shared_ptr<PostBox> posts = m_posts;
  common::RunOnWorkerServing(work, [posts] { posts->Post([] {}); }, [cancel](const std::atomic<bool>& done) {
    constexpr UINT kWakeOn = QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER;
    constexpr UINT kTake = PM_REMOVE | PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
    const UINT wakeOn = cancel != nullptr ? kWakeOn | QS_INPUT : kWakeOn;
    const UINT take = cancel != nullptr ? kTake | PM_QS_INPUT : kTake;
    while (!done.load()) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, take)) {
        if (cancel != nullptr && IsDroppedInput(message.message)) {
          if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) cancel->store(true);
          continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (!done.load()) MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, wakeOn, 0);
    }
  });
}

// Windows' own texts (the common dialogues) follow the thread's interface
// language where the system has that language; the message boxes' buttons
// are named by the program, so they speak it on every system.
void Win32Platform::SetPlatformLanguage(const std::string& languageCode) {
  m_buttonWords = ButtonWordsFor(languageCode);
  LANGID language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  if (languageCode == "fr") language = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
  if (languageCode == "de") language = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
  SetThreadUILanguage(language);
}

// --- threads -----------------------------------------------------------------------------

void Win32Platform::RunOnUiThread(std::function<void()> change) {
  const std::shared_ptr<PostBox> posts = m_posts;
  posts->Post(std::move(change));
}

bool Win32Platform::StartThread(std::function<void()> work) { return common::StartDetachedThread(std::move(work)); }

void Win32Platform::Delay(int milliseconds) { common::SleepFor(milliseconds); }

// The clipboard keeps a copied text after the process: its memory is the
// system's once handed over.
void Win32Platform::EndProcess(int exitCode) {
  m_posts->Close();
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace platform::win32

namespace platform {

std::unique_ptr<Platform> CreateWin32Platform(int dpi) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
  if (!InitCommonControlsEx(&controls)) return nullptr;
  // OLE carries the editor's drag and drop.
  const bool oleStarted = SUCCEEDED(OleInitialize(nullptr));
  std::shared_ptr<win32::PostBox> posts = win32::PostBox::Create();
  if (posts == nullptr) {
    if (oleStarted) OleUninitialize();
    return nullptr;
  }
  const win32::ScreenScale scale = dpi > 0 ? win32::ScreenScale{dpi} : win32::SystemScale();
  return std::make_unique<win32::Win32Platform>(std::move(posts), oleStarted, scale);
}

}  // namespace platform
