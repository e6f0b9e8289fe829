/*
 * The controls of a profiled element are kept in step with its parameter record: SetCurrentData
 * fills them, and a change in any spin box, combo box or check box makes SpinEditChanged read all
 * of them back at once. Loading separates the two directions, so filling the form does not write
 * to the element. UpdateControls then shows only what suits the chosen profile and axis types.
 * Curves are edited in a separate window through EditCurves, which works on the element's curves
 * and shows its preview on a copy of the element.
 */
#include "input/forms/ui/Profile.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphs/curves/Continuum.h"
#include "input/forms/ui/PlotAWin.h"

namespace {

QDoubleSpinBox* Real(QWidget* P, double Min, double Max, double Step, int Decimals, int Tag) {
  auto* S = new QDoubleSpinBox(P);
  S->setRange(Min, Max);
  S->setSingleStep(Step);
  S->setDecimals(Decimals);
  S->setProperty("Tag", Tag);
  return S;
}

// A point-count box with Tag, in a row of L.
QSpinBox* AddPointCount(QFormLayout* L, QWidget* P, int Tag) {
  auto* S = new QSpinBox(P);
  // A curve needs at least its two end points, hence the lower limit.
  S->setRange(2, 1000);
  S->setSingleStep(5);
  S->setProperty("Tag", Tag);
  L->addRow(U("Число точек"), S);
  return S;
}

// A read-only description field with its "..." button, in a row of L under
// Caption.
void AddDescriptionRow(QFormLayout* L, QWidget* P, const char* Caption, QLabel*& Label,
                       QLineEdit*& Edit, QToolButton*& Button) {
  Label = new QLabel(U(Caption), P);
  auto* Row = new QHBoxLayout;
  Edit = new QLineEdit(P);
  Edit->setReadOnly(true);
  Button = new QToolButton(P);
  Button->setText("...");
  Row->addWidget(Edit, 1);
  Row->addWidget(Button);
  L->addRow(Label, Row);
}

}  // namespace

