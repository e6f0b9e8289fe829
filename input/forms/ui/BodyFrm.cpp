/*
 * Shows one body of the list and writes edits back to it, spread over tabs for mass data,
 * placement, points and oriented points. SetCurrentData fills the tabs from the body, and the
 * widget handlers then change the body or its own joint and call SetModified. The Loading flag
 * links the two directions: it is on while code fills widgets, so that their change signals are
 * not taken for user edits. Placement edits go through the body's own joint, and the point grid
 * relies on row r standing for contact point r.
 */
#include "input/forms/ui/BodyFrm.h"
#include "platform/QtText.h"

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Rotations.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/OPntFrm.h"
#include "input/forms/ui/RBodyFrm.h"
#include "input/forms/ui/ViewPick.h"
#include "input/model_ext/BodyDrag.h"
#include "input/model_ext/ModelEdits.h"
#include "input/model_ext/ViewGeometry.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

// Starts at 1, the convention in which StoredAngles reads the joint's own angles. Being static, a
// choice made in one form is also what the next SetCurrentData of another form selects.
int32_t TBodyForm::AngleConvention = 1;

namespace {

// Gives null for a null body, for a body without BodyJoint and for a BodyJoint that is not a
// TJoint, so callers need only one test.
TJoint* OwnJoint(const TBody* B) {
  return B != nullptr ? dynamic_cast<TJoint*>(B->BodyJoint.get()) : nullptr;
}

TVX3DPoint* PointAtBodyFrm(const TBody* B, int32_t I) {
  return static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(B->ContactPoints.Get(I)));
}

}  // namespace

