// The Qt backend of the windowing layer, driven through its interface under the offscreen platform.
#include <atomic>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/qt/balloon_tip.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qt_platform.h"
#include "platform/window_placement.h"
#include "tests/support/qt_backend.h"

namespace {

using platform::Colour;
using platform::Event;
using platform::EventKind;
using platform::GadgetKind;
using platform::GadgetSpec;
using platform::WindowSpec;

// Exercises the Qt implementation of the platform interface under the offscreen platform, with no
// real window manager. Most tests open windows and gadgets through the shared backend and then
// inspect the resulting Qt widgets, window flags and transient parents directly. Modal dialogs are
// answered by a zero-delay timer queued before the blocking call that shows them. The fixture's
// teardown closes every window number the tests open. The message box look table and the name
// filter parser are tested as plain functions, without any window.
constexpr unsigned kMainStyle = platform::kTitleBar | platform::kSystemMenu | platform::kMinimizeBox;
constexpr int kWindow = 0;
// Window numbers of the interface, not Qt identifiers; TearDown closes these two along with 15 and
// 24.
constexpr int kOtherWindow = 11;

// One backend for the whole test program, shared with the other Qt test files.
platform::Platform& Backend() { return qttest::Backend(); }

// Returns the first shown top-level whose title matches exactly, or nullptr; a hidden window with
// the same title is skipped.
QWidget* TopLevel(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowTitle() == title && widget->isVisible()) return widget;
  }
  return nullptr;
}

// findChildren searches all descendants, not only direct children. Widget must have text(), as
// labels and buttons do; the first exact match wins, or nullptr.
template <typename Widget>
Widget* ChildWithText(QWidget* window, const QString& text) {
  for (Widget* child : window->findChildren<Widget*>()) {
    if (child->text() == text) return child;
  }
  return nullptr;
}

// Runs answer on the next modal dialog once it is up.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
  // A zero timeout fires once an event loop runs again, and the next one is the modal dialog's own
  // loop started by the blocking call that follows. By then activeModalWidget is that dialog, so
  // this must be queued before the call, never after it.
  QTimer::singleShot(0, [answer = std::move(answer)] { answer(QApplication::activeModalWidget()); });
}

class QtPlatformTest : public ::testing::Test {
 protected:
  // Runs even after an ASSERT ends a test early, so windows left open by a failing test do not
  // reach the next one.
  void TearDown() override {
    for (int window : {kWindow, kOtherWindow, 15, 24}) ui.CloseWindow(window);
  }

  // Looks the window up right after OpenWindow without processing events, so it only finds windows
  // that are visible at once; the popup cases process events first and search by size.
  QWidget* Open(const WindowSpec& spec) {
    EXPECT_TRUE(ui.OpenWindow(spec));
    return TopLevel(QString::fromStdString(spec.title));
  }
  QWidget* OpenMain() { return Open({kWindow, "Main", 640, 359, kMainStyle}); }

  // A reference to the one process-wide backend, so anything set through it, such as the platform
  // language, stays set for later tests.
  platform::Platform& ui = Backend();
};

// Every flag in present must be set on the window, and none of the flags in absent.
struct WindowCase {
  const char* name;
  WindowSpec spec;
  Qt::WindowFlags present;
  Qt::WindowFlags absent;
};

// Where a window's outer frame belongs: where the placement rule puts it
// with the frame the backend knows (offscreen windows get no real frame).
QPoint ExpectedOuterTopLeft(platform::Platform& ui, const WindowSpec& spec) {
  // Uses the same placement rule and the backend's own frame size, so the test checks that the
  // backend applies the rule rather than any fixed coordinates.
  const platform::ScreenRect outer =
      platform::PlaceWindow(spec, ui.ScreenArea(), ui.AvailableScreenArea(), ui.WindowFrame(spec.style));
  return {outer.x, outer.y};
}

