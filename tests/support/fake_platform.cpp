// A scripted, deterministic backend of the windowing layer for tests.
#include "tests/support/fake_platform.h"

#include "platform/window_placement.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fake {

FakePlatform::FakePlatform() = default;
FakePlatform::~FakePlatform() = default;

// calls keeps every logged operation in order, for tests to compare.
void FakePlatform::Log(std::string line) { calls.push_back(std::move(line)); }

// WaitEvent hands these out first in, first out.
void FakePlatform::PushEvent(platform::Event event) { m_events.push_back(event); }

const GadgetRecord& FakePlatform::gadget(int number) const {
  auto it = gadgets.find(number);
  if (it == gadgets.end()) throw std::out_of_range("no gadget " + std::to_string(number));
  return it->second;
}

// The map orders by number, so sorting by creationIndex gives creation order, which the probe uses
// for tab order and stacking.
std::vector<const GadgetRecord*> FakePlatform::GadgetsOf(int window) const {
  std::vector<const GadgetRecord*> result;
  for (const auto& [number, record] : gadgets) {
    if (record.spec.window == window) result.push_back(&record);
  }
  std::sort(result.begin(), result.end(),
            [](auto* a, auto* b) { return a->creationIndex < b->creationIndex; });
  return result;
}

// Runs posted changes earliest due first, with ties in posting order, until none is due at or
// before untilMs. The clock moves forward to each change's due time and never back. For changes
// due at 100, 50 and 50 with untilMs 60, the two 50s run in posting order and the 100 stays.
void FakePlatform::ApplyDue(long long untilMs) {
  for (;;) {
    std::function<void()> change;
    {
      std::lock_guard lock(m_mutex);
      auto due = std::min_element(m_posted.begin(), m_posted.end(), [](auto& a, auto& b) {
        return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.sequence < b.sequence;
      });
      if (due == m_posted.end() || due->dueMs > untilMs) return;
      if (due->dueMs > m_now) m_now = due->dueMs;
      // The change runs after the lock is released, so it can post further changes. Those are due
      // at m_now or later and are picked up by this same loop when they fall within untilMs.
      change = std::move(due->change);
      m_posted.erase(due);
    }
    change();
  }
}

// The clock ends at the target even when nothing was due. From 10, advancing 30 runs changes due
// up to 40 and leaves m_now at 40.
void FakePlatform::AdvanceTime(long long milliseconds) {
  long long target = m_now + milliseconds;
  ApplyDue(target);
  m_now = target;
}

// Also runs changes that other changes post; the clock ends at the latest due time that ran.
void FakePlatform::FlushPosted() { ApplyDue(std::numeric_limits<long long>::max()); }

bool FakePlatform::OpenWindow(const platform::WindowSpec& spec) {
  // Logged before the failure check, so refused opens still show in calls.
  Log("OpenWindow " + std::to_string(spec.number));
  if (failOpenWindow ||
      std::find(failWindows.begin(), failWindows.end(), spec.number) != failWindows.end()) {
    return false;
  }
  // Reopening a number first drops its old gadgets.
  CloseWindow(spec.number);
  WindowRecord record;
  record.spec = spec;
  record.open = true;
  record.outer = platform::PlaceWindow(spec, screen, available, WindowFrame(spec.style));
  windows[spec.number] = record;
  return true;
}

void FakePlatform::CloseWindow(int window) {
  auto it = windows.find(window);
  // An unknown or already closed window logs nothing. A closed window's record is kept with open
  // false, and its gadgets are erased.
  if (it == windows.end() || !it->second.open) return;
  Log("CloseWindow " + std::to_string(window));
  it->second.open = false;
  std::erase_if(gadgets, [window](const auto& entry) { return entry.second.spec.window == window; });
}

bool FakePlatform::IsWindowOpen(int window) const {
  auto it = windows.find(window);
  return it != windows.end() && it->second.open;
}

void FakePlatform::ShowWindowAgain(int window) {
  Log("ShowWindowAgain " + std::to_string(window));
  if (IsWindowOpen(window)) windows[window].showAgainCount++;
}

void FakePlatform::SetWindowColour(int window, platform::Colour background) {
  Log("SetWindowColour " + std::to_string(window));
  if (IsWindowOpen(window)) windows[window].background = background;
}

platform::FrameExtents FakePlatform::WindowFrame(unsigned style) const {
  // Popup windows have no frame; every other style gets titledFrame.
  return (style & platform::kPopup) ? platform::FrameExtents{} : titledFrame;
}

