// TextFileToImage and ClipboardToImage on the fake backend, over real files.
#include "jobs/text_to_image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "app/message_catalogue.h"
#include "codec/pixel_stream.h"
#include "tests/support/file_modes.h"
#include "tests/support/job_fixture.h"

namespace {

namespace fs = std::filesystem;
using fake::ReadWholeFile;
using fake::WriteWholeFile;
using platform::RequesterKind;

// A file or clipboard size that the encode jobs refuse; the tests use it to reach the alert that
// ends the program.
constexpr std::uintmax_t kRefusedSize = 5'242'861;

// Fixture for the two encode jobs. It makes texts and pngs folders under the fixture's folder and
// shares the session catalogue under a short name.
class TextToImageTest : public fake::JobFixture {
 protected:
  TextToImageTest() {
    fs::create_directories(dir / "texts");
    fs::create_directories(dir / "pngs");
  }
  const app::MessageCatalogue& texts = session.catalogue;
};

TEST_F(TextToImageTest, TextFileBecomesAPngThatDecodesToItsBytes) {
  StoreFolder(Folder("texts"), app::kTextFolder);
  StoreFolder(Folder("pngs"), app::kPngFolder);
  const std::string source = Path("texts/in.txt");
  WriteWholeFile(source, "line one\r\nline \xE9two\r\n");
  // The save answer has no extension, so the written file is out.png.
  platform.requesterAnswers = {source, Path("out")};

  jobs::TextFileToImage(session);

  ASSERT_EQ(platform.requesters.size(), 2u);
  const platform::RequesterSpec& open = platform.requesters[0];
  EXPECT_EQ(open.kind, RequesterKind::Open);
  EXPECT_EQ(open.title, texts.MsgLoadText);
  EXPECT_EQ(open.pattern, texts.MsgTextPattern);
  EXPECT_EQ(open.startPath, Folder("texts"));
  const platform::RequesterSpec& save = platform.requesters[1];
  EXPECT_EQ(save.kind, RequesterKind::Save);
  EXPECT_EQ(save.title, texts.MsgSavePng);
  EXPECT_EQ(save.pattern, texts.MsgPngPattern);
  EXPECT_EQ(save.startPath, Folder("pngs"));

  // Decoding the written PNG returns the source bytes exactly, with the CRLF pairs and the E9 byte
  // kept.
  EXPECT_EQ(Decode(Path("out.png")), "line one\r\nline \xE9two\r\n");
  // The job makes exactly one pause, of 500, between drawing and writing.
  EXPECT_EQ(platform.delays, std::vector<int>{500});
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{texts.MsgPleaseWait, texts.MsgCompleted}));
  EXPECT_TRUE(Called("OpenWindow 15"));
  EXPECT_FALSE(platform.IsWindowOpen(ui::kProgressWindow));
  EXPECT_TRUE(platform.messageBoxes.empty());
  EXPECT_EQ(LastFolder(app::kTextFolder), Folder("texts"));
  // The PNG was saved at the fixture's top folder, so that folder replaces the stored PNG folder.
  EXPECT_EQ(LastFolder(app::kPngFolder), temp.Path());
  // Reading, drawing, the pause and the writing all keep the windows
  // painted; the progress window is up while the PNG is written.
  EXPECT_EQ(platform.paintedRuns, (std::vector<std::vector<int>>{{0}, {0}, {0}, {0, ui::kProgressWindow}}));
}

TEST_F(TextToImageTest, DroppedTextFileIsTheChosenSourceAndTheSaveRequesterFollows) {
  StoreFolder(Folder("pngs"), app::kPngFolder);
  const std::string source = Path("texts/dropped.txt");
  WriteWholeFile(source, "dropped \xE9 text");
  // Only the save answer is queued, because a dropped file takes the place of the open requester.
  platform.requesterAnswers = {Path("pngs/dropped")};
  jobs::TextFileToImage(session, source);
  ASSERT_EQ(platform.requesters.size(), 1u);
  EXPECT_EQ(platform.requesters[0].kind, RequesterKind::Save);
  EXPECT_EQ(platform.requesters[0].startPath, Folder("pngs"));
  EXPECT_EQ(Decode(Path("pngs/dropped.png")), "dropped \xE9 text");
  // The dropped file's folder is stored as the text folder, just as if it had been chosen in the
  // requester.
  EXPECT_EQ(LastFolder(app::kTextFolder), Folder("texts"));
  EXPECT_EQ(FinalStatus(), texts.MsgCompleted);
}