TProfileForm::TProfileForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  PageControl = new QTabWidget(PanelData);
  PanelData->layout()->addWidget(PageControl);
  // The profile.
  auto* Prof = new QWidget;
  auto* PL = new QFormLayout(Prof);
  cbProfType = new QComboBox(Prof);
  // The position of an entry is the value stored in proftype, so the order must not change: 0
  // circle, 1 plane curve, 2 spatial spline, 3 formula.
  cbProfType->addItems({U("Окружность"), U("Кривая 2D"), U("Сплайн 3D"), U("По формуле")});
  PL->addRow(U("Вид сечения"), cbProfType);
  seProfScaleX = Real(Prof, 0, 1000, 0.1, 3, 1);
  seProfScaleY = Real(Prof, 0, 1000, 0.1, 3, 2);
  PL->addRow(U("Масштаб X"), seProfScaleX);
  PL->addRow(U("Масштаб Y"), seProfScaleY);
  seProfDiscret = AddPointCount(PL, Prof, 3);
  chkLids = new QCheckBox(U("Замкнуть"), Prof);
  PL->addRow(chkLids);
  AddDescriptionRow(PL, Prof, "Описание:", lbDataEdit, ceDataEdit, ceDataEditButton);
  gbExpression = new QGroupBox(U("Сечение: плоская кривая"), Prof);
  auto* EL = new QFormLayout(gbExpression);
  // The numbers 1 and 2 here, and 11 to 13 for the axis, must match the cases in TextOfTag, which
  // finds the string behind each field.
  edXp = AddEdit(EL, "x(p)", 1, etCurveExpression);
  edYp = AddEdit(EL, "y(p)", 2, etCurveExpression);
  sePMin = Real(gbExpression, -1e6, 1e6, 0.1, 4, 0);
  sePMax = Real(gbExpression, -1e6, 1e6, 0.1, 4, 0);
  EL->addRow("p min", sePMin);
  EL->addRow("p max", sePMax);
  PL->addRow(gbExpression);
  PageControl->addTab(Prof, U("Профиль"));
  // The axis line.
  auto* Axis = new QWidget;
  auto* AL = new QFormLayout(Axis);
  cbAxisType = new QComboBox(Axis);
  // Here too the position is the stored value, axistype, and the order differs from the profile
  // list: 2 is the plane curve and 3 the formula.
  cbAxisType->addItems({U("Прямая"), U("Окружность"), U("Кривая 2D"), U("По формуле")});
  AL->addRow(U("Вид линии"), cbAxisType);
  lbAScaleX = new QLabel(U("Длина"), Axis);
  lbAScaleY = new QLabel(U("Масштаб Y"), Axis);
  seAxisScaleX = Real(Axis, 0, 1000, 0.1, 3, 4);
  seAxisScaleY = Real(Axis, 0, 1000, 0.1, 3, 5);
  AL->addRow(lbAScaleX, seAxisScaleX);
  AL->addRow(lbAScaleY, seAxisScaleY);
  seAxisDiscret = AddPointCount(AL, Axis, 6);
  AddDescriptionRow(AL, Axis, "Описание", lbAxisEdit, ceAxisEdit, ceAxisEditButton);
  gbParamAxis = new QGroupBox(U("Осевая: 3D-кривая"), Axis);
  auto* XL = new QFormLayout(gbParamAxis);
  edAXp = AddEdit(XL, "x(p)", 11, etCurveExpression);
  edAYp = AddEdit(XL, "y(p)", 12, etCurveExpression);
  edAZp = AddEdit(XL, "z(p)", 13, etCurveExpression);
  seAPmin = Real(gbParamAxis, -1e6, 1e6, 0.1, 4, 0);
  seAPmax = Real(gbParamAxis, -1e6, 1e6, 0.1, 4, 0);
  XL->addRow("p min", seAPmin);
  XL->addRow("p max", seAPmax);
  AL->addRow(gbParamAxis);
  PageControl->addTab(Axis, U("Осевая линия"));

  // Each control reports to the same handler, which ignores the sender and reads the whole form.
  for (QDoubleSpinBox* S :
       {seProfScaleX, seProfScaleY, sePMin, sePMax, seAxisScaleX, seAxisScaleY, seAPmin, seAPmax}) {
    BindSpinEdit(S);
    connect(S, &QDoubleSpinBox::valueChanged, this, [this, S] { SpinEditChanged(S); });
  }
  for (QSpinBox* S : {seProfDiscret, seAxisDiscret}) {
    BindSpinEdit(S);
    connect(S, &QSpinBox::valueChanged, this, [this, S] { SpinEditChanged(S); });
  }
  for (QComboBox* C : {cbProfType, cbAxisType}) {
    connect(C, &QComboBox::currentIndexChanged, this, [this, C] { SpinEditChanged(C); });
    // The filter makes a double click on the type box act like the "..." button beside the
    // description.
    C->installEventFilter(this);
  }
  connect(chkLids, &QCheckBox::toggled, this, [this] { SpinEditChanged(chkLids); });
  connect(ceDataEditButton, &QToolButton::clicked, this, [this] { ceDataEditButtonClick(); });
  connect(ceAxisEditButton, &QToolButton::clicked, this, [this] { ceAxisEditButtonClick(); });
  ceDataEdit->installEventFilter(this);
  ceAxisEdit->installEventFilter(this);

  // Opens the curve window for Mode 1, the profiles, or otherwise for the axis curve. It returns
  // true only when new curves were saved and read back, and the callers mark the element modified
  // on that result alone.
  EditCurves = [this](TGraphicElement* E, int32_t Mode) {
    auto* P = E->ParamsAs<IprfRec>();
    if (P == nullptr) return false;
    auto Class = [] { return static_cast<TPlotWindow*>(new TPlotAnimationWindow); };
    auto Prepare = [this, Mode](QObject*, TPlotWindow* W) {
      PrepareCurveWindow(W, Mode == 1 ? 1 : 2);
    };
    // The profiles are already a list and are edited directly; EditContinuumList restores them if
    // reading back fails.
    if (Mode == 1) {
      if (!P->Profiles) P->Profiles = std::make_unique<TContinuumList>();
      return EditContinuumList(*P->Profiles, Class, Prepare, this);
    }
    if (!P->AxisCurve) P->AxisCurve = std::make_unique<TContinuum>();
    // The axis is one curve, but the window edits lists, so a copy travels in a list of one. If
    // the user does not save, the axis curve itself is untouched. After a save the first curve is
    // taken back, and an emptied list gives an empty curve.
    TContinuumList One;
    auto* C = new TContinuum;
    C->Assign(*P->AxisCurve);
    One.Add(C);
    if (!EditContinuumList(One, Class, Prepare, this)) return false;
    if (One.Count() > 0)
      P->AxisCurve->Assign(*One.GetContinuum(0));
    else
      P->AxisCurve = std::make_unique<TContinuum>();
    return true;
  };
}

