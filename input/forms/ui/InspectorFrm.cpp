/*
 * Builds a dock pane whose inner panel hosts other forms, and keeps it wide enough for their tabs.
 * Layout requests of that panel pass through the event filter to the fitting code, so content
 * placed later is measured too. Closing only hides the pane and then reports to the owner's
 * callback.
 */
#include "input/forms/ui/InspectorFrm.h"

#include <QCloseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"

#include <algorithm>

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
  // A page or a detail form placed in the pane lays the pane out anew.
  PanelForData->installEventFilter(this);
}

// The search is recursive, so tab bars of nested forms count too. The width is measured after the
// bars stop scrolling and eliding, and the minimum only grows: with 300 set, a need of 250 keeps
// 300.
void TInspectorForm::FitTabs() {
  bool Changed = false;
  for (QTabBar* T : PanelForData->findChildren<QTabBar*>())
    if (T->usesScrollButtons() || T->elideMode() != Qt::ElideNone) {
      T->setUsesScrollButtons(false);
      T->setElideMode(Qt::ElideNone);
      Changed = true;
    }
  const int Need = widget()->minimumSizeHint().width() +
                   2 * style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, this);
  if (Changed || Need > minimumWidth()) setMinimumWidth(std::max(minimumWidth(), Need));
}

bool TInspectorForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PanelForData && Event->type() == QEvent::LayoutRequest) FitTabs();
  return QDockWidget::eventFilter(Watched, Event);
}

void TInspectorForm::chkStayOnTopClick() {
  if (!isFloating()) return;
  setWindowFlag(Qt::WindowStaysOnTopHint, chkStayOnTop->isChecked());
  // Qt hides a window when its flags change, so it must be shown again.
  show();
}

void TInspectorForm::closeEvent(QCloseEvent* Event) {
  Event->ignore();
  hide();
  if (OnClose) OnClose(this);
}
