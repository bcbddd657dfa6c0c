// The first-start chooser of the program's language (window 24).
#include "ui/language_window.h"

#include <optional>
#include <string>

#include "app/message_catalogue.h"
#include "app/settings_file.h"
#include "resources/embedded.h"
#include "ui/embedded_picture.h"
#include "ui/status_line.h"

namespace ui {
namespace {

constexpr const char* kTitle = "Letterloom Language";
constexpr int kClientWidth = 117;
constexpr int kClientHeight = 56;
constexpr int kFlagWidth = 33;
constexpr int kFlagHeight = 25;
constexpr const char* kExitCaption = "Exit";
constexpr const char* kExitTip = "Click here to leave Letterloom 2";

struct Flag {
  int gadget;
  int image;
  int x;
  // Called only when the button is built, so each flag's picture is fetched once per opening of
  // the window.
  resources::Blob (*picture)();
  const char* language;  // also the flag's tooltip and name: the settings group it writes
};
constexpr Flag kFlags[] = {
    {kFrenchButton, kFrenchFlagImage, 5, resources::FrenchFlag, app::kFrench},
    {kEnglishButton, kBritishFlagImage, 43, resources::BritishFlag, app::kEnglish},
    {kGermanButton, kGermanFlagImage, 80, resources::GermanFlag, app::kDeutsch},
};

// Loads the flag's embedded picture into its image slot first, and only then creates the button
// that shows that slot. The flags sit at x 5, 43 and 80 and are 33 pixels wide, so they leave gaps
// of 5, 4 and 4 pixels within the 117-pixel client area.
void CreateFlagButton(ui::Session& session, const Flag& flag) {
  ui::LoadEmbeddedPicture(session, flag.image, flag.picture());
  session.platform.CreateGadget({.window = kLanguageWindow,
                                 .number = flag.gadget,
                                 .kind = platform::GadgetKind::ImageButton,
                                 .x = flag.x,
                                 .width = kFlagWidth,
                                 .height = kFlagHeight,
                                 .text = {},
                                 .image = flag.image,
                                 .accessibleName = flag.language});
  // The tooltip is the same language text that the button carries as its accessible name and that
  // is written to the settings.
  session.platform.SetGadgetToolTip(flag.gadget, flag.language);
}

// The Exit button is 115 of the client's 117 pixels wide and 30 pixels down, under the flag row.
void CreateExitButton(ui::Session& session) {
  session.platform.CreateGadget({.window = kLanguageWindow,
                                 .number = kExitButton,
                                 .kind = platform::GadgetKind::Button,
                                 .y = 30,
                                 .width = 115,
                                 .height = 25,
                                 .text = kExitCaption});
  // The tip's handle is not needed again: the tip goes with its window.
  ui::AddBalloonTip(session, kLanguageWindow, kExitButton, kExitTip);
}

// Returns false only when the window itself cannot be opened. Failures to create its gadgets or
// load its pictures are not checked.
bool OpenLanguageWindow(ui::Session& session) {
  if (!session.platform.OpenWindow({.number = kLanguageWindow,
                                    .title = kTitle,
                                    .clientWidth = kClientWidth,
                                    .clientHeight = kClientHeight,
                                    .style = platform::kTitleBar | platform::kEscapeCloses})) {
    return false;
  }
  for (const Flag& flag : kFlags) CreateFlagButton(session, flag);
  CreateExitButton(session);
  return true;
}

// Searches the three flags in order. Any other gadget, the Exit button included, gives nullopt.
std::optional<const char*> LanguageOfGadget(int gadget) {
  for (const Flag& flag : kFlags) {
    if (flag.gadget == gadget) return flag.language;
  }
  return std::nullopt;
}

}  // namespace

app::LanguageWindowResult ShowLanguageWindow(ui::Session& session) {
  platform::Platform& platform = session.platform;
  // Without its window the chooser could take no answer, and the language
  // check would ask again for ever: leave instead.
  if (!OpenLanguageWindow(session)) app::EndProgram(platform);

  for (;;) {
    const platform::Event event = platform.WaitEvent();
    if (event.kind == platform::EventKind::Gadget) {
      // Exit ends the program without storing any language.
      if (event.gadget == kExitButton) app::EndProgram(platform);
      if (std::optional<const char*> language = LanguageOfGadget(event.gadget)) {
        app::LanguageWindowResult result{app::LanguageWindowResult::Kind::Chosen, *language, false};
        // The language is stored before the window closes. `stored` is false by default and here
        // takes whatever StoreLanguageChoice returns, so the caller learns whether the choice
        // reached the settings.
        result.stored = app::StoreLanguageChoice(session.state, result.language);
        platform.CloseWindow(kLanguageWindow);
        return result;
      }
    } else if (event.kind == platform::EventKind::CloseRequest && event.window == kLanguageWindow) {
      platform.CloseWindow(kLanguageWindow);
      // Closing the chooser without a choice returns a default-constructed result.
      return {};
    }
  }
}

}  // namespace ui
