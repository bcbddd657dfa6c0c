// Cutting a line into pieces of one visual line: units, widths, and the fit and fill rules.
#include "platform/qt/line_pieces.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::qt {
namespace {

// A room narrower than this many average characters is no laid-out editor's.
constexpr qreal kLeastRoomChars = 20;
// The line taken in its place.
constexpr qreal kStandInRoomChars = 80;
// The margin between the room and the widest piece counted as one line: a
// part of the room, at least a few pixels, for kerning and shaping (summed
// advances were found wider than the laid-out text, by up to 5% in heavily
// kerned capitals, never narrower; the margin covers the other way).
constexpr qreal kMarginPercent = 1;
constexpr qreal kLeastMarginPixels = 2;
// The slack, in average characters, below that limit and below the target.
constexpr qreal kSlackChars = 1.5;
constexpr qreal kTabStopChars = 8;  // where the editor has no tab stop distance

constexpr char16_t kLineSeparator = 0x2028;

bool IsSpace(QChar c) { return c == u' '; }
bool IsTab(QChar c) { return c == u'\t'; }
bool IsSeparator(QChar c) { return c.unicode() == kLineSeparator; }
bool IsWordChar(QChar c) { return !IsSpace(c) && !IsTab(c) && !IsSeparator(c); }

int CharLength(QStringView line, int at) {
  return at + 1 < line.size() && line[at].isHighSurrogate() && line[at + 1].isLowSurrogate() ? 2 : 1;
}

// Whether a cut may fall just before `at`: not inside a surrogate pair, not
// before a mark that belongs to the character before it, not after a joiner.
bool MayCutBefore(QStringView line, int at) {
  if (at <= 0 || at >= line.size()) return true;
  if (line[at].isLowSurrogate() || line[at].isMark()) return false;
  return line[at - 1].unicode() != 0x200D;
}

}  // namespace

LinePieces::LinePieces(const QFont& font, qreal room, qreal tabStop)
    : m_metrics(font), m_basic(0x10000, -1.0f) {
  const qreal average = std::max<qreal>(1.0, m_metrics.averageCharWidth());
  m_room = room < kLeastRoomChars * average ? kStandInRoomChars * average : room;
  m_tabStop = tabStop > 0 ? tabStop : kTabStopChars * average;
  m_limit = m_room - std::max(kLeastMarginPixels, m_room * kMarginPercent / 100);
  m_slack = kSlackChars * average;
  m_target = m_limit - m_slack;
}

qreal LinePieces::Advance(QStringView line, int at) const {
  if (CharLength(line, at) == 2) {
    const char32_t code = QChar::surrogateToUcs4(line[at], line[at + 1]);
    const auto found = m_supplementary.constFind(code);
    if (found != m_supplementary.constEnd()) return *found;
    const qreal width = m_metrics.horizontalAdvance(line.mid(at, 2).toString());
    m_supplementary.insert(code, width);
    return width;
  }
  float& width = m_basic[line[at].unicode()];
  if (width < 0) width = static_cast<float>(m_metrics.horizontalAdvance(line[at]));
  return width;
}

qreal LinePieces::TabAdvance(qreal x) const { return (std::floor(x / m_tabStop) + 1) * m_tabStop - x; }

LinePieces::Unit LinePieces::Measure(QStringView line, int at, int bound, qreal x, qreal enough) const {
  if (IsTab(line[at])) return {at + 1, TabAdvance(x), true};
  if (IsSeparator(line[at])) return {at + 1, 0, true};
  Unit unit{at, 0, true};
  if (IsSpace(line[at])) {
    while (unit.end < bound && IsSpace(line[unit.end])) unit.width += Advance(line, unit.end++);
    return unit;
  }
  while (unit.end < bound && !IsSpace(line[unit.end]) && !IsTab(line[unit.end]) && !IsSeparator(line[unit.end])) {
    unit.width += Advance(line, unit.end);
    unit.end += CharLength(line, unit.end);
    if (unit.width > enough) {
      unit.whole = false;
      break;
    }
  }
  return unit;
}