TEST_F(TextToImageTest, CancelAtEitherRequesterBlinksCanceledAndWritesNothing) {
  StoreFolder(Folder("texts"), app::kTextFolder);
  WriteWholeFile(Path("pngs/in.txt"), "abc");
  for (bool atOpen : {true, false}) {
    SCOPED_TRACE(atOpen ? "open" : "save");
    // With one empty answer the open requester is cancelled; with two answers the text is read and
    // the save requester is cancelled.
    platform.requesterAnswers = atOpen ? std::deque<std::string>{""}
                                       : std::deque<std::string>{Path("pngs/in.txt"), ""};
    // Status changes are cleared on each pass, so the check after the loop covers only the
    // save-cancel pass.
    platform.textChanges.clear();
    jobs::TextFileToImage(session);
    EXPECT_EQ(FinalStatus(), texts.MsgCanceled);
    EXPECT_FALSE(Called("OpenWindow 15"));
    // Only a text that was read is remembered.
    EXPECT_EQ(LastFolder(app::kTextFolder), atOpen ? Folder("texts") : Folder("pngs"));
  }
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{texts.MsgPleaseWait, texts.MsgCanceled}));
  // The first entry listed in pngs is still the text file put there before the loop.
  EXPECT_EQ(fs::directory_iterator(dir / "pngs")->path().filename(), "in.txt");
}

TEST_F(TextToImageTest, TypedNameOfAMissingFileIsRefusedAndNothingIsCreated) {
  StoreFolder(Folder("pngs"), app::kTextFolder);
  // The text name does not exist. The job must refuse it before any save requester is shown, and
  // it must not create the file.
  platform.requesterAnswers = {Path("texts/new.txt"), Path("pngs/empty.png")};
  const ui::JobOutcome outcome = jobs::TextFileToImage(session);
  const std::string line = Path("texts/new.txt") + ": " + std::strerror(ENOENT);
  EXPECT_EQ(outcome, ui::JobOutcome::Failure(line));
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, texts.MsgError + "\n" + line);
  EXPECT_FALSE(fs::exists(Path("texts/new.txt")));
  EXPECT_EQ(platform.requesters.size(), 1u) << "no save requester after a refused source";
  EXPECT_EQ(FinalStatus(), texts.MsgError);
  // A refused source leaves the stored text folder as it was.
  EXPECT_EQ(LastFolder(app::kTextFolder), Folder("pngs"));
}

TEST_F(TextToImageTest, WriteProtectedTextFileIsConverted) {
  const std::string source = Path("texts/protected.txt");
  WriteWholeFile(source, "read only");
  fake::MakeReadOnly(source);
  platform.requesterAnswers = {source, Path("pngs/out.png")};
  jobs::TextFileToImage(session);
  EXPECT_EQ(Decode(Path("pngs/out.png")), "read only");
  // The source text is still unchanged after the conversion.
  EXPECT_EQ(ReadWholeFile(source), "read only");
}

// The PNG save follows the rule of the text save and of letterloom-cli: a
// write-protected file is refused with the cause and left as it was.
TEST_F(TextToImageTest, WriteProtectedPngIsRefusedAndLeftAsItWas) {
  WriteWholeFile(Path("texts/in.txt"), "abc");
  const std::string png = Path("pngs/protected.png");
  WriteWholeFile(png, "an older picture");
  fake::MakeReadOnly(png);
  platform.requesterAnswers = {Path("texts/in.txt"), png};
  const ui::JobOutcome outcome = jobs::TextFileToImage(session);
  // The existing read-only PNG is not overwritten, and the box gives the EACCES text after the
  // file's name.
  EXPECT_EQ(outcome.kind, ui::JobOutcome::Kind::Failed);
  EXPECT_EQ(ReadWholeFile(png), "an older picture");
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, texts.MsgError + "\n" + png + ": " + std::strerror(EACCES));
  EXPECT_EQ(FinalStatus(), texts.MsgError);
}

