/*
 * Edits the axis vector of one transformation through three numeric edits and a combo of axes.
 * Both controls write to the same G->Axis, and each brings the other up to date after a change.
 * Loading is raised while the code moves the combo itself, and cbVectorChange does nothing while
 * it is set. Stored changes leave through SetModified; a typed one is first put to
 * AxisChangeCounts.
 */
#include "input/forms/ui/TETFrm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "foundation/NumUtils.h"
#include "input/forms/ui/J2VFrm.h"
#include "model/ElementaryTransforms.h"

TETForm::TETForm(QWidget* Owner) : TDataForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(0, 0, 0, 0);
  gbVector = new QGroupBox(QString::fromUtf8("Вектор преобразования"), PanelData);
  auto* F = new QFormLayout(gbVector);
  cbVector = new QComboBox(gbVector);
  cbVector->setObjectName("cbVector");
  FillAxisCombo(cbVector);
  F->addRow(cbVector);
  TVxEdit** Edits[3] = {&edEX, &edEY, &edEZ};
  // T serves as the edit's tag and as the component number for Axis.Comp, so it runs from 1 to 3.
  // For T = 2 the edit is named edEY, its label is y and it lands in Edits[1].
  for (int32_t T = 1; T <= 3; ++T) {
    auto* E = new TVxEdit(gbVector);
    E->setObjectName(QString("edE%1").arg(QChar('X' + T - 1)));
    E->SetExpressionType(etNumeric);
    E->setProperty("Tag", T);
    BindEdit(E, TEditKind::Numeric);
    F->addRow(QString(QChar('x' + T - 1)), E);
    *Edits[T - 1] = E;
  }
  L->addWidget(gbVector);
  PageControl = new QTabWidget(PanelData);
  L->addWidget(PageControl, 1);
  // The activated signal comes from a user's choice, not from setCurrentIndex, so showing an axis
  // does not write it back.
  connect(cbVector, &QComboBox::activated, this, [this] { cbVectorChange(); });
  BindComboBox(cbVector);
}

QWidget* TETForm::AddPage(const QString& Caption) {
  auto* P = new QWidget;
  new QVBoxLayout(P);
  PageControl->addTab(P, Caption);
  return P;
}

TETGeneral* TETForm::General() const { return dynamic_cast<TETGeneral*>(CurrentData); }

void TETForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  TETGeneral* G = General();
  TVxEdit* Edits[3] = {edEX, edEY, edEZ};
  for (int32_t T = 1; T <= 3; ++T)
    Edits[T - 1]->setText(G != nullptr ? QString::fromStdString(FormatGeneral(G->Axis.Comp(T), 15))
                                       : QString());
  // The old value is put back instead of false, so a call made during an outer load does not end
  // that load early.
  const bool Was = Loading;
  Loading = true;
  if (G != nullptr) cbVector->setCurrentIndex(AxisComboItem(G->Axis));
  Loading = Was;
  PageControl->setVisible(PageControl->count() > 0);
}

void TETForm::SetModified(bool Value) {
  // The parent form passes the change on to the joint list form and the
  // model, whose view repaints.
  TDataForm::SetModified(Value);
}

void TETForm::edNumericExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  TETGeneral* G = General();
  const int32_t Tag = E != nullptr ? E->property("Tag").toInt() : 0;
  // A sender that is not an axis edit, or data without an axis, is left to the base handler.
  if (E == nullptr || G == nullptr || Tag < 1 || Tag > 3) {
    TDataForm::edNumericExprExit(Sender);
    return;
  }
  // A rejected text stores nothing: the axis keeps its value.
  double V = 0;
  // An unchanged number ends here, so merely leaving the edit does not mark the data as modified.
  if (!ReadNumericExit(E, V) || G->Axis.Comp(Tag) == V) return;
  G->Axis.Comp(Tag) = V;
  const bool Was = Loading;
  Loading = true;
  cbVector->setCurrentIndex(AxisComboItem(G->Axis));
  Loading = Was;
  if (AxisChangeCounts()) SetModified(true);
}

void TETForm::EdCExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift) {
  TDataForm::EdNExprKeyDown(Sender, Key, Shift);
}

void TETForm::cbVectorChange() {
  TETGeneral* G = General();
  const int32_t Item = cbVector->currentIndex();
  // Items 1 to 3 are the coordinate axes; another index, such as -1 for no choice, leaves the
  // vector alone. Item 2 stores (0, 1, 0).
  if (G == nullptr || Loading || Item < 1 || Item > 3) return;
  G->Axis = TVector3{Item == 1 ? 1.0 : 0.0, Item == 2 ? 1.0 : 0.0, Item == 3 ? 1.0 : 0.0};
  LoadQuietly(G);
  SetModified(true);
}
