// LongLineEditor: long lines kept as pieces of one visual line, mended after edits, joined on the way out.
#include "platform/qt/editor_widget.h"

#include "platform/qt/line_pieces.h"

#include <algorithm>
#include <vector>

#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace platform::qt {
namespace {

constexpr int kContinuationProperty = QTextFormat::UserProperty + 1;
// A change of the room smaller than this needs no new cut.
constexpr qreal kRoomTolerance = 0.5;

// The characters at which QTextCursor::insertText starts a new block.
bool IsBlockBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
         c == QChar(0xFDD1);
}

QTextBlockFormat PlainFormat(const QTextCursor& cursor) {
  QTextBlockFormat format = cursor.blockFormat();
  format.clearProperty(kContinuationProperty);
  return format;
}

QTextBlockFormat MarkedFormat(const QTextCursor& cursor) {
  QTextBlockFormat format = cursor.blockFormat();
  format.setProperty(kContinuationProperty, true);
  return format;
}

void AppendBlockText(QString& out, const QString& text) {
  for (QChar c : text) out.append(c == QChar::LineSeparator ? QChar(u'\n') : c);
}

// The ends of the pieces of `line` (the last one its end).
std::vector<int> CutLine(const LinePieces& rules, QStringView line) {
  std::vector<int> ends;
  const int size = static_cast<int>(line.size());
  for (int start = 0; start < size;) {
    start = rules.FillEnd(line, start, start);
    ends.push_back(start);
  }
  return ends;
}

// Inserts `line` cut at `ends` at the cursor: its first piece into the
// cursor's block, the others as marked blocks after it.
void InsertPieces(QTextCursor& cursor, QStringView line, const std::vector<int>& ends) {
  cursor.insertText(line.left(ends.empty() ? line.size() : ends.front()).toString());
  if (ends.size() < 2) return;
  cursor.insertBlock(MarkedFormat(cursor), cursor.charFormat());
  QString rest;
  rest.reserve(line.size() - ends.front() + static_cast<qsizetype>(ends.size()));
  for (std::size_t i = 1; i < ends.size(); ++i) {
    if (i > 1) rest.append(u'\n');
    rest.append(line.mid(ends[i - 1], ends[i] - ends[i - 1]));
  }
  cursor.insertText(rest);  // the new blocks take the marked format of the cursor's
}

// The blocks of a line from one of its pieces on, read only as far as needed.
struct LineSpan {
  QString text;
  std::vector<int> starts;     // where each block read starts in `text`
  std::vector<int> positions;  // and in the document
  QTextBlock next;             // the next block of the line not read yet
  bool whole = false;          // the line's last block is read

  explicit LineSpan(const QTextBlock& first) : next(first) { Read(1); }
  void Read(int until) {
    while (!whole && text.size() < until) {
      starts.push_back(static_cast<int>(text.size()));
      positions.push_back(next.position());
      text.append(next.text());
      next = next.next();
      if (!next.isValid() || !LongLineEditor::IsContinuation(next)) whole = true;
    }
  }
  int End(std::size_t block) {  // where block `block` ends in `text`
    if (block + 1 >= starts.size()) Read(static_cast<int>(text.size()) + 1);
    return block + 1 < starts.size() ? starts[block + 1] : static_cast<int>(text.size());
  }
  // The block read that holds `offset` of `text`.
  std::size_t BlockOf(int offset) const {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
  }
};

}  // namespace

LongLineEditor::LongLineEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab and Shift+Tab move the focus on, as from any other gadget; Ctrl+Tab
  // types a tab (keyPressEvent), as in Windows' edit controls.
  setTabChangesFocus(true);
  QPalette colours = palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  }
  setPalette(colours);
  connect(document(), &QTextDocument::contentsChange, this, &LongLineEditor::NoteChange);
}

LongLineEditor::~LongLineEditor() = default;

bool LongLineEditor::IsContinuation(const QTextBlock& block) {
  return block.blockFormat().boolProperty(kContinuationProperty);
}

qreal LongLineEditor::Room() const {
  return viewport()->width() - 2 * document()->documentMargin() - cursorWidth();
}

