// letterloom.exe walked as a user walks it: first start, a flag, a text file to PNG and back through the real dialogues.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/road/letterloom_exe.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win32_driver.h"

namespace {

using road::kEnglishChosen;
using road::kLanguageTitle;
using road::kMainTitle;
using road::kProgramClass;
using road::ProgramPath;
using win32drive::DrivenProgram;
using win32drive::kStartWait;
using win32drive::kStepWait;

constexpr wchar_t kResultTitle[] = L"Result";
constexpr int kEnglishFlag = 26;
constexpr int kTextFileButton = 4;
constexpr int kImageFileButton = 5;
constexpr int kClipboardButton = 6;
constexpr int kResultEditor = 12;
constexpr int kSaveTextButton = 13;

// A few KB of text as a Windows editor leaves it: CR LF and LF line ends
// mixed, Windows-1252 letters and punctuation (not valid UTF-8), a tab, and
// no line end after the last line.
std::string SampleText() {
  std::string text;
  for (int line = 0; line < 80; ++line) {
    text += "Line " + std::to_string(line) + ":\tcaf\xE9 cr\xE8me br\xFBl\xE9" "e \x80" "12 \x93quoted\x94 na\xEFve \xDF";
    text += line % 3 == 0 ? "\n" : "\r\n";
  }
  return text + "the end, without a line end";
}

// The text as the result window should show it: each byte a Windows-1252
// character, each line end (CR LF or LF) one line break, "\n" in the editor.
std::wstring AsShown(const std::string& bytes) {
  std::wstring wide(bytes.size(), L'\0');
  const int length = MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length));
  std::wstring shown;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') continue;
    shown.push_back(wide[i]);
  }
  return shown;
}

// Where a text parts from the expected one, for a failure message that
// stays short; empty when they are equal.
template <typename Text>
std::string FirstDifference(const Text& got, const Text& expected) {
  if (got == expected) return {};
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return "they part at character " + std::to_string(at) + " of " + std::to_string(expected.size()) + " (got " +
         std::to_string(got.size()) + ")";
}

bool IsWholePng(const std::string& bytes) {
  static const std::string signature("\x89PNG\r\n\x1A\n", 8);
  static const std::string end("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
  return bytes.size() > signature.size() + end.size() && bytes.compare(0, signature.size(), signature) == 0 &&
         bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

// Waits for a file requester of the program, types `path` into it and confirms.
void ChooseInRequester(const DrivenProgram& program, const std::wstring& path, const char* step) {
  HWND dialogue = program.WaitForDialogue(kStepWait);
  ASSERT_NE(dialogue, nullptr) << step << ": no requester came; " << program.Describe();
  ASSERT_TRUE(win32drive::IsFileDialogue(dialogue)) << step << ": a message box came instead; " << program.Describe();
  ASSERT_TRUE(win32drive::ChooseFile(program, dialogue, path))
      << step << ": the requester did not take " << win32drive::Utf8(path) << "; " << program.Describe();
}

// Clicks gadget `number` of `window`.
void ClickGadget(const DrivenProgram& program, HWND window, int number, const char* step) {
  HWND gadget = GetDlgItem(window, number);
  ASSERT_NE(gadget, nullptr) << step << ": no gadget " << number << "; " << program.Describe();
  ASSERT_TRUE(win32drive::Click(gadget)) << step << ": gadget " << number << " cannot be clicked; "
                                         << program.Describe();
}

// Closes the window as its close box does and waits for it to go.
void CloseWindow(const DrivenProgram& program, HWND window, const char* step) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.WaitGone(window, kStepWait)) << step << ": the window stayed; " << program.Describe();
}

