// ImageToText on the fake backend: the requester, every outcome a picture can have, the hand-over to the result window.
#include "jobs/image_to_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>

#include "app/message_catalogue.h"
#include "jobs/text_to_image.h"
#include "tests/support/codec_fixtures.h"
#include "tests/support/file_modes.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/job_fixture.h"
#include "ui/result_window.h"

namespace {

namespace fs = std::filesystem;
using fake::WriteWholeFile;

// Fixture for the decode job: it adds a pngs folder under the fixture's folder, builds real PNGs
// by running the encode job, and runs the decode job with an idle hook that reads the result
// window.
class ImageToTextTest : public fake::JobFixture {
 protected:
  ImageToTextTest() { fs::create_directories(dir / "pngs"); }

  // Writes a PNG holding `text` through the text-file job.
  std::string MakePng(const std::string& name, const std::string& text) {
    // The encode job asks first for the text to read and then for where to save, so the two queued
    // answers are consumed in that order.
    WriteWholeFile(Path(name + ".txt"), text);
    platform.requesterAnswers = {Path(name + ".txt"), Path(name + ".png")};
    jobs::TextFileToImage(session);
    // Setup must leave no trace: the calls, requesters, painted runs and posted messages of the
    // encode job are dropped, so each test sees only what the decode job did.
    platform.calls.clear();
    platform.requesters.clear();
    platform.paintedRuns.clear();
    platform.FlushPosted();
    return Path(name + ".png");
  }

  // What the result editor showed when the window's loop first waited.
  std::string RunShowing() {
    std::string shown = "<no result window>";
    // The hook runs when the window loop first waits. It reads the editor only if the result
    // window is open, then queues a close so the loop can return, and clears itself so it fires
    // once.
    platform.onIdle = [&] {
      if (platform.IsWindowOpen(ui::kResultWindow)) shown = platform.GetGadgetText(ui::kResultEditor);
      platform.PushClose(ui::kResultWindow);
      platform.onIdle = nullptr;
    };
    // The outcome is kept in the member so parameterised tests can compare it after the window is
    // gone. If the job returns before any loop waits, RunShowing returns the placeholder text.
    outcome = jobs::ImageToText(session);
    return shown;
  }