const LinePieces& LongLineEditor::Pieces() {
  if (m_pieces == nullptr) {
    m_pieces = std::make_unique<LinePieces>(document()->defaultFont(), Room(), tabStopDistance());
  }
  return *m_pieces;
}

void LongLineEditor::SetText(const std::string& utf8) {
  m_setText = utf8;
  m_pieces.reset();
  const LinePieces& rules = Pieces();
  const QString source = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const QStringView all(source);
  const int size = static_cast<int>(source.size());
  QTextDocument* doc = document();
  m_quiet = true;
  doc->setUndoRedoEnabled(false);
  setPlainText(QString());
  QTextCursor cursor(doc);
  // Short lines go in together, breaks and all; a long line goes in cut.
  int shortFrom = 0;
  for (int lineStart = 0;;) {
    int end = lineStart;
    while (end < size && !IsBlockBreak(all[end])) ++end;
    const int next = end + ((end < size && all[end] == u'\r' && end + 1 < size && all[end + 1] == u'\n') ? 2 : 1);
    if (end - lineStart > kPieceChars) {
      cursor.insertText(all.mid(shortFrom, lineStart - shortFrom).toString());
      const QStringView line = all.mid(lineStart, end - lineStart);
      InsertPieces(cursor, line, CutLine(rules, line));
      if (end < size) cursor.insertBlock(PlainFormat(cursor), cursor.charFormat());
      shortFrom = std::min(next, size);
    }
    if (end >= size) break;
    lineStart = next;
  }
  cursor.insertText(all.mid(shortFrom).toString());
  doc->setUndoRedoEnabled(true);
  doc->setModified(false);
  m_quiet = false;
  m_changedFrom = m_changedTo = -1;
  moveCursor(QTextCursor::Start);
}

QString LongLineEditor::JoinedText(int from, int to) const {
  QString out;
  const QTextDocument* doc = document();
  for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to;
       block = block.next()) {
    if (block.position() > from && !IsContinuation(block)) out.append(u'\n');
    const int start = std::max(from, block.position()) - block.position();
    const int end = std::min(to, block.position() + block.length() - 1) - block.position();
    if (end > start) AppendBlockText(out, block.text().mid(start, end - start));
  }
  return out;
}

std::string LongLineEditor::Text() const {
  if (!document()->isModified()) return m_setText;
  const QByteArray bytes = JoinedText(0, document()->characterCount() - 1).toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void LongLineEditor::CutAgain() {
  const bool edited = document()->isModified();
  const std::string text = Text();
  const int caret = static_cast<int>(JoinedText(0, textCursor().position()).size());
  SetText(text);
  if (edited) document()->setModified(true);
  // The caret goes back to its character: the pieces before it, with the
  // separators between them, now end elsewhere.
  QTextCursor place(document());
  int left = caret;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block.position() > 0 && !IsContinuation(block)) --left;  // a real line break
    if (left <= block.length() - 1 || !block.next().isValid()) {
      place.setPosition(block.position() + std::clamp(left, 0, block.length() - 1));
      break;
    }
    left -= block.length() - 1;
  }
  setTextCursor(place);
}

void LongLineEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  if (m_pieces != nullptr && std::abs(Room() - m_pieces->room()) > kRoomTolerance &&
      static_cast<int>(m_setText.size()) > kPieceChars) {
    CutAgain();
  }
}

void LongLineEditor::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange && m_pieces != nullptr) CutAgain();
}

void LongLineEditor::NoteChange(int position, int removed, int added) {
  if (m_quiet) return;
  static_cast<void>(removed);
  const int end = position + added;
  m_changedFrom = m_changedFrom < 0 ? position : std::min(m_changedFrom, position);
  m_changedTo = std::max(m_changedTo, end);
  if (m_mendPosted) return;
  // Edits that come another way than keys and pastes (the context menu, a
  // drag) are mended once they are done.
  m_mendPosted = true;
  QMetaObject::invokeMethod(this, &LongLineEditor::Mend, Qt::QueuedConnection);
}

