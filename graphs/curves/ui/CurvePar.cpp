/*
 * Builds a small dialog with one number field and an accept and a reject button; it keeps no copy
 * of the number, so the value passes in and out through the public ParamSpinEdit.
 */
#include "graphs/curves/ui/CurvePar.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TCurveProperties::TCurveProperties(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("CurveProperties"));
  auto* Main = new QVBoxLayout(this);
  auto* R = new QHBoxLayout;
  Label1 = new QLabel(QString::fromUtf8("Параметр"), this);
  ParamSpinEdit = new QDoubleSpinBox(this);
  // The field rounds to six decimals: 0.1234567 is held as 0.123457.
  ParamSpinEdit->setDecimals(6);
  ParamSpinEdit->setSingleStep(0.1);
  ParamSpinEdit->setRange(-1e12, 1e12);
  R->addWidget(Label1);
  R->addWidget(ParamSpinEdit, 1);
  Main->addLayout(R);
  auto* B = new QHBoxLayout;
  Button1 = new QPushButton(QStringLiteral("Ok"), this);
  Button2 = new QPushButton(QStringLiteral("Отмена"), this);
  Button1->setDefault(true);
  B->addStretch();
  B->addWidget(Button1);
  B->addWidget(Button2);
  Main->addLayout(B);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}
