// The long-line editor: long lines shown as they are, pieces joined on read-back, edits at piece boundaries that mean what they show.
#include "platform/qt/editor_widget.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/qt_backend.h"

namespace {

using platform::qt::LongLineEditor;

// A line of words, far longer than a piece.
std::string LongLine(std::size_t length) {
  std::string line;
  for (std::size_t i = 0; line.size() < length; ++i) line += "word" + std::to_string(i % 97) + ' ';
  line.resize(length);
  return line;
}

class EditorTest : public ::testing::Test {
 protected:
  // The editor's text as the edited path gives it: every block walked.
  std::string WalkedText() {
    editor.document()->setModified(true);
    return editor.Text();
  }
  // Puts the cursor `offset` units into block `number`.
  void PlaceCursor(int number, int offset) {
    QTextCursor cursor(editor.document()->findBlockByNumber(number));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, offset);
    editor.setTextCursor(cursor);
  }
  // Index in the one-line text of the cursor's place (ASCII texts only).
  std::size_t TextIndex() {
    const QTextCursor cursor = editor.textCursor();
    return static_cast<std::size_t>(cursor.position() - cursor.blockNumber());
  }
  // Index in the joined text of the cursor's place (ASCII texts only): a
  // piece boundary is no character, a real line break is one.
  std::size_t JoinedIndex() {
    const QTextCursor cursor = editor.textCursor();
    int pieceEnds = 0;
    for (QTextBlock block = editor.document()->begin(); block != cursor.block(); block = block.next()) {
      if (LongLineEditor::IsContinuation(block.next())) ++pieceEnds;
    }
    return static_cast<std::size_t>(cursor.position() - pieceEnds);
  }
  void ShowAt(int width) {
    editor.resize(width, 550);
    editor.show();
  }
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&editor, &press);
  }
  void Type(const QString& text) {
    for (QChar c : text) Press(c == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
  }

  // The first piece of a long line that does not show as one full visual
  // line of the wrapped line, with why; empty when there is none. A piece is
  // laid out by Qt itself: it must take one visual line (one more for each
  // line separator in it), and the room it leaves must be too small for
  // what follows it (the next word, or the next character of a word cut
  // where it overran the line), but for a few characters' slack.
  std::string FirstFalseBreak() {
    QTextDocument* doc = editor.document();
    const QFontMetricsF metrics(doc->defaultFont());
    const qreal room = editor.viewport()->width() - 2 * doc->documentMargin() - editor.cursorWidth();
    const qreal slack = 8 * metrics.averageCharWidth();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      const QTextBlock next = block.next();
      if (!next.isValid() || !LongLineEditor::IsContinuation(next)) continue;  // a line's end
      doc->documentLayout()->blockBoundingRect(block);  // lays the block out
      const QString text = block.text();
      const int lines = static_cast<int>(std::count(text.begin(), text.end(), QChar::LineSeparator)) + 1;
      const std::string where = "block " + std::to_string(block.blockNumber()) + ": ";
      if (block.layout()->lineCount() != lines) {
        return where + std::to_string(block.layout()->lineCount()) + " visual lines";
      }
      const QTextLine last = block.layout()->lineAt(lines - 1);
      QString following = next.text();
      const bool afterBlank = text.endsWith(u' ') || text.endsWith(u'\t');
      const qsizetype unit = afterBlank ? following.indexOf(u' ', following.indexOf(QRegularExpression("\\S")))
                                        : (following.size() > 1 && following[0].isHighSurrogate() ? 2 : 1);
      following = following.left(unit < 0 ? following.size() : unit);
      const qreal left = room - last.naturalTextWidth();
      if (left > metrics.horizontalAdvance(following) + slack) {
        return where + "ends " + std::to_string(left) + " px short before \"" + following.toStdString() + "\"";
      }
    }
    return {};
  }

  bool m_application = (qttest::Backend(), true);  // before any widget
  LongLineEditor editor;
};

