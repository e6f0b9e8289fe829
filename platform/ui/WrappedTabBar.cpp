/*
 * Mirrors the pages of a QTabWidget as checkable buttons wrapped into rows. Clicks set the
 * widget's current page, and its currentChanged signal sets which button is down. Sync copies page
 * state into the buttons, and Arrange both measures and places them, so the height reported to
 * layouts agrees with the rows drawn.
 */
#include "platform/ui/WrappedTabBar.h"

#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

TWrappedTabBar::TWrappedTabBar(QTabWidget* ATabs, QWidget* Parent) : QWidget(Parent), Tabs(ATabs) {
  // Read once, so Tabs needs its object name before this bar is built.
  setObjectName(Tabs->objectName() + "Bar");
  QSizePolicy P(QSizePolicy::Preferred, QSizePolicy::Fixed);
  P.setHeightForWidth(true);
  setSizePolicy(P);
  Tabs->tabBar()->hide();
  connect(Tabs, &QTabWidget::currentChanged, this, [this](int Index) {
    for (size_t i = 0; i < Buttons.size(); ++i) Buttons[i]->setChecked(int(i) == Index);
  });
  Sync();
}

void TWrappedTabBar::Sync() {
  while (int(Buttons.size()) < Tabs->count()) {
    auto* B = new QToolButton(this);
    B->setCheckable(true);
    B->setAutoRaise(true);
    B->setFocusPolicy(Qt::NoFocus);
    // The captured index stays right because buttons are added and removed only at the end.
    const int Index = int(Buttons.size());
    connect(B, &QToolButton::clicked, this, [this, Index] {
      Tabs->setCurrentIndex(Index);
      // A click on the current page's button leaves it down.
      Buttons[size_t(Index)]->setChecked(Tabs->currentIndex() == Index);
    });
    Buttons.push_back(B);
  }
  while (int(Buttons.size()) > Tabs->count()) {
    delete Buttons.back();
    Buttons.pop_back();
  }
  for (size_t i = 0; i < Buttons.size(); ++i) {
    QToolButton* B = Buttons[i];
    B->setText(Tabs->tabText(int(i)));
    B->setToolTip(Tabs->tabToolTip(int(i)));
    B->setVisible(Tabs->isTabVisible(int(i)));
    B->setEnabled(Tabs->isTabEnabled(int(i)));
    B->setChecked(int(i) == Tabs->currentIndex());
  }
  updateGeometry();
  // Placed here too, since a changed text or page need not cause a resize.
  Arrange(width(), true);
}

QToolButton* TWrappedTabBar::Button(int Index) const {
  return Index >= 0 && size_t(Index) < Buttons.size() ? Buttons[size_t(Index)] : nullptr;
}

int TWrappedTabBar::Arrange(int Width, bool Place) const {
  int X = 0, Y = 0, Row = 0;
  for (size_t i = 0; i < Buttons.size(); ++i) {
    // Asks the page, not the button, whose isVisible() is false until the bar itself is shown.
    if (!Tabs->isTabVisible(int(i))) continue;
    QToolButton* B = Buttons[i];
    const QSize S = B->sizeHint();
    // With Width 200 and buttons 90 by 25, the third would end at 270, so it starts a row at Y 25
    // and the result is 50. X > 0 keeps an overwide button from leaving an empty row.
    if (X > 0 && X + S.width() > Width) {
      X = 0;
      Y += Row;
      Row = 0;
    }
    if (Place) B->setGeometry(X, Y, S.width(), S.height());
    X += S.width();
    Row = std::max(Row, S.height());
  }
  return Y + Row;
}

int TWrappedTabBar::heightForWidth(int Width) const { return Arrange(Width, false); }

QSize TWrappedTabBar::sizeHint() const {
  const int W = std::max(width(), 200);
  return {W, Arrange(W, false)};
}

QSize TWrappedTabBar::minimumSizeHint() const {
  int W = 0;
  // Hidden pages' buttons count here as well.
  for (QToolButton* B : Buttons) W = std::max(W, B->sizeHint().width());
  return {W, heightForWidth(std::max(width(), W))};
}

void TWrappedTabBar::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  Arrange(width(), true);
  // The rows the new width needs.
  if (height() != heightForWidth(width())) updateGeometry();
}

// Catches page changes made while the bar was hidden.
void TWrappedTabBar::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  Sync();
}
