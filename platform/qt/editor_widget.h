// The Qt widget behind the Editor gadget: a plain-text editor that stays quick with very long lines.
#pragma once

#include <memory>
#include <string>

#include <QPlainTextEdit>

class QKeyEvent;
class QMimeData;
class QTextBlock;
class QTextCursor;

namespace platform::qt {

class LinePieces;

// A QPlainTextEdit that keeps every line longer than kPieceChars as several
// blocks (pieces) of one visual line each, the later ones marked as
// continuations in their block format, so that laying out and editing a text
// of one 5 MB line costs what a text of short lines costs. The pieces are cut
// where the line would wrap (see LinePieces), so the line shows as it would
// whole, with no break that is not in the text; after an edit the pieces
// around it are mended in the same undo step. Reading the text back joins
// the pieces again; a line break the user types, pastes or deletes is a real
// one, wherever it is. Lines wrap at the widget's width; the selection stays
// visible without focus. Tab and Shift+Tab move the focus on; Ctrl+Tab types
// a tab.
class LongLineEditor final : public QPlainTextEdit {
 public:
  // Lines longer than this many UTF-16 units are kept as pieces.
  static constexpr int kPieceChars = 4096;
  // An edit mends at most this many pieces after it; a change that would
  // reach further (a line break typed near the start of a line of several
  // megabytes) leaves the piece there as it is.
  static constexpr int kMaxMendedPieces = 8192;

  explicit LongLineEditor(QWidget* parent = nullptr);
  ~LongLineEditor() override;

  // Replaces the text (UTF-8, "\n" line ends); clears the undo history.
  void SetText(const std::string& utf8);
  // The text as UTF-8: exactly the text set while it is unedited; after an
  // edit, the pieces joined and every line break as "\n".
  std::string Text() const;

  // True when `block` continues the line of the block before it.
  static bool IsContinuation(const QTextBlock& block);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // The text between two document positions, pieces joined.
  QString JoinedText(int from, int to) const;
  // The width of a visual line now, and the rules for it.
  qreal Room() const;
  const LinePieces& Pieces();
  // Lays the text out again for a new width or font.
  void CutAgain();
  void NoteChange(int position, int removed, int added);
  // Whether an edit at the cursor may change a long line's pieces.
  bool InPieces(const QTextCursor& cursor) const;
  void HandleKey(QKeyEvent* event, QTextCursor& cursor);
  // Mends the pieces of the lines changed since the last mend.
  void Mend();
  // Mends the line whose piece starts at document position `start`; returns
  // the document position where it stopped.
  int MendLine(int start, int changedTo, bool& joined);

  std::string m_setText;
  std::unique_ptr<LinePieces> m_pieces;
  int m_changedFrom = -1;
  int m_changedTo = -1;
  bool m_mendPosted = false;
  bool m_quiet = false;  // our own changes under way
};

// The three calls the Qt backend makes for GadgetKind::Editor.
// Creates a LongLineEditor as a child of `parent`.
QWidget* CreateEditorWidget(QWidget* parent);
// Sets its text (UTF-8); does nothing for another kind of widget.
void SetEditorText(QWidget* editor, const std::string& utf8);
// Its text (UTF-8), exactly as set while unedited; empty for another widget.
std::string GetEditorText(const QWidget* editor);

}  // namespace platform::qt
