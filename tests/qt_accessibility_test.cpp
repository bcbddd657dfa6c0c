// What a screen reader and a keyboard user meet in the Qt backend: names, plain descriptions, Escape and Tab.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_state.h"
#include "app/message_catalogue.h"
#include "platform/platform.h"
#include "tests/support/qt_backend.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::EventKind;
using platform::GadgetKind;

// Window numbers used by these tests; TearDown asks the backend to close both after every test,
// whether or not the test opened both.
constexpr int kWindow = 11;
constexpr int kOtherWindow = 0;
// Only the dialog style carries kEscapeCloses; the Escape test relies on the main style lacking
// it.
constexpr unsigned kDialogStyle = platform::kTitleBar | platform::kSystemMenu | platform::kEscapeCloses;
constexpr unsigned kMainStyle = platform::kTitleBar | platform::kSystemMenu | platform::kMinimizeBox;

// Returns the first visible top-level whose title matches exactly, or nullptr. Hidden windows are
// skipped, so a closed window with the same title is never returned.
QWidget* TopLevel(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowTitle() == title && widget->isVisible()) return widget;
  }
  return nullptr;
}

// The gadget whose top-left corner is at (x, y) of the window.
QWidget* GadgetAt(QWidget* window, int x, int y) {
  // Probes one pixel inside the corner. childAt gives the deepest widget there, such as a viewport
  // inside the editor, so the loop climbs to the window's direct child, the gadget itself. It
  // returns nullptr when no child covers the point.
  QWidget* widget = window->childAt(x + 1, y + 1);
  while (widget != nullptr && widget->parentWidget() != window) widget = widget->parentWidget();
  return widget;
}

// Gives "(none)" rather than crashing when a widget has no accessible interface, so the comparison
// fails with a readable value.
QString Spoken(QWidget* widget, QAccessible::Text part) {
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
  return node != nullptr ? node->text(part) : QStringLiteral("(none)");
}

// Sends both halves of a keystroke synchronously to the given widget, whatever has the focus, so
// widgets that act on release also see it.
void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

class QtAccessibilityTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int window : {kWindow, kOtherWindow}) ui.CloseWindow(window);
  }
  // EXPECT rather than ASSERT, since this helper returns a value; a failed open shows up as the
  // nullptr each caller asserts against. Activation and processEvents let focus settle before keys
  // are sent.
  QWidget* Open(int number, const char* title, unsigned style) {
    EXPECT_TRUE(ui.OpenWindow({number, title, 640, 360, style}));
    QWidget* window = TopLevel(QString::fromLatin1(title));
    if (window != nullptr) {
      window->activateWindow();
      QApplication::processEvents();
    }
    return window;
  }
  // One backend from qttest::Backend() serves every test, so TearDown must close what each test
  // opened.
  platform::Platform& ui = qttest::Backend();
};

