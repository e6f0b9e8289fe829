// The pane of the model window that holds the element tree.
#pragma once

#include <QCheckBox>
#include <QDockWidget>

#include <functional>

class QTreeWidget;

// The element tree pane.
class TExplorerForm : public QDockWidget {
  Q_OBJECT
 public:
  explicit TExplorerForm(QWidget* Owner);
  QWidget* PanelForExplorer = nullptr;
  QTreeWidget* ObjectView = nullptr;
  // Called when the pane is closed (it is only hidden).
  std::function<void(QDockWidget*)> OnClose;

 protected:
  void closeEvent(QCloseEvent* Event) override;
};
