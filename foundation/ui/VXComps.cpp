#include "foundation/ui/VXComps.h"

TDockedPanel::TDockedPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
}

void TDockedPanel::setVisible(bool visible) {
  if (visible != isVisible() && onSetUnvisible) onSetUnvisible(this);
  QFrame::setVisible(visible);
}

TVXPanel::TVXPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TVXPanel::paintEvent(QPaintEvent*) {
  if (OnPanelDraw) OnPanelDraw(this);
}
