// Times how the progress window stays painted on the real Qt backend while a job's long work runs.
//
// Two works: writing the PNG of a 5,233,648-byte text (as the text jobs do)
// and downloading a 180 KB archive from a loopback server that sends 60 KB/s
// (as the update job does). Each runs three ways:
//   alone      the work by itself, no window: the time the work takes;
//   blocking   the progress window opened, then the work on the UI thread;
//   painted    the progress window opened, then the work in RunKeepingPainted.
// Meanwhile another thread asks for a repaint of the progress window every
// 10 ms, as the window system does when something moves over a window. It
// prints, medians of a few runs: the time from the job's start (just before
// the progress window opens) to its first paint, the longest gap between two
// paints while the work runs, and the work's own time.
// Goals: first paint <= 50 ms, longest gap <= 100 ms, work time at most 5 %
// above the work alone.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "app/message_catalogue.h"
#include "bench/bench_support.h"
#include "codec/encode_stream.h"
#include "codec/image_buffer.h"
#include "codec/png_writer.h"
#include "sysio/replacement_file.h"
#include "platform/qt/qt_platform.h"
#include "tests/update/scripted_server.h"
#include "ui/session.h"
#include "ui/status_line.h"
#include "update/http_client.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kTextBytes = 5'233'648;
constexpr std::size_t kArchiveBytes = 180 * 1024;
constexpr std::size_t kArchivePiece = 6 * 1024;
constexpr int kArchivePieceMs = 100;  // 6 KB each 100 ms: 60 KB/s
constexpr int kRepaintAskMs = 10;
constexpr int kWriteRuns = 9;
constexpr int kDownloadRuns = 3;

using bench::Median;
using bench::Ms;

// Printable pseudo-random text with line breaks, the largest a picture holds.
std::string MakeText() {
  std::string text(kTextBytes, ' ');
  unsigned seed = 12345;
  for (std::size_t i = 0; i < text.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    text[i] = (i % 72 == 71) ? '\n' : static_cast<char>(' ' + (seed >> 16) % 95);
  }
  return text;
}

// Records when a widget is painted.
class PaintClock final : public QObject {
 public:
  std::vector<Clock::time_point> paints;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) paints.push_back(Clock::now());
    return false;
  }
};

QWidget* ProgressWidget() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->size() == QSize(292, 30)) return widget;
  }
  return nullptr;
}

enum class Mode { Alone, Blocking, Painted };

struct Run {
  double firstPaint = 0;  // from the job's start
  double longestGap = 0;  // between paints (or the work's ends) while the work runs
  double work = 0;
};

