#include "platform/ui/TabKeys.h"

#include <QCoreApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

int NextShownTab(const QTabBar& Bar, int From, int Direction, bool Wrap) {
  const int N = Bar.count();
  int I = From;
  for (int Pass = 0; Pass < N; ++Pass) {
    I += Direction;
    if (I < 0 || I >= N) {
      if (!Wrap) return -1;
      I = I < 0 ? N - 1 : 0;
    }
    if (I == From) return -1;
    if (Bar.isTabVisible(I) && Bar.isTabEnabled(I)) return I;
  }
  return -1;
}

namespace {

// The innermost shown tab widget of more than one page that holds W (or is
// W), within W's child window or window.
QTabWidget* EnclosingTabWidget(QWidget* W) {
  for (; W != nullptr; W = W->parentWidget()) {
    if (auto* T = qobject_cast<QTabWidget*>(W); T != nullptr && T->isVisible() && T->count() > 1)
      return T;
    if (W->isWindow() || qobject_cast<QMdiSubWindow*>(W) != nullptr) return nullptr;
  }
  return nullptr;
}

class TTabKeysFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress: {
        const auto* K = static_cast<QKeyEvent*>(Event);
        // Ctrl+Tab steps the innermost tab widget around the focus, inside
        // its window (before a window area takes the key to step through its
        // child windows).
        if ((K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) &&
            (K->modifiers() & Qt::ControlModifier)) {
          QTabWidget* T = EnclosingTabWidget(qobject_cast<QWidget*>(Watched));
          if (T == nullptr) return false;
          const int Dir =
              K->key() == Qt::Key_Backtab || (K->modifiers() & Qt::ShiftModifier) ? -1 : 1;
          const int Next = NextShownTab(*T->tabBar(), T->currentIndex(), Dir, true);
          if (Next >= 0) T->setCurrentIndex(Next);
          return true;
        }
        // The arrow keys on a focused tab bar.
        if (auto* B = qobject_cast<QTabBar*>(Watched)) {
          if (K->key() != Qt::Key_Left && K->key() != Qt::Key_Right) return false;
          const bool Back = (K->key() == Qt::Key_Left) != B->isRightToLeft();
          const int Next = NextShownTab(*B, B->currentIndex(), Back ? -1 : 1, false);
          if (Next >= 0) B->setCurrentIndex(Next);
          return true;
        }
        return false;
      }
      case QEvent::Wheel: {
        // A wheel's notch steps to the next page (a touch pad with pixel
        // steps scrolls the bar as Qt does it).
        auto* B = qobject_cast<QTabBar*>(Watched);
        const auto* W = static_cast<QWheelEvent*>(Event);
        if (B == nullptr ||
            !B->style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, B) ||
            (W->device() != nullptr &&
             W->device()->capabilities().testFlag(QInputDevice::Capability::PixelScroll)))
          return false;
        const QPoint D = W->angleDelta();
        const int Delta = B->property("vxWheelDelta").toInt() + (D.y() != 0 ? D.y() : D.x());
        const int Steps = Delta / QWheelEvent::DefaultDeltasPerStep;
        B->setProperty("vxWheelDelta", Steps == 0 ? Delta : 0);
        if (Steps == 0) return true;
        const int Next = NextShownTab(*B, B->currentIndex(), Steps > 0 ? -1 : 1, false);
        if (Next >= 0) B->setCurrentIndex(Next);
        return true;
      }
      default:
        return false;
    }
  }
};

}  // namespace

void InstallTabKeys(QCoreApplication* App) {
  static QPointer<TTabKeysFilter> Filter;
  if (App == nullptr) return;
  if (Filter == nullptr || Filter->parent() != App) Filter = new TTabKeysFilter(App);
  App->setProperty("vxTabKeys", true);
  // Installed again it comes first: the windows' areas install filters of
  // their own that take Ctrl+Tab.
  App->removeEventFilter(Filter);
  App->installEventFilter(Filter);
}
