// Where the editor cuts a long line into pieces of one visual line each, and when a piece still is one.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringView>

#include <vector>

namespace platform::qt {

// The rules that cut a line into pieces that each fill one visual line of
// the editor, so that the pieces shown one under the other look as the
// line wrapped whole: a piece ends after the blanks that follow its last
// word (blanks hang past the edge, as in Qt's own layout), after a tab, or,
// in a word longer than a whole line, where the word stops fitting, never
// inside a surrogate pair nor before a combining mark. A line separator
// (U+2028) breaks the visual line inside a piece, as it does in Qt.
//
// Widths are sums of the characters' advances, which kerning and shaping
// make differ a little from the laid-out text: a new piece is filled to a
// target that leaves a margin below the room, and a piece counts as one
// line up to the room less that margin. Between the target and that limit
// lies the slack that lets a few characters be typed, or deleted, without
// moving anything into, or out of, the next piece.
class LinePieces {
 public:
  // No piece is longer than this many UTF-16 units, whatever the room.
  static constexpr int kMaxPieceChars = 4096;

  // `room`: the width of a visual line, in pixels; `tabStop`: the distance
  // between tab stops. A room of a few characters or less is taken as a
  // line of about eighty, so that an editor not yet laid out cuts no line
  // into thousands of pieces; it is cut again once it has its size.
  LinePieces(const QFont& font, qreal room, qreal tabStop);

  qreal room() const { return m_room; }

  // The end of a piece of `line` that starts at `start` (a visual line's
  // start) and holds at least [start, from): whole units are added while
  // they fit the target. Returns the line's end when all of it fits.
  int FillEnd(QStringView line, int start, int from) const;
  // The end of the longest part of [start, end) that is one visual line:
  // at a unit's end where one fits, else inside the first word.
  int FitEnd(QStringView line, int start, int end) const;
  // Whether [start, end) shows as one visual line (the line separators'
  // lines aside).
  bool Fits(QStringView line, int start, int end) const;
  // Whether the piece [start, end) looks ended by the wrap: the line ends
  // there, or what follows would not have fitted on its last visual line,
  // and it does not end inside a word that a whole line would hold.
  bool Full(QStringView line, int start, int end) const;
  // The end the piece [start, end) should have once the text in and after
  // it changed: `end` while it is one full visual line; else the most of it
  // that fits, or it filled from what follows.
  int MendedEnd(QStringView line, int start, int end) const;

 private:
  // The unit at `at` of a line (a run of spaces, a tab, a line separator or
  // a word) up to `bound`, starting at `x` on its visual line: its end and
  // width. A word is measured only until it is wider than `enough` (then
  // `whole` is false and `end` where it got so wide), so that a word of
  // megabytes costs what a line's width of it costs.
  struct Unit {
    int end = 0;
    qreal width = 0;
    bool whole = true;
  };
  Unit Measure(QStringView line, int at, int bound, qreal x, qreal enough) const;
  qreal Advance(QStringView line, int at) const;
  qreal TabAdvance(qreal x) const;
  // Where a word that starts (or goes on) at `at` is cut so that it takes
  // at most `width`, before `bound`; at least one character if asked.
  int CutInside(QStringView line, int at, int bound, qreal width, bool atLeastOne) const;
  // Whether `end` falls inside a word that does not start its visual line
  // in [start, end): no wrap puts a break there.
  bool SplitsWord(QStringView line, int start, int end) const;

  QFontMetricsF m_metrics;
  qreal m_room = 0;
  qreal m_tabStop = 0;
  qreal m_target = 0;  // a new piece is filled up to this
  qreal m_limit = 0;   // a piece up to this is one visual line
  qreal m_slack = 0;   // a piece is full while what follows would overrun target - slack
  mutable std::vector<float> m_basic;         // advances of the BMP characters, -1 unknown
  mutable QHash<char32_t, qreal> m_supplementary;
};

}  // namespace platform::qt
