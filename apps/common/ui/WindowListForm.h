// The list of the program's registered child windows (graph and animation
// windows, tables and the like); a click brings a window to the front.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The registered child windows as the data module keeps them: the windows
// themselves (an MDI child is its content widget; its sub-window frame is
// found from it). The caption of a window is its window title.
using TWindowList = QList<QWidget*>;

class TWindowListForm : public QWidget {
  Q_OBJECT
 public:
  explicit TWindowListForm(QWidget* MainWindow = nullptr);
  ~TWindowListForm() override;

  QTreeWidget* ListView = nullptr;

  // The list last given (not owned).
  const TWindowList* Windows = nullptr;
  // Called when the form is destroyed, so that its owner forgets it.
  std::function<void(TWindowListForm* Sender)> OnDestroyed;
  // Set when the form closes or is destroyed; clicks do nothing then.
  bool Closing = false;

  // The role of an item's window pointer.
  static constexpr int WindowRole = Qt::UserRole;

  // Keeps the reference, appends an item for each window without one and
  // deletes the items of windows no longer in the list.
  void UpdateList(const TWindowList* AWindows);
  // The first N items (N windows in the list) take their windows' captions.
  void RefreshCaptions();
  // The window of an item (null for none).
  static QWidget* ItemWindow(const QTreeWidgetItem* Item);
  // A click on an item: its window becomes visible and comes to the front.
  void ListViewClick(QTreeWidgetItem* Item);
  // Shows Window and brings it (or its MDI sub-window) to the front.
  static void BringToFront(QWidget* Window);

 protected:
  void closeEvent(QCloseEvent* E) override;
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  // The form as wide as its longest caption needs (never narrower than it
  // is, nor wider than three quarters of the screen).
  void FitWidth();
  static constexpr int FFirstWidth = 196;
  // Each item's window, null once the window is freed.
  QHash<QTreeWidgetItem*, QPointer<QWidget>> FItemWindows;
  // The windows whose caption changes the list follows.
  QList<QPointer<QWidget>> FWatched;
};
