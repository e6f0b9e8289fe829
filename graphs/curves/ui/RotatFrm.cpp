/*
 * Lays out the form and applies a plane rotation to the nodes of the continuum its caller has set.
 * The fields are read only on a click of Button1, which copies them into the members and moves the
 * nodes in place, so clicks add up: two turns by 45 degrees make one by 90. No old coordinates are
 * kept, and leaving through Button2 undoes nothing.
 */
#include "graphs/curves/ui/RotatFrm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "foundation/LangTable.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/ui/NumberText.h"
#include "platform/Messages.h"

TRotationForm::TRotationForm(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle(QStringLiteral("RotationForm"));
  auto* Main = new QVBoxLayout(this);
  auto* G = new QGridLayout;
  Label1 = new QLabel(QString::fromUtf8("Повернуть на"), this);
  seAngle = new QLineEdit(QStringLiteral("1"), this);
  Label2 = new QLabel(QString::fromUtf8("градусов"), this);
  Label3 = new QLabel(QString::fromUtf8("вокруг точки"), this);
  edX0 = new QLineEdit(QStringLiteral("0"), this);
  edY0 = new QLineEdit(QStringLiteral("0"), this);
  G->addWidget(Label1, 0, 0);
  G->addWidget(seAngle, 0, 1);
  G->addWidget(Label2, 0, 2);
  G->addWidget(Label3, 1, 0);
  G->addWidget(edX0, 1, 1);
  G->addWidget(edY0, 1, 2);
  Main->addLayout(G);
  auto* B = new QHBoxLayout;
  Button1 = new QPushButton(QString::fromUtf8("Повернуть"), this);
  Button2 = new QPushButton(QString::fromUtf8("Выйти"), this);
  B->addStretch();
  B->addWidget(Button1);
  B->addWidget(Button2);
  Main->addLayout(B);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TRotationForm::Button1Click() {
  double* Values[3] = {&Angle, &X0, &Y0};
  QLineEdit* Edits[3] = {seAngle, edX0, edY0};
  // Each value is stored as soon as its own text parses, so a bad Y0 leaves the new Angle and X0
  // in the members. The nodes stay untouched, since turning starts only after all three have
  // passed.
  for (int i = 0; i < 3; ++i) {
    double V = 0;
    if (!ParseNumberText(Edits[i]->text().toStdString(), V)) {
      ShowMessageBox(LoadString(189), mtError, TMsgDlgButtons{mbOK});
      Edits[i]->setFocus();
      FocusedControl = Edits[i];
      return false;
    }
    *Values[i] = V;
  }
  if (!Continuum) return false;
  const double A = Angle * std::numbers::pi / 180;
  const double C = std::cos(A), S = std::sin(A);
  for (int32_t k = 0; k < Continuum->Count(); ++k) {
    TCurve* N = Continuum->GetCurve(k);
    // Both old coordinates are taken first because the new Y needs the old X. For 90 degrees about
    // (0, 0), (-3, 1) goes to (-1, -3).
    const double X = N->X(), Y = N->Y();
    N->SetX(C * (X - X0) - S * (Y - Y0) + X0);
    N->SetY(S * (X - X0) + C * (Y - Y0) + Y0);
  }
  if (parentWidget()) parentWidget()->update();
  return true;
}
