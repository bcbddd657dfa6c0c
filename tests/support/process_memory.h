// The memory this process holds in RAM, now and at its peak (/proc and getrusage on Linux, the working set on Windows), and work run in a child process.
#pragma once

#ifdef _WIN32
#include "tests/support/windows_headers.h"

#include <psapi.h>  // after windows.h, whose types it uses
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdio>
#include <type_traits>

namespace fake {

// Under AddressSanitizer a process also keeps a shadow byte for every 8
// bytes of its address space it hands out and holds freed blocks back for
// a while: its peaks are not the program's own, and bounds on them do not
// hold. Tests check their memory bounds only where this is true.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeaksAreTheProgramsOwn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPeaksAreTheProgramsOwn = false;
#else
inline constexpr bool kPeaksAreTheProgramsOwn = true;
#endif
#else
inline constexpr bool kPeaksAreTheProgramsOwn = true;
#endif

// Whether InChildProcess runs its work in a process of its own, whose peak
// is that of the work alone; on Windows it is this process's peak so far.
#ifdef _WIN32
inline constexpr bool kWorkHasItsOwnPeak = false;
#else
inline constexpr bool kWorkHasItsOwnPeak = true;
#endif

// Resident memory of this process in bytes; 0 when it cannot be told.
inline std::size_t ResidentBytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
#else
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long size = 0, resident = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// The most resident memory this process has held so far, in bytes; 0 when
// it cannot be told.
inline std::size_t PeakResidentBytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
#else
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // Linux counts it in KiB
#endif
}

// Runs `work` in a child process and gives back what it returned, so that
// a fault costs the child alone and the child's peak memory is that of the
// work (with what this process held when it began). The answer must be
// trivially copyable; a value-initialised one when the child gave none.
// Windows has no fork: there `work` runs in this process, whose peak then
// covers everything so far.
template <typename Answer, typename Work>
Answer InChildProcess(Work work) {
  static_assert(std::is_trivially_copyable_v<Answer>);
#ifdef _WIN32
  return work();
#else
  int channel[2];
  if (pipe(channel) != 0) return Answer{};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const Answer answer = work();
    const bool sent = write(channel[1], &answer, sizeof answer) == ssize_t(sizeof answer);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  Answer answer{};
  if (child < 0 || read(channel[0], &answer, sizeof answer) != ssize_t(sizeof answer)) answer = Answer{};
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return answer;
#endif
}

}  // namespace fake