// prefs.lng never grows over what it can read back: a folder that would take
// it over is not kept, the conversion still completes, and the user is told once.
TEST_F(TextToImageTest, FolderThatWouldTakeTheSettingsFileOverItsBoundIsToldOnce) {
  // The settings file is padded with a comment of 65400 characters, so storing a folder of 200
  // characters would push it past the size it can read back.
  const std::string settings = std::string(app::kDefaultSettings) + "; " + std::string(65400, 'x') + "\r\n";
  WriteWholeFile(session.state.SettingsPath, settings);
  const std::string folder = Folder(std::string(200, 'f'));
  fs::create_directories(folder);
  WriteWholeFile(folder + "in.txt", "abc");
  // Both conversions complete and write their PNGs even though the folder cannot be stored.
  for (const char* name : {"one.png", "two.png"}) {
    platform.requesterAnswers = {folder + "in.txt", folder + name};
    EXPECT_EQ(jobs::TextFileToImage(session), ui::JobOutcome::Completed());
    EXPECT_EQ(Decode(folder + name), "abc");
  }
  // One box in total across the two runs, and the settings file stays byte for byte as it was.
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, texts.MsgError);
  EXPECT_EQ(platform.messageBoxes[0].text, app::FillIn(texts.MsgFolderNotStored, {session.state.SettingsPath}));
  EXPECT_EQ(ReadWholeFile(session.state.SettingsPath), settings);
}

TEST_F(TextToImageTest, SaveNamesFollowTheExtensionRule) {
  WriteWholeFile(Path("texts/in.txt"), "x");
  // The cases are a missing extension, which gets .png, an upper-case .PNG, which is kept, and any
  // other extension, which gets .png appended.
  const std::pair<const char*, const char*> cases[] = {
      {"pngs/a", "pngs/a.png"}, {"pngs/b.PNG", "pngs/b.PNG"}, {"pngs/c.jpg", "pngs/c.jpg.png"}};
  for (const auto& [answer, written] : cases) {
    platform.requesterAnswers = {Path("texts/in.txt"), Path(answer)};
    jobs::TextFileToImage(session);
    EXPECT_EQ(Decode(Path(written)), "x") << answer;
  }
}

// Both jobs leave "Please Wait" in the status line while the save requester
// is up; a failed write must replace it with the failure, and the box must
// say which file failed and why.
TEST_F(TextToImageTest, FailedWriteNamesTheFileAndReasonAndTheStatusShowsTheFailure) {
  StoreFolder(Folder("pngs"), app::kPngFolder);
  WriteWholeFile(Path("texts/in.txt"), "abc");
  // A folder named taken.png makes the PNG write fail with EISDIR in both jobs.
  fs::create_directories(dir / "texts" / "taken.png");
  platform.clipboard = "clip";
  for (const bool fromClipboard : {false, true}) {
    SCOPED_TRACE(fromClipboard ? "clipboard job" : "text file job");
    platform.messageBoxes.clear();
    platform.textChanges.clear();
    if (fromClipboard) {
      platform.requesterAnswers = {Path("texts/taken.png")};
      jobs::ClipboardToImage(session);
    } else {
      platform.requesterAnswers = {Path("texts/in.txt"), Path("texts/taken.png")};
      jobs::TextFileToImage(session);
    }
    ASSERT_EQ(platform.messageBoxes.size(), 1u);
    EXPECT_EQ(platform.messageBoxes[0].title, texts.MsgError);
    EXPECT_EQ(platform.messageBoxes[0].text,
              texts.MsgError + "\n" + Path("texts/taken.png") + ": " + std::strerror(EISDIR));
    EXPECT_FALSE(platform.IsWindowOpen(ui::kProgressWindow));
    // The last status text must be MsgError, so the Please Wait text shown while the save
    // requester was up does not remain.
    EXPECT_EQ(StatusTexts().back(), texts.MsgError) << "never Please Wait after a failure";
    EXPECT_EQ(FinalStatus(), texts.MsgError);
  }
  // Failed writes leave the stored PNG folder as it was.
  EXPECT_EQ(LastFolder(app::kPngFolder), Folder("pngs"));
}