TEST_F(QtPlatformTest, WindowsHaveTheirClientSizePlaceAndBoxes) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The last case is 200 wider and 100 taller than the screen, to check that placement still
  // follows the rule. The result case drops the minimize box and passes further spec fields for an
  // explicit place.
  const WindowCase cases[] = {
      {"main", {kWindow, "Main", 640, 359, kMainStyle},
       Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint,
       Qt::WindowMaximizeButtonHint | Qt::FramelessWindowHint},
      {"language", {24, "Language", 117, 56, platform::kTitleBar},
       Qt::WindowTitleHint | Qt::CustomizeWindowHint,
       Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint},
      {"progress popup", {15, "", 292, 30, platform::kPopup},
       Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus,
       Qt::WindowTitleHint | Qt::WindowStaysOnTopHint},
      {"result at a place", {kOtherWindow, "Result", 640, 660, kMainStyle & ~platform::kMinimizeBox, false, 30, 15},
       Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint},
      {"larger than the screen", {kWindow, "Huge", screen.width() + 200, screen.height() + 100, kMainStyle},
       Qt::WindowTitleHint, Qt::WindowMaximizeButtonHint},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ui.OpenWindow(c.spec));
    QApplication::processEvents();  // a popup goes on the screen once the program waits
    QWidget* window = nullptr;
    // The popup case has an empty title, so the client size is what tells the wanted window apart;
    // the last match in the list is kept.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == QString::fromStdString(c.spec.title) &&
          w->size() == QSize(c.spec.clientWidth, c.spec.clientHeight)) {
        window = w;
      }
    }
    ASSERT_NE(window, nullptr);
    // A window whose minimum and maximum sizes are equal cannot be resized by the user.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    const QRect outer = window->frameGeometry();
    EXPECT_EQ(outer.topLeft(), ExpectedOuterTopLeft(ui, c.spec));
    EXPECT_EQ(window->windowFlags() & c.present, c.present);
    EXPECT_EQ(window->windowFlags() & c.absent, Qt::WindowFlags());
    // Closing here lets the later case that reuses kWindow open a fresh window under the same
    // number.
    ui.CloseWindow(c.spec.number);
    EXPECT_FALSE(ui.IsWindowOpen(c.spec.number));
  }
}

TEST_F(QtPlatformTest, EditorGivesBackExactlyTheTextSet) {
  OpenMain();
  ASSERT_TRUE(ui.CreateGadget({kWindow, 12, GadgetKind::Editor, 5, 5, 630, 550, ""}));
  // Each text probes one way an editor could alter its content: an empty text, a trailing newline,
  // leading and trailing blank lines, tab and multibyte characters, and a 25001-byte text (20000 +
  // 1 + 5000) with one very long line.
  const std::string texts[] = {
      "", "one line", "two\nlines\n", "\n\n\nblank lines\n\n", "tab\there, nbsp\xC2\xA0here, \xE2\x82\xAC sign",
      std::string(20000, 'x') + "\n" + std::string(5000, 'y'),
  };
  for (const std::string& text : texts) {
    // Each set replaces the previous text, so a leftover from the long text would show up as a
    // mismatch.
    ui.SetGadgetText(12, text);
    EXPECT_EQ(ui.GetGadgetText(12), text);
  }
}

TEST_F(QtPlatformTest, GroupBoxStaysBehindTextsMadeBeforeIt) {
  QWidget* window = OpenMain();
  ASSERT_TRUE(ui.CreateGadget({kWindow, 2, GadgetKind::Text, 5, 335, 630, 20, "footer"}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 3, GadgetKind::Frame, 5, 175, 630, 181, "tagline"}));
  ui.SetGadgetColours(3, Colour::SystemDefault(), Colour::FromRgb(151, 151, 151));
  // For sibling widgets, the children() order is the stacking order and follows creation unless
  // raise or lower changes it.
  const QObjectList& order = window->children();  // bottom of the stack first
  const auto* frame = window->findChild<QGroupBox*>();
  const auto* footer = ChildWithText<QLabel>(window, "footer");
  // The frame is created after the footer, so it only comes first if the backend lowers it. The
  // check runs after the colour change, so recolouring must also leave it below.
  EXPECT_LT(order.indexOf(frame), order.indexOf(footer));
}

