// The scripted, deterministic backend of the windowing layer that the tests run the program on.
#include "platform/fake/fake_platform.h"

#include "platform/common/worker_threads.h"
#include "platform/window_placement.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace fake {
namespace {

// Plays the windowing layer for tests: each call is checked for its thread, logged into calls or a
// specific record, and answered from scripted queues (events, requester and message-box answers)
// or public settings. A simulated clock, m_now, moves only through Delay, AdvanceTime and
// FlushPosted, and changes posted by RunOnUiThread wait in m_posted until ApplyDue reaches their
// due time. StartThread and RunKeepingPainted run their work inline but raise depth counters, so
// CheckOnUiThread can stop the process when that work touches windows. RunUntilEnd carries the
// program on a detached thread, so that EndProcess can park it forever while the test's thread
// collects the exit code.
constexpr std::size_t kBytesPerPixel = 4;

// A run of the program under RunUntilEnd, shared by the test's thread and
// the program's until both are done with it.
struct ProgramRun {
  std::mutex mutex;
  std::condition_variable finished;
  // Set either by EndProcess or by the program's body returning or throwing; the test's thread
  // waits for it under mutex.
  bool done = false;
  // Stays empty when the body returns without calling EndProcess.
  std::optional<int> exitCode;
  // Holds whatever the body threw, for RunUntilEnd to rethrow on the test's thread.
  std::exception_ptr failure;
};

// Counts a call's depth in a kind of work for as long as it lasts.
class Inside {
 public:
  // The destructor undoes the increment even when the work throws, so nested runs stack and unwind
  // to the right depth.
  explicit Inside(int& depth) : m_depth(depth) { ++m_depth; }
  ~Inside() { --m_depth; }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

