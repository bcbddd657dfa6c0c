// What an X screen shows of the progress window while the program works: read from the root window, not from the window.
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/message_catalogue.h"
#include "platform/window_placement.h"
#include "tests/support/qt_child_script.h"
#include "tests/support/qt_backend.h"
#include "tests/support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/palette.h"
#include "ui/session.h"
#include "ui/status_line.h"

namespace {

using qttest::Check;
using qttest::SelfPath;

using Clock = std::chrono::steady_clock;

constexpr const char* kChildVariable = "LETTERLOOM_QT_SCREEN_CHILD";
constexpr const char* kChildTest = "QtScreenChild.DISABLED_ProgressWindowOnTheRootWindow";
constexpr int kSampleEveryMs = 1;
constexpr int kWorkMs = 1500;       // a long write, a slow download
constexpr int kSettleMs = 400;      // the main window mapped and drawn
// The progress window's ground, and a point of its text's field that no
// letter reaches, in its client area.
constexpr int kGroundX = 2, kGroundY = 2;
constexpr int kFieldX = 8, kFieldY = 8;

std::string Hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

std::uint32_t Rgb(const platform::Colour& colour) {
  return (std::uint32_t{colour.rgb.red} << 16) | (std::uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
}

// Reads the root window's pixels, as the screen shows them, on a connection
// of its own: from a thread of the test while the program's thread works.
class RootReader {
 public:
  RootReader() : m_connection(xcb_connect(nullptr, nullptr)) {
    Check(xcb_connection_has_error(m_connection) == 0, "no X display");
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
  }
  ~RootReader() { xcb_disconnect(m_connection); }
  RootReader(const RootReader&) = delete;
  RootReader& operator=(const RootReader&) = delete;

  // The two points of the screen, as 0xRRGGBB, read together: one image of
  // the rectangle that spans them, so that both show the same moment.
  std::pair<std::uint32_t, std::uint32_t> Read(int x1, int y1, int x2, int y2) {
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    const int width = std::abs(x2 - x1) + 1, height = std::abs(y2 - y1) + 1;
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<int16_t>(left),
                      static_cast<int16_t>(top), static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(m_connection, cookie, nullptr);
    Check(reply != nullptr && xcb_get_image_data_length(reply) >= 4 * width * height, "no image of the root window");
    // 24-bit depth, 32 bits a pixel, rows without padding.
    const auto pixel = [&](int x, int y) {
      std::uint32_t value = 0;
      std::memcpy(&value, xcb_get_image_data(reply) + 4 * ((y - top) * width + (x - left)), sizeof value);
      return value & 0xFFFFFF;
    };
    const std::pair<std::uint32_t, std::uint32_t> both{pixel(x1, y1), pixel(x2, y2)};
    std::free(reply);
    return both;
  }

 private:
  xcb_connection_t* m_connection;
  xcb_window_t m_root = 0;
};

struct Sample {
  double ms;
  std::uint32_t ground, field;
};

// Samples the two points every few milliseconds until stopped.
class Sampler {
 public:
  Sampler(int groundX, int groundY, int fieldX, int fieldY)
      : m_thread([=, this] {
          RootReader screen;
          const Clock::time_point start = Clock::now();
          while (!m_stop.load()) {
            const auto [ground, field] = screen.Read(groundX, groundY, fieldX, fieldY);
            m_samples.push_back({std::chrono::duration<double, std::milli>(Clock::now() - start).count(), ground, field});
            std::this_thread::sleep_for(std::chrono::milliseconds(kSampleEveryMs));
          }
        }) {}
  std::vector<Sample> Stop() {
    m_stop.store(true);
    m_thread.join();
    return m_samples;
  }

 private:
  std::atomic<bool> m_stop{false};
  std::vector<Sample> m_samples;
  std::thread m_thread;
};

void PumpFor(int milliseconds) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The program's main window and progress window on the Qt backend under the
// display the parent started; the screen is read at the progress window's
// place from before it opens until a long work and a long cancellable wait
// have ended.
TEST(QtScreenChild, DISABLED_ProgressWindowOnTheRootWindow) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "run by ProgressWindowIsPaintedOnTheScreen";
  platform::Platform& ui = qttest::Backend();
  ui::Session session(ui);
  fake::TempDir folder;
  session.state = app::MakeAppState(folder.Root().string(), folder.Root().string());
  session.catalogue = app::FillCatalogue(app::kEnglish, session.state.VersionString, session.state.ContactsText);
  ui.LoadFont(app::kMainFontNumber, {"arial", 11, false});
  ui.LoadFont(app::kSmallFontNumber, {"arial", 8, false});
  Check(ui::OpenMainWindow(session), "main window");
  PumpFor(kSettleMs);

  // Where the progress window goes: centred, frameless.
  const platform::ScreenRect place = platform::PlaceWindow(
      {.number = ui::kProgressWindow, .title = {}, .clientWidth = 292, .clientHeight = 30, .style = platform::kPopup},
      ui.ScreenArea(), ui.AvailableScreenArea(), {});
  const int groundX = place.x + kGroundX, groundY = place.y + kGroundY;
  const int fieldX = place.x + kFieldX, fieldY = place.y + kFieldY;
  const auto before = RootReader().Read(groundX, groundY, fieldX, fieldY);

  Sampler sampler(groundX, groundY, fieldX, fieldY);
  const Clock::time_point start = Clock::now();
  double workFrom = 0, workTo = 0, waitFrom = 0, waitTo = 0;
  const auto now = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  ui::OpenProgressWindow(session);
  ui.RunKeepingPainted([&] {
    workFrom = now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kWorkMs));
    workTo = now();
  });
  std::atomic<bool> cancel{false};
  ui.RunCancellable([&] {
    waitFrom = now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kWorkMs));
    waitTo = now();
  }, cancel);
  const std::vector<Sample> samples = sampler.Stop();
  ui::CloseProgressWindow(session);

  const std::uint32_t amber = Rgb(ui::kProgressAmber);
  const std::uint32_t gold = Rgb(ui::kAccentGold);
  int duringWork = 0, duringWait = 0;
  bool shown = false;
  for (const Sample& sample : samples) {
    const bool painted = sample.ground == amber && sample.field == gold;
    const bool asBefore = sample.ground == before.first && sample.field == before.second;
    const std::string at = "at " + std::to_string(static_cast<int>(sample.ms)) + " ms: ground " + Hex(sample.ground) +
                           ", field " + Hex(sample.field) + " (before " + Hex(before.first) + ", " +
                           Hex(before.second) + ")";
    // Before it is on the screen the place shows what it showed; from its
    // first moment on, the window painted, never a grey, black or half-drawn one.
    Check(painted || (!shown && asBefore), "the progress window is not painted " + at);
    shown = shown || painted;
    const bool inWork = sample.ms > workFrom && sample.ms < workTo;
    const bool inWait = sample.ms > waitFrom && sample.ms < waitTo;
    Check(!(inWork || inWait) || painted, "the progress window is not on the screen " + at);
    duringWork += inWork;
    duringWait += inWait;
  }
  Check(duringWork >= 10 && duringWait >= 10,
        "too few readings: " + std::to_string(duringWork) + " and " + std::to_string(duringWait));
  std::printf("CHILD DONE %zu readings, %d during the work, %d during the wait\n", samples.size(), duringWork,
              duringWait);
  std::fflush(stdout);
  ui.EndProcess(0);
}

