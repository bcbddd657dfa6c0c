// Thread code the backends share: detached threads, delays, and work on a worker while the windows are served.
#pragma once

#include <atomic>
#include <functional>

namespace platform::common {

// Starts a detached thread that nobody joins; false when the system starts
// no thread, and the work is then dropped without being run.
bool StartDetachedThread(std::function<void()> work);

// Waits the given milliseconds on the calling thread; returns at once for 0
// or less.
void SleepFor(int milliseconds);

// Runs `work` to its end on a thread of its own while the calling thread
// runs `serve`, which is given a flag set once the work has ended and must
// return soon after. `wake`, run on the worker right after the work, rouses
// a `serve` that sleeps until its window system has news. The worker is
// joined before this returns, so the three may reach the caller's locals.
// When no thread can be started, `work` runs on the calling thread and
// neither `wake` nor `serve` is called.
void RunOnWorkerServing(const std::function<void()>& work, const std::function<void()>& wake,
                        const std::function<void(const std::atomic<bool>& done)>& serve);

}  // namespace platform::common
