// The main window (window 0), its gadgets and its event loop.
#include "ui/main_window.h"

#include <vector>

#include "app/app_state.h"
#include "resources/embedded.h"
#include "ui/embedded_picture.h"
#include "ui/file_name.h"
#include "ui/palette.h"
#include "ui/status_line.h"

namespace ui {
namespace {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 359;
constexpr const char* kTitlePrefix = "LETTERLOOM by ORVANTO v";
constexpr const char* kInfoCaption = "?";
constexpr const char* kPngExtension = "png";

// Builds a spec on the main window from the given place, size and text, leaving every other field
// at its default.
platform::GadgetSpec Gadget(int number, platform::GadgetKind kind, int x, int y, int width,
                            int height, std::string text) {
  return {.window = kMainWindow, .number = number, .kind = kind, .x = x, .y = y,
          .width = width, .height = height, .text = std::move(text)};
}

platform::GadgetSpec FlatButton(int number, int x, int y, int width, int height, std::string text) {
  platform::GadgetSpec spec =
      Gadget(number, platform::GadgetKind::Button, x, y, width, height, std::move(text));
  spec.flat = true;
  return spec;
}

// The gadgets in creation order; the order is also the focus order.
std::vector<platform::GadgetSpec> MainGadgets(const Session& session) {
  using platform::GadgetKind;
  const app::MessageCatalogue& msg = session.catalogue;
  platform::GadgetSpec banner = Gadget(kBannerImage, GadgetKind::Image, 0, 0, 644, 172, "");
  banner.image = kBannerPictureImage;
  banner.accessibleName = msg.MsgBannerName;
  platform::GadgetSpec footer = Gadget(kFooterText, GadgetKind::Text, 5, 335, 630, 20, msg.MsgFooter);
  footer.centred = true;
  // The gadgets whose caption says nothing to a screen reader's user ("@",
  // "?") or that show changing text are named.
  platform::GadgetSpec update = FlatButton(kUpdateButton, 600, 305, 25, 25, msg.MsgUpdateCaption);
  update.accessibleName = msg.MsgUpdateTip;
  platform::GadgetSpec info = FlatButton(kInfoButton, 20, 305, 25, 25, kInfoCaption);
  info.accessibleName = msg.MsgInfoName;
  platform::GadgetSpec status = Gadget(kStatusLine, GadgetKind::StatusField, 48, 304, 547, 25, msg.MsgConvert);
  status.accessibleName = msg.MsgStatusLineName;
  return {
      banner,
      footer,
      Gadget(kTaglineFrame, GadgetKind::Frame, 5, 175, 630, 181, msg.MsgTagline),
      FlatButton(kTextFileButton, 20, 195, 300, 45, session.state.TextToImageCaption),
      FlatButton(kClipboardButton, 325, 195, 300, 45, msg.MsgClipboardButton),
      FlatButton(kImageFileButton, 20, 250, 605, 45, session.state.ImageToTextCaption),
      update,
      info,
      status,
  };
}

void SetMainFonts(platform::Platform& platform) {
  struct FontUse {
    int gadget;
    int font;
  };
  static constexpr FontUse kFonts[] = {
      {kTextFileButton, app::kMainFontNumber}, {kImageFileButton, app::kMainFontNumber},
      {kClipboardButton, app::kMainFontNumber}, {kInfoButton, app::kSmallFontNumber},
      {kFooterText, app::kMainFontNumber},     {kTaglineFrame, app::kMainFontNumber},
      {kUpdateButton, app::kSmallFontNumber},  {kStatusLine, app::kMainFontNumber},
  };
  for (const FontUse& use : kFonts) platform.SetGadgetFont(use.gadget, use.font);
}

void SetMainColours(platform::Platform& platform) {
  const platform::Colour systemDefault = platform::Colour::SystemDefault();
  platform.SetGadgetColours(kFooterText, systemDefault, platform::Colour::Transparent());
  platform.SetGadgetColours(kTaglineFrame, systemDefault, kPanelGrey);
  for (int button : {kTextFileButton, kImageFileButton, kClipboardButton, kInfoButton, kUpdateButton}) {
    platform.SetGadgetColours(button, systemDefault, kAccentGold);
  }
  platform.SetGadgetColours(kStatusLine, kBlack, kAccentGold);
  platform.SetWindowColour(kMainWindow, kPanelGrey);
}

// Runs a job; a missing one does nothing and is done.
JobOutcome RunJob(const std::function<JobOutcome()>& job) { return job ? job() : JobOutcome::Completed(); }

// A name counts as PNG when adding the extension would change nothing, that is when its extension
// already equals "png" in any ASCII case. For example, "shot.PNG" is true and "shot.png.txt" is
// false, and "dir.png/file" is false because a separator after the last dot means there is no
// extension.
bool IsPngName(const std::string& path) { return AddMissingExtension(path, kPngExtension) == path; }

// Runs the job that takes a dropped file of that kind.
JobOutcome DispatchDrop(const MainJobs& jobs, const std::string& path) {
  // The job is chosen by name before anything is checked. When that job is missing or the path is
  // empty, the drop completes without running the other job in its place.
  const auto& job = IsPngName(path) ? jobs.imageFileDropped : jobs.textFileDropped;
  if (!job || path.empty()) return JobOutcome::Completed();
  return job(path);
}

// Runs the job of the gadget that sent the event; other gadgets start nothing.
JobOutcome DispatchGadget(Session& session, const MainJobs& jobs, int gadget) {
  switch (gadget) {
    case kTextFileButton: return RunJob(jobs.textFileToImage);
    case kClipboardButton: return RunJob(jobs.clipboardToImage);
    case kImageFileButton: return RunJob(jobs.imageToText);
    case kUpdateButton: return RunJob(jobs.checkForUpdate);
    // The info button toggles the panel and then counts as Completed, like any unknown gadget.
    case kInfoButton: ToggleInfoPanel(session); break;
    default: break;
  }
  return JobOutcome::Completed();
}

}  // namespace

// Command-line files take the same road as drops, including the empty-path and missing-job checks.
JobOutcome RunFileJob(const MainJobs& jobs, const std::string& path) { return DispatchDrop(jobs, path); }

bool OpenMainWindow(Session& session) {
  platform::Platform& platform = session.platform;
  if (!platform.OpenWindow({.number = kMainWindow,
                            .title = kTitlePrefix + session.state.VersionString,
                            .clientWidth = kClientWidth,
                            .clientHeight = kClientHeight,
                            .style = platform::kTitleBar | platform::kSystemMenu |
                                     platform::kMinimizeBox})) {
    return false;
  }

  // A banner that fails to decode leaves an empty image gadget; nothing is reported.
  LoadEmbeddedPicture(session, kBannerPictureImage, resources::BannerPicture());
  // Fonts, the tip and the colours address gadgets by number, so they come after every gadget
  // exists. CreateGadget's results are not checked.
  for (const platform::GadgetSpec& spec : MainGadgets(session)) platform.CreateGadget(spec);
  SetMainFonts(platform);
  AddBalloonTip(session, kMainWindow, kUpdateButton, session.catalogue.MsgUpdateTip);
  SetMainColours(platform);
  platform.AcceptFileDrops(kMainWindow);
  return true;
}

void MainLoop(Session& session, const MainJobs& jobs) {
  platform::Platform& platform = session.platform;
  for (;;) {
    const platform::Event event = platform.WaitEvent();
    // A default JobOutcome is Done, so an event that matches no branch, such as a close request
    // for another window, leaves the loop running.
    JobOutcome outcome;
    if (event.kind == platform::EventKind::Gadget) {
      outcome = DispatchGadget(session, jobs, event.gadget);
    } else if (event.kind == platform::EventKind::FileDrop && event.window == kMainWindow) {
      outcome = DispatchDrop(jobs, event.path);
    } else if (event.kind == platform::EventKind::CloseRequest && event.window == kMainWindow) {
      outcome = JobOutcome::End();
    }
    // Done, Cancelled and Failed all continue the loop, since each job has already told the user.
    // Only EndProgram closes window 0 and then ends the program.
    if (outcome.kind == JobOutcome::Kind::EndProgram) {
      platform.CloseWindow(kMainWindow);
      app::EndProgram(platform);
    }
  }
}

void SetMainButtonsHidden(Session& session, bool hidden) {
  // The info button is not in this list, so it keeps its state.
  for (int button : {kTextFileButton, kImageFileButton, kClipboardButton, kUpdateButton}) {
    session.platform.SetGadgetHidden(button, hidden);
  }
}

}  // namespace ui