IprfRec* TProfileForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<IprfRec>() : nullptr;
}

void TProfileForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  IprfRec* P = Params();
  if (P == nullptr) return;
  // The former value is put back at the end instead of false, so a call made while loading is
  // already under way does not end that state early.
  const bool Was = Loading;
  Loading = true;
  // A stored type above 3 is shown as the last entry, because the list has just four.
  cbProfType->setCurrentIndex(std::min<int>(P->proftype, 3));
  cbAxisType->setCurrentIndex(std::min<int>(P->axistype, 3));
  seProfScaleX->setValue(P->pscalex);
  seProfScaleY->setValue(P->pscaley);
  seAxisScaleX->setValue(P->ascalex);
  seAxisScaleY->setValue(P->ascaley);
  seProfDiscret->setValue(P->nptprof);
  seAxisDiscret->setValue(P->nptaxis);
  chkLids->setChecked(P->lids != 0);
  // Mass mode 0 is offered only with the lids on; without them mode 1 alone remains.
  // SpinEditChanged repeats this when the check box changes.
  Editor()->SetMassModes(P->lids != 0 ? std::set<int32_t>{0, 1} : std::set<int32_t>{1});
  UpdateControls();
  ShowText(edXp, P->ParProfX);
  ShowText(edYp, P->ParProfY);
  sePMin->setValue(P->ParProfPmin);
  sePMax->setValue(P->ParProfPmax);
  ShowText(edAXp, P->ParAxisX);
  ShowText(edAYp, P->ParAxisY);
  ShowText(edAZp, P->ParAxisZ);
  seAPmin->setValue(P->ParAxisPmin);
  seAPmax->setValue(P->ParAxisPmax);
  Loading = Was;
}

// Gives the address of the string inside the current element's record, so writing through it
// changes the element directly. The pointer is good only while that element stays current. Null
// means no element or an unknown tag.
std::string* TProfileForm::TextOfTag(int32_t Tag) {
  IprfRec* P = Params();
  if (P == nullptr) return nullptr;
  switch (Tag) {
    case 1:
      return &P->ParProfX;
    case 2:
      return &P->ParProfY;
    case 11:
      return &P->ParAxisX;
    case 12:
      return &P->ParAxisY;
    case 13:
      return &P->ParAxisZ;
    default:
      return nullptr;
  }
}

