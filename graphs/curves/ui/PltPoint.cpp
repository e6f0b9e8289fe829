/*
 * Lays out the small form for a node's two coordinates and its smoothness, and ties its buttons to
 * accept and reject. It neither reads nor writes a node: values go in and out through the public
 * fields, and the dialog's result tells whether they were accepted.
 */
#include "graphs/curves/ui/PltPoint.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets the range explicitly because a spin box defaults to 0 to 99.99 and would clamp anything
// outside. Values are rounded to four decimals, so 1.23456 reads back as 1.2346.
QDoubleSpinBox* CoordEdit(QWidget* Parent) {
  auto* E = new QDoubleSpinBox(Parent);
  E->setDecimals(4);
  E->setRange(-1e12, 1e12);
  E->setSingleStep(0.1);
  return E;
}

}  // namespace

TPointProp::TPointProp(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QString::fromUtf8("Точка"));
  auto* Main = new QVBoxLayout(this);
  GroupBox1 = new QGroupBox(QString::fromUtf8("Координаты"), this);
  auto* G = new QGridLayout(GroupBox1);
  Label1 = new QLabel(QStringLiteral("X"), GroupBox1);
  Label2 = new QLabel(QStringLiteral("Y"), GroupBox1);
  seCoordX = CoordEdit(GroupBox1);
  seCoordY = CoordEdit(GroupBox1);
  G->addWidget(Label1, 0, 0);
  G->addWidget(seCoordX, 0, 1);
  G->addWidget(Label2, 1, 0);
  G->addWidget(seCoordY, 1, 1);
  Main->addWidget(GroupBox1);
  cbSmooth = new QCheckBox(QString::fromUtf8("Гладкость"), this);
  Main->addWidget(cbSmooth);
  auto* B = new QHBoxLayout;
  Button1 = new QPushButton(QString::fromUtf8("Принять"), this);
  Button2 = new QPushButton(QString::fromUtf8("Отменить"), this);
  Button1->setDefault(true);
  B->addStretch();
  B->addWidget(Button1);
  B->addWidget(Button2);
  Main->addLayout(B);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}
