// The update check of the desktop program on the real Qt backend: a server that trickles, the wait cancelled with Escape.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/message_catalogue.h"
#include "jobs/check_for_update.h"
#include "program/startup.h"
#include "tests/support/qt_child_script.h"
#include "tests/support/qt_backend.h"
#include "tests/support/temp_settings_dir.h"
#include "tests/support/version_text.h"
#include "tests/update/scripted_server.h"
#include "ui/numbers.h"

namespace {

using qttest::Check;
using qttest::SelfPath;
using qttest::RunScript;
using qttest::Step;

using Clock = std::chrono::steady_clock;

constexpr const char* kChildVariable = "LETTERLOOM_QT_UPDATE_CHILD";
constexpr const char* kChildTest = "QtUpdateChild.DISABLED_TricklingDownloadCancelledWithEscape";
constexpr int kChildGuardMs = 60000;  // against a hung child, not a measure of speed
// The server of the trickle: one byte of the archive every 0.9 s, for ever.
constexpr int kTricklePauseMs = 900;
// How soon after Escape the wait must have ended: the client looks at the
// cancel flag every update::kCancelCheckMs.
constexpr long long kCancelWithinMs = 1000;
const std::string kSettingsInEnglish = "[Fran\xE7" "ais]\r\nLNG = 0\r\n[English]\r\nLNG = 1\r\n[Deutsch]\r\nLNG = 0\r\n"
                                       "[LASTDIR]\r\nc:\\\r\nc:\\\r\n";
const QString kMainTitle = QString::fromStdString(fake::MainTitle());

QWidget* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == kMainTitle) return widget;
  }
  return nullptr;
}

QMessageBox* VisibleMessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

bool ProgressWindowShown() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->size() == QSize(292, 30)) return true;
  }
  return false;
}

QAbstractButton* Button(const QString& text) {
  for (QAbstractButton* button : MainWindow()->findChildren<QAbstractButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

QString StatusText() { return MainWindow()->findChild<QTextEdit*>()->toPlainText(); }

// What a user's key press and release bring to a window.
void PressKey(QWindow* window, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  QCoreApplication::sendEvent(window, &release);
}

// What a user's click brings to a window at a widget's centre.
void ClickAt(QWidget* widget) {
  QWindow* window = widget->window()->windowHandle();
  const QPointF local = widget->mapTo(widget->window(), QPointF(widget->width() / 2.0, widget->height() / 2.0));
  const QPointF global = widget->mapToGlobal(QPointF(widget->width() / 2.0, widget->height() / 2.0));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  QCoreApplication::sendEvent(window, &release);
}

struct Script {
  ui::Session* session = nullptr;
  std::string archive;  // the old update archive, which must stay
  Clock::time_point downloading;
  Clock::time_point escaped;
  std::deque<Step> steps;
};

std::deque<Step> CancelScript(Script& s) {
  const app::MessageCatalogue* texts = &s.session->catalogue;
  return {
      {[] { return MainWindow() != nullptr && Button("@") != nullptr; }, [] { Button("@")->click(); }},
      // The question: yes, download.
      {[] { return VisibleMessageBox() != nullptr; }, [] { VisibleMessageBox()->button(QMessageBox::Yes)->click(); }},
      {[texts] {
         return StatusText() == QString::fromStdString(texts->MsgDownloading + " " + texts->MsgEscToCancel) &&
                ProgressWindowShown();
       },
       [&s] { s.downloading = Clock::now(); }},
      // The archive trickles: this step running at all, seconds into the
      // wait, shows the windows are served while the job waits.
      {[&s] { return Clock::now() - s.downloading >= std::chrono::milliseconds(2 * kTricklePauseMs); },
       [&s] {
         Check(ProgressWindowShown(), "the progress window stays while the job waits");
         // A click on a main window button while the job waits goes nowhere.
         ClickAt(Button("?"));
         PressKey(MainWindow()->windowHandle(), Qt::Key_Escape);
         s.escaped = Clock::now();
       }},
      {[] { return !ProgressWindowShown(); },
       [&s] {
         const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.escaped).count();
         std::fprintf(stderr, "ESCAPE-TO-END-MS=%lld\n", static_cast<long long>(ms));
         Check(ms <= kCancelWithinMs, "the wait ended within " + std::to_string(kCancelWithinMs) + " ms of Escape");
       }},
      {[texts] { return StatusText() == QString::fromStdString(texts->MsgCanceled); },
       [&s] {
         Check(VisibleMessageBox() == nullptr, "no box after a cancel");
         Check(s.session->state.InfoShown == 0, "the click during the wait was dropped");
         Check(fake::ReadWholeFile(s.archive) == "old", "the old archive stays");
         Button("?")->click();  // the program answers again
       }},
      {[&s] { return s.session->state.InfoShown == 1; }, [] { MainWindow()->close(); }},
  };
}

// Disabled, so that only the test below runs it, in a child process of its own.
TEST(QtUpdateChild, DISABLED_TricklingDownloadCancelledWithEscape) {
  const char* directory = std::getenv(kChildVariable);
  if (directory == nullptr) GTEST_SKIP() << "runs only as the child of QtUpdate.*";
  Check(chdir(directory) == 0, "enter the start directory");
  platform::Platform* platform = &qttest::Backend();
  testing_update::ScriptedServer server(
      {{"/v.txt", {"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n*-2.1-*"}},
       {"/a", {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "P", false, kTricklePauseMs}}});
  Script script;
  script.archive = std::string(directory) + "/" + jobs::kUpdateArchiveName;
  program::StartupHooks hooks;
  hooks.sessionReady = [&](ui::Session& session) {
    session.state.UpdateInfoUrl = server.Url("/v.txt");
    session.state.UpdateArchiveUrl = server.Url("/a");
    script.session = &session;
    script.steps = CancelScript(script);
    RunScript(&script.steps, kChildGuardMs);
  };
  program::RunProgram(*platform, hooks);
}

// The desktop program waits on a server that sends its archive a byte every
// 0.9 s: the windows stay served, Escape ends the wait at once with
// "Canceled", the old archive stays, and the program answers again.
TEST(QtUpdate, ATricklingDownloadIsCancelledWithEscapeAndTheProgramAnswers) {
  fake::TempSettingsDir dir;
  dir.WriteSettings(kSettingsInEnglish);
  fake::WriteWholeFile(dir.File(jobs::kUpdateArchiveName), "old");
  const std::string command = std::string(kChildVariable) + "='" + dir.Path() + "' QT_QPA_PLATFORM=offscreen '" +
                              SelfPath() + "' --gtest_also_run_disabled_tests --gtest_filter=" + kChildTest + " 2>&1";
  const Clock::time_point start = Clock::now();
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, child) != nullptr) output += buffer;
  const int status = pclose(child);
  const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_EQ(output.find("CHECK FAILED"), std::string::npos) << output;
  EXPECT_NE(output.find("ESCAPE-TO-END-MS="), std::string::npos) << output;
  EXPECT_LT(seconds, 20.0) << output;
  EXPECT_EQ(fake::ReadWholeFile(dir.File(jobs::kUpdateArchiveName)), "old");
}

}  // namespace