TEST_F(TextToImageTest, TooLargeTextFileShowsAlertAndEndsTheProgram) {
  const std::string source = Path("texts/huge.txt");
  WriteWholeFile(source, "");
  // The file is grown to the refused size without writing any content.
  fs::resize_file(source, kRefusedSize);
  platform.requesterAnswers = {source, Path("pngs/out.png")};
  // The job asks the loop to end the program; it never ends the process itself.
  EXPECT_EQ(jobs::TextFileToImage(session), ui::JobOutcome::End());
  EXPECT_FALSE(Called("EndProcess 0"));
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, "Alert");
  EXPECT_EQ(platform.messageBoxes[0].text, texts.MsgTooManyChars);
  // Only the open requester was shown, so no save was asked for, yet the folder of the refused
  // text is still stored.
  EXPECT_EQ(platform.requesters.size(), 1u);
  EXPECT_EQ(LastFolder(app::kTextFolder), Folder("texts"));
}

// Converts a 2000-character text and then a one-character text into the same session, then reads
// back the work image the second run left.
TEST_F(TextToImageTest, SecondConversionLeavesOpaqueBlackAfterItsStream) {
  WriteWholeFile(Path("texts/long.txt"), std::string(2000, 'L'));
  WriteWholeFile(Path("texts/short.txt"), "s");
  platform.requesterAnswers = {Path("texts/long.txt"), Path("pngs/long.png"), Path("texts/short.txt"),
                               Path("pngs/short.png")};
  jobs::TextFileToImage(session);
  jobs::TextFileToImage(session);
  EXPECT_EQ(Decode(Path("pngs/short.png")), "s");
  const codec::Image* image = session.images.Find(codec::WorkImage);
  ASSERT_NE(image, nullptr);
  const std::vector<std::uint8_t> rgba = codec::ToRgba(*image);
  // Stream pixels 0..5 lie in row 1 at x 1..6; everything after is untouched.
  for (int x = 7; x < 160; ++x) {
    // Byte offset of pixel (x, 1) in an image 160 pixels wide with four bytes per pixel: for x = 7
    // it is (160 + 7) × 4 = 668.
    const std::size_t at = (static_cast<std::size_t>(1) * 160 + x) * 4;
    ASSERT_EQ((std::vector<std::uint8_t>(rgba.begin() + at, rgba.begin() + at + 4)),
              (std::vector<std::uint8_t>{0, 0, 0, 255}))
        << "x " << x;
  }
}

TEST_F(TextToImageTest, ClipboardTextBecomesAPngAndItsScratchFileGoes) {
  StoreFolder(Folder("texts"), app::kTextFolder);
  StoreFolder(Folder("pngs"), app::kPngFolder);
  // The clipboard holds 21 bytes, 13 bytes of text, a zero byte and then "ignored", so only the
  // part before the zero byte is encoded.
  platform.clipboard = std::string("first\r\nsecond\0ignored", 21);
  platform.requesterAnswers = {Path("texts/clip")};
  jobs::ClipboardToImage(session);

  EXPECT_EQ(Decode(Path("texts/clip.png")), "first\r\nsecond");
  // The scratch file used to carry the clipboard text is gone once the job ends.
  EXPECT_FALSE(fs::exists(session.state.ScratchPath));
  ASSERT_EQ(platform.requesters.size(), 1u);
  // The save requester of the clipboard job starts in the stored text folder, not in the PNG
  // folder.
  EXPECT_EQ(platform.requesters[0].startPath, Folder("texts"));
  EXPECT_EQ(platform.delays, std::vector<int>{500});
  EXPECT_EQ(FinalStatus(), texts.MsgCompleted);
  EXPECT_EQ(StatusTexts().front(), texts.MsgPleaseWait);
  EXPECT_EQ(LastFolder(app::kTextFolder), Folder("texts"));
  EXPECT_EQ(LastFolder(app::kPngFolder), Folder("pngs"));
}

TEST_F(TextToImageTest, ClipboardWithoutTextShowsTheErrorBox) {
  // Both a clipboard with no text and an empty one give the MsgClipboardEmpty error box.
  for (const std::optional<std::string>& clipboard : {std::optional<std::string>(), std::optional<std::string>("")}) {
    platform.clipboard = clipboard;
    platform.messageBoxes.clear();
    jobs::ClipboardToImage(session);
    ASSERT_EQ(platform.messageBoxes.size(), 1u);
    EXPECT_EQ(platform.messageBoxes[0].title, texts.MsgError);
    EXPECT_EQ(platform.messageBoxes[0].text, texts.MsgClipboardEmpty);
  }
  // Neither case reaches the save requester or leaves a scratch file.
  EXPECT_TRUE(platform.requesters.empty());
  EXPECT_FALSE(fs::exists(session.state.ScratchPath));
}