TEST_F(QtPlatformTest, ArialAndMicrosoftSansSerifResolveToLiberationSans) {
  QWidget* window = OpenMain();
  // The family is asked for in lower case; both requests must end up as the same family, whatever
  // names were given.
  ASSERT_TRUE(ui.LoadFont(0, {"arial", 11, false}));
  ASSERT_TRUE(ui.LoadFont(17, {"Microsoft Sans Serif", 12, true}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 2, GadgetKind::Text, 5, 335, 630, 20, "a"}));
  ASSERT_TRUE(ui.CreateGadget({kWindow, 16, GadgetKind::Text, 5, 5, 280, 20, "b"}));
  ui.SetGadgetFont(2, 0);
  ui.SetGadgetFont(16, 17);
  // QFontInfo reports the font actually matched, not the one requested, so this checks what the
  // label really draws with.
  const QFontInfo main(ChildWithText<QLabel>(window, "a")->font());
  const QFontInfo progress(ChildWithText<QLabel>(window, "b")->font());
  EXPECT_EQ(main.family(), "Liberation Sans");
  // Only the first font's point size is checked; the second font is checked for family and weight.
  EXPECT_EQ(main.pointSize(), 11);
  EXPECT_FALSE(main.bold());
  EXPECT_EQ(progress.family(), "Liberation Sans");
  EXPECT_TRUE(progress.bold());
}

TEST_F(QtPlatformTest, BalloonTipWrapsLongTextsAtItsWidthAndShowsOnHover) {
  QWidget* window = OpenMain();
  ASSERT_TRUE(ui.CreateGadget({kWindow, 22, GadgetKind::Button, 600, 305, 25, 25, "@"}));
  const std::string text = "Check & download a newer version of the program from the maker's web server";
  EXPECT_NE(ui.AddBalloonTip(kWindow, 22, text, 180), 0);
  // Adding a tip to gadget number 99, which does not exist, must fail with 0 and not create a
  // balloon.
  EXPECT_EQ(ui.AddBalloonTip(kWindow, 99, text, 180), 0) << "no such gadget";
  auto* balloon = window->findChild<platform::qt::BalloonTip*>();
  ASSERT_NE(balloon, nullptr);
  QWidget* button = ChildWithText<QPushButton>(window, "@");
  // A ToolTip help event at (5, 5) inside the button, with the matching global point, stands in
  // for the mouse resting there.
  QHelpEvent hover(QEvent::ToolTip, {5, 5}, button->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(button, &hover);
  EXPECT_TRUE(balloon->isVisible());
  const QFontMetrics metrics(balloon->font());
  // The one-line advance exceeds the 180 wrap width, so the text has to wrap for the next two
  // checks to hold.
  EXPECT_GT(metrics.horizontalAdvance(QString::fromStdString(text)), 180);
  // 180 + 2 * 8 = 196: the wrap width plus a margin of 8 on each side.
  EXPECT_LE(balloon->width(), 180 + 2 * 8);
  EXPECT_GE(balloon->height(), 3 * metrics.lineSpacing()) << "wrapped onto more lines";
  // Leaving the button must hide the balloon again.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_FALSE(balloon->isVisible());
}

TEST_F(QtPlatformTest, ClipboardTextRoundTrips) {
  // Holds a multibyte character, a CRLF and a bare LF, so any change of encoding or line endings
  // would break the round trip.
  const std::string text = "caf\xC3\xA9\r\nline two\n";
  EXPECT_TRUE(ui.SetClipboardText(text));
  EXPECT_EQ(ui.GetClipboardText(), text);
  QGuiApplication::clipboard()->clear();
  // An emptied clipboard gives nullopt, not an empty string, so callers can tell no text from
  // empty text.
  EXPECT_EQ(ui.GetClipboardText(), std::nullopt);
}

TEST_F(QtPlatformTest, FileRequesterGivesTheAbsolutePathTypedOrNothingWhenCancelled) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The trailing slash lets the expected paths be built by plain concatenation.
  const std::string start = folder.path().toStdString() + "/";
  struct Case {
    platform::RequesterKind kind;
    QString typed;  // empty: cancel
    std::string expected;
  } cases[] = {
      {platform::RequesterKind::Open, "new.txt", start + "new.txt"},
      {platform::RequesterKind::Save, "picture", start + "picture"},
      {platform::RequesterKind::Save, "", ""},
  };
  for (const Case& c : cases) {
    QStringList filters;
    QString selected;
    // Captures by reference; the callback runs inside the FileRequester call below, so it finishes
    // before that call returns.
    AnswerNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      filters = dialog->nameFilters();
      selected = dialog->selectedNameFilter();
      // reject returns void, so it can be returned from this void lambda to skip the typing.
      if (c.typed.isEmpty()) return dialog->reject();
      // Types into the name field of Qt's widget-based file dialog, found by its object name.
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    // The pattern pairs labels with patterns, and 1 picks the second pair. The first label already
    // holds its pattern, while "Other" does not.
    const std::string chosen = ui.FileRequester({c.kind, "Choose", start, "Text (*.txt)|*.txt|Other|*.*", 1});
    EXPECT_EQ(chosen, c.expected);
    // A label that already contains its pattern keeps it unchanged; "Other" gets its pattern
    // appended in parentheses.
    EXPECT_EQ(filters, QStringList({"Text (*.txt)", "Other (*.*)"}));
    // Index 1 selects "Other", so the filter index counts from zero.
    EXPECT_EQ(selected, "Other (*.*)");
  }
}