void FakePlatform::AcceptFileDrops(int window) {
  Log("AcceptFileDrops " + std::to_string(window));
  if (IsWindowOpen(window)) windows[window].acceptsDrops = true;
}

bool FakePlatform::CreateImage(int number, const platform::Pixmap& pixmap) {
  Log("CreateImage " + std::to_string(number));
  // rgba must hold exactly four bytes per pixel; a 2×3 pixmap needs 24.
  if (pixmap.width <= 0 || pixmap.height <= 0 ||
      pixmap.rgba.size() != static_cast<size_t>(pixmap.width) * pixmap.height * 4) {
    return false;
  }
  images[number] = pixmap;
  return true;
}

bool FakePlatform::CreateGadget(const platform::GadgetSpec& spec) {
  Log("CreateGadget " + std::to_string(spec.number));
  if (!IsWindowOpen(spec.window)) return false;
  GadgetRecord record;
  record.spec = spec;
  // Recreating a number replaces its record, and the new index puts it last in creation order.
  record.creationIndex = m_creationCounter++;
  record.text = spec.text;
  gadgets[spec.number] = record;
  return true;
}

bool FakePlatform::GadgetExists(int gadget) const { return gadgets.count(gadget) != 0; }

void FakePlatform::SetGadgetText(int gadget, const std::string& text) {
  auto it = gadgets.find(gadget);
  if (it == gadgets.end()) return;
  it->second.text = text;
  // textChanges records only program-set text, stamped with the fake clock; UserEdits adds nothing
  // here.
  textChanges.push_back({m_now, gadget, text});
}

std::string FakePlatform::GetGadgetText(int gadget) const {
  auto it = gadgets.find(gadget);
  return it == gadgets.end() ? std::string() : it->second.text;
}

void FakePlatform::SetGadgetFont(int gadget, int font) {
  auto it = gadgets.find(gadget);
  if (it != gadgets.end()) it->second.font = font;
}

void FakePlatform::SetGadgetColours(int gadget, platform::Colour text, platform::Colour background) {
  Log("SetGadgetColours " + std::to_string(gadget));
  auto it = gadgets.find(gadget);
  if (it == gadgets.end()) return;
  it->second.textColour = text;
  it->second.backgroundColour = background;
}

void FakePlatform::SetGadgetHidden(int gadget, bool hidden) {
  Log(std::string(hidden ? "Hide " : "Show ") + std::to_string(gadget));
  auto it = gadgets.find(gadget);
  if (it != gadgets.end()) it->second.hidden = hidden;
}

void FakePlatform::MoveGadget(int gadget, int x, int y, int width, int height) {
  auto it = gadgets.find(gadget);
  if (it == gadgets.end()) return;
  it->second.spec.x = x;
  it->second.spec.y = y;
  it->second.spec.width = width;
  it->second.spec.height = height;
}

void FakePlatform::SetGadgetToolTip(int gadget, const std::string& text) {
  auto it = gadgets.find(gadget);
  if (it != gadgets.end()) it->second.toolTip = text;
}

int FakePlatform::AddBalloonTip(int window, int gadget, const std::string& text, int maxWidth) {
  Log("AddBalloonTip " + std::to_string(window) + " " + std::to_string(gadget));
  auto it = gadgets.find(gadget);
  if (!IsWindowOpen(window) || it == gadgets.end()) return 0;
  it->second.balloonTip = text;
  it->second.balloonWidth = maxWidth;
  // 0 means failure; successful tips are numbered from 1 upward.
  return ++m_tipCounter;
}

bool FakePlatform::LoadFont(int number, const platform::FontSpec& spec) {
  Log("LoadFont " + std::to_string(number));
  fonts[number] = spec;
  return true;
}

// Posted changes run first. onIdle gets one chance to push events, and an empty script then throws
// ScriptExhausted to end the test's event loop.
platform::Event FakePlatform::WaitEvent() {
  FlushPosted();
  if (m_events.empty() && onIdle) onIdle();
  if (m_events.empty()) throw ScriptExhausted{};
  platform::Event event = m_events.front();
  m_events.pop_front();
  return event;
}

void FakePlatform::RunKeepingPainted(std::function<void()> work) {
  std::vector<int> open;
  for (const auto& [number, record] : windows) {
    if (record.open) open.push_back(number);
  }
  std::string line = "RunKeepingPainted";
  for (int number : open) line += " " + std::to_string(number);
  Log(line);
  // The open windows are recorded, and onKeepPainted runs, before the work itself.
  paintedRuns.push_back(open);
  if (onKeepPainted) onKeepPainted();
  work();
}

