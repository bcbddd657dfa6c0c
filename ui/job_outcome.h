// What a job of the main window ended with, for the loop that started it.
#pragma once

#include <string>
#include <utility>

namespace ui {

// A job reports to the user itself (boxes, status line) and then tells the
// loop how it ended; only EndProgram asks the loop to do something.
struct JobOutcome {
  enum class Kind {
    Done,        // the work completed
    Cancelled,   // the user stopped it (a requester cancelled, a No answered)
    Failed,      // it could not be done; `cause` says why, as the user was told
    EndProgram,  // the program must end (a text too large to convert)
  };
  Kind kind = Kind::Done;
  std::string cause;

  static JobOutcome Completed() { return {Kind::Done, {}}; }
  static JobOutcome Cancel() { return {Kind::Cancelled, {}}; }
  static JobOutcome Failure(std::string why) { return {Kind::Failed, std::move(why)}; }
  static JobOutcome End() { return {Kind::EndProgram, {}}; }
  friend bool operator==(const JobOutcome&, const JobOutcome&) = default;
};

}  // namespace ui