// By this table, 0x34 gives the icon of 0x30 together with the Yes/No buttons of 0x04.
TEST(QtMessageBoxLook, TypeValuePicksButtonsAndIcon) {
  struct Case {
    unsigned type;
    QMessageBox::Icon icon;
    bool yesNo;
  } cases[] = {
      {0x00, QMessageBox::NoIcon, false},      {0x04, QMessageBox::NoIcon, true},
      {0x10, QMessageBox::Critical, false},    {0x24, QMessageBox::Question, true},
      {0x30, QMessageBox::Warning, false},     {0x40, QMessageBox::Information, false},
      {0x50, QMessageBox::Information, false}, {0x70, QMessageBox::Warning, false},
      {0x34, QMessageBox::Warning, true},
  };
  for (const Case& c : cases) {
    const platform::qt::MessageBoxLook look = platform::qt::LookForType(c.type);
    // The type is printed in hexadecimal, matching how the table is written.
    EXPECT_EQ(look.icon, c.icon) << std::hex << c.type;
    EXPECT_EQ(look.yesNo, c.yesNo) << std::hex << c.type;
  }
}

TEST_F(QtPlatformTest, MessageBoxAnswersAndShowsPlainText) {
  struct Case {
    unsigned type;
    QMessageBox::StandardButton press;  // NoButton: closed with Escape
    int answer;
  } cases[] = {
      {0x40, QMessageBox::Ok, platform::kAnswerOk},
      {0x24, QMessageBox::Yes, platform::kAnswerYes},
      {0x24, QMessageBox::No, platform::kAnswerNo},
      {0x24, QMessageBox::NoButton, platform::kAnswerNo},
  };
  for (const Case& c : cases) {
    // Starts as RichText so the format check fails if the callback never ran.
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    AnswerNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      format = box->textFormat();
      shown = box->text();
      if (c.press == QMessageBox::NoButton) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
      } else {
        box->button(c.press)->click();
      }
    });
    // The text holds markup and an ampersand, which must appear literally rather than being
    // rendered or taken as a mnemonic.
    EXPECT_EQ(ui.ShowMessageBox("Info", "File <b>a&b</b> saved", c.type), c.answer);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, "File <b>a&b</b> saved");
  }
}

