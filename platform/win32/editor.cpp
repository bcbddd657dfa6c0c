// The Scintilla editor: its settings, the long-line pieces and the filters that keep piece ends inside it.
#include "platform/win32/editor.h"

#include "platform/win32/clipboard.h"
#include "platform/win32/wide_text.h"

#include <Scintilla.h>
#include <commctrl.h>

#include <algorithm>
#include <optional>

namespace platform::win32 {
namespace {

// The subclass id given to SetWindowSubclass and RemoveWindowSubclass; every one of these calls
// must use the same value to reach the same subclass.
constexpr UINT_PTR kEditorSubclass = 2;
constexpr int kDefaultPointSize = 10;
constexpr int kFractionalPoints = 100;  // SCI_STYLESETSIZEFRACTIONAL counts hundredths
constexpr int kPointsPerInch = 72;
// Monospaced faces, the first one present wins: a monospaced font lets the
// control lay out long lines without measuring every character.
constexpr const wchar_t* kEditorFaces[] = {L"Consolas", L"Courier New", L"Liberation Mono"};

// True for a byte of the form 10xxxxxx, which only ever follows the lead byte of a multi-byte
// UTF-8 sequence.
constexpr bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a piece of a line that starts at `start` ends.
std::size_t PieceEnd(std::string_view text, std::size_t start) {
  // Callers ask only while more than kPieceBytes bytes of the line remain, so text[hardEnd] exists
  // and the line goes on past it.
  const std::size_t hardEnd = start + kPieceBytes;
  // Searches back from the limit over the last kBreakWindow bytes. With start 0 it looks at bytes
  // 4095 down to 3840, and a blank at 4000 ends the piece at 4001, so the blank stays with the
  // first piece.
  for (std::size_t i = hardEnd; i > hardEnd - kBreakWindow; --i) {
    if (text[i - 1] == ' ' || text[i - 1] == '\t') return i;
  }
  // With no blank, the cut is at the limit, moved back while the byte there continues a UTF-8
  // sequence so the next piece starts on a lead byte. The end > start + 1 bound keeps each piece
  // at least one byte long, so LayOutPieces always advances.
  std::size_t end = hardEnd;
  while (end > start + 1 && IsUtf8Continuation(text[end])) --end;
  return end;
}

// Called for each matching font; recording the match and returning 0 stops the enumeration at the
// first one.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceExists(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  // With a face name and DEFAULT_CHARSET the enumeration lists only fonts of that face, in any
  // character set, so a single call back means the face is installed.
  EnumFontFamiliesExW(screen, &wanted, &NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

const wchar_t* EditorFace() {
  // Worked out once per process; if no listed face is present, the first is named all the same.
  static const wchar_t* const face = [] {
    for (const wchar_t* candidate : kEditorFaces) {
      if (FaceExists(candidate)) return candidate;
    }
    return kEditorFaces[0];
  }();
  return face;
}

bool RegisterEditorClass() {
  // Registration runs once, and its result, success or failure, is kept for every later Create.
  static const bool registered = Scintilla_RegisterClasses(GetModuleHandleW(nullptr)) != 0;
  return registered;
}

COLORREF ColourOr(Colour colour, int systemColour) {
  // Every kind other than Explicit gets the system colour.
  if (colour.kind != Colour::Kind::Explicit) return GetSysColor(systemColour);
  return RGB(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

std::string WithoutCarriageReturns(std::string text) {
  // Drops every '\r', which turns a laid-out text back into the text it came from when that text
  // had none.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// GetKeyState sets the high bit while the key is down, which makes the value negative.
bool ControlOrShiftDown() { return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0; }

}  // namespace

bool HasLongLine(std::string_view text) {
  std::size_t lineStart = 0;
  for (;;) {
    // Line lengths exclude the '\n', and the last line runs to the end of the text, so an empty
    // text is one empty line and gives false.
    const std::size_t end = text.find('\n', lineStart);
    const std::size_t lineEnd = end == std::string_view::npos ? text.size() : end;
    // A line of exactly kPieceBytes bytes is not long; only a longer one is.
    if (lineEnd - lineStart > kPieceBytes) return true;
    if (end == std::string_view::npos) return false;
    lineStart = end + 1;
  }
}

std::string LayOutPieces(std::string_view text) {
  std::string laid;
  // Room for the text plus roughly one '\r' per kPieceBytes bytes.
  laid.reserve(text.size() + text.size() / kPieceBytes + 1);
  std::size_t lineStart = 0;
  for (;;) {
    const std::size_t found = text.find('\n', lineStart);
    const std::size_t lineEnd = found == std::string_view::npos ? text.size() : found;
    std::size_t pieceStart = lineStart;
    // Cuts while more than kPieceBytes bytes remain: an ASCII line of 10000 bytes without blanks
    // becomes 4096 bytes, '\r', 4096 bytes, '\r', 1808 bytes.
    while (lineEnd - pieceStart > kPieceBytes) {
      const std::size_t cut = PieceEnd(text, pieceStart);
      laid.append(text.substr(pieceStart, cut - pieceStart));
      laid.push_back('\r');
      pieceStart = cut;
    }
    laid.append(text.substr(pieceStart, lineEnd - pieceStart));
    // A text ending in '\n' comes round once more with an empty last line, so the output keeps its
    // final '\n'; a text without one gets none appended.
    if (found == std::string_view::npos) return laid;
    laid.push_back('\n');
    lineStart = found + 1;
  }
}

std::unique_ptr<Editor> Editor::Create(HWND parent, const GadgetSpec& spec) {
  if (!RegisterEditorClass()) return nullptr;
  // The constructor is private, so make_unique cannot reach it, while this static member can.
  std::unique_ptr<Editor> editor(new Editor);
  // The control's id is the gadget number, so its notifications name the gadget.
  editor->m_window = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"Scintilla", L"",
      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, spec.x, spec.y,
      spec.width, spec.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.number)),
      GetModuleHandleW(nullptr), nullptr);
  if (editor->m_window == nullptr) return nullptr;
  // The direct function and pointer let Call reach the control without sending window messages.
  // Call cannot work without the function, so in that case the window is destroyed and creation
  // fails.
  editor->m_direct = reinterpret_cast<SciFnDirect>(SendMessageW(editor->m_window, SCI_GETDIRECTFUNCTION, 0, 0));
  editor->m_directPointer = SendMessageW(editor->m_window, SCI_GETDIRECTPOINTER, 0, 0);
  if (editor->m_direct == nullptr) {
    DestroyWindow(editor->m_window);
    return nullptr;
  }
  // The subclass carries this Editor's address. The object lives on the heap, so moving the
  // unique_ptr later leaves the address valid; ~Editor or WM_NCDESTROY removes the subclass.
  SetWindowSubclass(editor->m_window, &Editor::SubclassProc, kEditorSubclass,
                    reinterpret_cast<DWORD_PTR>(editor.get()));
  editor->Call(SCI_SETCODEPAGE, SC_CP_UTF8);
  // Enter types "\n", and pasted line ends are converted to that same mode.
  editor->Call(SCI_SETEOLMODE, SC_EOL_LF);
  editor->Call(SCI_SETPASTECONVERTENDINGS, 1);
  // Word wrap with a page-sized layout cache. With pieces, a long line is several short document
  // lines, so each line laid out holds at most kPieceBytes bytes.
  editor->Call(SCI_SETWRAPMODE, SC_WRAP_WORD);
  editor->Call(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
  // Every margin gets width zero, so nothing is shown beside the text.
  for (int margin = 0; margin < SC_MAX_MARGIN; ++margin) editor->Call(SCI_SETMARGINWIDTHN, margin, 0);
  // The narrowed name is a temporary that lives until the end of this statement, long enough for
  // the control to read it.
  editor->Call(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<intptr_t>(Narrow(EditorFace()).c_str()));
  editor->Call(SCI_STYLESETSIZE, STYLE_DEFAULT, kDefaultPointSize);
  editor->Call(SCI_STYLESETCHECKMONOSPACED, STYLE_DEFAULT, 1);
  // Copies STYLE_DEFAULT to every style, so it must follow the settings above; SetFont and
  // SetColours repeat it for the same reason.
  editor->Call(SCI_STYLECLEARALL);
  // Only insert-check modifications are reported, the one kind OnNotify acts on.
  editor->Call(SCI_SETMODEVENTMASK, SC_MOD_INSERTCHECK);
  // Tab and Shift+Tab move the focus on (see Filter); Ctrl+Tab types a tab,
  // as in Windows' own multi-line edit controls in a dialogue.
  editor->Call(SCI_ASSIGNCMDKEY, SCK_TAB + (SCMOD_CTRL << 16), SCI_TAB);
  return editor;
}

Editor::~Editor() {
  // m_window is null once the window is gone (see SubclassProc), so the window is not destroyed
  // twice.
  if (m_window == nullptr) return;
  // The subclass is removed first, so the messages sent while the window is destroyed no longer
  // reach this object.
  RemoveWindowSubclass(m_window, &Editor::SubclassProc, kEditorSubclass);
  DestroyWindow(m_window);
}

intptr_t Editor::Call(unsigned message, uintptr_t wParam, intptr_t lParam) const {
  // Valid only on an Editor that Create returned, whose m_direct is set.
  return m_direct(m_directPointer, message, wParam, lParam);
}

void Editor::SetText(const std::string& utf8) {
  // Kept so that Text can return this exact text while the document is unmodified, without reading
  // it back.
  m_setText = utf8;
  // Pieces are used only when the text has no '\r' of its own, since Text strips every '\r' and
  // would lose those. They are also used only when some line is long, so any other text is shown
  // as given.
  m_pieces = utf8.find('\r') == std::string::npos && HasLongLine(utf8);
  const std::string laid = m_pieces ? LayOutPieces(utf8) : std::string();
  const std::string& shown = m_pieces ? laid : utf8;
  // m_loading keeps OnNotify from turning the piece ends of this insertion into line ends.
  m_loading = true;
  // The load stays out of the undo history, and the save point marks the loaded text as
  // unmodified, which Text relies on.
  Call(SCI_SETUNDOCOLLECTION, 0);
  Call(SCI_CLEARALL);
  Call(SCI_APPENDTEXT, shown.size(), reinterpret_cast<intptr_t>(shown.data()));
  Call(SCI_SETUNDOCOLLECTION, 1);
  Call(SCI_EMPTYUNDOBUFFER);
  Call(SCI_SETSAVEPOINT);
  Call(SCI_GOTOPOS, 0);
  m_loading = false;
}

std::string Editor::Text() const {
  // At the save point, whether unedited or undone back to it, the stored text is returned, with
  // any '\r' it had.
  if (Call(SCI_GETMODIFY) == 0) return m_setText;
  const auto length = static_cast<std::size_t>(Call(SCI_GETLENGTH));
  // One byte more than the length, for a terminating NUL; the resize drops it.
  std::string text(length + 1, '\0');
  Call(SCI_GETTEXT, length, reinterpret_cast<intptr_t>(text.data()));
  text.resize(length);
  // Piece ends are removed only in piece mode; otherwise any '\r' belongs to the text.
  return m_pieces ? WithoutCarriageReturns(std::move(text)) : text;
}

void Editor::SetFont(HFONT font) {
  LOGFONTW description{};
  // A null or unreadable font leaves the style unchanged.
  if (font == nullptr || GetObjectW(font, sizeof(description), &description) == 0) return;
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // lfHeight may be negative (character height) or positive (cell height); either way it is taken
  // as pixels.
  const int pixels = description.lfHeight < 0 ? -description.lfHeight : description.lfHeight;
  Call(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<intptr_t>(Narrow(description.lfFaceName).c_str()));
  // Hundredths of a point from pixels: 13 pixels at 96 dpi give 13 * 7200 / 96 = 975, that is 9.75
  // points.
  Call(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, MulDiv(pixels, kPointsPerInch * kFractionalPoints, dpi));
  Call(SCI_STYLESETWEIGHT, STYLE_DEFAULT, description.lfWeight);
  Call(SCI_STYLECLEARALL);
}

void Editor::SetColours(Colour text, Colour background) {
  Call(SCI_STYLESETFORE, STYLE_DEFAULT, ColourOr(text, COLOR_WINDOWTEXT));
  Call(SCI_STYLESETBACK, STYLE_DEFAULT, ColourOr(background, COLOR_WINDOW));
  Call(SCI_STYLECLEARALL);
}

void Editor::OnNotify(const SCNotification& notification) {
  // Only insertions into a document with pieces are changed; the Editor's own loads and texts
  // without pieces pass through.
  if (notification.nmhdr.code != SCN_MODIFIED || m_loading || !m_pieces) return;
  // SC_MOD_INSERTCHECK arrives before the text is inserted, while SCI_CHANGEINSERTION can still
  // replace it.
  if ((notification.modificationType & SC_MOD_INSERTCHECK) == 0 || notification.text == nullptr) return;
  // Only piece ends are carriage returns: any other line end comes in as "\n".
  const std::string_view inserted(notification.text, static_cast<std::size_t>(notification.length));
  if (inserted.find('\r') == std::string_view::npos) return;
  std::string changed;
  changed.reserve(inserted.size());
  // Each "\r\n" loses its '\r' and each lone '\r' becomes '\n': "a\r\nb\rc" becomes "a\nb\nc".
  for (std::size_t i = 0; i < inserted.size(); ++i) {
    if (inserted[i] != '\r') {
      changed.push_back(inserted[i]);
    } else if (i + 1 >= inserted.size() || inserted[i + 1] != '\n') {
      changed.push_back('\n');
    }
  }
  Call(SCI_CHANGEINSERTION, changed.size(), reinterpret_cast<intptr_t>(changed.data()));
}

std::string Editor::SelectedText() const {
  // Asked without a buffer, the control returns the selection's length.
  const auto length = static_cast<std::size_t>(Call(SCI_GETSELTEXT));
  std::string text(length + 1, '\0');
  Call(SCI_GETSELTEXT, 0, reinterpret_cast<intptr_t>(text.data()));
  text.resize(length);
  return text;
}

bool Editor::SelectionSpansPieces() const {
  // Without pieces or without a selection there is no piece end to keep from a drag.
  if (!m_pieces || Call(SCI_GETSELECTIONEMPTY) != 0) return false;
  const intptr_t firstLine = Call(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(Call(SCI_GETSELECTIONSTART)));
  const intptr_t lastLine = Call(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(Call(SCI_GETSELECTIONEND)));
  // A single selection on one document line cannot hold a piece end, since each '\r' ends a line.
  // Only otherwise is the text copied and searched.
  if (firstLine == lastLine && Call(SCI_GETSELECTIONS) == 1) return false;
  return SelectedText().find('\r') != std::string::npos;
}

LRESULT CALLBACK Editor::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR self) {
  // WM_NCDESTROY is the window's last message: the subclass is removed and m_window cleared so
  // ~Editor does not destroy the window again. The Editor itself lives on until its owner frees
  // it.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, &Editor::SubclassProc, kEditorSubclass);
    reinterpret_cast<Editor*>(self)->m_window = nullptr;
    return DefSubclassProc(window, message, wParam, lParam);
  }
  // Every other message goes through Filter, which ends by passing it on to the control.
  return reinterpret_cast<Editor*>(self)->Filter(message, wParam, lParam);
}

LRESULT Editor::Filter(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) {
    // The control wants every key; a Tab without Ctrl it leaves to the
    // dialogue manager, which moves the focus to the next gadget.
    LRESULT code = DefSubclassProc(m_window, message, wParam, lParam);
    // lParam points to the message that prompted the query, and may be null.
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key != nullptr && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_TAB &&
        GetKeyState(VK_CONTROL) >= 0) {
      // With these bits cleared the dialogue manager keeps Tab and Shift+Tab. With Ctrl down they
      // stay, so Ctrl+Tab reaches the key binding set in Create.
      code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
    return code;
  }
  // Without pieces the control's own behaviour needs no change.
  if (!m_pieces) return DefSubclassProc(m_window, message, wParam, lParam);
  // Copying and cutting (keys, the context menu, WM_COPY and WM_CUT, a
  // line copied whole) are done as the control does them; what it put on
  // the clipboard is then put back without piece ends.
  const bool mayCopy = message == WM_COPY || message == WM_CUT || message == WM_COMMAND ||
                       (message == WM_KEYDOWN && ControlOrShiftDown());
  // Any of these messages may or may not copy. The clipboard sequence number changes only when the
  // clipboard does, which tells afterwards whether it did.
  if (mayCopy) {
    const DWORD before = GetClipboardSequenceNumber();
    const LRESULT result = DefSubclassProc(m_window, message, wParam, lParam);
    if (GetClipboardSequenceNumber() != before) {
      const std::optional<std::string> copied = ReadClipboardText(m_window);
      if (copied && copied->find('\r') != std::string::npos) {
        const std::string text = WithoutCarriageReturns(*copied);
        // SCI_COPYTEXT replaces the clipboard with the stripped text; this happens only when there
        // was a '\r' to strip.
        Call(SCI_COPYTEXT, text.size(), reinterpret_cast<intptr_t>(text.data()));
      }
    }
    return result;
  }
  if (message == WM_LBUTTONDOWN && SelectionSpansPieces()) {
    // A drag would carry the piece ends along; a click in the selection
    // places the caret instead.
    Call(SCI_SETEMPTYSELECTION, static_cast<uintptr_t>(Call(SCI_GETCURRENTPOS)));
  }
  // A key with Ctrl or Shift down already took the copy branch above and never gets here, and a
  // selection is deleted as a whole, so only a bare caret is moved.
  if (message == WM_KEYDOWN && (wParam == VK_BACK || wParam == VK_DELETE) && GetKeyState(VK_SHIFT) >= 0 &&
      Call(SCI_GETSELECTIONEMPTY) != 0) {
    // A piece end is no character: the key acts on the character beyond it.
    const intptr_t caret = Call(SCI_GETCURRENTPOS);
    // With the caret just after a piece end, it moves before the '\r', so Backspace removes the
    // last character of the piece before; a caret at 0 has nothing behind it.
    if (wParam == VK_BACK && caret > 0 && Call(SCI_GETCHARAT, static_cast<uintptr_t>(caret - 1)) == '\r') {
      Call(SCI_SETEMPTYSELECTION, static_cast<uintptr_t>(caret - 1));
    } else if (wParam == VK_DELETE && Call(SCI_GETCHARAT, static_cast<uintptr_t>(caret)) == '\r') {
      Call(SCI_SETEMPTYSELECTION, static_cast<uintptr_t>(caret + 1));
    }
  }
  return DefSubclassProc(m_window, message, wParam, lParam);
}

}  // namespace platform::win32