TBodyForm::TBodyForm(QWidget* Owner) : TDataListForm(Owner) {
  NamePrefix = "Body";
  ElementClass = [](TBasicElement* AOwner) { return new TBody(AOwner); };
  PageControl1 = new QTabWidget(PanelData);
  PageControl1->setObjectName("PageControl1");
  // The tabs go in at position 2 of the inherited panel's layout with stretch 1, so they take up
  // the spare height.
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout()))
    L->insertWidget(2, PageControl1, 1);

  // Parameters: the mass data and the adjusted joint.
  TabSheet1 = new QWidget;
  auto* L1 = new QVBoxLayout(TabSheet1);
  TypePanel = new QWidget(TabSheet1);
  auto* TypeLayout = new QHBoxLayout(TypePanel);
  TypeLayout->setContentsMargins(0, 0, 0, 0);
  cbBodyType = new QComboBox(TypePanel);
  cbBodyType->setObjectName("cbBodyType");
  for (const char* T : {"Твердое тело", "Упругая балка", "Пластина"}) cbBodyType->addItem(U(T));
  cbBodyType->setEnabled(false);
  TypeLayout->addWidget(cbBodyType);
  TypePanel->hide();
  L1->addWidget(TypePanel);
  PanelForBodyData = new QWidget(TabSheet1);
  new QVBoxLayout(PanelForBodyData);
  PanelForBodyData->layout()->setContentsMargins(0, 0, 0, 0);
  L1->addWidget(PanelForBodyData, 1);
  Panel1 = new QWidget(TabSheet1);
  auto* P1 = new QHBoxLayout(Panel1);
  P1->setContentsMargins(0, 0, 0, 0);
  lbAdjustedJoint = new QLabel(Panel1);
  btnAdjustedJoint = new QToolButton(Panel1);
  btnAdjustedJoint->setText(U("…"));
  P1->addWidget(lbAdjustedJoint, 1);
  P1->addWidget(btnAdjustedJoint);
  L1->addWidget(Panel1);
  PageControl1->addTab(TabSheet1, U("Параметры"));

  // Position: the coordinates of the body's own joint.
  tsPosition = new QWidget;
  auto* L2 = new QVBoxLayout(tsPosition);
  auto* Shift = new QGroupBox(U("Сдвиг"), tsPosition);
  auto* SL = new QFormLayout(Shift);
  // The array holds the addresses of the member pointers, so one loop can create the three edits
  // and store each in its own field.
  TVxEdit** T[] = {&edTranslX, &edTranslY, &edTranslZ};
  const char* Hints[] = {"Сдвиг элемента вдоль X ", "Сдвиг элемента вдоль Y",
                         "Сдвиг элемента вдоль Z"};
  for (int i = 0; i < 3; ++i) {
    auto* E = new TVxEdit(Shift);
    E->setObjectName(QString("edTransl%1").arg(QChar('X' + i)));
    E->SetExpressionType(etNumeric);
    // The tag is the number of the joint coordinate: edNumericExprExit passes 1, 2 or 3 straight
    // to GetInitial and SetInitial. The angles follow there as 4 to 6.
    E->setProperty("Tag", i + 1);
    E->setToolTip(U(Hints[i]));
    // The fields stay read-only until SetCurrentData finds a body whose placement can be edited.
    E->setReadOnly(true);
    BindEdit(E, TEditKind::Numeric);
    SL->addRow(QString(QChar('x' + i)), E);
    *T[i] = E;
  }
  L2->addWidget(Shift);
  auto* Turn = new QGroupBox(U("Поворот"), tsPosition);
  auto* TL = new QFormLayout(Turn);
  QDoubleSpinBox** S[] = {&seAngle1, &seAngle2, &seAngle3};
  for (int i = 0; i < 3; ++i) {
    auto* E = new QDoubleSpinBox(Turn);
    E->setObjectName(QString("seAngle%1").arg(i + 1));
    // SpinEditChanged derives its tolerance from this number of decimals, so the two stay in step
    // if it changes.
    E->setDecimals(8);
    E->setRange(-1e6, 1e6);
    E->setSingleStep(10);
    E->setProperty("Tag", i + 1);
    E->setReadOnly(true);
    BindSpinEdit(E);
    TL->addRow(QString::number(i + 1), E);
    *S[i] = E;
  }
  cbAngleTypes = new QComboBox(Turn);
  // The entries are added in the order of the convention numbers, so a combo index can be used
  // directly as AngleConvention.
  for (int32_t c = 0; c < AngleConventionCount; ++c)
    cbAngleTypes->addItem(QString::fromStdString(AngleConventionName(c)));
  TL->addRow(cbAngleTypes);
  L2->addWidget(Turn);
  L2->addStretch(1);
  PageControl1->addTab(tsPosition, U("Положение"));

  // Points: a grid of coordinate expressions and comments.
  tsPoints = new QWidget;
  auto* L3 = new QVBoxLayout(tsPoints);
  auto* Buttons = new QHBoxLayout;
  btnAddPoint = new QToolButton(tsPoints);
  btnAddPoint->setText("+");
  btnAddPoint->setToolTip(U("Добавить точку [Ctrl + GrayPlus]"));
  btnDeletePoint = new QToolButton(tsPoints);
  btnDeletePoint->setText("-");
  btnDeletePoint->setToolTip(U("Удалить выделенную точку [Ctrl + GrayMinus]"));
  btnCopyPoint = new QToolButton(tsPoints);
  btnCopyPoint->setText("C");
  btnCopyPoint->setToolTip(U("Скопировать выделенную точку [Ctrl + C]"));
  for (QToolButton* B : {btnAddPoint, btnDeletePoint, btnCopyPoint}) Buttons->addWidget(B);
  Buttons->addStretch(1);
  L3->addLayout(Buttons);
  // The grid must stay a direct child of this stack: the point methods find the stack through
  // StringGrid->parentWidget() to switch between the grid and the "no points" label.
  auto* Stack = new QStackedWidget(tsPoints);
  Stack->setObjectName("PointStack");
  StringGrid = new QTableWidget(0, 4, Stack);
  StringGrid->setObjectName("StringGrid");
  StringGrid->setHorizontalHeaderLabels(
      {" X", " Y", " Z", QString::fromStdString(LoadString(408))});
  const int Widths[] = {66, 65, 69, 180};
  for (int c = 0; c < 4; ++c) StringGrid->setColumnWidth(c, Widths[c]);
  StringGrid->verticalHeader()->hide();
  NoDataPanel = new QLabel(U("Нет точек"), Stack);
  NoDataPanel->setAlignment(Qt::AlignCenter);
  Stack->addWidget(StringGrid);
  Stack->addWidget(NoDataPanel);
  L3->addWidget(Stack, 1);
  PageControl1->addTab(tsPoints, U("Точки"));

  // Oriented points: their own list form, whose new points belong to the body.
  TabSheet3 = new QWidget;
  auto* L4 = new QVBoxLayout(TabSheet3);
  PanelForOPoints = new QWidget(TabSheet3);
  new QVBoxLayout(PanelForOPoints);
  PanelForOPoints->layout()->setContentsMargins(0, 0, 0, 0);
  L4->addWidget(PanelForOPoints, 1);
  PageControl1->addTab(TabSheet3, U("Ориент. точки"));
  OPointsForm = new TOrientedPointsForm(this);
  OPointsForm->ParentForm = this;
  OPointsForm->ElementClass = [](TBasicElement* AOwner) { return new TVX3DOrientedPoint(AOwner); };
  // The body is looked up when a point is added, not when the form is built, so the new point gets
  // the body that is current at that moment.
  OPointsForm->OnElementAdded = [this](TBasicElement* E, bool) {
    if (TBody* B = Body()) E->SetOwner(B);
  };
  PanelForOPoints->layout()->addWidget(OPointsForm->PanelData);

  AdjestedJointPopUp = new QMenu(this);
  const char* Kinds[] = {"Вращательный", "Поступательный", "6 степеней свободы", "Обобщенный",
                         "Кватернионный"};
  // The position in the menu is the joint kind handed to AddJoint, so reordering the texts would
  // create joints of the wrong kind.
  for (int32_t k = 0; k < 5; ++k) {
    QAction* A = AdjestedJointPopUp->addAction(U(Kinds[k]));
    connect(A, &QAction::triggered, this, [this, k] { AddJoint(k); });
    if (k == 4) miQuaternion = A;
  }

  connect(cbAngleTypes, &QComboBox::activated, this, [this] { cbAngleTypesClick(); });
  connect(cbBodyType, &QComboBox::activated, this, [this] { cbBodyTypeChange(); });
  connect(btnAddPoint, &QToolButton::clicked, this, [this] { btnAddPointClick(); });
  connect(btnDeletePoint, &QToolButton::clicked, this, [this] { btnDeletePointClick(); });
  connect(btnCopyPoint, &QToolButton::clicked, this, [this] { btnCopyPointClick(); });
  connect(btnAdjustedJoint, &QToolButton::clicked, this, [this] { btnAdjustedJointClick(); });
  StringGrid->installEventFilter(this);
  for (QWidget* E : std::initializer_list<QWidget*>{edTranslX, edTranslY, edTranslZ, seAngle1,
                                                    seAngle2, seAngle3})
    E->installEventFilter(this);
  // Without the Loading test, filling a row would write it back half done: once X is set,
  // ApplyEdits would find Y and Z still empty and blank them in the body's point.
  connect(StringGrid, &QTableWidget::cellChanged, this, [this] {
    if (!Loading) {
      ApplyEdits();
      FitPointColumns();
    }
  });
}