int LinePieces::CutInside(QStringView line, int at, int bound, qreal width, bool atLeastOne) const {
  qreal used = 0;
  int cut = at;
  while (cut < bound) {
    const qreal next = Advance(line, cut);
    if (used + next > width && (cut > at || !atLeastOne) && MayCutBefore(line, cut)) break;
    used += next;
    cut += CharLength(line, cut);
  }
  while (cut < line.size() && !MayCutBefore(line, cut)) ++cut;
  return cut;
}

int LinePieces::FillEnd(QStringView line, int start, int from) const {
  const int size = static_cast<int>(line.size());
  const int bound = std::min(size, start + kMaxPieceChars);
  qreal x = 0;
  int at = start;
  while (at < from) {  // what the piece holds already is kept whole
    const Unit unit = Measure(line, at, from, x, std::numeric_limits<qreal>::max());
    x = IsSeparator(line[at]) ? 0 : x + unit.width;
    at = unit.end;
  }
  while (at < size) {
    if (at >= bound) return at;  // the longest piece
    const Unit unit = Measure(line, at, bound, x, m_target - x);
    if (IsSeparator(line[at])) {
      x = 0;
    } else if (IsSpace(line[at])) {
      x += unit.width;  // spaces hang past the edge
    } else if (unit.whole && (unit.end < bound || bound == size) && x + unit.width <= m_target) {
      x += unit.width;
    } else if (at > start && IsWordChar(line[at - 1])) {
      return CutInside(line, at, bound, m_target - x, false);  // more of a word cut at the line's end
    } else if (x > 0) {
      return at;  // the wrap: before the word
    } else {
      return CutInside(line, at, bound, m_target, true);  // a word longer than a line
    }
    at = unit.end;
  }
  return size;
}

int LinePieces::FitEnd(QStringView line, int start, int end) const {
  qreal x = 0;
  for (int at = start; at < end;) {
    const Unit unit = Measure(line, at, end, x, m_limit - x);
    if (IsSeparator(line[at])) {
      x = 0;
    } else if (!IsSpace(line[at]) && (!unit.whole || x + unit.width > m_limit)) {
      return x > 0 ? at : CutInside(line, at, end, m_limit, true);
    } else {
      x += unit.width;
    }
    at = unit.end;
  }
  return end;
}

bool LinePieces::Fits(QStringView line, int start, int end) const {
  return end - start <= kMaxPieceChars && FitEnd(line, start, end) == end;
}

bool LinePieces::SplitsWord(QStringView line, int start, int end) const {
  if (end <= start || end >= line.size() || !IsWordChar(line[end - 1]) || !IsWordChar(line[end])) return false;
  int wordStart = end - 1;
  while (wordStart > start && IsWordChar(line[wordStart - 1])) --wordStart;
  const bool startsVisualLine = wordStart == start || IsSeparator(line[wordStart - 1]);
  return !startsVisualLine;
}

int LinePieces::MendedEnd(QStringView line, int start, int end) const {
  if (!Fits(line, start, end)) return FitEnd(line, start, end);
  if (Full(line, start, end)) return end;
  return FillEnd(line, start, SplitsWord(line, start, end) ? start : end);
}

bool LinePieces::Full(QStringView line, int start, int end) const {
  const int size = static_cast<int>(line.size());
  if (end >= size) return true;
  if (IsSeparator(line[end]) || SplitsWord(line, start, end)) return false;
  qreal x = 0;
  for (int at = start; at < end;) {
    const Unit unit = Measure(line, at, end, x, std::numeric_limits<qreal>::max());
    x = IsSeparator(line[at]) ? 0 : x + unit.width;
    at = unit.end;
  }
  const qreal threshold = m_target - m_slack;
  // A piece cut inside a word longer than a line is full when the word's
  // next character would not fit.
  if (IsWordChar(line[end - 1]) && IsWordChar(line[end])) return x + Advance(line, end) > threshold;
  // Else what would come next on the line: the blanks there, then the word or tab after them.
  int at = end;
  if (IsSpace(line[at])) {
    const Unit spaces = Measure(line, at, size, x, 0);
    x += spaces.width;
    at = spaces.end;
  }
  if (at >= size || IsSeparator(line[at])) return false;
  const Unit next = Measure(line, at, size, x, threshold - x);
  return !next.whole || x + next.width > threshold;
}

}  // namespace platform::qt