void TProfileForm::SpinEditChanged(QObject*) {
  IprfRec* P = Params();
  if (P == nullptr || Loading) return;
  // The new values are gathered apart from the record, so they can be compared with the old ones
  // before anything is overwritten.
  IprfRec N;
  // A combo box without a selection reports -1, which is raised to 0 before the narrowing to an
  // unsigned byte would turn it into 255.
  N.proftype = uint8_t(std::max(0, cbProfType->currentIndex()));
  N.axistype = uint8_t(std::max(0, cbAxisType->currentIndex()));
  N.pscalex = seProfScaleX->value();
  N.pscaley = seProfScaleY->value();
  N.ascalex = seAxisScaleX->value();
  N.ascaley = seAxisScaleY->value();
  N.nptprof = seProfDiscret->value();
  N.nptaxis = seAxisDiscret->value();
  N.lids = chkLids->isChecked() ? 1 : 0;
  N.ParProfPmin = sePMin->value();
  N.ParProfPmax = sePMax->value();
  N.ParAxisPmin = seAPmin->value();
  N.ParAxisPmax = seAPmax->value();
  // A straight axis needs only its two ends, unless the profiles run along it.
  if (N.axistype == 0 && N.proftype != 2) N.nptaxis = 2;
  // Both comparisons must come before the assignments below, after which the old values are gone.
  const bool Changed = N.proftype != P->proftype || N.axistype != P->axistype ||
                       N.pscalex != P->pscalex || N.pscaley != P->pscaley ||
                       N.ascalex != P->ascalex || N.ascaley != P->ascaley ||
                       N.nptprof != P->nptprof || N.nptaxis != P->nptaxis || N.lids != P->lids ||
                       N.ParProfPmin != P->ParProfPmin || N.ParProfPmax != P->ParProfPmax ||
                       N.ParAxisPmin != P->ParAxisPmin || N.ParAxisPmax != P->ParAxisPmax;
  const bool LidsChanged = N.lids != P->lids;
  // The fields are copied one by one because N holds no curves or formula texts; assigning the
  // whole record would wipe those of the element.
  P->proftype = N.proftype;
  P->axistype = N.axistype;
  P->pscalex = N.pscalex;
  P->pscaley = N.pscaley;
  P->ascalex = N.ascalex;
  P->ascaley = N.ascaley;
  P->nptprof = N.nptprof;
  P->nptaxis = N.nptaxis;
  P->lids = N.lids;
  P->ParProfPmin = N.ParProfPmin;
  P->ParProfPmax = N.ParProfPmax;
  P->ParAxisPmin = N.ParAxisPmin;
  P->ParAxisPmax = N.ParAxisPmax;
  // The record may hold another count than the box: with a straight axis and a circle profile, 20
  // in the box is stored as 2. The box is corrected to match, under Loading so that its signal
  // does not start this method again.
  if (seAxisDiscret->value() != P->nptaxis) {
    const bool Was = Loading;
    Loading = true;
    seAxisDiscret->setValue(P->nptaxis);
    Loading = Was;
  }
  UpdateControls();
  if (LidsChanged)
    Editor()->SetMassModes(P->lids != 0 ? std::set<int32_t>{0, 1} : std::set<int32_t>{1});
  // The change is reported last, when the record and the controls already agree.
  if (Changed) SetModified(true);
}

// Derives visibility from the combo boxes and the descriptions from the element's record. It
// writes nothing to the record, so it can be called again whenever either side has changed.
void TProfileForm::UpdateControls() {
  IprfRec* P = Params();
  if (P == nullptr) return;
  const int Prof = cbProfType->currentIndex(), Axis = cbAxisType->currentIndex();
  lbDataEdit->setVisible(Prof >= 1 && Prof <= 3);
  ceDataEdit->setVisible(Prof >= 1 && Prof <= 3);
  ceDataEditButton->setVisible(Prof >= 1 && Prof <= 3);
  gbExpression->setVisible(Prof == 3);
  const std::string None = LoadString(722);
  // Plane curves and spatial splines share the Profiles list, so one count serves both. A list not
  // created yet counts as 0.
  if (Prof == 1 || Prof == 2) {
    const int32_t N = P->Profiles ? P->Profiles->Count() : 0;
    ceDataEdit->setText(QString::fromStdString(N > 0 ? LoadString(747) + std::to_string(N) : None));
  } else if (Prof == 3) {
    // A plane section needs both of its formulas to count as described. For the axis below, one
    // formula of the three is enough.
    const bool Both = !P->ParProfX.empty() && !P->ParProfY.empty();
    ceDataEdit->setText(QString::fromStdString(Both ? LoadString(130) : None));
  }
  lbAxisEdit->setVisible(Axis == 2 || Axis == 3);
  ceAxisEdit->setVisible(Axis == 2 || Axis == 3);
  ceAxisEditButton->setVisible(Axis == 2 || Axis == 3);
  gbParamAxis->setVisible(Axis == 3);
  // A straight axis has only a length, so the second scale is hidden and the first changes its
  // caption.
  lbAScaleY->setVisible(Axis != 0);
  seAxisScaleY->setVisible(Axis != 0);
  lbAScaleX->setText(QString::fromStdString(LoadString(Axis == 0 ? 586 : 587)));
  if (Axis == 2) {
    // This is the count of the axis curve itself, unlike the profiles, where the curves of a list
    // are counted.
    const int32_t N = P->AxisCurve ? P->AxisCurve->Count() : 0;
    ceAxisEdit->setText(
        QString::fromStdString(N > 0 ? LoadString(60020) + std::to_string(N) : None));
  } else if (Axis == 3) {
    const bool Any = !P->ParAxisX.empty() || !P->ParAxisY.empty() || !P->ParAxisZ.empty();
    ceAxisEdit->setText(QString::fromStdString(Any ? LoadString(130) : None));
  }
}