void LongLineEditor::Mend() {
  m_mendPosted = false;
  if (m_changedFrom < 0) return;
  QTextDocument* doc = document();
  const int last = doc->characterCount() - 1;
  int to = std::clamp(m_changedTo, 0, last);
  QTextBlock block = doc->findBlock(std::clamp(m_changedFrom, 0, last));
  m_changedFrom = m_changedTo = -1;
  // The piece before a changed one may now take the start of what follows.
  if (IsContinuation(block)) block = block.previous();
  m_quiet = true;
  bool joined = false;
  for (int at = block.position(); at <= to && at <= last;) {
    const int before = doc->characterCount();
    at = MendLine(at, to, joined);
    to += doc->characterCount() - before;
  }
  if (joined) QTextCursor(doc).endEditBlock();
  m_quiet = false;
}

int LongLineEditor::MendLine(int start, int changedTo, bool& joined) {
  QTextDocument* doc = document();
  LineSpan span(doc->findBlock(start));
  if (span.whole) return start + static_cast<int>(span.text.size()) + 1;  // one block: Qt wraps it itself
  const LinePieces& rules = Pieces();
  std::vector<int> ends;
  std::size_t piece = 0;  // the old piece whose end bounds the next new one
  int at = 0;
  int stop = -1;  // the old piece start where the mend ends; -1 at the line's end
  bool changed = false;
  for (int mended = 0;; ++mended) {
    span.Read(at + 2 * LinePieces::kMaxPieceChars + 2);
    const QStringView line(span.text);
    const int oldEnd = span.End(piece);
    if (span.whole && oldEnd >= line.size()) {  // the last piece: Qt wraps it itself
      changed = changed || at != span.starts[piece];
      ends.push_back(static_cast<int>(line.size()));
      break;
    }
    const int end = mended < kMaxMendedPieces ? rules.MendedEnd(line, at, oldEnd) : oldEnd;
    changed = changed || end != oldEnd || at != span.starts[piece];
    ends.push_back(end);
    const std::size_t previous = piece;
    at = end;
    span.Read(at + 1);
    if (span.whole && at >= span.text.size()) break;
    piece = span.BlockOf(at);
    if (span.starts[piece] == at) {
      if (span.positions[piece] > changedTo || mended >= kMaxMendedPieces) {
        stop = at;  // from here on the pieces are as they were
        break;
      }
    } else if (piece == previous) {
      // What a piece gave up goes to the start of the next one.
      span.End(piece);
      if (piece + 1 < span.starts.size()) ++piece;
    }
  }
  const int oldLength = stop >= 0 ? span.positions[span.BlockOf(stop)] - 1 - start
                                  : span.positions.back() + static_cast<int>(span.text.size()) -
                                        span.starts.back() - start;
  const int newLength = ends.back() + static_cast<int>(ends.size()) - 1;
  if (!changed) return start + oldLength + 1;

  // The caret and the selection's other end keep their characters.
  QTextCursor caret = textCursor();
  const auto toOffset = [&](int position) {
    const auto block = std::upper_bound(span.positions.begin(), span.positions.end(), position) -
                       span.positions.begin() - 1;
    return span.starts[static_cast<std::size_t>(block)] + (position - span.positions[static_cast<std::size_t>(block)]);
  };
  const auto fromOffset = [&](int offset) {
    const auto before = std::upper_bound(ends.begin(), ends.end() - 1, offset) - ends.begin();
    return start + offset + static_cast<int>(before);
  };
  const bool caretInside = caret.position() >= start && caret.position() <= start + oldLength;
  const bool anchorInside = caret.anchor() >= start && caret.anchor() <= start + oldLength;
  const int caretOffset = caretInside ? toOffset(caret.position()) : 0;
  const int anchorOffset = anchorInside ? toOffset(caret.anchor()) : 0;

  QTextCursor edit(doc);
  if (!joined) {
    edit.joinPreviousEditBlock();  // one undo step with the edit that made it needed
    joined = true;
  }
  edit.setPosition(start);
  const QTextBlockFormat firstFormat = edit.blockFormat();
  edit.setPosition(start + oldLength, QTextCursor::KeepAnchor);
  edit.removeSelectedText();
  // The block left takes the format of the last one removed: the first's again.
  edit.setBlockFormat(firstFormat);
  InsertPieces(edit, QStringView(span.text).left(ends.back()), ends);

  if (caretInside || anchorInside) {
    QTextCursor moved = textCursor();
    const int anchor = anchorInside ? fromOffset(anchorOffset) : moved.anchor();
    const int position = caretInside ? fromOffset(caretOffset) : moved.position();
    moved.setPosition(anchor);
    moved.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(moved);
  }
  return start + newLength + 1;
}

