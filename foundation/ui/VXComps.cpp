#include "foundation/ui/VXComps.h"

#include <QApplication>
#include <QToolButton>

TDockedPanel::TDockedPanel(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void TDockedPanel::setVisible(bool visible) {
  if (visible != isVisible() && onSetUnvisible) onSetUnvisible(this);
  QFrame::setVisible(visible);
}

TVXPanel::TVXPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TVXPanel::paintEvent(QPaintEvent*) {
  if (OnPanelDraw) OnPanelDraw(this);
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint,
                         QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(QString::fromUtf8(hint));
  b->setAutoRaise(true);
  b->setIcon(QApplication::style()->standardIcon(icon));
  return b;
}