// The progress popup is kept above the main window as its transient, never
// by staying on top of everything, which would put it over message boxes.
TEST_F(QtPlatformTest, PopupStaysAboveItsOwnerOnlyAndOutlivesItHarmlessly) {
  QWidget* main = OpenMain();
  // Window 15 names kWindow in its last spec field; the transient parent check below expects the
  // main window as its owner.
  ASSERT_TRUE(ui.OpenWindow({15, "", 292, 30, platform::kPopup, true, 0, 0, kWindow}));
  QApplication::processEvents();
  QWidget* popup = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The popup has no title, so it is found by its client size.
    if (w->isVisible() && w->size() == QSize(292, 30)) popup = w;
  }
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  ASSERT_NE(popup->windowHandle(), nullptr);
  // Compares the underlying QWindows, since transient links exist between windows, not widgets.
  EXPECT_EQ(popup->windowHandle()->transientParent(), main->windowHandle());
  ui.CloseWindow(kWindow);  // the owner goes first: the popup stays usable
  EXPECT_TRUE(ui.IsWindowOpen(15));
  ui.CloseWindow(15);
}

// While the progress popup is up (the update check's question), a message box or file
// requester is a transient of the popup: window managers keep a transient above the window it
// belongs to, so no box of the program lies under the "Please wait" bar. The popup stays shown
// behind it. (The offscreen platform stacks nothing itself: the transient link is what a
// window manager goes by.)
TEST_F(QtPlatformTest, ProgressPopupLiesBelowMessageBoxesAndRequesters) {
  QWidget* main = OpenMain();
  ASSERT_TRUE(ui.OpenWindow({15, "", 292, 30, platform::kPopup, true, 0, 0, kWindow}));
  QApplication::processEvents();
  QWidget* popup = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->size() == QSize(292, 30)) popup = w;
  }
  ASSERT_NE(popup, nullptr);
  struct Seen {
    QWindow* above = nullptr;
    bool popupShown = false;
  };
  // The popup is gone once window 15 is closed: a guarded pointer tells.
  const QPointer<QWidget> guarded(popup);
  // guarded is copied into each callback, while seen is taken by reference; seen outlives the
  // callback because each box or requester call below blocks until it is answered.
  const auto answerNext = [guarded](Seen& seen) {
    AnswerNextModal([guarded, &seen](QWidget* modal) {
      ASSERT_NE(modal, nullptr);
      ASSERT_NE(modal->windowHandle(), nullptr);
      seen.above = modal->windowHandle()->transientParent();
      seen.popupShown = guarded != nullptr && guarded->isVisible();
      // Both a message box and a file dialog are QDialogs, so reject works for either.
      static_cast<QDialog*>(modal)->reject();
    });
  };
  Seen box;
  answerNext(box);
  // Rejecting a Yes/No box counts as No, just as Escape did in the earlier test.
  EXPECT_EQ(ui.ShowMessageBox("@", "Version 2.1 is online", platform::kMbYesNo), platform::kAnswerNo);
  EXPECT_EQ(box.above, popup->windowHandle());
  EXPECT_TRUE(box.popupShown);
  Seen requester;
  answerNext(requester);
  // A cancelled requester gives an empty path.
  EXPECT_EQ(ui.FileRequester({platform::RequesterKind::Open, "Choose", "/", ""}), "");
  EXPECT_EQ(requester.above, popup->windowHandle());
  EXPECT_TRUE(requester.popupShown);

  // Without the popup a box belongs to no closed window.
  ui.CloseWindow(15);
  Seen later;
  answerNext(later);
  ui.ShowMessageBox("Error", "x", platform::kMbOk);
  // Once the popup is closed, the next box may have no transient parent or the main window, never
  // the closed popup.
  EXPECT_TRUE(later.above == nullptr || later.above == main->windowHandle());
}

TEST_F(QtPlatformTest, MessageBoxIsWideEnoughForItsTitle) {
  const std::string title = "Erreur lors de l'enregistrement du fichier";
  int boxWidth = 0;
  int titleWidth = 0;
  AnswerNextModal([&](QWidget* modal) {
    ASSERT_NE(modal, nullptr);
    boxWidth = modal->width();
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The title width is measured in the bold application font.
    titleWidth = QFontMetrics(bold).horizontalAdvance(QString::fromStdString(title));
    static_cast<QDialog*>(modal)->accept();
  });
  ui.ShowMessageBox(title, "x", platform::kMbOk);
  EXPECT_GT(titleWidth, 0);
  // The box must be at least 100 pixels wider than the title.
  EXPECT_GE(boxWidth, titleWidth + 100) << "room for the title and the title bar's boxes";
}