Run RunOnce(ui::Session& session, Mode mode, const std::function<void()>& work) {
  Run run;
  if (mode == Mode::Alone) {
    const Clock::time_point start = Clock::now();
    work();
    run.work = Ms(Clock::now() - start);
    return run;
  }
  platform::Platform& ui = session.platform;
  PaintClock clock;
  const Clock::time_point jobStart = Clock::now();
  ui::OpenProgressWindow(session);
  QWidget* progress = ProgressWidget();
  if (progress != nullptr) progress->installEventFilter(&clock);

  std::atomic<bool> stop{false};
  std::thread asker([&] {
    while (!stop) {
      ui.RunOnUiThread([&session] {
        if (QWidget* widget = ProgressWidget()) widget->update();
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(kRepaintAskMs));
    }
  });
  Clock::time_point workStart;
  Clock::time_point workEnd;
  const auto timedWork = [&] {
    workStart = Clock::now();
    work();
    workEnd = Clock::now();
  };
  if (mode == Mode::Blocking) {
    timedWork();
  } else {
    ui.RunKeepingPainted(timedWork);
  }
  stop = true;
  asker.join();
  QApplication::processEvents();  // the paints the blocking run held back
  ui::CloseProgressWindow(session);

  run.work = Ms(workEnd - workStart);
  run.firstPaint = clock.paints.empty() ? -1 : Ms(clock.paints.front() - jobStart);
  Clock::time_point previous = workStart;
  for (const Clock::time_point paint : clock.paints) {
    if (paint < workStart || paint > workEnd) continue;
    run.longestGap = std::max(run.longestGap, Ms(paint - previous));
    previous = paint;
  }
  run.longestGap = std::max(run.longestGap, Ms(workEnd - previous));
  return run;
}

// Runs the three ways in turn, `runs` times, so that the machine's other
// load falls on all of them alike, and prints their medians.
void Report(ui::Session& session, const char* name, int runs, const std::function<void()>& work) {
  constexpr Mode kModes[] = {Mode::Alone, Mode::Blocking, Mode::Painted};
  std::vector<double> first[3], gap[3], time[3];
  for (int i = 0; i < runs; ++i) {
    for (int m = 0; m < 3; ++m) {
      const Run run = RunOnce(session, kModes[m], work);
      first[m].push_back(run.firstPaint);
      gap[m].push_back(run.longestGap);
      time[m].push_back(run.work);
    }
  }
  const double alone = Median(time[0]);
  std::printf("%-22s %-9s %14s %16s %12.1f\n", name, "alone", "-", "-", alone);
  for (int m = 1; m < 3; ++m) {
    std::printf("%-22s %-9s %14.1f %16.1f %12.1f  (%+.1f %%)\n", name, m == 1 ? "blocking" : "painted",
                Median(first[m]), Median(gap[m]), Median(time[m]), 100.0 * (Median(time[m]) - alone) / alone);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<platform::Platform> qt = platform::CreateQtPlatform(argc, argv);
  if (!qt) return 1;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "letterloom-painted-bench";
  std::filesystem::create_directories(dir);
  ui::Session session(*qt);
  session.state = app::MakeAppState(dir.string(), dir.string());
  session.catalogue = app::FillCatalogue(app::kEnglish, session.state.VersionString, session.state.ContactsText);
  // The main window the progress window belongs to.
  qt->OpenWindow({ui::kMainWindow, "bench", 640, 359, platform::kTitleBar});

  codec::PixelList pixels;
  const codec::TextRead read = codec::ReadStreamBytes(MakeText(), pixels);
  const codec::Result<codec::Image> drawn = codec::DrawStreamImage(pixels, read.textBytes);
  if (read.error != codec::Error::None || !drawn.ok()) {
    std::fprintf(stderr, "cannot draw the text\n");
    return 1;
  }
  const std::string png = (dir / "bench.png").string();

  const std::string header =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kArchiveBytes) + "\r\n\r\n";
  testing_update::ScriptedServer server(
      {{"/letterloom.zip", {header, std::string(kArchivePiece, 'Z'), false, kArchivePieceMs}}});
  const std::string archive = (dir / "letterloom_update.zip").string();

  std::printf("Progress window on the Qt backend (%s), repaint asked every %d ms, medians\n",
              qgetenv("QT_QPA_PLATFORM").constData(), kRepaintAskMs);
  std::printf("%-22s %-9s %14s %16s %12s\n", "work", "way", "1st paint ms", "longest gap ms", "work ms");
  Report(session, "write 5 MB text's PNG", kWriteRuns,
         [&] {
           const codec::Result<std::string> bytes = codec::EncodePng(drawn.value);
           if (!sysio::ReplaceFileAtomically(png, bytes.value)) std::fputs("write failed\n", stderr);
         });
  Report(session, "download 180 KB@60KB/s", kDownloadRuns,
         [&] {
           if (!update::DownloadToFile(server.Url("/letterloom.zip"), archive).ok()) std::fputs("download failed\n", stderr);
         });
  std::printf("goals (painted): 1st paint <= 50 ms, longest gap <= 100 ms, work <= +5 %% of alone\n");
  std::fflush(stdout);
  std::filesystem::remove_all(dir);
  qt->EndProcess(0);
}
