/*
 * Keeps a tree with one row for each listed window and brings a window forward when its row is
 * clicked or Enter is pressed on it. UpdateList matches the rows to the given list, and from then
 * on title signals lead to RefreshCaptions; both end in FitWidth. Each row stores its window
 * twice: as a plain address that serves for comparison, and in FItemWindows as a QPointer that
 * turns null when the window is freed. Clicks and keys go through the QPointer to BringToFront.
 */
#include "apps/common/ui/WindowListForm.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

TWindowListForm::TWindowListForm(QWidget* MainWindow)
    : QWidget(MainWindow, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                              Qt::WindowSystemMenuHint) {
  setWindowTitle("Список окон");
  // Closing deletes the form, so a pointer kept elsewhere is stale afterwards; OnDestroyed is the
  // notice of that.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(FFirstWidth, 252);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setColumnCount(1);
  ListView->setHeaderHidden(true);
  ListView->setRootIsDecorated(false);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->header()->setSectionResizeMode(QHeaderView::Stretch);
  ListView->setMouseTracking(true);
  ListView->viewport()->setCursor(Qt::PointingHandCursor);
  ListView->setStyleSheet("QTreeView::item:hover { text-decoration: underline; }");
  lay->addWidget(ListView);
  connect(ListView, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* Item) { ListViewClick(Item); });
  ListView->installEventFilter(this);
}

TWindowListForm::~TWindowListForm() {
  Closing = true;
  // Runs while ListView still exists, since child widgets are deleted later, in the QWidget
  // destructor.
  if (OnDestroyed) OnDestroyed(this);
}

QWidget* TWindowListForm::ItemWindow(const QTreeWidgetItem* Item) {
  if (!Item) return nullptr;
  return reinterpret_cast<QWidget*>(Item->data(0, WindowRole).value<quintptr>());
}

// A null list counts as an empty one and removes all rows.
void TWindowListForm::UpdateList(const TWindowList* AWindows) {
  Windows = AWindows;
  const TWindowList none;
  const TWindowList& list = AWindows ? *AWindows : none;
  // Items of windows gone from the list go first: a freed window's address
  // may already belong to a new window, which then needs an item of its own.
  for (int i = ListView->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    const QPointer<QWidget> w = FItemWindows.value(item);
    if (w.isNull() || !list.contains(w.data())) {
      // The hash entry goes before its item is deleted: the key is the item's address, which a new
      // item may get again.
      FItemWindows.remove(item);
      delete ListView->takeTopLevelItem(i);
    }
  }
  for (QWidget* w : list) {
    bool listed = false;
    for (int i = 0; i < ListView->topLevelItemCount() && !listed; ++i)
      listed = ItemWindow(ListView->topLevelItem(i)) == w;
    // A window that occurs twice in the list still gets one row, and null entries get none.
    if (listed || !w) continue;
    auto* item = new QTreeWidgetItem(ListView, QStringList{w->windowTitle()});
    item->setData(0, WindowRole, QVariant::fromValue(reinterpret_cast<quintptr>(w)));
    FItemWindows.insert(item, w);
    // A window that changes its caption (a page shown, a file named) is
    // listed by its caption of now.
    if (!FWatched.contains(w)) {
      // FWatched outlives the row, so a window that leaves the list and returns is not connected a
      // second time.
      FWatched.append(w);
      connect(w, &QWidget::windowTitleChanged, this, [this] { RefreshCaptions(); });
    }
  }
  FitWidth();
}

void TWindowListForm::FitWidth() {
  QStyleOptionViewItem O;
  O.initFrom(ListView);
  O.font = ListView->font();
  O.fontMetrics = QFontMetrics(ListView->font());
  O.features = QStyleOptionViewItem::HasDisplay;
  int Need = 0;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    Need = std::max(Need,
                    ListView->itemDelegate()->sizeHint(O, ListView->model()->index(i, 0)).width());
  // The frame of the list and room for its scroll bar, should the list
  // grow longer than the window.
  Need += 2 * ListView->frameWidth() + ListView->verticalScrollBar()->sizeHint().width() + 4;
  int Most = Need;
  if (const QScreen* S = screen()) Most = S->availableGeometry().width() * 3 / 4;
  // With a 1920 pixel wide screen Most is 1440: a form of 196 whose captions need 300 grows to
  // 300, and one needing 1600 stops at 1440.
  const int Width = std::min(std::max(width(), Need), std::max(Most, FFirstWidth));
  if (Width != width()) resize(Width, height());
}

void TWindowListForm::RefreshCaptions() {
  // Drops the entries of freed windows, which would otherwise pile up.
  FWatched.removeAll(QPointer<QWidget>());
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    // The row of a freed window keeps its last caption until the next UpdateList removes it.
    if (QWidget* w = FItemWindows.value(item).data()) item->setText(0, w->windowTitle());
  }
  FitWidth();
}

void TWindowListForm::BringToFront(QWidget* Window) {
  if (!Window) return;
  // The frame is normally the content's parent, but the list may also hold the frame itself.
  auto* sub = qobject_cast<QMdiSubWindow*>(Window->parentWidget());
  if (!sub) sub = qobject_cast<QMdiSubWindow*>(Window);
  Window->show();
  if (sub) {
    sub->show();
    if (sub->isMinimized()) sub->showNormal();
    if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
  } else {
    if (Window->isMinimized()) Window->showNormal();
    Window->raise();
    Window->activateWindow();
  }
}

void TWindowListForm::ListViewClick(QTreeWidgetItem* Item) {
  if (Closing) return;
  // A window freed since the last update is passed over.
  BringToFront(FItemWindows.value(Item).data());
}

void TWindowListForm::closeEvent(QCloseEvent* E) {
  // Deletion on close is deferred, so clicks can still arrive before the destructor runs; the flag
  // stops them.
  Closing = true;
  QWidget::closeEvent(E);
}

void TWindowListForm::showEvent(QShowEvent* E) {
  // Centred on the main window.
  if (QWidget* main = parentWidget())
    move(main->mapToGlobal(main->rect().center()) - QPoint(width() / 2, height() / 2));
  QWidget::showEvent(E);
}

bool TWindowListForm::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == ListView && E->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(E)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Closing) {
      // Without a current row the lookup gives null, which BringToFront ignores; the key is
      // consumed all the same.
      BringToFront(FItemWindows.value(ListView->currentItem()).data());
      return true;
    }
  }
  return QWidget::eventFilter(Watched, E);
}