// SetCurrentData registers view handlers that capture this form and names the form as their owner.
// That owner is how they are found again here; left in place, they would call into a destroyed
// form.
TBodyForm::~TBodyForm() {
  // The view's handlers go with the form, unless another form took them.
  ClearViewHandlers(this);
}

// Null when nothing is selected or the current element is not a TBody, which is why the handlers
// test the result before they touch the model.
TBody* TBodyForm::Body() const { return dynamic_cast<TBody*>(CurrentData); }

bool TBodyForm::PlacementEditable() const {
  TJoint* J = OwnJoint(Body());
  return J != nullptr && !J->Cut;
}

// Runs when another body is selected, and again from AddJoint to refresh the joint label.
// Everything after the handler setup happens with Loading on, and the earlier value is put back at
// the end instead of false, so a nested call does not end an outer load too early.
void TBodyForm::SetCurrentData(TBasicElement* Element) {
  TDataListForm::SetCurrentData(Element);
  TBody* B = Body();
  if (B == nullptr) return;
  // Deleting a body removes every reference to it first.
  SetDeletingHandler([](TBasicElement* E, bool) {
    // The handler receives any element being deleted, so it acts only on bodies that belong to a
    // model.
    if (auto* D = dynamic_cast<TBody*>(E); D != nullptr && D->Model() != nullptr)
      DetachBody(D->Model(), D);
  });
  const bool Was = Loading;
  Loading = true;
  FillPointGrid();
  // A point picked in the view selects its row; a click on the body adds one.
  SetViewPickHandler([this](TBasicElement* E) { SelectPoint(E); }, this);
  SetViewPointHandler([this](TVisualPoint* P) { AddPickedPoint(P); }, this);
  if (B->TreeJoint != nullptr) {
    lbAdjustedJoint->setText(
        QString::fromStdString(LoadString(687) + " " + B->TreeJoint->GetName()));
    btnAdjustedJoint->setToolTip(QString::fromStdString(LoadString(692)));
  } else {
    lbAdjustedJoint->setText(QString::fromStdString(LoadString(688)));
    btnAdjustedJoint->setToolTip(QString::fromStdString(LoadString(691)));
    // Linear equations have no quaternion joints.
    miQuaternion->setEnabled(Model == nullptr || Model->EqType != 1);
  }
  // Kinds 1 to 4 all count as rigid and share entry 0 of cbBodyType.
  const bool Rigid = B->Kind >= 1 && B->Kind <= 4;
  if (Rigid) {
    ShowPosition();
    cbAngleTypes->setCurrentIndex(AngleConvention);
    ShowAngles();
    // Only a body that its own joint places can be placed here; the labels
    // say so.
    const bool Editable = PlacementEditable();
    // The list mixes line edits and spin boxes; for each widget one of the two casts fails, and
    // the other sets its read-only state.
    for (QWidget* E : std::initializer_list<QWidget*>{edTranslX, edTranslY, edTranslZ, seAngle1,
                                                      seAngle2, seAngle3}) {
      if (auto* Edit = qobject_cast<QLineEdit*>(E)) Edit->setReadOnly(!Editable);
      if (auto* Spin = qobject_cast<QDoubleSpinBox*>(E)) Spin->setReadOnly(!Editable);
      if (auto* F = qobject_cast<QFormLayout*>(E->parentWidget()->layout()))
        if (QWidget* Label = F->labelForField(E)) Label->setEnabled(Editable);
    }
    cbBodyType->setCurrentIndex(0);
  }
  // Loading is still on, so this call only chooses the detail form and never changes the body's
  // Kind. Merely looking at a body must not modify it.
  SetBodyType(cbBodyType->currentIndex());
  if (BodyDataForm != nullptr && B->BodyData) BodyDataForm->SetCurrentData(B->BodyData.get());
  OPointsForm->SetElementList(&B->OrientedPoints);
  Loading = Was;
}