bool LongLineEditor::InPieces(const QTextCursor& cursor) const {
  for (const int position : {cursor.anchor(), cursor.position()}) {
    const QTextBlock block = document()->findBlock(position);
    const QTextBlock next = block.next();
    if (IsContinuation(block) || IsContinuation(next) || (next.isValid() && IsContinuation(next.next()))) return true;
  }
  return false;
}

void LongLineEditor::keyPressEvent(QKeyEvent* event) {
  QTextCursor cursor = textCursor();
  // A key that edits a long line and the mending of its pieces are one
  // undo step (where no long line is near, Qt's own steps stand: typed
  // words undo whole).
  QTextCursor step(document());
  const bool inPieces = !isReadOnly() && InPieces(cursor);
  const int from = cursor.selectionStart();
  if (inPieces) step.beginEditBlock();
  HandleKey(event, cursor);
  if (!inPieces) return;
  const int to = textCursor().position();
  m_changedFrom = std::max(0, std::min(from, to) - 1);
  m_changedTo = std::max(from, to) + 1;
  Mend();
  step.endEditBlock();
  m_changedFrom = m_changedTo = -1;  // the changes the step reports are mended
}

void LongLineEditor::HandleKey(QKeyEvent* event, QTextCursor& cursor) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier && !isReadOnly()) {
    // A typed line break is a real one, even inside a continued piece.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertBlock(PlainFormat(cursor), cursor.charFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    return;
  }
  if (key == Qt::Key_Tab && modifiers == Qt::ControlModifier && !isReadOnly()) {
    insertPlainText(QStringLiteral("\t"));
    return;
  }
  if (!cursor.hasSelection() && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
    // The boundary between two pieces is no character: the key acts on the
    // character beyond it.
    const QTextBlock block = cursor.block();
    if (key == Qt::Key_Backspace && cursor.atBlockStart() && IsContinuation(block)) {
      cursor.setPosition(block.previous().position() + block.previous().length() - 1);
      setTextCursor(cursor);
    } else if (key == Qt::Key_Delete && cursor.atBlockEnd() && IsContinuation(block.next())) {
      cursor.setPosition(block.next().position());
      setTextCursor(cursor);
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

QMimeData* LongLineEditor::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  auto* data = new QMimeData;
  data->setText(JoinedText(cursor.selectionStart(), cursor.selectionEnd()));
  return data;
}

void LongLineEditor::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText() || isReadOnly()) return;
  // Pasted line breaks are real ones: the new blocks never inherit a
  // continuation mark from the block they are pasted into.
  const QString text = source->text();
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  int lineStart = 0;
  const int size = static_cast<int>(text.size());
  for (int i = 0; i <= size; ++i) {
    if (i < size && !IsBlockBreak(text.at(i))) continue;
    cursor.insertText(text.mid(lineStart, i - lineStart));
    if (i == size) break;
    if (text.at(i) == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') ++i;
    cursor.insertBlock(PlainFormat(cursor), cursor.charFormat());
    lineStart = i + 1;
  }
  cursor.endEditBlock();
  setTextCursor(cursor);
  Mend();
  ensureCursorVisible();
}

QWidget* CreateEditorWidget(QWidget* parent) { return new LongLineEditor(parent); }

void SetEditorText(QWidget* editor, const std::string& utf8) {
  if (auto* widget = dynamic_cast<LongLineEditor*>(editor)) widget->SetText(utf8);
}

std::string GetEditorText(const QWidget* editor) {
  const auto* widget = dynamic_cast<const LongLineEditor*>(editor);
  return widget ? widget->Text() : std::string();
}

}  // namespace platform::qt