// Qt's own texts follow the language: the message box buttons and the file
// requester's labels.
TEST_F(QtPlatformTest, PlatformTextsSpeakTheChosenLanguage) {
  struct Case {
    const char* code;
    const char* yes;
    const char* lookIn;
  } cases[] = {{"fr", "&Oui", "Voir dans :"}, {"de", "&Ja", "Suchen in:"}, {"en", "&Yes", "Look in:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ui.SetPlatformLanguage(c.code);
    QString yes;
    AnswerNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      // Button texts keep their mnemonic ampersand, hence "&Oui" in the table.
      yes = box->button(QMessageBox::Yes)->text();
      box->button(QMessageBox::No)->click();
    });
    ui.ShowMessageBox("@", "?", platform::kMbYesNo);
    EXPECT_EQ(yes, QString::fromUtf8(c.yes));
    QString lookIn;
    AnswerNextModal([&](QWidget* modal) {
      ASSERT_NE(modal, nullptr);
      // If the label is not found, lookIn stays empty and the check below fails.
      if (auto* label = modal->findChild<QLabel*>("lookInLabel")) lookIn = label->text();
      static_cast<QDialog*>(modal)->reject();
    });
    ui.FileRequester({platform::RequesterKind::Open, "Choose", "/", ""});
    EXPECT_EQ(lookIn, QString::fromUtf8(c.lookIn));
  }
}

TEST_F(QtPlatformTest, DroppedLocalFileArrivesAsAFileDropOfItsWindow) {
  QWidget* window = OpenMain();
  ui.AcceptFileDrops(kWindow);
  EXPECT_TRUE(window->acceptDrops());
  const QString local = QStringLiteral("/tmp/dropped folder/caf\u00e9.txt");
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("http://example.invalid/a.txt"))});
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(local), QUrl::fromLocalFile(QStringLiteral("/tmp/second.png"))});
  // Each data set gets both an enter and a drop event; only the local files may be accepted on
  // enter.
  for (QMimeData* data : {&web, &files}) {
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    EXPECT_EQ(enter.isAccepted(), data == &files);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
  }
  // This button exists to put a Gadget event in the queue after the drops, so the order of events
  // can be checked.
  ASSERT_TRUE(ui.CreateGadget({kWindow, 4, GadgetKind::Button, 20, 195, 300, 45, "after", -1, false, true}));
  ChildWithText<QPushButton>(window, "after")->click();
  // The first event is the drop; the Gadget event follows right after it. So the two-file drop
  // yields one FileDrop carrying the first path, and the web drop yields none.
  const Event dropped = ui.WaitEvent();
  EXPECT_EQ(dropped.kind, EventKind::FileDrop);
  EXPECT_EQ(dropped.window, kWindow);
  // The path arrives as UTF-8 bytes, including the space.
  EXPECT_EQ(dropped.path, "/tmp/dropped folder/caf\xC3\xA9.txt");
  EXPECT_EQ(ui.WaitEvent().kind, EventKind::Gadget) << "the web address was refused";
}


// An empty pattern gives no filters. Semicolons inside a pattern become spaces, and a label with
// no pattern gets (*).
TEST(QtNameFilters, PatternListBecomesQtFilters) {
  struct Case {
    std::string pattern;
    QStringList filters;
  } cases[] = {
      {"", {}},
      {"PNG|*.png", {"PNG (*.png)"}},
      {"Pictures|*.png;*.jpg|All|*.*", {"Pictures (*.png *.jpg)", "All (*.*)"}},
      {"Text (*.txt)|*.txt|Other (*.*)|*.*", {"Text (*.txt)", "Other (*.*)"}},
      {"Lonely label", {"Lonely label (*)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::qt::NameFiltersFromPattern(c.pattern), c.filters) << c.pattern;
}

}  // namespace