// Choosing "rigid" for a body that is already rigid passes without a question. If the question is
// not answered with Yes, the combo returns to ShownBodyType and the body is untouched.
void TBodyForm::cbBodyTypeChange() {
  TBody* B = Body();
  const int32_t Index = cbBodyType->currentIndex();
  if (B == nullptr || Index < 0) return;
  const bool Rigid = B->Kind >= 1 && B->Kind <= 4;
  if (!Rigid || Index != 0) {
    if (ShowMessageBox(LoadString(618), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
      const bool Was = Loading;
      Loading = true;
      cbBodyType->setCurrentIndex(ShownBodyType);
      Loading = Was;
      return;
    }
  }
  const bool WasRigid = Rigid;
  SetBodyType(Index);
  if (BodyDataForm != nullptr && B->BodyData) BodyDataForm->SetCurrentData(B->BodyData.get());
  // The model counts as modified only if the body has just become rigid, for example when Kind
  // went from 0 to 1 in SetBodyType.
  if (!WasRigid && B->Kind >= 1 && B->Kind <= 4) SetModified(true);
}

void TBodyForm::SetBodyType(int32_t Index) {
  TBody* B = Body();
  if (B == nullptr) return;
  if (!Loading && Index == 0 && (B->Kind < 1 || B->Kind > 4)) B->SetKind(1);
  // The detail form is kept while bodies of the same type follow each other. It is closed when the
  // type changes or the body has no mass data, and both pointers are cleared because DetailForm
  // refers to the same form.
  if ((Index != ShownBodyType || !B->BodyData) && BodyDataForm != nullptr) {
    BodyDataForm->FormClose();
    BodyDataForm = nullptr;
    DetailForm = nullptr;
  }
  ShownBodyType = Index;
  // Only the rigid body has a detail form.
  if (Index != 0 || !B->BodyData) return;
  if (BodyDataForm == nullptr) {
    BodyDataForm = new TRigidBodyForm(this);
    BodyDataForm->ParentForm = this;
    DetailForm = BodyDataForm;
    Panel1->setFixedHeight(24);
    PanelForBodyData->layout()->addWidget(BodyDataForm->PanelData);
  }
}

void TBodyForm::ShowPosition() {
  TBody* B = Body();
  if (B == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  // Where the body stands, whatever places it.
  TVxEdit* T[] = {edTranslX, edTranslY, edTranslZ};
  // Comp counts from 1 and the array from 0, hence k + 1.
  for (int32_t k = 0; k < 3; ++k)
    T[k]->setText(QString::fromStdString(FormatGeneral(B->Position.Comp(k + 1), 9)));
  Loading = Was;
}

bool TBodyForm::StoredAngles(double (&A)[3]) const {
  TBody* B = Body();
  if (B == nullptr) return false;
  // A body its own joint places turns by that joint's stored angles
  // (Cardan 1,2,3 in degrees); any other by its present rotation.
  TMatrix3 M = B->Rotation;
  // The joint is used only if it exists, is not cut and the GetInitial service is set; otherwise M
  // keeps the body's present rotation.
  if (TJoint* J = OwnJoint(B); J != nullptr && !J->Cut && BodyJointServices.GetInitial) {
    const long double D = M_PI / 180;
    // Coordinates 4 to 6 are degrees and the matrix functions take radians: stored angles of 0, 0
    // and 90 go in as 0, 0 and about 1.5708. The result is then split again in the chosen
    // convention and turned back into degrees.
    AnglesToMatrix(M, 1, 0, BodyJointServices.GetInitial(J, 4) * D,
                   BodyJointServices.GetInitial(J, 5) * D, BodyJointServices.GetInitial(J, 6) * D);
  }
  MatrixToAngles(M, AngleConvention, A[0], A[1], A[2]);
  for (double& X : A) X *= 180 / M_PI;
  return true;
}

void TBodyForm::ShowAngles() {
  double A[3];
  if (!StoredAngles(A)) return;
  const bool Was = Loading;
  Loading = true;
  QDoubleSpinBox* S[] = {seAngle1, seAngle2, seAngle3};
  for (int k = 0; k < 3; ++k) S[k]->setValue(A[k]);
  Loading = Was;
}

// Going through ShowAngles recomputes the numbers from the stored turn, not from the rounded
// fields, so switching back and forth loses no precision. An index of -1 is taken as convention 0.
void TBodyForm::cbAngleTypesClick() {
  // Only the display changes; the joint keeps its angles.
  AngleConvention = std::max(0, cbAngleTypes->currentIndex());
  ShowAngles();
}

// Called when a shift field is left. The text is checked before anything else, so a bad expression
// is rejected first; a text equal to EnterText means the field was not edited.
void TBodyForm::edNumericExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return;
  if (!CheckEditExpression(E->text().toStdString(), E->ExpressionType(), Model)) {
    RejectEdit(E);
    return;
  }
  const std::string T = E->text().toStdString();
  TBody* B = Body();
  if (Loading || T == EnterText || B == nullptr || !PlacementEditable() ||
      !BodyJointServices.GetInitial || !BodyJointServices.SetInitial)
    return;
  const int32_t Tag = E->property("Tag").toInt();
  int32_t Err = 0;
  const double V = ReadFloat(Trimmed(T), Err);
  // A text that does not read as a number, or a tag outside 1..3, leaves the joint as it was.
  if (Err != 0 || Tag < 1 || Tag > 3) return;
  TJoint* J = OwnJoint(B);
  EnterText = T;
  if (V == BodyJointServices.GetInitial(J, Tag)) return;
  BodyJointServices.SetInitial(J, Tag, V);
  // The order matters: the joint's transform is composed from the new value first, then the
  // model's transforms are updated from it, and only then does ShowPosition read the body's new
  // position.
  J->ComposeInitialTransform();
  // The body goes where its joint now puts it, and the fields show it there.
  if (Model != nullptr) Model->UpdateJointTransforms(nullptr);
  ShowPosition();
  // ShowPosition may have reformatted the text, for example 1.50 to 1.5. Remembering the new form
  // keeps the next exit from taking it for an edit.
  EnterText = E->text().toStdString();
  SetModified(true);
}

void TBodyForm::SpinEditChanged(QObject* Sender) {
  auto* S = dynamic_cast<QDoubleSpinBox*>(Sender);
  TBody* B = Body();
  if (S == nullptr || B == nullptr || Loading || !SpinCommit(S) || !PlacementEditable()) return;
  // Leaving a field whose angle was not changed stores nothing: the
  // fields show the stored turn rounded to their decimals.
  double A[3];
  // Rounding to 8 decimals shifts a value by at most 5e-9, and the limit is 6e-9. A stored
  // 12.3456789012 is shown as 12.34567890, 1.2e-9 away, and counts as unchanged. All three angles
  // must match for the edit to be dropped.
  const QDoubleSpinBox* Shown[] = {seAngle1, seAngle2, seAngle3};
  if (StoredAngles(A)) {
    bool Same = true;
    for (int k = 0; k < 3; ++k)
      Same = Same &&
             std::fabs(Shown[k]->value() - A[k]) <= 0.6 * std::pow(10.0, -Shown[k]->decimals());
    if (Same) return;
  }
  const long double D = M_PI / 180;
  TMatrix3 M;
  // The three angles are combined into one rotation because changing a single angle of the shown
  // convention can change several of the joint's stored angles.
  AnglesToMatrix(M, AngleConvention, 0, seAngle1->value() * D, seAngle2->value() * D,
                 seAngle3->value() * D);
  SetBodyJointAngles(B, M);
  SetModified(true);
}

// Appends a row and nothing more; the caller adds the matching point to the body. Loading is on
// while the cells are set, so the column widths are fitted by hand afterwards.
void TBodyForm::AddGridRow(const std::string& X, const std::string& Y, const std::string& Z,
                           const std::string& Comment) {
  const bool Was = Loading;
  Loading = true;
  const int R = StringGrid->rowCount();
  StringGrid->insertRow(R);
  int c = 0;
  for (const std::string* T : {&X, &Y, &Z, &Comment})
    StringGrid->setItem(R, c++, new QTableWidgetItem(QString::fromStdString(*T)));
  Loading = Was;
  FitPointColumns();
}

// Rebuilds the whole grid from the body, so that rows and points match again. With no body or no
// points the label replaces the grid.
void TBodyForm::FillPointGrid() {
  TBody* B = Body();
  auto* Stack = qobject_cast<QStackedWidget*>(StringGrid->parentWidget());
  const bool Was = Loading;
  Loading = true;
  StringGrid->setRowCount(0);
  Loading = Was;
  if (B == nullptr || B->ContactPoints.Count() == 0) {
    if (Stack) Stack->setCurrentWidget(NoDataPanel);
    return;
  }
  for (int32_t i = 0; i < B->ContactPoints.Count(); ++i) {
    TVX3DPoint* P = PointAtBodyFrm(B, i);
    AddGridRow(P->x, P->y, P->z, P->PointName);
  }
  if (Stack) Stack->setCurrentWidget(StringGrid);
}

void TBodyForm::FitPointColumns() {
  // A column is never narrower than its whole longest text: an expression
  // cut short reads as another one.
  static constexpr int Widths[] = {66, 65, 69, 180};
  // The cell's text stands inside the style's focus margins and a pixel on
  // each side.
  const int Margins =
      2 * (StringGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, StringGrid) +
           1) +
      4;
  const QFontMetrics Metrics(StringGrid->font());
  for (int c = 0; c < 4; ++c) {
    int W = Widths[c];
    for (int r = 0; r < StringGrid->rowCount(); ++r)
      if (const QTableWidgetItem* I = StringGrid->item(r, c))
        W = std::max(W, Metrics.horizontalAdvance(I->text()) + Margins);
    StringGrid->setColumnWidth(c, W);
  }
}

