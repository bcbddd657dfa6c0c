// What the Qt tests that run the program in a child process share: a check that ends the child, and a timed script of user steps.
#pragma once

#include <QApplication>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

namespace qttest {

inline constexpr int kStepPollMs = 10;

// This test program's own path, to start it again as the child.
inline std::string SelfPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// In the child a failed check ends the process with a message: the program
// leaves through _Exit, so gtest's own bookkeeping would never be reported.
inline void Check(bool condition, const std::string& what) {
  if (condition) return;
  std::fprintf(stderr, "CHECK FAILED: %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// Steps run in order on the user-interface thread while the program waits
// for events; each waits until it is ready.
struct Step {
  std::function<bool()> ready;
  std::function<void()> act;
};

// Runs the steps from a timer; the child fails when they are not done
// within `guardMs` (a guard against a hung child, not a measure of speed).
inline void RunScript(std::deque<Step>* steps, int guardMs) {
  auto* timer = new QTimer(QApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [steps] {
    if (!steps->empty() && steps->front().ready()) {
      Step step = std::move(steps->front());
      steps->pop_front();
      step.act();
    }
  });
  timer->start(kStepPollMs);
  QTimer::singleShot(guardMs, [] { Check(false, "script finished in time"); });
}

}  // namespace qttest