  ui::JobOutcome outcome;
};

TEST_F(ImageToTextTest, DecodedTextReachesTheResultWindow) {
  // The text holds the single byte E9 and a CRLF pair, so the test can tell the raw decoded bytes
  // from what the editor is given.
  const std::string png = MakePng("pngs/note", "caf\xE9\r\nbar");
  StoreFolder(Folder("pngs"), app::kPngFolder);
  fs::create_directories(dir / "other");
  const std::string moved = Path("other/note.png");
  // Moving the PNG out of the stored folder shows that the remembered PNG folder follows the
  // picture that was actually opened, not the folder the requester started in.
  fs::rename(png, moved);
  fake::MakeReadOnly(moved);  // read access is all the job needs
  platform.requesterAnswers = {moved};

  // The editor receives E9 as the two bytes C3 A9 and CRLF as LF, while session.decodedText keeps
  // the decoded bytes unchanged.
  EXPECT_EQ(RunShowing(), "caf\xC3\xA9\nbar");
  EXPECT_EQ(session.decodedText, "caf\xE9\r\nbar");

  ASSERT_EQ(platform.requesters.size(), 1u);
  EXPECT_EQ(platform.requesters[0].kind, platform::RequesterKind::Open);
  EXPECT_EQ(platform.requesters[0].title, session.catalogue.MsgLoadPng);
  EXPECT_EQ(platform.requesters[0].pattern, session.catalogue.MsgImagePattern);
  // The open requester starts in the stored PNG folder; after the load, that folder is replaced by
  // the folder of the chosen file.
  EXPECT_EQ(platform.requesters[0].startPath, Folder("pngs"));
  EXPECT_EQ(LastFolder(app::kPngFolder), Folder("other"));
  // The progress window stays until the result window is open.
  const auto at = [&](const std::string& call) {
    return std::find(platform.calls.begin(), platform.calls.end(), call) - platform.calls.begin();
  };
  // Positions come from the first matching entry in the call log; a missing call yields the log's
  // size, which would make these orderings fail.
  EXPECT_LT(at("OpenWindow 15"), at("OpenWindow 11"));
  EXPECT_LT(at("OpenWindow 11"), at("CloseWindow 15"));
  // No work image is left in the session's image store after a decode.
  EXPECT_EQ(session.images.Find(codec::WorkImage), nullptr);
  // Loading and decoding keep the windows painted, the decoding with the
  // progress window up.
  EXPECT_EQ(platform.paintedRuns, (std::vector<std::vector<int>>{{0}, {0, ui::kProgressWindow}}));
}

// Passing a path skips the open requester, and the PNG folder stays pngs because that is where the
// dropped file lies.
TEST_F(ImageToTextTest, DroppedPngIsDecodedWithoutTheRequester) {
  const std::string png = MakePng("pngs/dropped", "dropped\r\ntext");
  std::string shown = "<no result window>";
  // This hook is not cleared after it runs, so it queues a close on every idle wait of this test.
  platform.onIdle = [&] {
    if (platform.IsWindowOpen(ui::kResultWindow)) shown = platform.GetGadgetText(ui::kResultEditor);
    platform.PushClose(ui::kResultWindow);
  };
  jobs::ImageToText(session, png);
  EXPECT_EQ(shown, "dropped\ntext");
  EXPECT_TRUE(platform.requesters.empty());
  EXPECT_EQ(LastFolder(app::kPngFolder), Folder("pngs"));
}

// An empty answer stands for a cancelled requester. The job then opens no window, shows no box,
// writes no status line and keeps the stored folder.
TEST_F(ImageToTextTest, CancelledRequesterEndsSilently) {
  StoreFolder(Folder("pngs"), app::kPngFolder);
  session.decodedText = "older text";
  platform.requesterAnswers = {""};
  jobs::ImageToText(session);
  EXPECT_FALSE(Called("OpenWindow 15"));
  EXPECT_FALSE(Called("OpenWindow 11"));
  EXPECT_TRUE(platform.messageBoxes.empty());
  EXPECT_TRUE(StatusTexts().empty());
  EXPECT_EQ(LastFolder(app::kPngFolder), Folder("pngs"));
}

// A file that gives no picture: the MsgError box names it and the cause;
// no result window, no "Operation completed", nothing created.
struct Unloadable {
  const char* name;
  // Makes the file at the path; when it is null nothing is made, so the case tests a name that
  // does not exist.
  std::function<void(const std::string& path)> make;  // nothing: the name stays missing
  // Gives the cause text expected after "path: ", taken from the catalogue or from the system
  // error text.
  std::function<std::string(const app::MessageCatalogue&)> cause;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const Unloadable& c, std::ostream* os) { *os << c.name; }

class UnloadableTest : public ImageToTextTest, public ::testing::WithParamInterface<Unloadable> {};

TEST_P(UnloadableTest, IsNamedInAnErrorBoxAndOpensNoResultWindow) {
  const std::string path = Path("pngs/bad.png");
  // The MissingName case leaves the path absent, so the job must report ENOENT.
  if (GetParam().make) GetParam().make(path);
  platform.requesterAnswers = {path};
  EXPECT_EQ(RunShowing(), "<no result window>");
  const std::string cause = GetParam().cause(session.catalogue);
  // The failure carries "path: cause", and the error box prefixes the MsgError title text and a
  // newline to that same line.
  EXPECT_EQ(outcome, ui::JobOutcome::Failure(path + ": " + cause));
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, session.catalogue.MsgError);
  EXPECT_EQ(platform.messageBoxes[0].text, session.catalogue.MsgError + "\n" + path + ": " + cause);
  EXPECT_FALSE(Called("OpenWindow 15"));
  EXPECT_EQ(FinalStatus(), session.catalogue.MsgError);
  // Only cases with a maker leave a file behind; the job creates nothing for a name that does not
  // exist.
  EXPECT_EQ(fs::exists(path), GetParam().make != nullptr);  // a typed name creates nothing
}

// Expected cause text for an errno, built the way the job's IO layer renders a failed status.
std::string SystemText(int error) { return sysio::IoStatus::Failure(error).Text(); }

