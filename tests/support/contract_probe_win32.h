// The contract suite's probe of the Win32 backend: it reads the controls of each gadget as the system shows them (under Wine).
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/wide_text.h"
#include "tests/support/contract_probe.h"
#include "tests/support/win32_backend.h"

namespace contract {

// Maps suite numbers to window handles. Gadgets are found by control identifier, so a gadget's
// number is its control ID. Requesters are answered on a separate thread, which is why both flags
// are atomic.
class Win32Probe {
 public:
  static constexpr const char* kName = "Win32";

  platform::Platform& Backend() { return win32test::Backend(); }

  void Opened(const platform::WindowSpec& spec) { m_windows[spec.number] = win32test::TopWindowTitled(spec.title); }
  // GetDlgItem looks the control up by its identifier, which is the gadget number.
  void Created(const platform::GadgetSpec& spec) { m_gadgets[spec.number] = GetDlgItem(m_windows[spec.window], spec.number); }

  // BM_CLICK presses and releases the button, so it sends its usual notification to the parent.
  void Click(int gadget) { SendMessageW(m_gadgets.at(gadget), BM_CLICK, 0, 0); }
  // An edit's notification of the focus is no event of the program's.
  void Focus(int gadget) { SendMessageW(m_gadgets.at(gadget), WM_SETFOCUS, 0, 0); }
  // SendMessageW waits until the close is handled. The window then counts as gone when its handle
  // no longer names a window or it is hidden.
  bool RequestClose(int window) {
    SendMessageW(m_windows[window], WM_SYSCOMMAND, SC_CLOSE, 0);
    return !IsWindow(m_windows[window]) || !IsWindowVisible(m_windows[window]);
  }
  bool IsShown(int window) { return IsWindowVisible(m_windows[window]) != 0; }
  void Pump() { win32test::Pump(); }