TEST(LetterloomRoad, FirstStartFlagTextToPictureAndBackByteForByte) {
  const fake::TempDir folder;
  const std::string original = SampleText();
  const std::filesystem::path source = folder.Root() / "letter.txt";
  const std::filesystem::path picture = folder.Root() / "letter.png";
  const std::filesystem::path saved = folder.Root() / "back.txt";
  fake::WriteWholeFile(source, original);

  {
    DrivenProgram program(ProgramPath(), folder.Root().wstring());
    ASSERT_TRUE(program.Started()) << "letterloom.exe did not start: " << LETTERLOOM_EXE_PATH;

    HWND language = program.WaitFor(kProgramClass, kLanguageTitle, kStartWait);
    ASSERT_NE(language, nullptr) << "first start: no language window; " << program.Describe();
    EXPECT_EQ(program.Find(kProgramClass, kMainTitle), nullptr) << "the main window came before a language was chosen";
    ASSERT_NO_FATAL_FAILURE(ClickGadget(program, language, kEnglishFlag, "the English flag"));

    HWND main = program.WaitFor(kProgramClass, kMainTitle, kStepWait);
    ASSERT_NE(main, nullptr) << "after the flag: no main window; " << program.Describe();
    EXPECT_EQ(program.Find(kProgramClass, kLanguageTitle), nullptr) << "the language window stayed";
    EXPECT_EQ(fake::ReadWholeFile(folder.Root() / "prefs.lng"), kEnglishChosen);
    EXPECT_EQ(win32drive::TextOf(GetDlgItem(main, kClipboardButton)), L"CLIPBOARD TXT -> PNG") << "not in English";

    ASSERT_NO_FATAL_FAILURE(ClickGadget(program, main, kTextFileButton, "TXT -> PNG"));
    ASSERT_NO_FATAL_FAILURE(ChooseInRequester(program, source.wstring(), "the text file's open requester"));
    ASSERT_NO_FATAL_FAILURE(ChooseInRequester(program, picture.wstring(), "the PNG's save requester"));
    std::string png;
    ASSERT_TRUE(win32drive::PollUntil([&] { return IsWholePng(png = fake::ReadWholeFile(picture)); }, kStepWait))
        << "the PNG was not written whole: " << png.size() << " bytes; " << program.Describe();

    ASSERT_NO_FATAL_FAILURE(ClickGadget(program, main, kImageFileButton, "PNG -> TXT"));
    ASSERT_NO_FATAL_FAILURE(ChooseInRequester(program, picture.wstring(), "the PNG's open requester"));
    HWND result = program.WaitFor(kProgramClass, kResultTitle, kStepWait);
    ASSERT_NE(result, nullptr) << "after the PNG: no result window; " << program.Describe();
    EXPECT_EQ(FirstDifference(win32drive::TextOf(GetDlgItem(result, kResultEditor)), AsShown(original)), "")
        << "the editor does not show the text as Windows-1252";

    ASSERT_NO_FATAL_FAILURE(ClickGadget(program, result, kSaveTextButton, "Save"));
    ASSERT_NO_FATAL_FAILURE(ChooseInRequester(program, saved.wstring(), "the text's save requester"));
    HWND info = program.WaitForDialogue(kStepWait);
    ASSERT_NE(info, nullptr) << "after saving: no message; " << program.Describe();
    EXPECT_EQ(win32drive::TextOf(info), L"Info");
    EXPECT_EQ(win32drive::MessageText(info), L"File " + saved.wstring() + L" has been saved");
    ASSERT_TRUE(win32drive::Answer(program, info)) << "the saved message stayed; " << program.Describe();
    EXPECT_EQ(FirstDifference(fake::ReadWholeFile(saved), original), "") << "the saved text is not the original";

    ASSERT_NO_FATAL_FAILURE(CloseWindow(program, result, "closing the result window"));
    EXPECT_TRUE(IsWindowVisible(main)) << "the main window went with the result window";
    PostMessageW(main, WM_CLOSE, 0, 0);
    const auto code = program.WaitForExit(kStepWait);
    ASSERT_TRUE(code.has_value()) << "closing the main window did not end the program; " << program.Describe();
    EXPECT_EQ(*code, 0u);
  }

  // The next start in the same folder goes straight to the main window.
  DrivenProgram again(ProgramPath(), folder.Root().wstring());
  HWND main = again.WaitFor(kProgramClass, kMainTitle, kStartWait);
  ASSERT_NE(main, nullptr) << "second start: no main window; " << again.Describe();
  PostMessageW(main, WM_CLOSE, 0, 0);
  const auto code = again.WaitForExit(kStepWait);
  ASSERT_TRUE(code.has_value()) << "second start: closing the main window did not end the program; "
                                << again.Describe();
  EXPECT_EQ(*code, 0u);
}

}  // namespace