// Copies each row into the point with the same index and stops at the shorter of the two.
// Coordinates are stored as typed, but spaces around them do not count as a change: " 5" against
// "5" leaves the model unmodified. Comments are compared exactly.
void TBodyForm::ApplyEdits() {
  TDataListForm::ApplyEdits();
  TBody* B = Body();
  if (B == nullptr) return;
  bool Changed = false;
  for (int32_t r = 0; r < StringGrid->rowCount() && r < B->ContactPoints.Count(); ++r) {
    TVX3DPoint* P = PointAtBodyFrm(B, r);
    for (int32_t k = 1; k <= 3; ++k) {
      // Coordinate k sits in column k - 1, and the comment in column 3. A missing cell is read as
      // empty text.
      QTableWidgetItem* I = StringGrid->item(r, k - 1);
      const std::string T = I != nullptr ? I->text().toStdString() : std::string();
      if (Trimmed(T) != Trimmed(P->GetCoordText(k))) Changed = true;
      P->SetCoordText(k, T);
    }
    QTableWidgetItem* I = StringGrid->item(r, 3);
    const std::string C = I != nullptr ? I->text().toStdString() : std::string();
    if (C != P->PointName) Changed = true;
    P->PointName = C;
  }
  if (Changed) SetModified(true);
}

