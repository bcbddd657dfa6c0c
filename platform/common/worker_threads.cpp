// Thread starts and delays on the standard library's threads.
#include "platform/common/worker_threads.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::common {

// Runs work on standard library threads and sleeps: a detached start reports a failed start as
// false, a delay skips non-positive times, and RunOnWorkerServing keeps the caller serving its
// windows until a joined worker ends.
bool StartDetachedThread(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void SleepFor(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void RunOnWorkerServing(const std::function<void()>& work, const std::function<void()>& wake,
                        const std::function<void(const std::atomic<bool>& done)>& serve) {
  std::atomic<bool> done{false};
  std::thread worker;
  try {
    worker = std::thread([&work, &wake, &done] {
      work();
      done.store(true);
      wake();
    });
  } catch (const std::system_error&) {
    // No worker exists to set done, so the work runs inline and serve is skipped rather than
    // waiting on a flag nothing would set.
    work();
    return;
  }
  serve(done);
  worker.join();
}

}  // namespace platform::common
