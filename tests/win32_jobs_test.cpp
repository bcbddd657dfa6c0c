// The picture job on the Win32 backend under Wine: a file that is no picture is refused in the real error box.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "app/message_catalogue.h"
#include "jobs/image_to_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win32_backend.h"
#include "ui/session.h"

namespace {

using win32test::AnswerDialog;
using win32test::TextOf;

constexpr int kMessageBoxText = 0xFFFF;

// The job runs on this thread while two helper threads answer its dialogs: one types the full path
// into the requester titled MsgLoadPng and presses OK, the other reads the MsgError box and closes
// it. Both threads are joined before the checks, so the captured values are final.
TEST(Win32ImageToText, FileThatIsNoPictureGivesAnErrorBoxAndNoResultWindow) {
  fake::TempDir temp;
  const std::string folder = temp.Path();
  ui::Session session(win32test::Backend());
  session.state = app::MakeAppState(folder, folder);
  session.catalogue = app::FillCatalogue(app::kEnglish, session.state.VersionString, session.state.ContactsText);
  // The file name is appended straight onto the folder string with no separator in between.
  const std::string path = folder + "notes.png";
  fake::WriteWholeFile(path, "a text file under a picture's name\n");

  std::thread choose = AnswerDialog(session.catalogue.MsgLoadPng, [&](HWND dialog) {
    const std::wstring typed = platform::win32::Widen(path);
    SendMessageW(win32test::FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  std::wstring shown;
  bool resultWindowOpen = true;
  std::thread answer = AnswerDialog(session.catalogue.MsgError, [&](HWND box) {
    shown = TextOf(GetDlgItem(box, kMessageBoxText));
    // This is looked up while the error box is still open, so a result window opened before the
    // error would be caught here.
    resultWindowOpen = win32test::TopWindowTitled("Result") != nullptr;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  const ui::JobOutcome outcome = jobs::ImageToText(session);
  choose.join();
  answer.join();

  // The failure text is the path, a colon and MsgNotAPicture; the box shows MsgError, a newline,
  // then this same line.
  const std::string line = path + ": " + session.catalogue.MsgNotAPicture;
  EXPECT_EQ(outcome, ui::JobOutcome::Failure(line));
  EXPECT_EQ(shown, platform::win32::Widen(session.catalogue.MsgError + "\n" + line));
  EXPECT_FALSE(resultWindowOpen);
}

}  // namespace
