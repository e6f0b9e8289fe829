/*
 * Tool window that stays on top of its owner, deletes itself when closed and reports its
 * destruction through a callback the owner can clear.
 */
#include "input/forms/ui/IdentOnTop.h"

#include <QCloseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"

TIdentStayOnTopForm::TIdentStayOnTopForm(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(LoadString(697)));
  new QVBoxLayout(this);
}

TIdentStayOnTopForm::~TIdentStayOnTopForm() {
  if (OnDestroyed) OnDestroyed();
}
