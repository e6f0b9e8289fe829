#include "input/forms/ui/InspectorFrm.h"

#include <QCloseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"

TInspectorForm::TInspectorForm(QWidget* Owner) : QDockWidget(Owner) {
  setObjectName("Inspector");
  setWindowTitle(QString::fromUtf8("Инспектор"));
  auto* W = new QWidget(this);
  auto* L = new QVBoxLayout(W);
  L->setContentsMargins(0, 0, 0, 0);
  chkStayOnTop = new QCheckBox(QString::fromStdString(LoadString(90640)), W);
  chkStayOnTop->setVisible(false);
  PanelForData = new QWidget(W);
  PanelForData->setObjectName("PanelForData");
  auto* P = new QVBoxLayout(PanelForData);
  P->setContentsMargins(0, 0, 0, 0);
  L->addWidget(chkStayOnTop);
  L->addWidget(PanelForData, 1);
  setWidget(W);
  connect(chkStayOnTop, &QCheckBox::toggled, this, [this] { chkStayOnTopClick(); });
  connect(this, &QDockWidget::topLevelChanged, this,
          [this](bool Floating) { chkStayOnTop->setVisible(Floating); });
}

void TInspectorForm::chkStayOnTopClick() {
  if (!isFloating()) return;
  setWindowFlag(Qt::WindowStaysOnTopHint, chkStayOnTop->isChecked());
  show();
}

void TInspectorForm::closeEvent(QCloseEvent* Event) {
  Event->ignore();
  hide();
  if (OnClose) OnClose(this);
}