 private:
  int& m_depth;
};

// The run whose program this thread carries; none on a test's own thread.
thread_local std::shared_ptr<ProgramRun> t_run;

// The exit code of a test program stopped for a broken contract. It ends
// without abort(), which on Windows may wait on a dialogue of its own.
constexpr int kBrokenContractExit = 70;

// fflush(nullptr) flushes every stdio stream first, because _Exit ends the process without
// flushing buffers or running atexit handlers.
[[noreturn]] void BrokenContract(const std::string& what) {
  std::fprintf(stderr, "fake platform: the program broke the platform contract: %s\n", what.c_str());
  std::fflush(nullptr);
  std::_Exit(kBrokenContractExit);
}

// The folder a requester answer lies in, taken in the start folder when
// the answer is relative.
std::filesystem::path FolderOfAnswer(const std::string& answer, const std::string& startPath) {
  const auto asPath = [](const std::string& text) {
    // Built from a u8string so the answer's bytes are taken as UTF-8 instead of the narrow locale
    // encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  };
  std::filesystem::path chosen = asPath(answer);
  if (chosen.is_relative()) {
    std::filesystem::path start = asPath(startPath);
    // Example: start "/docs/a.txt" has a filename, so its parent "/docs" is used and answer
    // "out/x.png" lies in "/docs/out"; a start "/docs/" has no filename and is used as it is.
    chosen = (start.has_filename() ? start.parent_path() : start) / chosen;
  }
  return chosen.parent_path();
}

}  // namespace

FakePlatform::FakePlatform() = default;
FakePlatform::~FakePlatform() = default;

void FakePlatform::Log(std::string line) { calls.push_back(std::move(line)); }

void FakePlatform::CheckOnUiThread(const char* call) const {
  // Checked first: a posted change may make windowing calls even while thread work is running,
  // because StartThread clears this depth for its own work.
  if (m_applyingChange > 0) return;  // a posted change runs on the user-interface thread
  if (m_threadWork > 0) BrokenContract(std::string(call) + " called from a thread started by StartThread");
  if (m_keepPaintedWork > 0) BrokenContract(std::string(call) + " called from the work of RunKeepingPainted");
}

void FakePlatform::PushEvent(platform::Event event) { m_events.push_back(event); }

const GadgetRecord& FakePlatform::gadget(int number) const {
  auto it = gadgets.find(number);
  // Unlike the setters, which ignore an unknown number, this lookup throws, so a test naming a
  // missing gadget fails loudly.
  if (it == gadgets.end()) throw std::out_of_range("no gadget " + std::to_string(number));
  return it->second;
}

std::vector<const GadgetRecord*> FakePlatform::GadgetsOf(int window) const {
  std::vector<const GadgetRecord*> result;
  for (const auto& [number, record] : gadgets) {
    if (record.spec.window == window) result.push_back(&record);
  }
  // The map orders gadgets by number; sorting by creationIndex gives the order the program created
  // them in.
  std::sort(result.begin(), result.end(),
            [](auto* a, auto* b) { return a->creationIndex < b->creationIndex; });
  return result;
}

void FakePlatform::ApplyDue(long long untilMs) {
  for (;;) {
    std::function<void()> change;
    {
      std::lock_guard lock(m_mutex);
      // Earliest due first; equal due times keep the order they were posted in, by sequence.
      auto due = std::min_element(m_posted.begin(), m_posted.end(), [](auto& a, auto& b) {
        return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.sequence < b.sequence;
      });
      if (due == m_posted.end() || due->dueMs > untilMs) return;
      // The clock only moves forward: a change due before m_now runs at the present time.
      if (due->dueMs > m_now) m_now = due->dueMs;
      change = std::move(due->change);
      // The lock is released before the change runs, so a change may post further changes
      // (RunOnUiThread takes the same non-recursive mutex); the loop rescans, so one due within
      // untilMs also runs in this call.
      m_posted.erase(due);
    }
    const Inside applying(m_applyingChange);
    change();
  }
}

void FakePlatform::AdvanceTime(long long milliseconds) {
  // Example: m_now 100, AdvanceTime(500) runs each change due by 600 at its due time, then sets
  // m_now to 600 even when nothing was due.
  long long target = m_now + milliseconds;
  ApplyDue(target);
  m_now = target;
}

// Runs every posted change, moving the clock to the latest due time among them.
void FakePlatform::FlushPosted() { ApplyDue(std::numeric_limits<long long>::max()); }

bool FakePlatform::OpenWindow(const platform::WindowSpec& spec) {
  CheckOnUiThread("OpenWindow");
  // Logged before any refusal, so calls shows attempts as well as successes.
  Log("OpenWindow " + std::to_string(spec.number));
  if (spec.clientWidth <= 0 || spec.clientHeight <= 0) return false;
  if (failOpenWindow ||
      std::find(failWindows.begin(), failWindows.end(), spec.number) != failWindows.end()) {
    return false;
  }
  // Reopening a number first closes the old window, dropping its gadgets.
  CloseWindow(spec.number);
  WindowRecord record;
  record.spec = spec;
  record.open = true;
  record.outer = platform::PlaceWindow(spec, screen, available, WindowFrame(spec.style));
  windows[spec.number] = record;
  return true;
}

void FakePlatform::CloseWindow(int window) {
  CheckOnUiThread("CloseWindow");
  auto it = windows.find(window);
  if (it == windows.end() || !it->second.open) return;
  Log("CloseWindow " + std::to_string(window));
  it->second.open = false;
  // The window's record stays with open false, but its gadgets are erased, so later gadget calls
  // on them do nothing.
  std::erase_if(gadgets, [window](const auto& entry) { return entry.second.spec.window == window; });
}

bool FakePlatform::IsWindowOpen(int window) const {
  CheckOnUiThread("IsWindowOpen");
  auto it = windows.find(window);
  return it != windows.end() && it->second.open;
}

void FakePlatform::ShowWindowAgain(int window) {
  CheckOnUiThread("ShowWindowAgain");
  Log("ShowWindowAgain " + std::to_string(window));
  if (IsWindowOpen(window)) windows[window].showAgainCount++;
}

void FakePlatform::SetWindowColour(int window, platform::Colour background) {
  CheckOnUiThread("SetWindowColour");
  Log("SetWindowColour " + std::to_string(window));
  if (IsWindowOpen(window)) windows[window].background = background;
}

platform::ScreenRect FakePlatform::ScreenArea() const {
  CheckOnUiThread("ScreenArea");
  return screen;
}

platform::ScreenRect FakePlatform::AvailableScreenArea() const {
  CheckOnUiThread("AvailableScreenArea");
  return available;
}

platform::FrameExtents FakePlatform::WindowFrame(unsigned style) const {
  CheckOnUiThread("WindowFrame");
  // Popup windows get an all-zero frame; every other style gets the test's titledFrame.
  return (style & platform::kPopup) ? platform::FrameExtents{} : titledFrame;
}

void FakePlatform::AcceptFileDrops(int window) {
  CheckOnUiThread("AcceptFileDrops");
  Log("AcceptFileDrops " + std::to_string(window));
  if (IsWindowOpen(window)) windows[window].acceptsDrops = true;
}

bool FakePlatform::CreateImage(int number, const platform::Pixmap& pixmap) {
  CheckOnUiThread("CreateImage");
  Log("CreateImage " + std::to_string(number));
  if (pixmap.width <= 0 || pixmap.height <= 0) return false;
  if (pixmap.width > platform::kMaxPictureSide || pixmap.height > platform::kMaxPictureSide) return false;
  // Sides are multiplied in size_t rather than int; a 2 by 3 picture needs exactly 24 bytes, any
  // other length is refused.
  if (pixmap.rgba.size() != static_cast<std::size_t>(pixmap.width) * static_cast<std::size_t>(pixmap.height) *
                                kBytesPerPixel) {
    return false;
  }
  images[number] = pixmap;
  return true;
}

bool FakePlatform::CreateGadget(const platform::GadgetSpec& spec) {
  CheckOnUiThread("CreateGadget");
  Log("CreateGadget " + std::to_string(spec.number));
  if (!IsWindowOpen(spec.window)) return false;
  GadgetRecord record;
  record.spec = spec;
  // A single counter over all windows, never reused, so GadgetsOf can order by creation.
  record.creationIndex = m_creationCounter++;
  record.text = spec.text;
  gadgets[spec.number] = record;
  return true;
}

bool FakePlatform::GadgetExists(int gadget) const {
  CheckOnUiThread("GadgetExists");
  return gadgets.count(gadget) != 0;
}

void FakePlatform::SetGadgetText(int gadget, const std::string& text) {
  CheckOnUiThread("SetGadgetText");
  auto it = gadgets.find(gadget);
  if (it == gadgets.end()) return;
  it->second.text = text;
  // Text changes are not logged in calls but kept with the simulated time they happened at.
  textChanges.push_back({m_now, gadget, text});
}

std::string FakePlatform::GetGadgetText(int gadget) const {
  CheckOnUiThread("GetGadgetText");
  auto it = gadgets.find(gadget);
  return it == gadgets.end() ? std::string() : it->second.text;
}

void FakePlatform::SetGadgetFont(int gadget, int font) {
  CheckOnUiThread("SetGadgetFont");
  auto it = gadgets.find(gadget);
  // A font is applied only when LoadFont has stored that number.
  if (it != gadgets.end() && fonts.count(font) != 0) it->second.font = font;
}

void FakePlatform::SetGadgetColours(int gadget, platform::Colour text, platform::Colour background) {
  CheckOnUiThread("SetGadgetColours");
  Log("SetGadgetColours " + std::to_string(gadget));
  auto it = gadgets.find(gadget);
  if (it == gadgets.end()) return;
  it->second.textColour = text;
  it->second.backgroundColour = background;
}

void FakePlatform::SetGadgetHidden(int gadget, bool hidden) {
  CheckOnUiThread("SetGadgetHidden");
  Log(std::string(hidden ? "Hide " : "Show ") + std::to_string(gadget));
  auto it = gadgets.find(gadget);
  if (it != gadgets.end()) it->second.hidden = hidden;
}

void FakePlatform::MoveGadget(int gadget, int x, int y, int width, int height) {
  CheckOnUiThread("MoveGadget");
  auto it = gadgets.find(gadget);
  if (it == gadgets.end()) return;
  it->second.spec.x = x;
  it->second.spec.y = y;
  it->second.spec.width = width;
  it->second.spec.height = height;
}

void FakePlatform::SetGadgetToolTip(int gadget, const std::string& text) {
  CheckOnUiThread("SetGadgetToolTip");
  auto it = gadgets.find(gadget);
  if (it != gadgets.end()) it->second.toolTip = text;
}

int FakePlatform::AddBalloonTip(int window, int gadget, const std::string& text, int maxWidth) {
  CheckOnUiThread("AddBalloonTip");
  Log("AddBalloonTip " + std::to_string(window) + " " + std::to_string(gadget));
  auto it = gadgets.find(gadget);
  if (!IsWindowOpen(window) || it == gadgets.end()) return 0;
  it->second.balloonTip = text;
  it->second.balloonWidth = maxWidth;
  // Tip numbers start at 1, leaving 0 as the refusal answer.
  return ++m_tipCounter;
}

bool FakePlatform::LoadFont(int number, const platform::FontSpec& spec) {
  CheckOnUiThread("LoadFont");
  Log("LoadFont " + std::to_string(number));
  if (spec.face.empty() || spec.pointSize <= 0) return false;
  fonts[number] = spec;
  return true;
}

platform::Event FakePlatform::WaitEvent() {
  CheckOnUiThread("WaitEvent");
  // Posted changes are applied first, which moves the clock to their latest due time, before the
  // next scripted event is taken.
  FlushPosted();
  if (m_events.empty() && onIdle) onIdle();
  // An exhausted script ends the program's event loop by this exception, after onIdle had its
  // chance to push more events.
  if (m_events.empty()) throw ScriptExhausted{};
  platform::Event event = m_events.front();
  m_events.pop_front();
  return event;
}

void FakePlatform::RunKeepingPainted(std::function<void()> work) {
  CheckOnUiThread("RunKeepingPainted");
  std::vector<int> open;
  // The map lists open windows in ascending number, which fixes the order in the logged line and
  // in paintedRuns.
  for (const auto& [number, record] : windows) {
    if (record.open) open.push_back(number);
  }
  std::string line = "RunKeepingPainted";
  for (int number : open) line += " " + std::to_string(number);
  Log(line);
  paintedRuns.push_back(open);
  if (onKeepPainted) onKeepPainted();
  // The work runs inline on this thread; the raised depth makes any windowing call from it stop
  // the process.
  const Inside inside(m_keepPaintedWork);
  work();
}

void FakePlatform::RunCancellable(std::function<void()> work, std::atomic<bool>& cancel) {
  CheckOnUiThread("RunCancellable");
  ++cancellableRuns;
  const int afterMs = cancelAfterMs;
  std::thread user;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  if (afterMs >= 0) {
    user = std::thread([&] {
      std::unique_lock lock(mutex);
      // Waits in real time, not simulated time: if the work has not finished within cancelAfterMs
      // the flag is set; 0 sets it at once, and a negative value starts no such thread.
      if (!ended.wait_for(lock, std::chrono::milliseconds(afterMs), [&] { return done; })) cancel = true;
    });
  }
  RunKeepingPainted(std::move(work));
  {
    std::lock_guard lock(mutex);
    // Set under the mutex so the waiting thread cannot miss it; the join is needed because that
    // thread refers to these locals.
    done = true;
  }
  ended.notify_all();
  if (user.joinable()) user.join();
}

void FakePlatform::SetPlatformLanguage(const std::string& languageCode) {
  CheckOnUiThread("SetPlatformLanguage");
  Log("SetPlatformLanguage " + languageCode);
  platformLanguage = languageCode;
}

std::string FakePlatform::FileRequester(const platform::RequesterSpec& spec) {
  CheckOnUiThread("FileRequester");
  Log("FileRequester " + spec.title);
  requesters.push_back(spec);
  if (onRequester) onRequester(spec);
  while (!requesterAnswers.empty()) {
    std::string answer = requesterAnswers.front();
    requesterAnswers.pop_front();
    // An empty scripted answer stands for a cancelled requester; an exhausted queue also answers
    // empty.
    if (answer.empty()) return {};
    std::error_code error;
    if (std::filesystem::is_directory(FolderOfAnswer(answer, spec.startPath), error)) return answer;
    // The answer is dropped and the next one tried, so a test can script a wrong folder followed
    // by a good one.
    refusedAnswers.push_back(answer);  // the real requesters say why and stay open
  }
  return {};
}

int FakePlatform::ShowMessageBox(const std::string& title, const std::string& text, unsigned type) {
  CheckOnUiThread("ShowMessageBox");
  Log("ShowMessageBox " + title);
  MessageBoxCall call{title, text, type};
  messageBoxes.push_back(call);
  if (onMessageBox) onMessageBox(call);
  if (messageBoxAnswers.empty()) {
    // With nothing scripted, a Yes/No box answers No and every other box answers OK.
    return (type & platform::kMbButtonMask) == platform::kMbYesNo ? platform::kAnswerNo : platform::kAnswerOk;
  }
  int answer = messageBoxAnswers.front();
  messageBoxAnswers.pop_front();
  return answer;
}

std::optional<std::string> FakePlatform::GetClipboardText() {
  CheckOnUiThread("GetClipboardText");
  return clipboard;
}

bool FakePlatform::SetClipboardText(const std::string& text) {
  CheckOnUiThread("SetClipboardText");
  Log("SetClipboardText");
  if (!clipboardWritable) return false;
  clipboard = text;
  return true;
}

void FakePlatform::RunOnUiThread(std::function<void()> change) {
  std::lock_guard lock(m_mutex);
  // Not checked for its thread, since workers post here: a change posted from StartThread's work
  // is due at that worker's clock, otherwise at now.
  long long due = m_workerClock ? *m_workerClock : m_now;
  m_posted.push_back({due, m_sequence++, std::move(change)});
}

bool FakePlatform::StartThread(std::function<void()> work) {
  Log("StartThread");
  if (failThreads) return false;
  ++threadsStarted;
  // The outer worker clock is saved so a nested StartThread restores it afterwards.
  std::optional<long long> outer = m_workerClock;
  // Example: m_now 1000, the work delays 300 and posts a change, which is due at 1300 while m_now
  // stays 1000 until ApplyDue reaches it.
  m_workerClock = m_now;
  {
    const Inside inside(m_threadWork);
    // The thread's calls are not those of a change that started it.
    const int applying = std::exchange(m_applyingChange, 0);
    // The work runs to its end before StartThread returns, so a test sees its effects
    // deterministically.
    work();
    m_applyingChange = applying;
  }
  m_workerClock = outer;
  return true;
}

void FakePlatform::Delay(int milliseconds) {
  if (m_workerClock) {
    *m_workerClock += milliseconds;
    return;
  }
  delays.push_back(milliseconds);
  // A delay on the user-interface thread is recorded and applies every change that falls due
  // during it.
  AdvanceTime(milliseconds);
}

// The program's thread stops here for good, as the process would end:
// nothing after this runs and nothing is unwound.
void FakePlatform::EndProcess(int exitCode) {
  CheckOnUiThread("EndProcess");
  Log("EndProcess " + std::to_string(exitCode));
  const std::shared_ptr<ProgramRun> run = t_run;
  if (run == nullptr) BrokenContract("EndProcess outside RunUntilEnd, which would end the tests");
  {
    std::lock_guard lock(run->mutex);
    run->exitCode = exitCode;
    run->done = true;
    run->finished.notify_all();
  }
  // Parks the program's detached thread for good, so nothing after EndProcess runs while
  // RunUntilEnd returns the exit code.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

// Stands for the user typing: the text changes without a thread check and without an entry in
// textChanges.
void FakePlatform::UserEdits(int gadget, const std::string& text) {
  auto it = gadgets.find(gadget);
  if (it != gadgets.end()) it->second.text = text;
}

std::optional<int> RunUntilEnd(const std::function<void()>& body) {
  const auto run = std::make_shared<ProgramRun>();
  // The run is shared by pointer so it outlives whichever thread finishes with it last, including
  // a thread parked in EndProcess.
  const bool started = platform::common::StartDetachedThread([run, &body] {
    t_run = run;
    std::exception_ptr failure;
    try {
      body();
    } catch (...) {
      failure = std::current_exception();
    }
    // Cleared before reporting done, so no later call on this thread finds a finished run.
    t_run.reset();
    std::lock_guard lock(run->mutex);
    run->failure = failure;
    run->done = true;
    run->finished.notify_all();
  });
  // Without a thread the body never runs, and waiting on done would hang the tests.
  if (!started) BrokenContract("no thread could be started for the program");
  std::unique_lock lock(run->mutex);
  run->finished.wait(lock, [&run] { return run->done; });
  // A throw from the program surfaces on the test's thread; a body that simply returned gives an
  // empty exit code.
  if (run->failure) std::rethrow_exception(run->failure);
  return run->exitCode;
}

}  // namespace fake