// One case per cause: a missing name (ENOENT), a folder (EISDIR), a plain text file and a hostile
// picture from the support helpers that must be refused as too large. The last lambda names each
// case after its name field.
INSTANTIATE_TEST_SUITE_P(
    EveryCause, UnloadableTest,
    ::testing::Values(
        Unloadable{"MissingName", nullptr, [](const auto&) { return SystemText(ENOENT); }},
        Unloadable{"Folder", [](const std::string& p) { fs::create_directory(p); },
                   [](const auto&) { return SystemText(EISDIR); }},
        Unloadable{"TextFile", [](const std::string& p) { WriteWholeFile(p, "just a text\n"); },
                   [](const app::MessageCatalogue& t) { return t.MsgNotAPicture; }},
        Unloadable{"OverTheBudget",
                   [](const std::string& p) { codec_fixtures::WriteBytes(p, hostile::FloodPng(9000, 9000, 'A', 1)); },
                   [](const app::MessageCatalogue& t) { return t.MsgPictureTooLarge; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageToTextTest, CutShortPictureShowsWhatWasRecoveredAndSaysHowMuch) {
  // A text of distinct lines, so that a cut shows where it fell.
  std::string text;
  // Numbered lines keep growing until the text reaches 40000 bytes, so every cut point falls at a
  // place whose content is unique.
  for (int line = 0; text.size() < 40000; ++line) text += "line " + std::to_string(line) + " of the text\n";
  const codec_fixtures::Bytes whole = codec_fixtures::ReadBytes(MakePng("pngs/whole", text));
  for (const double part : {0.3, 0.6, 0.95}) {
    const std::string path = Path("pngs/cut.png");
    // Each pass keeps only the first 30%, 60% or 95% of the whole PNG's bytes. For example, a
    // 50000-byte file cut at 0.6 keeps its first 30000 bytes.
    codec_fixtures::WriteBytes(path, codec_fixtures::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(whole.size()) * part)));
    platform.requesterAnswers = {path};
    // Message boxes are cleared on each pass so exactly one box from that pass is checked.
    platform.messageBoxes.clear();
    const std::string shown = RunShowing();
    SCOPED_TRACE(part);
    ASSERT_NE(shown, "<no result window>");
    const std::string& recovered = session.decodedText;
    // The recovered text must be strictly shorter than the original, and the box reports both
    // lengths through MsgTextCutShort.
    ASSERT_LT(recovered.size(), text.size());
    EXPECT_EQ(recovered, text.substr(0, recovered.size()));  // what is shown is the text's start, no byte made up
    const std::string told = app::FillIn(session.catalogue.MsgTextCutShort,
                                         {std::to_string(recovered.size()), std::to_string(text.size())});
    ASSERT_EQ(platform.messageBoxes.size(), 1u);
    EXPECT_EQ(platform.messageBoxes[0].title, session.catalogue.MsgError);
    EXPECT_EQ(platform.messageBoxes[0].text, told);
    EXPECT_EQ(outcome, ui::JobOutcome::Failure(told));
    EXPECT_EQ(FinalStatus(), session.catalogue.MsgError);  // never "Operation completed"
  }
}

TEST_F(ImageToTextTest, DamagedDataInThePictureIsToldAsCutShort) {
  // The text is filled with pseudo-random bytes so that it compresses poorly and the image data
  // spans many chunks, which puts the middle of the file inside image data.
  std::string text(100000, ' ');  // text that deflate cannot shrink much: many image data chunks
  std::uint32_t state = 1;
  // A fixed seed makes the same text on every run, and each character lies between '!' and 'z'
  // because the step value is taken modulo 90.
  for (char& c : text) c = static_cast<char>('!' + (state = state * 1103515245u + 12345u) % 90);
  codec_fixtures::Bytes png = codec_fixtures::ReadBytes(MakePng("pngs/damaged", text));
  // Flipping bits at the file's midpoint damages image data; the job must treat this like a
  // truncation and keep the shorter text.
  png[png.size() / 2] ^= 0x55;  // inside the image data: its chunk's CRC no longer matches
  codec_fixtures::WriteBytes(Path("pngs/damaged.png"), png);
  platform.requesterAnswers = {Path("pngs/damaged.png")};
  RunShowing();
  EXPECT_LT(session.decodedText.size(), text.size());
  EXPECT_EQ(outcome.kind, ui::JobOutcome::Kind::Failed);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, session.catalogue.MsgError);
}

TEST_F(ImageToTextTest, ForeignPictureIsReadByThePixelRulesAndSaidToHoldNoLetterloomText) {
  // Two opaque pixels of "AB\0" and "\0\0C" in R, G, B: no header, no marker.
  const std::string path = Path("pngs/photo.png");
  // The 3×2 RGB picture has no header or marker bytes. Its first row is all zero, and its second
  // row holds the bytes A, B and C among zeros.
  codec_fixtures::WriteBytes(path, codec_fixtures::MakePng({.width = 3, .height = 2, .colourType = PNG_COLOR_TYPE_RGB,
                                         .palette = {}, .transparency = {},
                                         .rows = {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 'A', 'B', 0, 0, 0, 'C'}}}));
  platform.requesterAnswers = {path};
  // The editor shows only ABC, and the job ends as Completed with an Info box rather than an error
  // box.
  EXPECT_EQ(RunShowing(), "ABC");
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].title, "Info");
  EXPECT_EQ(platform.messageBoxes[0].text, session.catalogue.MsgNoLetterloomText);
  EXPECT_EQ(outcome, ui::JobOutcome::Completed());
  EXPECT_EQ(FinalStatus(), session.catalogue.MsgCompleted);
}

TEST_F(ImageToTextTest, ZeroBytesComeBackAndAreCounted) {
  // A UTF-16 text as Notepad's "Unicode" saves it: a zero byte after every ASCII one.
  const std::string text("\xFF\xFEh\0i\0\r\0\n\0\0\0", 12);
  const std::string png = MakePng("pngs/utf16", text);
  platform.requesterAnswers = {png};
  RunShowing();
  EXPECT_EQ(session.decodedText, text);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  // Counting the zero bytes: one after each of h, i, CR and LF, plus the final two, gives 6.
  EXPECT_EQ(platform.messageBoxes[0].text, app::FillIn(session.catalogue.MsgZeroBytes, {"6"}));
  EXPECT_EQ(outcome, ui::JobOutcome::Completed());
}

TEST_F(ImageToTextTest, TwoDecodesInARunGiveTheSameText) {
  const std::string png = MakePng("pngs/same", "twice");
  // A second decode in the same session must not be affected by state the first one left behind.
  for (int run = 0; run < 2; ++run) {
    platform.requesterAnswers = {png};
    EXPECT_EQ(RunShowing(), "twice") << run;
  }
}

}  // namespace
