// The status line of the main window, the progress window and the balloon tooltip.
#pragma once

#include <string>

#include "ui/numbers.h"
#include "ui/session.h"

namespace ui {

inline constexpr int kBalloonTipWidth = 180;
inline constexpr int kBlinkCycles = 5;
inline constexpr int kBlinkHalfPeriodMs = 150;

// Replaces the status line's text at once.
void SetStatusText(Session& session, const std::string& text);

// Starts a StatusBlinker worker for the text and returns at once: five
// times blank for 150 ms then the text for 150 ms, ending on the text. The
// worker keeps its own copy of the text, so any text will do, one that goes
// at once too. When no thread can be started the status line keeps what it
// shows and nothing is reported: the blink is a cue beside the job's own
// outcome, which does not depend on it.
void BlinkStatus(Session& session, const std::string& text);

// Opens the frameless "Please wait" window over the main window, below any
// message box; absent when it cannot open.
void OpenProgressWindow(Session& session);
// Closes it; harmless when it is not open.
void CloseProgressWindow(Session& session);

// Attaches a balloon tooltip 180 pixels wide; returns its handle.
int AddBalloonTip(Session& session, int window, int gadget, const std::string& text);

}  // namespace ui
