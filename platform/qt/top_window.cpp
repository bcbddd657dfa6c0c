// Window flags, placement, owner, close requests and file drops of the program's top-level windows.
#include "platform/qt/top_window.h"

#include "platform/window_placement.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <utility>

namespace platform::qt {
namespace {

// Copies the rectangle field by field, so QRect's width and height are used as given rather than
// recomputed from its right and bottom edges.
ScreenRect ToScreenRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// Braced initialisation fills FrameExtents in the order of its members, so this order of left,
// top, right and bottom has to follow that order.
FrameExtents ToFrameExtents(const QMargins& margins) {
  return {margins.left(), margins.top(), margins.right(), margins.bottom()};
}

}  // namespace

Qt::WindowFlags FlagsForStyle(unsigned style) {
  // The popup bit overrides every other style bit. Otherwise CustomizeWindowHint leaves only the
  // hints added below; for example, kTitleBar | kMinimizeBox gives a title and a minimise button
  // but no close button.
  if (style & kPopup) {
    // Kept above its owner as a transient window, not by staying on top,
    // which would put it over the message boxes too.
    return Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
           Qt::WindowTransparentForInput;
  }
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if (style & kTitleBar) flags |= Qt::WindowTitleHint;
  if (style & kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (style & kMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

TopWindow::TopWindow(const WindowSpec& spec, TopWindowHooks hooks)
    : QWidget(nullptr, FlagsForStyle(spec.style)), m_spec(spec), m_hooks(std::move(hooks)) {
  setWindowTitle(QString::fromUtf8(spec.title));
  // A window without kSizable gets setFixedSize, so the user cannot resize it.
  if (spec.style & kSizable) {
    resize(spec.clientWidth, spec.clientHeight);
  } else {
    setFixedSize(spec.clientWidth, spec.clientHeight);
  }
  // Showing a popup then leaves the focus with the window that had it.
  if (spec.style & kPopup) setAttribute(Qt::WA_ShowWithoutActivating);
}

void TopWindow::SetOwner(QWindow* owner) {
  // A null owner is ignored, and the window stays without a transient parent.
  if (owner == nullptr) return;
  // windowHandle() is null until the native window exists, so the next line needs this call first.
  create();  // the native window, whose transient parent is set here
  windowHandle()->setTransientParent(owner);
}

void TopWindow::ShowPlaced(const FrameExtents& frameGuess) {
  Place(frameGuess);
  if (!IsPopup()) {
    show();
    return;
  }
  // Both the backend's direct call and the queued call go through ShowIfPending. Whichever runs
  // first shows the popup, and the other finds the flag cleared.
  m_showPending = true;
  QMetaObject::invokeMethod(this, &TopWindow::ShowIfPending, Qt::QueuedConnection);
}

void TopWindow::ShowIfPending() {
  // Because of this flag, a second call does nothing, so show() runs once for each ShowPlaced.
  if (!m_showPending) return;
  m_showPending = false;
  show();
}

void TopWindow::Place(const FrameExtents& frame) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    // With no screen to measure, a centred window stays wherever Qt puts it.
    if (!m_spec.centred) move(m_spec.x, m_spec.y);
    return;
  }
  const ScreenRect outer =
      PlaceWindow(m_spec, ToScreenRect(screen->geometry()), ToScreenRect(screen->availableGeometry()), frame);
  move(outer.x, outer.y);  // a top-level's position is that of its frame
}

void TopWindow::AcceptFileDrops() { setAcceptDrops(true); }

void TopWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open whatever the hook does; the program closes it some
  // other way if it chooses.
  event->ignore();
  if (m_hooks.onCloseRequest) m_hooks.onCloseRequest(m_spec.number);
}

void TopWindow::keyPressEvent(QKeyEvent* event) {
  // KeypadModifier is masked out, so Escape on a keypad still counts as plain. Shift+Escape does
  // not, and it goes on to QWidget.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (event->key() == Qt::Key_Escape && plain && (m_spec.style & kEscapeCloses)) {
    event->accept();
    if (m_hooks.onCloseRequest) m_hooks.onCloseRequest(m_spec.number);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TopWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Runs only until the first move that reveals a frame. While the margins are null, later moves
  // keep checking.
  if (m_frameKnown || windowHandle() == nullptr) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  m_frameKnown = true;
  if (m_hooks.onFrameKnown) m_hooks.onFrameKnown(frame);
  // The move that this placing causes comes back here, but m_frameKnown is already set, so it does
  // not loop.
  Place(ToFrameExtents(frame));
}

void TopWindow::dragEnterEvent(QDragEnterEvent* event) {
  // If the drag is left unaccepted, Qt delivers no drop for it.
  if (!DroppedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void TopWindow::dropEvent(QDropEvent* event) {
  const std::string path = DroppedFile(event->mimeData());
  // Checks the drop again, since the data of the drop is tested on its own terms.
  if (path.empty()) return;
  event->acceptProposedAction();
  if (m_hooks.onFileDrop) m_hooks.onFileDrop(m_spec.number, path);
}

QAccessibleInterface* AccessibleTopWindow(const QString&, QObject* object) {
  auto* window = dynamic_cast<TopWindow*>(object);
  // Returns null for any other object, so Qt tries its other factories.
  return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

std::string DroppedFile(const QMimeData* data) {
  // Only the first URL counts. Further URLs in the same drop are ignored.
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl first = data->urls().first();
  if (!first.isLocalFile()) return {};
  // encodeName converts to the local 8-bit file-name encoding, not to UTF-8.
  return QFile::encodeName(first.toLocalFile()).toStdString();
}

}  // namespace platform::qt