void TBodyForm::btnAddPointClick() {
  TBody* B = Body();
  if (B == nullptr) return;
  // The point joins the body before its row is added, so the new last row already has a point
  // behind it when the user starts typing.
  B->ContactPoints.Add(new TVX3DPoint(B));
  if (auto* Stack = qobject_cast<QStackedWidget*>(StringGrid->parentWidget()))
    Stack->setCurrentWidget(StringGrid);
  AddGridRow({}, {}, {}, {});
  StringGrid->setCurrentCell(StringGrid->rowCount() - 1, 0);
  SetModified(true);
}

void TBodyForm::btnDeletePointClick() {
  TBody* B = Body();
  const int32_t R = StringGrid->currentRow();
  if (B == nullptr || B->ContactPoints.Count() == 0 || R < 0 || R >= B->ContactPoints.Count()) {
    QApplication::beep();
    return;
  }
  B->ContactPoints.Delete(R);
  // Refilling moves the later rows up along with their points and brings back the label when the
  // last point is gone.
  FillPointGrid();
  SetModified(true);
}

// The copy goes to the end, not next to its source: with three points, copying row 0 creates row 3
// and selects it.
void TBodyForm::btnCopyPointClick() {
  TBody* B = Body();
  const int32_t R = StringGrid->currentRow();
  if (B == nullptr || R < 0 || R >= B->ContactPoints.Count()) return;
  TVX3DPoint* From = PointAtBodyFrm(B, R);
  auto* P = new TVX3DPoint(B);
  for (int32_t k = 1; k <= 3; ++k) P->SetCoordText(k, From->GetCoordText(k));
  P->PointName = From->PointName;
  B->ContactPoints.Add(P);
  AddGridRow(P->x, P->y, P->z, P->PointName);
  StringGrid->setCurrentCell(StringGrid->rowCount() - 1, 0);
  SetModified(true);
}