// Names given reach the accessibility tree; a gadget without one keeps its
// caption's; a tooltip or balloon is a description in plain text, never the
// markup that shows it.
TEST_F(QtAccessibilityTest, GadgetsGiveTheirNamesAndPlainDescriptions) {
  QWidget* window = Open(kWindow, "Names", kDialogStyle);
  ASSERT_NE(window, nullptr);
  // Image 29 is 33×25 RGBA, so 33*25*4 = 3300 bytes, all set to 200.
  ASSERT_TRUE(ui.CreateImage(29, {33, 25, std::vector<std::uint8_t>(33 * 25 * 4, 200)}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 1, .kind = GadgetKind::Image, .x = 0, .y = 0,
                               .width = 33, .height = 25, .text = {}, .image = 29, .accessibleName = "Letterloom, by ORVANTO"}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 25, .kind = GadgetKind::ImageButton, .x = 40, .y = 0,
                               .width = 33, .height = 25, .text = {}, .image = 29, .accessibleName = "Fran\xC3\xA7" "ais"}));
  // The tooltip repeats the accessible name, so the expected description equals the name.
  ui.SetGadgetToolTip(25, "Fran\xC3\xA7" "ais");
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 22, .kind = GadgetKind::Button, .x = 80, .y = 0,
                               .width = 25, .height = 25, .text = "@", .flat = true, .accessibleName = "Update"}));
  ui.AddBalloonTip(kWindow, 22, "Update", 180);
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 28, .kind = GadgetKind::Button, .x = 120, .y = 0,
                               .width = 115, .height = 25, .text = "Exit"}));
  // The expected description below is compared as literal text, so the tags must reach it as
  // characters rather than be rendered away.
  ui.AddBalloonTip(kWindow, 28, "Click here to leave <b>Letterloom</b> 2", 180);
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 7, .kind = GadgetKind::StatusField, .x = 0, .y = 40,
                               .width = 300, .height = 25, .text = "Convert !", .accessibleName = "Status line"}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 12, .kind = GadgetKind::Editor, .x = 0, .y = 80,
                               .width = 300, .height = 200, .text = "text", .accessibleName = "Result"}));

  // Each row's x and y are the corner passed to CreateGadget, so GadgetAt finds the gadget created
  // there.
  struct Expected {
    int x, y;
    QString name, description;
  };
  const Expected expected[] = {
      {0, 0, "Letterloom, by ORVANTO", ""},
      {40, 0, QString::fromUtf8("Fran\xC3\xA7" "ais"), QString::fromUtf8("Fran\xC3\xA7" "ais")},
      {80, 0, "Update", ""},  // its balloon says what its name says
      {120, 0, "Exit", "Click here to leave <b>Letterloom</b> 2"},  // the balloon's words as they are
      {0, 40, "Status line", ""},
      {0, 80, "Result", ""},
  };
  for (const Expected& want : expected) {
    // Names the failing row, since the loop shares one set of assertions.
    SCOPED_TRACE(want.name.toStdString());
    QWidget* gadget = GadgetAt(window, want.x, want.y);
    // Stops at the first missing gadget, since Spoken would dereference a null widget.
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(Spoken(gadget, QAccessible::Name), want.name);
    EXPECT_EQ(Spoken(gadget, QAccessible::Description), want.description);
  }
  // The window itself is a window to a screen reader, titled by its title.
  QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window);
  ASSERT_NE(frame, nullptr);
  // The window's own accessible node must be a Window, named by its title.
  EXPECT_EQ(frame->role(), QAccessible::Window);
  EXPECT_EQ(frame->text(QAccessible::Name), "Names");
}

// Escape is a close request where the window asks for it (the result and
// language windows), from whichever gadget has the focus, the editor too;
// elsewhere (the main window) it does nothing.
TEST_F(QtAccessibilityTest, EscapeIsACloseRequestOnlyInWindowsThatAskForIt) {
  QWidget* dialog = Open(kWindow, "Dialog", kDialogStyle);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 12, .kind = GadgetKind::Editor, .x = 5, .y = 5,
                               .width = 300, .height = 200, .text = "text"}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 14, .kind = GadgetKind::Button, .x = 5, .y = 250,
                               .width = 300, .height = 45, .text = "Copy", .flat = true}));
  // Escape is sent once from the editor at (5,5) and once from the button at (5,250). Each must
  // yield a CloseRequest for window 11, with y in the failure message.
  for (const auto& [x, y] : {std::pair{5, 5}, std::pair{5, 250}}) {
    Press(GadgetAt(dialog, x, y), Qt::Key_Escape);
    const platform::Event event = ui.WaitEvent();
    EXPECT_EQ(event.kind, EventKind::CloseRequest) << y;
    EXPECT_EQ(event.window, kWindow) << y;
  }

  QWidget* main = Open(kOtherWindow, "Main", kMainStyle);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ui.CreateGadget({.window = kOtherWindow, .number = 4, .kind = GadgetKind::Button, .x = 20, .y = 195,
                               .width = 300, .height = 45, .text = "TXT -> PNG", .flat = true}));
  // This cast assumes a Button gadget is a QAbstractButton.
  auto* button = static_cast<QAbstractButton*>(GadgetAt(main, 20, 195));
  Press(button, Qt::Key_Escape);
  // The click guarantees an event for WaitEvent. If Escape had queued a close request, that
  // request would come out first and fail the check below.
  button->click();
  const platform::Event next = ui.WaitEvent();
  EXPECT_EQ(next.kind, EventKind::Gadget) << "Escape must not close the main window";
  EXPECT_EQ(next.gadget, 4);
}