// For the two curve types this opens the curve window, for a formula it moves to the first formula
// field, and for a circle there is nothing to edit. The record is consulted rather than the combo
// box, and the description is refreshed in each case, as the number of curves may have changed.
void TProfileForm::ceDataEditButtonClick() {
  IprfRec* P = Params();
  if (P == nullptr) return;
  if (P->proftype == 1 || P->proftype == 2) {
    if (EditCurves && EditCurves(Element(), 1)) SetModified(true);
  } else if (P->proftype == 3) {
    edXp->setFocus();
  }
  UpdateControls();
}

void TProfileForm::ceAxisEditButtonClick() {
  IprfRec* P = Params();
  if (P == nullptr) return;
  if (P->axistype == 2) {
    if (EditCurves && EditCurves(Element(), 2)) SetModified(true);
  } else if (P->axistype == 3) {
    edAXp->setFocus();
  }
  UpdateControls();
}

// Runs after the curves are loaded and before the window is shown, so the first refresh in
// AttachElement already finds them. Curve is 1 for the profiles and 2 for the axis, the same
// numbering as the window's Mode.
void TProfileForm::PrepareCurveWindow(TPlotWindow* Window, int32_t Curve) {
  Window->SetAllowedKinds(15);
  Window->SetFunctionOnly(false);
  Window->SetEqualScales(true);
  if (Window->sbEqualScales) Window->sbEqualScales->setEnabled(false);
  // A plain curve window gets the settings above but no preview element.
  if (auto* W = dynamic_cast<TPlotAnimationWindow*>(Window); W && Element() != nullptr) {
    // The preview works on a copy, since each edit overwrites the curves of the attached element
    // and the real one must stay as it is until a save. The window owns the copy from
    // AttachElement on.
    auto* Copy = new TGraphicElement(Element()->Owner);
    Copy->ElAssign(Element(), false);
    W->AttachElement(Copy, Curve);
  }
}

bool TProfileForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The description fields are read-only summaries, so Enter opens their editor in place of
  // typing.
  if (Event->type() == QEvent::KeyPress && (Watched == ceDataEdit || Watched == ceAxisEdit)) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      if (Watched == ceDataEdit)
        ceDataEditButtonClick();
      else
        ceAxisEditButtonClick();
    }
    return true;  // every other key is discarded
  }
  if (Event->type() == QEvent::MouseButtonDblClick) {
    // No test of the type is needed, because the click handlers do nothing but refresh for types
    // without an editor. The event still goes on to the base class.
    if (Watched == cbProfType) ceDataEditButtonClick();
    if (Watched == cbAxisType) ceAxisEditButtonClick();
  }
  return TGEDetailForm::eventFilter(Watched, Event);
}