// Without an adjusted joint the button offers the kinds to create; with one it goes to that joint
// on page 4 of the model window, the number AddJoint also uses for its tree node.
void TBodyForm::btnAdjustedJointClick() {
  TBody* B = Body();
  if (B == nullptr) return;
  if (B->TreeJoint == nullptr) {
    AdjestedJointPopUp->popup(QCursor::pos());
    return;
  }
  if (ModelWindow == nullptr) return;
  ModelWindow->ShowKindPage(4);
  ModelWindow->SelectElement(B->TreeJoint);
}

// For a body named Wheel the joint is called jWheel. It must be complete and in the model's list
// before UpdateLists runs, and SetCurrentData comes last so that the label shows the result.
void TBodyForm::AddJoint(int32_t Kind) {
  TBody* B = Body();
  TVXSimpleObject* M = B != nullptr ? B->Model() : nullptr;
  if (M == nullptr) return;
  auto* J = new TJoint(M);
  J->SetBody1(Base0);
  J->SetBody2(B);
  std::string JointName(1, 'j');
  JointName += B->GetName();
  J->SetName(JointName);
  J->SetKind(Kind);
  M->Joints.Add(J);
  M->SetChanged(true);
  // The body tree is built again, so the body finds its new adjusted joint.
  M->UpdateLists(true);
  if (ModelWindow != nullptr) ModelWindow->AddTreeNode(4, M->FullNameOrNone(J));
  SetCurrentData(B);
}