// Tab and Shift+Tab leave the editor for the buttons around it, as from any
// gadget; Ctrl+Tab types a tab into the text, as Windows' edit controls do.
TEST_F(QtAccessibilityTest, TabLeavesTheEditorAndCtrlTabTypesATab) {
  QWidget* window = Open(kWindow, "Keys", kDialogStyle);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 12, .kind = GadgetKind::Editor, .x = 5, .y = 5,
                               .width = 300, .height = 200, .text = "ab"}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 14, .kind = GadgetKind::Button, .x = 5, .y = 210,
                               .width = 300, .height = 45, .text = "Copy", .flat = true}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 13, .kind = GadgetKind::Button, .x = 5, .y = 260,
                               .width = 300, .height = 45, .text = "Save", .flat = true}));
  QWidget* editor = GadgetAt(window, 5, 5);
  QWidget* copy = GadgetAt(window, 5, 210);
  QWidget* save = GadgetAt(window, 5, 260);

  // Focus is reset to the editor before each step, so each key is judged from the same place.
  editor->setFocus();
  Press(editor, Qt::Key_Tab);
  EXPECT_TRUE(copy->hasFocus());
  editor->setFocus();
  // The expectation is Save, the last gadget created. Shift+Tab from the editor must wrap
  // backwards to it.
  Press(editor, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(save->hasFocus());

  editor->setFocus();
  // This cast assumes the Editor gadget is a QPlainTextEdit.
  auto* text = static_cast<QPlainTextEdit*>(editor);
  // The cursor is put after "ab", so the tab lands at the end and the text reads "ab\t".
  text->moveCursor(QTextCursor::End);
  Press(editor, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(editor->hasFocus());
  EXPECT_EQ(ui.GetGadgetText(12), "ab\t");
}

// Each gadget the focus reaches shows that it has it: the buttons a dotted
// mark, the status field a mark too, the editor its caret.
TEST_F(QtAccessibilityTest, EveryFocusableGadgetShowsTheFocus) {
  QWidget* window = Open(kWindow, "Focus", kDialogStyle);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ui.CreateImage(29, {33, 25, std::vector<std::uint8_t>(33 * 25 * 4, 200)}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 25, .kind = GadgetKind::ImageButton, .x = 5, .y = 5,
                               .width = 33, .height = 25, .text = {}, .image = 29}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 14, .kind = GadgetKind::Button, .x = 5, .y = 40,
                               .width = 300, .height = 45, .text = "Copy", .flat = true}));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 7, .kind = GadgetKind::StatusField, .x = 5, .y = 90,
                               .width = 300, .height = 25, .text = "Convert !"}));
  ui.SetGadgetColours(7, platform::Colour::FromRgb(0, 0, 0), platform::Colour::FromRgb(217, 200, 68));
  ASSERT_TRUE(ui.CreateGadget({.window = kWindow, .number = 12, .kind = GadgetKind::Editor, .x = 5, .y = 120,
                               .width = 300, .height = 200, .text = "text"}));
  // These are the tops of the four gadgets created above, all at x = 5.
  for (const int y : {5, 40, 90, 120}) {
    SCOPED_TRACE(y);
    QWidget* gadget = GadgetAt(window, 5, y);
    ASSERT_NE(gadget, nullptr);
    // Gives the focus to the window, so the first grab shows the gadget unfocused.
    window->setFocus();
    QApplication::processEvents();
    const QImage unfocused = gadget->grab().toImage();
    // Uses the reason a keyboard user gives, since a style may draw its focus mark only for
    // keyboard focus.
    gadget->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(gadget->hasFocus());
    // Any pixel difference counts as a visible focus mark.
    EXPECT_NE(gadget->grab().toImage(), unfocused);
  }
}

// --- the real program, read through AT-SPI as a screen reader reads it ----------------------

struct Node {
  int depth;
  std::string role, name, description;
  // Orders by all four fields, so a std::set holds each distinct node once and count() is 0 or 1.
  friend bool operator<(const Node& a, const Node& b) {
    return std::tie(a.depth, a.role, a.name, a.description) < std::tie(b.depth, b.role, b.name, b.description);
  }
};

// "depth blanks, then role | name | description", one node a line.
std::vector<Node> ParseTree(const std::string& text) {
  std::vector<Node> nodes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t indent = line.find_first_not_of(' ');
    const std::size_t first = line.find(" | ");
    // The second separator is searched for only after a first is found.
    const std::size_t second = first == std::string::npos ? first : line.find(" | ", first + 3);
    if (indent == std::string::npos || second == std::string::npos) continue;
    nodes.push_back({static_cast<int>(indent / 2), line.substr(indent, first - indent),
                     line.substr(first + 3, second - first - 3), line.substr(second + 3)});
  }
  return nodes;
}

