// The contract suite's probe of the Qt backend: it finds each gadget's widget and reads what it shows (offscreen).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/contract_probe.h"
#include "tests/support/qt_backend.h"

namespace contract {

// Keeps the suite's window and gadget numbers mapped to the Qt widgets that appeared for them, so
// each query reads the widget itself. m_known holds every direct child already seen, which is how
// Created tells the new widget apart.
class QtProbe {
 public:
  static constexpr const char* kName = "Qt";

  platform::Platform& Backend() { return qttest::Backend(); }

  void Opened(const platform::WindowSpec& spec) {
    QApplication::processEvents();  // a popup is shown once the program waits
    // A top-level widget is taken as the window only when it is visible and both its title and its
    // size match the spec. Its direct children at this point are all marked known, so widgets the
    // backend made for the window itself are never taken for gadgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && widget->windowTitle() == QString::fromStdString(spec.title) &&
          widget->size() == QSize(spec.clientWidth, spec.clientHeight)) {
        m_windows[spec.number] = widget;
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) m_known.insert(child);
      }
    }
  }

  // The gadget's widget is the one child of its window that was not there before.
  void Created(const platform::GadgetSpec& spec) {
    // Indexing adds an empty entry for a window that Opened never matched, and the null test then
    // leaves the gadget unmapped.
    QWidget* window = m_windows[spec.window];
    if (window == nullptr) return;
    // Each child not yet known becomes this gadget's widget and is marked known. If several are
    // new, the last one in the child list is kept.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (m_known.count(child) == 0) {
        m_known.insert(child);
        m_gadgets[spec.number] = child;
      }
    }
  }

  // QAbstractButton::click sends the same signals as a user's press and release.
  void Click(int gadget) { qobject_cast<QAbstractButton*>(Widget(gadget))->click(); }
  void Focus(int gadget) { Widget(gadget)->setFocus(); }
  // QWidget::close returns false when the close event was ignored, which is how a window that
  // stays open reads.
  bool RequestClose(int window) { return m_windows[window]->close(); }
  // A QPointer reads null once its widget is deleted, so a destroyed window counts as not shown.
  bool IsShown(int window) { return m_windows[window] != nullptr && m_windows[window]->isVisible(); }
  void Pump() { QCoreApplication::processEvents(); }

  // Each QTextBlock is one paragraph, so these are the lines split at line breaks, not the wrapped
  // rows.
  std::vector<std::string> ShownLines(int gadget) {
    std::vector<std::string> lines;
    const QTextDocument* text = Field(gadget)->document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
      lines.push_back(block.text().toStdString());
    }
    return lines;
  }
  // lineCount counts laid-out lines, so a wrapped paragraph adds more than one row.
  int ShownRows(int gadget) { return Field(gadget)->document()->lineCount(); }

  // In StatusFieldLook order: read-only, centred by the default text alignment, sunken by the
  // frame shadow, and reached with Tab when the focus policy includes TabFocus.
  StatusFieldLook StatusLook(int gadget) {
    const QTextEdit* field = Field(gadget);
    return {field->isReadOnly(), (field->document()->defaultTextOption().alignment() & Qt::AlignHCenter) != 0,
            field->frameShadow() == QFrame::Sunken, (field->focusPolicy() & Qt::TabFocus) != 0};
  }

  // Qt's focus chain holds every widget of the window; those that take no
  // focus are passed over, as Tab passes them.
  std::optional<int> NextInTabOrder(int, int gadget, bool forward) {
    QWidget* focus = Widget(gadget);
    // The walk stops on returning to the start widget, so it ends even when no other widget takes
    // Tab focus.
    do {
      focus = forward ? focus->nextInFocusChain() : focus->previousInFocusChain();
    } while (focus != Widget(gadget) && (focus->focusPolicy() & Qt::TabFocus) == 0);
    // Reverse lookup: a focus widget that belongs to no gadget gives nullopt.
    for (const auto& [number, widget] : m_gadgets) {
      if (widget == focus) return number;
    }
    return std::nullopt;
  }

  // The widget's own size, wherever it came from.
  Size ShownSize(int gadget) { return {Widget(gadget)->width(), Widget(gadget)->height()}; }
  Size ButtonPictureSize(int gadget) {
    const QSize size = qobject_cast<QAbstractButton*>(Widget(gadget))->iconSize();
    return {size.width(), size.height()};
  }

  std::optional<platform::Rgb> ColourAt(int window, int x, int y) {
    // grab paints the window and its children into a pixmap, so the colour is the painted one at
    // window coordinates. This never gives nullopt.
    const QColor pixel = m_windows[window]->grab().toImage().pixelColor(x, y);
    return platform::Rgb{static_cast<std::uint8_t>(pixel.red()), static_cast<std::uint8_t>(pixel.green()),
                         static_cast<std::uint8_t>(pixel.blue())};
  }

  std::string ShownFont(int gadget) { return Widget(gadget)->font().toString().toStdString(); }

  // Types the name into the requester's name box and accepts; a warning
  // that comes is closed, and the requester, open or not, is then cancelled.
  void TypeInNextRequester(const std::string& typed) {
    // Cleared first, so a run in which no dialog shows reports neither flag.
    m_seen = {};
    // The zero timer fires on the next pass of an event loop, which the modal requester's own loop
    // gives once it is open. If no file dialog is then the active modal widget, nothing is typed.
    QTimer::singleShot(0, [this, typed] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(typed));
      // This timer is queued before accept, so it runs inside the loop of any message box that
      // accept opens modally. It records whether a QMessageBox is in front and closes it with
      // done(0), which lets accept return.
      QTimer::singleShot(0, [this] {
        QWidget* warning = QApplication::activeModalWidget();
        m_seen.warned = qobject_cast<QMessageBox*>(warning) != nullptr;
        if (m_seen.warned) static_cast<QDialog*>(warning)->done(0);
      });
      // Called in this thread, so accept returns only after any warning it raised has been closed.
      QMetaObject::invokeMethod(dialog, "accept");
      // A dialog still visible after accept is one that refused the name. reject then closes it
      // either way, so the requester call returns.
      m_seen.stayedOpen = dialog->isVisible();
      dialog->reject();
    });
  }
  RequesterSeen FinishRequester() { return m_seen; }

  // Only the mappings are dropped; the widgets are left as they are.
  void Forget() {
    m_windows.clear();
    m_gadgets.clear();
    m_known.clear();
  }

 private:
  // at() throws std::out_of_range for a gadget that Created never mapped.
  QWidget* Widget(int gadget) { return m_gadgets.at(gadget); }
  QTextEdit* Field(int gadget) { return qobject_cast<QTextEdit*>(Widget(gadget)); }

  std::map<int, QPointer<QWidget>> m_windows;
  std::map<int, QPointer<QWidget>> m_gadgets;
  // Raw pointers, compared only for identity.
  std::set<const QWidget*> m_known;
  RequesterSeen m_seen;
};

}  // namespace contract