  std::vector<std::string> ShownLines(int gadget) {
    HWND field = m_gadgets.at(gadget);
    std::vector<std::string> lines;
    // For a multiline edit this counts display lines, wrapped ones included, which is also what
    // ShownRows reports.
    const auto count = SendMessageW(field, EM_GETLINECOUNT, 0, 0);
    for (LRESULT line = 0; line < count; ++line) {
      const auto start = SendMessageW(field, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
      // EM_LINELENGTH takes the character index of a line's start, not the line number, hence the
      // EM_LINEINDEX step.
      const auto length = SendMessageW(field, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
      // EM_GETLINE reads the buffer's size from its first WORD and copies no terminator. For "abc"
      // the buffer is 5 wide, 3 characters are copied, and the resize trims it to 3.
      std::wstring text(static_cast<std::size_t>(length) + 2, L'\0');
      *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(text.size());
      const auto copied = SendMessageW(field, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<std::size_t>(copied));
      lines.push_back(platform::win32::Narrow(text.c_str()));
    }
    return lines;
  }
  int ShownRows(int gadget) { return static_cast<int>(SendMessageW(m_gadgets.at(gadget), EM_GETLINECOUNT, 0, 0)); }

  StatusFieldLook StatusLook(int gadget) {
    HWND field = m_gadgets.at(gadget);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(field, GWL_STYLE));
    // A control that asks for Tab through WM_GETDLGCODE would swallow the key, so it counts as
    // focusable only when it does not.
    const auto tabTaken = SendMessageW(field, WM_GETDLGCODE, 0, 0) & (DLGC_WANTTAB | DLGC_WANTALLKEYS);
    // Read-only holds only for an Edit that is multiline, read-only and auto-scrolling sideways
    // all at once.
    return {win32test::ClassOf(field) == L"Edit" && (style & ES_MULTILINE) && (style & ES_READONLY) &&
                (style & ES_AUTOHSCROLL),
            (style & ES_CENTER) != 0, (GetWindowLongPtrW(field, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0,
            (style & WS_TABSTOP) != 0 && tabTaken == 0};
  }

  std::optional<int> NextInTabOrder(int window, int gadget, bool forward) {
    // The third argument means "previous", so forward maps to FALSE; the search wraps around the
    // window's tab stops.
    HWND next = GetNextDlgTabItem(m_windows[window], m_gadgets.at(gadget), forward ? FALSE : TRUE);
    if (next == nullptr) return std::nullopt;
    return GetDlgCtrlID(next);
  }

  Size ShownSize(int gadget) {
    RECT client;
    GetClientRect(m_gadgets.at(gadget), &client);
    // A client rectangle starts at 0,0, so right and bottom are the width and height inside the
    // border.
    return {client.right, client.bottom};
  }
  Size ButtonPictureSize(int gadget) {
    auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(m_gadgets.at(gadget), BM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP description{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(description), &description) == 0) return {};
    // abs keeps the height positive whichever sign the bitmap stores.
    return {description.bmWidth, std::abs(description.bmHeight)};
  }

  std::optional<platform::Rgb> ColourAt(int window, int x, int y) {
    HWND handle = m_windows[window];
    // Repaints the window and its children synchronously, so the pixel read from the client DC is
    // the current one.
    RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HDC dc = GetDC(handle);
    const COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(handle, dc);
    return platform::Rgb{GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
  }

  std::string ShownFont(int gadget) {
    // A control left on the system font answers null, which gives the same text as the fake.
    auto font = reinterpret_cast<HFONT>(SendMessageW(m_gadgets.at(gadget), WM_GETFONT, 0, 0));
    LOGFONTW description{};
    if (font == nullptr || GetObjectW(font, sizeof(description), &description) == 0) return "the system's";
    // Face, height and weight, so equal fonts give equal text.
    return platform::win32::Narrow(description.lfFaceName) + " " + std::to_string(description.lfHeight) + " " +
           std::to_string(description.lfWeight);
  }

  // Types the name into the requester's name box and presses OK; the box the
  // requester shows to say why it will not take it is closed, and the
  // requester, open or not, is then cancelled.
  void TypeInNextRequester(const std::string& typed) {
    // Reset before the answering thread starts; that thread writes the flags while this one may
    // read them.
    m_warned = false;
    m_stayedOpen = false;
    m_answer = win32test::AnswerDialog("Choose", [this, typed](HWND dialog) {
      const std::wstring name = platform::win32::Widen(typed);
      SendMessageW(win32test::FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
      // Posted rather than sent, so this thread is not blocked while the dialog checks the name
      // and perhaps shows a modal box.
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      const auto end = std::chrono::steady_clock::now() + win32test::kDialogWait;
      // Polls every 20 ms until the wait ends or a warning is found. Any visible dialog-class
      // window owned by the requester, other than the requester itself, counts as the warning and
      // is answered with OK.
      while (std::chrono::steady_clock::now() < end && !m_warned) {
        HWND box = nullptr;
        while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
          if (box != dialog && IsWindowVisible(box) && GetWindow(box, GW_OWNER) == dialog) {
            m_warned = true;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            break;
          }
        }
        Sleep(20);
      }
      // The pause lets a requester that took the name close before its visibility is read.
      Sleep(200);
      m_stayedOpen = IsWindowVisible(dialog) != 0;
      // Cancel closes a requester that is still open, so the requester call returns.
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
  }
  RequesterSeen FinishRequester() {
    // Joining waits for the answering thread, so the flags are final.
    if (m_answer.joinable()) m_answer.join();
    return {m_warned, m_stayedOpen};
  }

  // m_answer is left alone; FinishRequester joins it.
  void Forget() {
    m_windows.clear();
    m_gadgets.clear();
  }

 private:
  std::map<int, HWND> m_windows;
  std::map<int, HWND> m_gadgets;
  std::atomic<bool> m_warned{false};
  std::atomic<bool> m_stayedOpen{false};
  std::thread m_answer;
};

}  // namespace contract