// Returns the command's combined output, or an empty string if popen fails. The exit status from
// pclose is not used.
std::string RunCaptured(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  // Reads in 4096-byte chunks until fread returns 0 at end of stream.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  pclose(pipe);
  return output;
}

// A private session bus with its accessibility bus, a private X display, the
// program started afresh in an empty folder: its language window is read, its
// German flag pressed through AT-SPI, and its main window read, in German.
TEST(ScreenReader, ReadsTheLanguageAndMainWindowsByTheirNamesInTheChosenLanguage) {
  // Fails early with an install hint when a tool is absent, rather than with a confusing empty
  // tree.
  for (const char* needed : {"/usr/libexec/at-spi-bus-launcher", "/usr/bin/dbus-run-session", "/usr/bin/Xvfb"}) {
    ASSERT_TRUE(std::filesystem::exists(needed)) << needed << " is missing: tools/deps installs at-spi2-core, "
                                                  "dbus-daemon and xvfb";
  }
  // The exit code is 0 only if the import succeeds.
  ASSERT_EQ(std::system("/usr/bin/python3 -c 'import pyatspi' 2>/dev/null"), 0)
      << "python3-pyatspi is missing: tools/deps installs it";
  // The empty folder makes the program start afresh. The same folder feeds MakeAppState below.
  fake::TempDir folder;
  const std::string script = std::string(LETTERLOOM_TEST_SOURCE_DIR) + "/support/accessible_tree.py";
  // Runs inside a private display and session bus. The accessibility bus launcher runs in the
  // background. The script is given the program, the folder and "Deutsch". Its exit status is kept
  // while the launcher is killed, and stderr is merged into the captured output.
  const std::string command =
      // tools/with-display asks Xvfb for a free display itself: two tests that
      // start a screen at once never race for one number, as "xvfb-run -a" can.
      "LETTERLOOM_SCREEN=1280x1024x24 " + std::string(LETTERLOOM_TEST_SOURCE_DIR) +
      "/../tools/with-display dbus-run-session -- sh -c '"
      "/usr/libexec/at-spi-bus-launcher --launch-immediately & launcher=$!; "
      "/usr/bin/python3 " + script + " " + LETTERLOOM_PROGRAM_PATH + " " + folder.Root().string() +
      " Deutsch; status=$?; kill $launcher; exit $status' 2>&1";
  const std::string output = RunCaptured(command);
  const std::vector<Node> nodes = ParseTree(output);

  // The expected German texts come from the same state and catalogue the program builds, so
  // wording changes do not break this test.
  const app::AppState state = app::MakeAppState(folder.Root().string(), folder.Root().string());
  const app::MessageCatalogue msg = app::FillCatalogue(app::kDeutsch, state.VersionString, state.ContactsText);
  const std::string french = "Fran\xC3\xA7" "ais";
  // Fifteen nodes: the language frame with four buttons and the main frame with nine children.
  const std::set<Node> expected = {
      {0, "frame", "Letterloom Language", ""},
      {1, "push button", french, french},
      {1, "push button", "English", "English"},
      {1, "push button", "Deutsch", "Deutsch"},
      {1, "push button", "Exit", "Click here to leave Letterloom 2"},
      {0, "frame", "LETTERLOOM by ORVANTO v" + state.VersionString, ""},
      {1, "image", msg.MsgBannerName, ""},
      {1, "label", msg.MsgFooter, ""},
      {1, "panel", msg.MsgTagline, ""},
      {1, "push button", state.TextToImageCaption, ""},
      {1, "push button", msg.MsgClipboardButton, ""},
      {1, "push button", state.ImageToTextCaption, ""},
      {1, "push button", msg.MsgUpdateTip, ""},
      {1, "push button", msg.MsgInfoName, ""},
      {1, "text", msg.MsgStatusLineName, ""},
  };
  std::set<Node> read;
  for (const Node& node : nodes) {
    // Only frames and their direct children are compared. The markup check below applies at every
    // depth.
    if (node.depth <= 1) read.insert(node);
    EXPECT_EQ(node.description.find('<'), std::string::npos) << "markup in " << node.name;
  }
  // The equal size, together with each expected node being found once, makes the read set equal
  // the expected set. The full output is printed for diagnosis.
  EXPECT_EQ(read.size(), expected.size()) << output;
  for (const Node& want : expected) {
    EXPECT_EQ(read.count(want), 1u) << want.role << " | " << want.name << " | " << want.description << "\n"
                                    << output;
  }
}

}  // namespace