std::string RunCaptured(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  pclose(pipe);
  return output;
}

// The progress window is read on the X screen, 1366 x 768 in 24 bits, with
// openbox and with no window manager at all: it is painted from the moment
// it shows and stays painted while the program's thread waits for the work.
TEST(QtScreen, ProgressWindowIsPaintedOnTheScreenFromItsFirstMoment) {
  const std::string child = std::string(kChildVariable) + "=1 QT_QPA_PLATFORM=xcb '" + SelfPath() +
                            "' --gtest_also_run_disabled_tests --gtest_filter=" + kChildTest;
  const std::string withOpenbox = "LETTERLOOM_SCREEN=1366x768x24 '" + std::string(LETTERLOOM_TEST_SOURCE_DIR) +
                                  "/../tools/with-display' sh -c \"" + child + "\" 2>&1";
  const std::string alone = "LETTERLOOM_WINDOW_MANAGER=none LETTERLOOM_SCREEN=1366x768x24 '" +
                            std::string(LETTERLOOM_TEST_SOURCE_DIR) + "/../tools/with-display' sh -c \"" + child +
                            "\" 2>&1";
  for (const auto& [setup, command] : {std::pair{"openbox", withOpenbox}, std::pair{"no window manager", alone}}) {
    SCOPED_TRACE(setup);
    const std::string output = RunCaptured(command);
    EXPECT_NE(output.find("CHILD DONE"), std::string::npos) << output;
    EXPECT_EQ(output.find("CHECK FAILED"), std::string::npos) << output;
  }
}

}  // namespace