void FakePlatform::RunCancellable(std::function<void()> work, std::atomic<bool>& cancel) {
  ++cancellableRuns;
  const int afterMs = cancelAfterMs;
  std::thread user;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  // A negative cancelAfterMs never cancels. Otherwise a watcher sets cancel if the work has not
  // finished within that many real milliseconds; with 0 it cancels almost at once.
  if (afterMs >= 0) {
    user = std::thread([&] {
      std::unique_lock lock(mutex);
      if (!ended.wait_for(lock, std::chrono::milliseconds(afterMs), [&] { return done; })) cancel = true;
    });
  }
  RunKeepingPainted(std::move(work));
  {
    // done is set under the mutex and the watcher is joined, so the thread never outlives the
    // locals it captured by reference.
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  if (user.joinable()) user.join();
}

void FakePlatform::SetPlatformLanguage(const std::string& languageCode) {
  Log("SetPlatformLanguage " + languageCode);
  platformLanguage = languageCode;
}

std::string FakePlatform::FileRequester(const platform::RequesterSpec& spec) {
  Log("FileRequester " + spec.title);
  requesters.push_back(spec);
  if (onRequester) onRequester(spec);
  // Answers are used in order; once they run out the requester returns empty, as if cancelled.
  if (requesterAnswers.empty()) return {};
  std::string answer = requesterAnswers.front();
  requesterAnswers.pop_front();
  return answer;
}

int FakePlatform::ShowMessageBox(const std::string& title, const std::string& text, unsigned type) {
  Log("ShowMessageBox " + title);
  MessageBoxCall call{title, text, type};
  messageBoxes.push_back(call);
  if (onMessageBox) onMessageBox(call);
  if (messageBoxAnswers.empty()) {
    // The low four bits of type pick the button set: a yes/no box defaults to No, every other box
    // to OK.
    return (type & 0x0F) == platform::kMbYesNo ? platform::kAnswerNo : platform::kAnswerOk;
  }
  int answer = messageBoxAnswers.front();
  messageBoxAnswers.pop_front();
  return answer;
}

std::optional<std::string> FakePlatform::GetClipboardText() { return clipboard; }

bool FakePlatform::SetClipboardText(const std::string& text) {
  Log("SetClipboardText");
  // When clipboardWritable is false, the clipboard keeps its old text.
  if (!clipboardWritable) return false;
  clipboard = text;
  return true;
}

void FakePlatform::RunOnUiThread(std::function<void()> change) {
  std::lock_guard lock(m_mutex);
  // Inside a started thread the change is due at that worker's clock; otherwise it is due now. The
  // sequence number orders changes with the same due time.
  long long due = m_workerClock ? *m_workerClock : m_now;
  m_posted.push_back({due, m_sequence++, std::move(change)});
}

// Work runs synchronously on the caller under a worker clock that starts at now. A Delay inside it
// moves only that clock, so at m_now 100 a 50 ms delay then a post gives a change due at 150,
// applied once time reaches it.
bool FakePlatform::StartThread(std::function<void()> work) {
  Log("StartThread");
  if (failThreads) return false;
  ++threadsStarted;
  // The outer clock is saved and restored, so a thread started inside another keeps its own time.
  std::optional<long long> outer = m_workerClock;
  m_workerClock = m_now;
  work();
  m_workerClock = outer;
  return true;
}

void FakePlatform::Delay(int milliseconds) {
  // Inside a worker only its clock moves; outside, the delay is recorded and time advances,
  // running changes that fall due.
  if (m_workerClock) {
    *m_workerClock += milliseconds;
    return;
  }
  delays.push_back(milliseconds);
  AdvanceTime(milliseconds);
}

void FakePlatform::EndProcess(int exitCode) {
  Log("EndProcess " + std::to_string(exitCode));
  // Unwinds to RunUntilEnd, so nothing after the call runs.
  throw ProgramEnded{exitCode};
}

void FakePlatform::UserEdits(int gadget, const std::string& text) {
  auto it = gadgets.find(gadget);
  // A user's edit changes the text without entering textChanges.
  if (it != gadgets.end()) it->second.text = text;
}

std::optional<int> RunUntilEnd(const std::function<void()>& body) {
  // Gives the exit code when the body ended through EndProcess, and nullopt when it returned.
  // Other exceptions pass through.
  try {
    body();
  } catch (const ProgramEnded& ended) {
    return ended.exitCode;
  }
  return std::nullopt;
}

}  // namespace fake