void TBodyForm::AddPickedPoint(TVisualPoint* VisualPoint) {
  // Ownership is taken before the first return, so a pick on another element, or with no body
  // shown, is freed as well.
  std::unique_ptr<TVisualPoint> Owned(VisualPoint);
  TBody* B = Body();
  if (B == nullptr || VisualPoint == nullptr || VisualPoint->Element != B) return;
  PageControl1->setCurrentWidget(tsPoints);
  // Model axes to body axes: R^T (P - position).
  TVector3 D;
  for (int i = 1; i <= 3; ++i) D.Comp(i) = VisualPoint->Point.Comp(i) - B->Position.Comp(i);
  std::string T[3];
  for (int i = 1; i <= 3; ++i) {
    double S = 0;
    // The row index runs in the sum, which applies the transpose. For a body at (1, 0, 0) turned
    // so that its X axis points along model Y, a pick at (1, 2, 0) gives D = (0, 2, 0) and the
    // body point (2, 0, 0).
    for (int k = 1; k <= 3; ++k) S += B->Rotation(k, i) * D.Comp(k);
    T[i - 1] = FormatGeneral(S, 6);
  }
  B->ContactPoints.Add(new TVX3DPoint(B));
  if (auto* Stack = qobject_cast<QStackedWidget*>(StringGrid->parentWidget()))
    Stack->setCurrentWidget(StringGrid);
  // The row starts empty because AddGridRow keeps Loading on; the texts set afterwards pass
  // through the same path as typed ones.
  AddGridRow({}, {}, {}, {});
  const int R = StringGrid->rowCount() - 1;
  for (int c = 0; c < 3; ++c) StringGrid->item(R, c)->setText(QString::fromStdString(T[c]));
  StringGrid->setCurrentCell(R, 0);
  SetModified(true);
  // Stores the coordinates even if Loading kept the cell signals from doing so.
  ApplyEdits();
}

void TBodyForm::SelectPoint(TBasicElement* Element) {
  TBody* B = Body();
  if (B == nullptr || Element == nullptr) return;
  // The index in the list is also the grid row; an element that is not one of this body's points
  // gives a negative index and is ignored.
  const int32_t I = B->ContactPoints.IndexOf(Element);
  if (I < 0) return;
  PageControl1->setCurrentWidget(tsPoints);
  StringGrid->setFocus();
  StringGrid->setCurrentCell(I, 0);
}

bool TBodyForm::PointGridKey(int Key, Qt::KeyboardModifiers Shift) {
  if (!(Shift & Qt::ControlModifier)) return false;
  // The keypad flag separates the grey keys from the main ones: Ctrl with the main plus returns
  // false and goes on to normal handling.
  const bool Keypad = (Shift & Qt::KeypadModifier) != 0;
  if (Key == Qt::Key_C) {
    btnCopyPointClick();
  } else if (Key == Qt::Key_Plus && Keypad) {
    btnAddPointClick();
  } else if (Key == Qt::Key_Minus && Keypad) {
    btnDeletePointClick();
  } else {
    return false;
  }
  return true;
}

bool TBodyForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Typing into the placement of a body that its joints place is refused
  // with the reason, not dropped without a word.
  if (Event->type() == QEvent::KeyPress && Body() != nullptr && !PlacementEditable() &&
      (Watched == edTranslX || Watched == edTranslY || Watched == edTranslZ ||
       Watched == seAngle1 || Watched == seAngle2 || Watched == seAngle3)) {
    auto* K = static_cast<QKeyEvent*>(Event);
    // Backspace and Delete are named because they yield no printable text yet would edit the
    // field. Arrows and Tab pass, as do Ctrl and Alt combinations, so copying from a read-only
    // field still works.
    const bool Typing = (!K->text().isEmpty() && K->text().at(0).isPrint()) ||
                        K->key() == Qt::Key_Backspace || K->key() == Qt::Key_Delete;
    if (Typing && !K->modifiers().testFlag(Qt::ControlModifier) &&
        !K->modifiers().testFlag(Qt::AltModifier)) {
      ShowMessageBox(FormatText(LoadString(698), {Body()->GetName()}), mtInformation,
                     TMsgDlgButtons{mbOK});
      return true;
    }
  }
  if (Watched == StringGrid && Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    ConstStringGridKeyDown(StringGrid, K->key());
    if (PointGridKey(K->key(), K->modifiers())) return true;
  }
  return TDataListForm::eventFilter(Watched, Event);
}
