// Times letterloom.exe from process start to its main window and reads the process's peak memory, over several starts.
//
// Run on an X display under Wine:
//   tools/with-display wine build-windows/bench/win32_startup_bench.exe [STARTS] [PROGRAM]
// Each start is in a fresh temporary folder whose prefs.lng already names a
// language, so the main window comes without the language window. It prints
// the medians of: the time from CreateProcess to the main window being
// visible, and the peak working set and peak committed memory read a moment
// after (kSettle), just before the window is closed. The last line
// ("RESULT ...") is for bench/startup_compare.sh.
#include <windows.h>
#include <psapi.h>  // after windows.h, whose types it uses

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/road/letterloom_exe.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win32_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

using road::kMainTitle;
using road::kProgramClass;

constexpr int kDefaultStarts = 10;
// The window is up; its first paint and the idle work right after it belong
// to the start-up's memory too. The Linux side waits as long.
constexpr DWORD kSettleMs = 500;
constexpr DWORD kPollMs = 1;

struct Start {
  double ms = 0;
  double peakWorkingSetMiB = 0;
  double peakCommitMiB = 0;
};

// The middle value; for an even count, the mean of the two middle ones.
using bench::Median;

// One start; false (with a message) when the main window did not come or
// the program did not end when closed.
bool MeasureStart(const std::wstring& program, Start& start) {
  const fake::TempDir folder;
  fake::WriteWholeFile(folder.Root() / "prefs.lng", road::kEnglishChosen);
  const auto begin = Clock::now();
  win32drive::DrivenProgram running(program, folder.Root().wstring());
  if (!running.Started()) {
    std::fprintf(stderr, "cannot start the program (error %lu)\n", GetLastError());
    return false;
  }
  // FindWindow reads the title the system keeps: no message reaches the
  // program while it starts. A window of an earlier start, should one
  // linger, does not count.
  HWND main = nullptr;
  const auto deadline = begin + win32drive::kStartWait;
  for (;;) {
    main = FindWindowW(kProgramClass, kMainTitle);
    if (main != nullptr && IsWindowVisible(main) && running.Owns(main)) break;
    if (!running.Running() || Clock::now() > deadline) {
      std::fprintf(stderr, "no main window: %s\n", running.Describe().c_str());
      return false;
    }
    Sleep(kPollMs);
  }
  start.ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  Sleep(kSettleMs);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(running.Process(), &counters, sizeof counters)) {
    start.peakWorkingSetMiB = static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
    start.peakCommitMiB = static_cast<double>(counters.PeakPagefileUsage) / (1024.0 * 1024.0);
  }
  PostMessageW(main, WM_CLOSE, 0, 0);
  const auto code = running.WaitForExit(win32drive::kStepWait);
  if (!code || *code != 0) {
    std::fprintf(stderr, "closing the main window: %s\n", running.Describe().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultStarts;
  const std::wstring program = road::ProgramPath(argc > 2 ? argv[2] : LETTERLOOM_EXE_PATH);

  std::vector<double> times, workingSets, commits;
  for (int i = 0; i < starts; ++i) {
    Start start;
    if (!MeasureStart(program, start)) return 1;
    std::printf("start %2d: main window after %7.1f ms, peak working set %6.1f MiB, peak committed %6.1f MiB\n",
                i + 1, start.ms, start.peakWorkingSetMiB, start.peakCommitMiB);
    times.push_back(start.ms);
    workingSets.push_back(start.peakWorkingSetMiB);
    commits.push_back(start.peakCommitMiB);
  }
  std::printf("letterloom.exe, %d starts: main window after %.1f ms (median; min %.1f, max %.1f), "
              "peak working set %.1f MiB, peak committed %.1f MiB\n",
              starts, Median(times), *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()), Median(workingSets), Median(commits));
  std::printf("RESULT startup_ms=%.1f peak_mib=%.1f\n", Median(times), Median(workingSets));
  return 0;
}
