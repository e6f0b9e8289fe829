/*
 * Builds a dock pane around a headerless tree whose items cannot be edited in place, and turns a
 * close request into hiding, so the pane and its tree remain for later use.
 */
#include "input/forms/ui/ExplorerFrm.h"

#include <QCloseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"

TExplorerForm::TExplorerForm(QWidget* Owner) : QDockWidget(Owner) {
  setObjectName("Explorer");
  setWindowTitle(QString::fromUtf8("Список элементов"));
  PanelForExplorer = new QWidget(this);
  auto* L = new QVBoxLayout(PanelForExplorer);
  L->setContentsMargins(0, 0, 0, 0);
  ObjectView = new QTreeWidget(PanelForExplorer);
  ObjectView->setObjectName("ObjectView");
  ObjectView->setHeaderHidden(true);
  ObjectView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  L->addWidget(ObjectView);
  setWidget(PanelForExplorer);
}

void TExplorerForm::closeEvent(QCloseEvent* Event) {
  Event->ignore();
  hide();
  // Runs after hide(), so the callback finds the pane already hidden.
  if (OnClose) OnClose(this);
}
