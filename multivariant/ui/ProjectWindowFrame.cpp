#include "multivariant/ui/ProjectWindowFrame.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "sim/shell/ShellState.h"

QTabWidget* BuildProjectWindowFrame(QWidget* W, const QString& Title, QPushButton*& Close) {
  W->setWindowTitle(Title);
  ProjectWindowOpen = true;
  auto* Outer = new QVBoxLayout(W);
  auto* Pages = new QTabWidget(W);
  Outer->addWidget(Pages, 1);
  auto* Bottom = new QHBoxLayout;
  Bottom->addStretch();
  Close = new QPushButton("Закрыть", W);
  Bottom->addWidget(Close);
  Outer->addLayout(Bottom);
  return Pages;
}

QToolButton* HintedButton(QWidget* Parent, const QString& Text, const QString& Hint) {
  auto* B = new QToolButton(Parent);
  B->setText(Text);
  B->setToolTip(Hint);
  return B;
}
