#include "platform/ui/ToolBarRows.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* WatchedProperty = "vxToolBarsWhole";

// The top tool bars of Window in the order they show: by row, then left to
// right.
std::vector<QToolBar*> TopBars(QMainWindow& Window) {
  std::vector<QToolBar*> Bars;
  for (QToolBar* T : Window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    if (Window.toolBarArea(T) == Qt::TopToolBarArea) Bars.push_back(T);
  std::stable_sort(Bars.begin(), Bars.end(), [](const QToolBar* A, const QToolBar* B) {
    return std::pair(A->y(), A->x()) < std::pair(B->y(), B->x());
  });
  return Bars;
}

bool AnyCut(QMainWindow& Window) {
  for (const QToolBar* T : TopBars(Window))
    if (!T->isHidden() && T->width() < T->sizeHint().width()) return true;
  return false;
}

class TToolBarWatcher : public QObject {
 public:
  explicit TToolBarWatcher(QMainWindow& Window)
      : QObject(&Window), FTarget(&Window), FWindow(&Window) {
    Window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // Compared as a plain object: a window being destroyed (its children's
    // removal passes through here) is no main window any more.
    if (Watched == FTarget && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show) &&
        !FQueued) {
      // After the window's layout has given the bars their room.
      FQueued = true;
      QTimer::singleShot(0, this, [this] {
        FQueued = false;
        if (FWindow && FWindow->isVisible() && AnyCut(*FWindow)) FitToolBarRows(*FWindow);
      });
    }
    return false;
  }

 private:
  const QObject* const FTarget;
  QPointer<QMainWindow> FWindow;
  bool FQueued = false;
};

}  // namespace

bool FitToolBarRows(QMainWindow& Window) {
  const std::vector<QToolBar*> Bars = TopBars(Window);
  if (Bars.empty()) return false;
  // The rows as they are, each broken where the next bar would not fit.
  const int Room = Window.width();
  std::vector<std::vector<QToolBar*>> Rows;
  int Used = 0, RowTop = Bars.front()->y();
  bool Changed = false;
  for (QToolBar* T : Bars) {
    const int Need = T->isHidden() ? 0 : T->sizeHint().width();
    const bool NewRow = Rows.empty() || T->y() != RowTop;
    const bool Overflow = !NewRow && Used > 0 && Used + Need > Room;
    if (NewRow || Overflow) {
      Rows.emplace_back();
      Used = 0;
      if (NewRow) RowTop = T->y();
      Changed = Changed || Overflow;
    }
    Rows.back().push_back(T);
    Used += Need;
  }
  if (!Changed) return false;
  for (QToolBar* T : Bars) {
    const bool Shown = !T->isHidden();
    Window.removeToolBar(T);
    T->setProperty("vxShown", Shown);
  }
  for (size_t R = 0; R < Rows.size(); ++R) {
    if (R > 0) Window.addToolBarBreak(Qt::TopToolBarArea);
    for (QToolBar* T : Rows[R]) {
      Window.addToolBar(Qt::TopToolBarArea, T);
      T->setVisible(T->property("vxShown").toBool());
    }
  }
  return true;
}

void KeepToolBarsWhole(QMainWindow& Window) {
  if (Window.property(WatchedProperty).toBool()) return;
  Window.setProperty(WatchedProperty, true);
  new TToolBarWatcher(Window);
}