TEST_F(TextToImageTest, TooLargeClipboardTextEndsTheProgramWithoutLeavingTheScratchFile) {
  platform.clipboard = std::string(kRefusedSize, 'x');
  bool scratchAtAlert = true;
  // Records whether the scratch file exists at the moment the alert is shown; it starts as true so
  // the check fails unless the hook ran.
  platform.onMessageBox = [&](const fake::MessageBoxCall&) { scratchAtAlert = fs::exists(session.state.ScratchPath); };
  EXPECT_EQ(jobs::ClipboardToImage(session), ui::JobOutcome::End());
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, "Alert");
  EXPECT_FALSE(scratchAtAlert);
}

// Whatever holds the scratch file's name that is no scratch file of ours,
// the job neither touches it nor ends silently: the text goes through a
// private folder, which goes too.
TEST_F(TextToImageTest, ClipboardJobWorksAroundATakenScratchName) {
  const std::string victim = Path("victim");
  WriteWholeFile(victim, "keep");
  // Each makes the name taken; false when it cannot be made here (a link under Wine).
  const std::function<bool()> takers[] = {
      [&] { return fake::MakeSymlink(victim, session.state.ScratchPath); },
      [&] { return fs::create_hard_link(victim, session.state.ScratchPath), true; },  // another file's name
  };
  // A taker that cannot be made is skipped; the hard-link taker returns true through the comma
  // operator.
  for (const auto& take : takers) {
    if (!take()) continue;
    // Entries are compared before and after, ignoring the saved PNG and the settings file, so any
    // private folder the job made must be removed again.
    const std::set<std::string> before = temp.Entries();
    const std::string taker = ReadWholeFile(session.state.ScratchPath);
    platform.clipboard = "secret";
    platform.requesterAnswers = {Path("clip.png")};
    jobs::ClipboardToImage(session);
    EXPECT_EQ(Decode(Path("clip.png")), "secret");
    EXPECT_TRUE(platform.messageBoxes.empty());
    EXPECT_EQ(ReadWholeFile(victim), "keep");
    // The scratch name still holds what the taker gave it, so the job wrote through neither a link
    // nor a hard link.
    EXPECT_EQ(ReadWholeFile(session.state.ScratchPath), taker);
    std::set<std::string> after = temp.Entries();
    after.erase("clip.png");
    after.erase("prefs.lng");
    std::set<std::string> expected = before;
    expected.erase("clip.png");
    expected.erase("prefs.lng");
    EXPECT_EQ(after, expected) << "the private folder is gone";
    // Removing the taker frees the name for the next taker.
    fs::remove(session.state.ScratchPath);
  }
}

// The scratch file a crashed job left (ours, at the fixed name) holds an
// older clipboard text: the next clipboard job removes it.
TEST_F(TextToImageTest, ClipboardJobRemovesTheScratchFileACrashLeft) {
  WriteWholeFile(session.state.ScratchPath, "the clipboard of a crashed job");
  platform.clipboard = "secret";
  platform.requesterAnswers = {Path("clip.png")};
  jobs::ClipboardToImage(session);
  EXPECT_EQ(Decode(Path("clip.png")), "secret");
  // The leftover file at the scratch name is removed by the next clipboard job.
  EXPECT_FALSE(fs::exists(session.state.ScratchPath));
}

TEST_F(TextToImageTest, ClipboardJobThatCannotMakeItsScratchFileSaysWhy) {
  // The scratch path lies in a folder that does not exist, so making the file fails with ENOENT
  // before any requester is shown.
  session.state.ScratchPath = Path("no-folder/letterloomtemp");
  platform.clipboard = "secret";
  jobs::ClipboardToImage(session);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, texts.MsgError);
  EXPECT_EQ(platform.messageBoxes[0].text,
            texts.MsgError + "\n" + session.state.ScratchPath + ": " + std::strerror(ENOENT));
  EXPECT_TRUE(platform.requesters.empty());
}

}  // namespace