TEST_F(EditorTest, GivesBackExactlyTheTextSetAndJoinsItsPieces) {
  std::string emoji;
  while (emoji.size() < 40'000) emoji += "\xF0\x9F\x98\x80";  // pairs straddle every piece limit
  const std::string cases[] = {
      "",
      "short\nlines\n\nand a blank one\n",
      "nbsp\xC2\xA0kept \xE2\x80\xA8 and tabs\t",
      LongLine(50'000),
      std::string(50'000, 'x'),
      emoji,
      LongLine(9'000) + "\n" + std::string(9'000, 'y') + "\nend",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    editor.SetText(text);
    EXPECT_EQ(editor.Text(), text);
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
      ASSERT_LE(block.length() - 1, LongLineEditor::kPieceChars);
    }
    if (text.find("\xE2\x80\xA8") == std::string::npos) {
      EXPECT_EQ(WalkedText(), text);
    }
  }
  editor.SetText(std::string(50'000, 'x'));
  EXPECT_GT(editor.document()->blockCount(), 10);
}

// A line far longer than a piece shows as it would whole: every piece but
// the line's last is one visual line that ends where the wrap would end it.
TEST_F(EditorTest, LongLinesShowWithNoBreakThatIsNotInTheText) {
  ShowAt(630);
  std::string mixed, tabbed, separated, accented, emoji, ideographs;
  for (int i = 0; mixed.size() < 60'000; ++i) mixed += std::string(1 + i % 7, i % 3 ? 'i' : 'W') + ' ';
  while (tabbed.size() < 60'000) tabbed += "name\tvalue 12\t";
  while (separated.size() < 60'000) separated += LongLine(300) + "\xE2\x80\xA8";  // U+2028
  while (accented.size() < 60'000) accented += "e\xCC\x81";                        // e and a combining acute
  while (emoji.size() < 60'000) emoji += "\xF0\x9F\x98\x80";
  while (ideographs.size() < 60'000) ideographs += "\xE6\xBC\xA2\xE5\xAD\x97";
  const std::string cases[] = {LongLine(60'000), std::string(60'000, 'x'), mixed, tabbed,
                               separated, accented, emoji, ideographs,
                               "short first\n" + LongLine(9'000) + "\r\n" + std::string(9'000, 'y') + "\nend"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 30));
    editor.SetText(text);
    EXPECT_EQ(FirstFalseBreak(), "");
    EXPECT_EQ(editor.Text(), text);
  }
}

// Typing, deleting, a typed or pasted line break and Ctrl+Tab anywhere in
// a long line keep it shown as it is; a single edit is one undo step, which
// gives the text before it back.
TEST_F(EditorTest, EditsKeepALongLineShownAsItIsAndUndoInOneStep) {
  ShowAt(630);
  for (const std::string& line : {LongLine(30'000), std::string(30'000, 'x')}) {
    SCOPED_TRACE(line.substr(0, 10));
    std::string text = line;
    editor.SetText(text);
    int newLine = 0;
    struct Step {
      const char* name;
      int block, offset;
      std::function<void()> act;
      std::function<void(std::size_t)> expect;  // the same edit on `text`, at the joined index
      bool oneUndo;
    };
    const Step steps[] = {
        {"a character", 5, 3, [&] { Type("q"); }, [&](std::size_t at) { text.insert(at, "q"); }, true},
        {"words", 5, 3, [&] { Type("hello world again "); },
         [&](std::size_t at) { text.insert(at, "hello world again "); }, false},
        {"a long word", 8, 0, [&] { Type(QString(300, u'a')); },
         [&](std::size_t at) { text.insert(at, std::string(300, 'a')); }, false},
        {"backspaces", 12, 10, [&] { for (int i = 0; i < 40; ++i) Press(Qt::Key_Backspace); },
         [&](std::size_t at) { text.erase(at - 40, 40); }, false},
        {"a delete at a piece start", 3, 0, [&] { Press(Qt::Key_Delete); },
         [&](std::size_t at) { text.erase(at, 1); }, true},
        {"a line break", 20, 5, [&] { Press(Qt::Key_Return); newLine = editor.textCursor().position(); },
         [&](std::size_t at) { text.insert(at, "\n"); }, true},
        {"the break taken back", -1, 0, [&] { Press(Qt::Key_Backspace); },
         [&](std::size_t at) { text.erase(at - 1, 1); }, false},
        {"a paste", 30, 2, [&] { QApplication::clipboard()->setText("one two\nthree "); editor.paste(); },
         [&](std::size_t at) { text.insert(at, "one two\nthree "); }, true},
        {"Ctrl+Tab", 2, 4, [&] { Press(Qt::Key_Tab, Qt::ControlModifier); },
         [&](std::size_t at) { text.insert(at, "\t"); }, true},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      if (step.block >= 0) {
        PlaceCursor(step.block, step.offset);
      } else {  // where the line break before put the caret
        QTextCursor cursor(editor.document());
        cursor.setPosition(newLine);
        editor.setTextCursor(cursor);
      }
      const std::size_t at = JoinedIndex();
      const std::string before = editor.Text();
      step.act();
      step.expect(at);
      ASSERT_EQ(editor.Text(), text);
      ASSERT_EQ(FirstFalseBreak(), "");
      if (!step.oneUndo) continue;
      editor.undo();
      EXPECT_EQ(editor.Text(), before);
      EXPECT_EQ(FirstFalseBreak(), "");
      editor.redo();
      EXPECT_EQ(editor.Text(), text);
    }
  }
}

// A new width (or font) cuts the long lines again, the edits kept.
TEST_F(EditorTest, ALongLineIsCutAgainForANewWidth) {
  ShowAt(630);
  std::string text = LongLine(30'000);
  editor.SetText(text);
  PlaceCursor(4, 2);
  const std::size_t at = JoinedIndex();
  Type("edited ");
  text.insert(at, "edited ");
  for (int width : {400, 900}) {
    SCOPED_TRACE(width);
    ShowAt(width);
    EXPECT_EQ(FirstFalseBreak(), "");
    EXPECT_EQ(editor.Text(), text);
    EXPECT_EQ(JoinedIndex(), at + 7) << "the caret stays after the typed word";
  }
}

TEST_F(EditorTest, EnterInsideOrAtTheStartOfAContinuedPieceIsALineBreak) {
  const std::string text = LongLine(20'000);
  for (int offset : {7, 0}) {
    SCOPED_TRACE(offset);
    editor.SetText(text);
    ASSERT_TRUE(LongLineEditor::IsContinuation(editor.document()->findBlockByNumber(2)));
    PlaceCursor(2, offset);
    const std::size_t at = TextIndex();
    Press(Qt::Key_Return);
    EXPECT_EQ(editor.Text(), text.substr(0, at) + "\n" + text.substr(at));
  }
}

TEST_F(EditorTest, BackspaceAndDeleteAtABoundaryRemoveTheNeighbouringCharacter) {
  const std::string text = std::string(20'000, 'a') + "b";
  editor.SetText(text);
  PlaceCursor(1, 0);
  const std::size_t at = TextIndex();
  Press(Qt::Key_Backspace);
  EXPECT_EQ(editor.Text(), text.substr(0, at - 1) + text.substr(at));

  editor.SetText(text);
  PlaceCursor(0, editor.document()->findBlockByNumber(0).length() - 1);
  Press(Qt::Key_Delete);
  EXPECT_EQ(editor.Text(), text.substr(0, at) + text.substr(at + 1));
}

TEST_F(EditorTest, CopyJoinsPiecesAndPastedLineBreaksStayReal) {
  const std::string text = LongLine(20'000);
  editor.SetText(text);
  QTextCursor selection(editor.document()->findBlockByNumber(1));
  selection.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 5);
  selection.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 10);
  editor.setTextCursor(selection);
  const std::size_t from = static_cast<std::size_t>(selection.anchor());
  editor.copy();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text.substr(from, 9));

  QApplication::clipboard()->setText("one\ntwo");
  PlaceCursor(2, 3);
  const std::size_t at = TextIndex();
  editor.paste();
  EXPECT_EQ(editor.Text(), text.substr(0, at) + "one\ntwo" + text.substr(at));
}

TEST_F(EditorTest, UndoOfADeletionAcrossABoundaryRestoresTheJoinedLine) {
  const std::string text = std::string(20'000, 'z');
  editor.SetText(text);
  QTextCursor selection(editor.document()->findBlockByNumber(1));
  selection.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 3);
  selection.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 6);
  editor.setTextCursor(selection);
  editor.textCursor().removeSelectedText();
  EXPECT_EQ(editor.Text(), std::string(20'000 - 5, 'z'));
  editor.undo();
  EXPECT_EQ(editor.Text(), text);
  EXPECT_EQ(WalkedText(), text);
}

}  // namespace
