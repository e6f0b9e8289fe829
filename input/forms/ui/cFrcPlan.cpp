/*
 * Shows and edits a contact's points together with the plane or surface function they meet,
 * writing straight into the contact held in CurrentData. SetCurrentData loads the widgets; clicks,
 * edit exits and picks in the view then change the contact, mark it modified and refresh dependent
 * fields through FillGrid or UpdateCloseContactControls. The Loading flag ties this together: code
 * that fills widgets saves it, sets it and puts the old value back, while the check box, spin and
 * cell handlers do nothing as long as it is set. Grid rows match the point list by index, and
 * ApplyEdits copies the cell texts back to the points. TcZPointForm keeps the point handling and
 * puts TSurfaceControls in place of the plane group.
 */
#include "input/forms/ui/cFrcPlan.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Translator.h"
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/ViewPick.h"
#include "input/model_ext/ModelNames.h"
#include "input/model_ext/ViewGeometry.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/Points.h"

namespace {

// Degrees of the rotation spin edit: two decimals.
constexpr int AngleDecimals = 2;

}  // namespace

// Both the expression edit and the name row are built here, and Show later makes one of them
// visible. The pointers stay null until this has run, so it must come before Show and before
// signals of the radio buttons are connected.
void TSurfaceControls::Create(TDataForm* Form, QWidget* Parent) {
  gbZContact = new QGroupBox(U("Поверхность (второе тело)"), Parent);
  gbZContact->setObjectName("gbZContact");
  auto* L = new QVBoxLayout(gbZContact);
  rgFunctionType = new QGroupBox(gbZContact);
  auto* RL = new QHBoxLayout(rgFunctionType);
  rbExpression = new QRadioButton(U("Выражение"), rgFunctionType);
  rbFunction = new QRadioButton(U("Функция"), rgFunctionType);
  RL->addWidget(rbExpression);
  RL->addWidget(rbFunction);
  L->addWidget(rgFunctionType);
  edFunction = new TVxEdit(gbZContact);
  edFunction->setObjectName("edFunction");
  edFunction->SetExpressionType(etParGoExpression);
  Form->BindEdit(edFunction, TDataForm::TEditKind::ParGO);
  auto* Row = new QHBoxLayout;
  lbIdentifier = new QLabel("z = ", gbZContact);
  edFunctionName = new QLineEdit(gbZContact);
  edFunctionName->setObjectName("edFunctionName");
  Form->BindEdit(edFunctionName, TDataForm::TEditKind::FunctionName);
  lbArgument = new QLabel("(p1,p2)", gbZContact);
  Row->addWidget(lbIdentifier);
  Row->addWidget(edFunctionName, 1);
  Row->addWidget(lbArgument);
  L->addWidget(edFunction);
  L->addLayout(Row);
}

// A type other than External is shown as an expression. The edit not in use is emptied, so text of
// one kind does not linger in the field of the other. Callers set Loading around this call because
// it changes edits and radio buttons.
void TSurfaceControls::Show(const TSurfaceFunction& F) {
  const bool Expr = F.FunctionType != SurfaceFunction::External;
  edFunction->setVisible(Expr);
  for (QWidget* W : std::initializer_list<QWidget*>{lbIdentifier, lbArgument, edFunctionName})
    W->setVisible(!Expr);
  edFunction->setText(Expr ? QString::fromStdString(F.FunctionText) : QString());
  edFunctionName->setText(Expr ? QString() : QString::fromStdString(F.FunctionText));
  (Expr ? rbExpression : rbFunction)->setChecked(true);
}

// Being a well-formed identifier is not enough: a reserved word has the right form too but is
// refused.
bool TSurfaceControls::IsFunctionName(const std::string& Name) {
  return IsIdentifierText(Name) && !IsReservedWord(Name);
}

// Item 1 selects the external function and every other value the expression. Choosing the type
// already stored returns before SetFunctionType, so a second click on the same radio button leaves
// the text as it was.
bool TSurfaceControls::ApplyType(TSurfaceFunction& F, int32_t Item) {
  const int32_t Type = Item == 1 ? SurfaceFunction::External : SurfaceFunction::Expression;
  if (Type == F.FunctionType) return false;
  F.SetFunctionType(Type);
  return true;
}

// The base constructor has to run first, since it supplies the pages and layouts filled here. The
// number given to NewEdit is the tag by which StoreText finds the contact's field, so the two
// lists must be changed together: 5 to 8 for clearance and normal deviation, 14 to 17 for the
// limits.
TcPlanePointForm::TcPlanePointForm(QWidget* Owner) : TContPlaneForm(Owner) {
  // Parameters: close contact with its clearance and normal, the limits
  // switch and one-sided contact.
  chkCloseContact = new QCheckBox(U("Близкий контакт"), tsParams);
  chkCloseContact->setToolTip(
      U("Автоопределение контактной плоскости \r\nпо начальным положениям тел"));
  lbClearence = new QLabel(U("Зазор"), tsParams);
  edClearence = NewEdit(tsParams, "edClearence", 5, etAdvancedConst,
                        "Зазор между контактными плоскостями при номинальных\r\nположениях тел");
  chkAutoNormal = new QCheckBox(U("Автоопределение нормали"), tsParams);
  lbNormalDeviation = new QLabel(U("Вектор отклонения нормали:"), tsParams);
  auto* Dev = new QHBoxLayout;
  edNormalDeviationX = NewEdit(tsParams, "edNormalDeviationX", 6, etAdvancedConst);
  edNormalDeviationY = NewEdit(tsParams, "edNormalDeviationY", 7, etAdvancedConst);
  edNormalDeviationZ = NewEdit(tsParams, "edNormalDeviationZ", 8, etAdvancedConst);
  for (TVxEdit* E : {edNormalDeviationX, edNormalDeviationY, edNormalDeviationZ}) Dev->addWidget(E);
  // Ticked means that the plane is unlimited, the reverse of what the variable's name suggests; it
  // mirrors Unlimited, and the limits tab shows when it is clear.
  chkLimited = new QCheckBox(U("Плоскость не ограничена"), tsParams);
  chkLimited->setToolTip(U("Плоскость может быть ограничена прямоугольной областью"));
  chkUnilateral = new QCheckBox(U("Односторонний контакт"), tsParams);
  ParamsLayout->addWidget(chkCloseContact);
  auto* Cl = new QHBoxLayout;
  Cl->addWidget(lbClearence);
  Cl->addWidget(edClearence, 1);
  ParamsLayout->addLayout(Cl);
  ParamsLayout->addWidget(chkAutoNormal);
  ParamsLayout->addWidget(lbNormalDeviation);
  ParamsLayout->addLayout(Dev);
  ParamsLayout->addWidget(chkLimited);
  ParamsLayout->addWidget(chkUnilateral);
  ParamsLayout->addStretch(1);
  // These stay hidden until UpdateCloseContactControls finds close contact switched on. For a
  // contact of a derived class that method skips them, so they remain hidden there.
  for (QWidget* W :
       std::initializer_list<QWidget*>{lbClearence, edClearence, chkAutoNormal, lbNormalDeviation,
                                       edNormalDeviationX, edNormalDeviationY, edNormalDeviationZ})
    W->hide();

  // Geometry: the points of the first body above the plane group.
  auto* Buttons = new QHBoxLayout;
  btnAdd = new QToolButton(tsGeometry);
  btnAdd->setText("+");
  btnAdd->setToolTip(U("Добавить точку [Ctrl + GrayPlus]"));
  btnDelete = new QToolButton(tsGeometry);
  btnDelete->setText("-");
  btnDelete->setToolTip(U("Удалить выделенную точку  [Ctrl + GrayMinus]"));
  lbPointBody = new QLabel(U("Точки (первое тело)"), tsGeometry);
  Buttons->addWidget(btnAdd);
  Buttons->addWidget(btnDelete);
  Buttons->addWidget(lbPointBody, 1);
  PointStack = new QStackedWidget(tsGeometry);
  StringGrid = new QTableWidget(0, 3, PointStack);
  StringGrid->setObjectName("StringGrid");
  StringGrid->setHorizontalHeaderLabels({" X", " Y", " Z"});
  StringGrid->verticalHeader()->hide();
  NoDataPanel = new QLabel(U("Нет точек"), PointStack);
  NoDataPanel->setObjectName("NoDataPanel");
  NoDataPanel->setAlignment(Qt::AlignCenter);
  PointStack->addWidget(StringGrid);
  PointStack->addWidget(NoDataPanel);
  // The two inserts at 0 and 1 push the layout's former first item to index 2, which is why the
  // stretch is taken from there. takeAt hands the item over to the caller, so it has to be deleted
  // here.
  GeometryLayout->insertLayout(0, Buttons);
  GeometryLayout->insertWidget(1, PointStack, 1);
  // The stretch that kept the plane group down is not needed with the grid.
  if (QLayoutItem* S = GeometryLayout->takeAt(2)) delete S;
  ConstColumns = {0, 1, 2};

  // Limits: a rectangle of the plane turned about the normal.
  tsLimits = new QWidget;
  auto* LL = new QVBoxLayout(tsLimits);
  auto* Rect = new QGroupBox(U("Прямоугольная область"), tsLimits);
  auto* RL = new QFormLayout(Rect);
  edXMin = NewEdit(Rect, "edXMin", 14, etConstant);
  edXMax = NewEdit(Rect, "edXMax", 15, etConstant);
  edYMin = NewEdit(Rect, "edYMin", 16, etConstant);
  edYMax = NewEdit(Rect, "edYMax", 17, etConstant);
  auto* XR = new QHBoxLayout;
  XR->addWidget(edXMin);
  XR->addWidget(new QLabel(U("< X <"), Rect));
  XR->addWidget(edXMax);
  auto* YR = new QHBoxLayout;
  YR->addWidget(edYMin);
  YR->addWidget(new QLabel(U("< Y <"), Rect));
  YR->addWidget(edYMax);
  RL->addRow(XR);
  RL->addRow(YR);
  seRotAngle = new QDoubleSpinBox(Rect);
  seRotAngle->setObjectName("seRotAngle");
  seRotAngle->setDecimals(AngleDecimals);
  // The spin box clamps to this range, so the field holds at most one full turn either way.
  seRotAngle->setRange(-360, 360);
  seRotAngle->setSingleStep(10);
  BindSpinEdit(seRotAngle);
  RL->addRow(U("Поворот вокруг\r\nнормали"), seRotAngle);
  LL->addWidget(Rect);
  LL->addStretch(1);
  PageControl1->addTab(tsLimits, U("Границы"));
  // The tab stays hidden until SetCurrentData knows whether the plane is limited.
  ShowLimitsTab(false);

  connect(btnAdd, &QToolButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDelete, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
  // The check boxes use clicked, which setChecked in code does not emit, so loading a contact does
  // not run these handlers.
  connect(chkCloseContact, &QCheckBox::clicked, this, [this] { chkCloseContactClick(); });
  connect(chkAutoNormal, &QCheckBox::clicked, this, [this] { chkAutoNormalClick(); });
  connect(chkLimited, &QCheckBox::clicked, this, [this] { chkLimitedClick(); });
  connect(chkUnilateral, &QCheckBox::clicked, this, [this] { chkUnilateralClick(); });
  // Unlike clicked, cellChanged also fires when code sets a cell, so without the Loading test each
  // fill of the grid would count as typing.
  connect(StringGrid, &QTableWidget::cellChanged, this, [this](int Row, int Col) {
    if (!Loading) ConstStringGridSetEditText(StringGrid, Col, Row);
  });
  StringGrid->installEventFilter(this);
  BindConstGrid(StringGrid);
  // The page is watched for its resize events, from which the column widths of the grid are set.
  tsGeometry->installEventFilter(this);
}

// Gives nullptr both without data and for a contact of another kind, so callers test the result
// before using it.
TContPlanePoint* TcPlanePointForm::PlanePoint() const {
  return dynamic_cast<TContPlanePoint*>(CurrentData);
}

// typeid is applied to the object, not the pointer, so it yields the run-time class. A contact of
// a derived class passes the cast in PlanePoint but fails here.
bool TcPlanePointForm::ExactPlanePoint() const {
  TContPlanePoint* C = PlanePoint();
  return C != nullptr && typeid(*C) == typeid(TContPlanePoint);
}

// The page is hidden, not removed, so it keeps its place in PageControl1 and indexOf can still
// find it.
void TcPlanePointForm::ShowLimitsTab(bool Show) {
  PageControl1->setTabVisible(PageControl1->indexOf(tsLimits), Show);
}

// The view handlers set in SetCurrentData capture this, so they must be gone before the form is,
// or a later pick would call into a destroyed object.
TcPlanePointForm::~TcPlanePointForm() { ClearViewHandlers(this); }

void TcPlanePointForm::SetCurrentData(TBasicElement* Data) {
  TContPlaneForm::SetCurrentData(Data);
  TContPlanePoint* C = PlanePoint();
  if (C == nullptr) return;
  // The old value is kept instead of clearing the flag at the end, because these loaders nest:
  // FillGrid, called below, must leave Loading set for the rest of this method.
  const bool Was = Loading;
  Loading = true;
  FillGrid();
  // A click on the first body in the view adds a point; a picked point of
  // the contact selects its row.
  SetViewPointHandler([this](TVisualPoint* P) { BodyPointPicked(P); }, this);
  SetViewPickHandler([this](TBasicElement* E) { ElementPicked(E); }, this);
  ShowBodyCaptions();
  UpdateCloseContactControls();
  chkAutoNormal->setChecked(C->AutoNormal);
  TVxEdit* LE[] = {edXMin, edXMax, edYMin, edYMax};
  const std::string* LT[] = {&C->xmin, &C->xmax, &C->ymin, &C->ymax};
  for (int i = 0; i < 4; ++i) {
    LE[i]->setText(QString::fromStdString(*LT[i]));
    ShowValueHint(LE[i]);
  }
  // The contact stores radians and the field shows degrees with two decimals: 0.5 rad is 28.6479
  // degrees and appears as 28.65.
  seRotAngle->setValue(C->LimitAngle * 180 / M_PI);
  chkLimited->setChecked(C->Unlimited);
  chkUnilateral->setChecked(C->Unilateral);
  ShowLimitsTab(!C->Unlimited);
  Loading = Was;
}

void TcPlanePointForm::FillGrid() {
  TContPlanePoint* C = PlanePoint();
  if (C == nullptr) return;
  // With close contact the normal depends on the points, so it is brought up to date before
  // UpdateCloseContactControls, called at the end, displays it.
  if (C->CloseContact) C->UpdateNormal();
  const bool Was = Loading;
  Loading = true;
  // Each cell gets a new item, and the table deletes the one it replaces. Coordinates count from 1
  // and columns from 0, hence k - 1.
  StringGrid->setRowCount(C->Points.Count());
  for (int32_t r = 0; r < C->Points.Count(); ++r)
    for (int32_t k = 1; k <= 3; ++k)
      StringGrid->setItem(
          r, k - 1, new QTableWidgetItem(QString::fromStdString(C->Point(r)->GetCoordText(k))));
  // An empty list shows the label in place of an empty table.
  PointStack->setCurrentWidget(C->Points.Count() > 0 ? static_cast<QWidget*>(StringGrid)
                                                     : static_cast<QWidget*>(NoDataPanel));
  Loading = Was;
  UpdateCloseContactControls();
}

void TcPlanePointForm::UpdateCloseContactControls() {
  TContPlanePoint* C = PlanePoint();
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  chkCloseContact->setChecked(C->CloseContact);
  // For a contact of a derived class only the close-contact box itself is set; the fields below
  // are left alone.
  if (ExactPlanePoint()) {
    const bool Close = C->CloseContact;
    lbClearence->setVisible(Close);
    edClearence->setVisible(Close);
    // This refresh also changes the contact: with fewer than two points automatic normal detection
    // is switched off, and the box set on the next line follows.
    if (C->Points.Count() < 2) C->SetAutoNormal(false);
    chkAutoNormal->setChecked(C->AutoNormal);
    for (QWidget* W :
         std::initializer_list<QWidget*>{chkAutoNormal, lbNormalDeviation, edNormalDeviationX,
                                         edNormalDeviationY, edNormalDeviationZ})
      W->setVisible(Close);
    // Close contact locks the plane's point, but its normal only when that is detected
    // automatically. With Close true and AutoNormal false the point is read-only and the normal
    // can still be typed.
    for (TVxEdit* E : {edX, edY, edZ}) E->setReadOnly(Close);
    for (TVxEdit* E : {edEx, edEy, edEz}) E->setReadOnly(Close && C->AutoNormal);
    edClearence->setText(QString::fromStdString(C->clearance));
    edNormalDeviationX->setText(QString::fromStdString(C->dnormalx));
    edNormalDeviationY->setText(QString::fromStdString(C->dnormaly));
    edNormalDeviationZ->setText(QString::fromStdString(C->dnormalz));
    // The plane fields are refilled only in close contact, where their values can change without
    // the user typing in them.
    if (Close) {
      TVxEdit* PE[] = {edX, edY, edZ};
      for (int i = 0; i < 3; ++i) PE[i]->setText(QString::fromStdString(C->GetPointText(i + 1)));
      ShowNormal();
    }
  }
  Loading = Was;
}

// Copies the grid into the points by index, stopping at the shorter of the two, so a grid and list
// of different length do no harm. It does not refill the grid or update the normal.
void TcPlanePointForm::ApplyEdits() {
  TContPlanePoint* C = PlanePoint();
  if (C == nullptr) return;
  bool Changed = false;
  for (int32_t r = 0; r < StringGrid->rowCount() && r < C->Points.Count(); ++r)
    for (int32_t k = 1; k <= 3; ++k) {
      // A cell can lack an item, in which case it counts as empty text.
      QTableWidgetItem* I = StringGrid->item(r, k - 1);
      const std::string T = I != nullptr ? I->text().toStdString() : std::string();
      TVX3DPoint* P = C->Point(r);
      // The comparison must precede SetCoordText, which overwrites the old text. Spaces at the
      // ends do not count as a change: \"1.5 \" over \"1.5\" is stored but does not mark the
      // contact modified.
      if (Trimmed(T) != Trimmed(P->GetCoordText(k))) Changed = true;
      P->SetCoordText(k, T);
    }
  if (Changed) SetModified(true);
}

void TcPlanePointForm::btnAddClick() {
  TContPlanePoint* C = PlanePoint();
  if (C == nullptr) return;
  // The point starts with empty coordinates. FillGrid has to give it a row before that row, the
  // last one, can be made current; BodyPointPicked relies on finding it there.
  C->AddPoint({}, {}, {});
  FillGrid();
  StringGrid->setCurrentCell(StringGrid->rowCount() - 1, 0);
  SetModified(true);
}

void TcPlanePointForm::btnDeleteClick() {
  TContPlanePoint* C = PlanePoint();
  const int32_t R = StringGrid->currentRow();
  if (C == nullptr || C->Points.Count() == 0) {
    QApplication::beep();
    return;
  }
  // Without a usable current row the last point goes: with three points and currentRow at -1,
  // index 2 is deleted.
  C->Points.Delete(R >= 0 && R < C->Points.Count() ? R : C->Points.Count() - 1);
  FillGrid();
  SetModified(true);
}

bool TcPlanePointForm::GridKey(int Key, Qt::KeyboardModifiers Shift) {
  // Both modifiers are required, so Ctrl with the plus of the main keyboard is not taken and goes
  // on to the table.
  if (!(Shift & Qt::ControlModifier) || !(Shift & Qt::KeypadModifier)) return false;
  if (Key == Qt::Key_Plus)
    btnAddClick();
  else if (Key == Qt::Key_Minus)
    btnDeleteClick();
  else
    return false;
  return true;
}

void TcPlanePointForm::ConstStringGridKeyDown(QTableWidget* Grid, int Key) {
  TContPlaneForm::ConstStringGridKeyDown(Grid, Key);
}

void TcPlanePointForm::ConstStringGridExit(QTableWidget* Grid) {
  // A cell that fails the check stops the whole transfer, so no row is written to the points and
  // the view is not repainted.
  if (!ConstStringGridVerifyCell(Grid)) return;
  ApplyEdits();
  if (ModelWindow != nullptr) ModelWindow->RepaintModelView();
}

void TcPlanePointForm::chkCloseContactClick() {
  TContPlanePoint* C = PlanePoint();
  if (Loading || C == nullptr || chkCloseContact->isChecked() == C->CloseContact) return;
  C->SetCloseContact(chkCloseContact->isChecked());
  // Switching on recomputes the normal before the contact is loaded into the form again, so the
  // fields show the new values. Switching off only alters which controls are visible and editable.
  if (C->CloseContact) {
    C->UpdateNormal();
    LoadQuietly(C);
  } else {
    UpdateCloseContactControls();
  }
  SetModified(true);
}

void TcPlanePointForm::chkAutoNormalClick() {
  TContPlanePoint* C = PlanePoint();
  if (Loading || C == nullptr || chkAutoNormal->isChecked() == C->AutoNormal) return;
  C->SetAutoNormal(chkAutoNormal->isChecked());
  // The refresh can undo the tick. With one point in a plain plane contact, AutoNormal is set
  // here, then UpdateCloseContactControls sees fewer than two points, clears it and unticks the
  // box.
  FillGrid();
  UpdateCloseContactControls();
  SetModified(true);
}

void TcPlanePointForm::chkLimitedClick() {
  TContPlanePoint* C = PlanePoint();
  if (Loading || C == nullptr || chkLimited->isChecked() == C->Unlimited) return;
  C->SetUnlimited(chkLimited->isChecked());
  SetModified(true);
  ShowLimitsTab(!C->Unlimited);
}

void TcPlanePointForm::chkUnilateralClick() {
  TContPlanePoint* C = PlanePoint();
  if (Loading || C == nullptr || chkUnilateral->isChecked() == C->Unilateral) return;
  // Unilateral is assigned first, so the SetUnlimited call that follows, with the box's unchanged
  // choice, runs with the new value in place.
  C->Unilateral = chkUnilateral->isChecked();
  C->SetUnlimited(chkLimited->isChecked());
  SetModified(true);
}

void TcPlanePointForm::SpinEditChanged(QObject* Sender) {
  TContPlanePoint* C = PlanePoint();
  // Loading matters here because setValue in SetCurrentData changes the spin box too, and that
  // must not be taken for input.
  if (Sender != seRotAngle || C == nullptr || Loading || !SpinCommit(seRotAngle)) return;
  // The field shows two decimals: a value that shows as the stored angle is
  // the stored angle.
  const double Shown = std::round(C->LimitAngle * 180 / M_PI * 100) / 100;
  // With 0.5 rad stored, Shown is 28.65. Leaving the field at 28.65 keeps 0.5, where converting
  // back would store about 0.500037 and mark the contact modified for nothing.
  if (seRotAngle->value() == Shown) return;
  C->LimitAngle = seRotAngle->value() * M_PI / 180;
  SetModified(true);
}

void TcPlanePointForm::TabSheet2Resize() {
  // Integer division keeps the three columns within the page: a width of 302 gives 100 each.
  const int W = (tsGeometry->width() - 2) / 3;
  for (int c = 0; c < 3; ++c) StringGrid->setColumnWidth(c, W);
}

// Picks the target by the tags given in the constructor and leaves unknown ones to the plane form.
// An edit added with a new tag needs a case here, or its text ends up in the base method.
bool TcPlanePointForm::StoreText(int32_t Tag, const std::string& Text) {
  TContPlanePoint* C = PlanePoint();
  std::string* T = nullptr;
  switch (Tag) {
    case 5:
      T = &C->clearance;
      break;
    case 6:
      T = &C->dnormalx;
      break;
    case 7:
      T = &C->dnormaly;
      break;
    case 8:
      T = &C->dnormalz;
      break;
    case 14:
      T = &C->xmin;
      break;
    case 15:
      T = &C->xmax;
      break;
    case 16:
      T = &C->ymin;
      break;
    case 17:
      T = &C->ymax;
      break;
    default:
      return TContPlaneForm::StoreText(Tag, Text);
  }
  *T = Text;
  return true;
}

void TcPlanePointForm::BodyPointPicked(TVisualPoint* Point) {
  // Ownership is taken before the first test, so the early returns below free the point as well.
  std::unique_ptr<TVisualPoint> Owned(Point);
  TContPlanePoint* C = PlanePoint();
  TContFrc* F = Force();
  if (C == nullptr || F == nullptr || Point == nullptr || F->Body1 == nullptr ||
      Point->Element != F->Body1)
    return;
  TBody* B = F->Body1;
  PageControl1->setCurrentWidget(tsGeometry);
  // Model axes to the body's axes: R^T (P - position).
  std::string T[3];
  for (int i = 1; i <= 3; ++i) {
    double S = 0;
    // Summing over the first index of Rotation applies the transpose. For a body at (1, 0, 0)
    // turned 90 degrees about Z, a pick at (1, 2, 0) differs by (0, 2, 0) and becomes (2, 0, 0) in
    // the body's axes.
    for (int k = 1; k <= 3; ++k)
      S += B->Rotation(k, i) * (Point->Point.Comp(k) - B->Position.Comp(k));
    T[i - 1] = FormatGeneral(S, 6);
  }
  // This creates the empty point and its row, whose cells are then filled with Loading set so they
  // do not count as typing. ApplyEdits carries the texts to the point, and only then can the
  // second FillGrid compute a close-contact normal that includes it.
  btnAddClick();
  const bool Was = Loading;
  Loading = true;
  const int R = StringGrid->rowCount() - 1;
  for (int c = 0; c < 3; ++c) StringGrid->item(R, c)->setText(QString::fromStdString(T[c]));
  Loading = Was;
  ApplyEdits();
  FillGrid();
  StringGrid->setCurrentCell(R, 0);
  SetModified(true);
}

void TcPlanePointForm::ElementPicked(TBasicElement* Element) {
  TContPlanePoint* C = PlanePoint();
  if (C == nullptr || Element == nullptr) return;
  // Elements that are not points of this contact give a negative index and leave page, focus and
  // selection untouched.
  const int32_t I = C->Points.IndexOf(Element);
  if (I < 0) return;
  PageControl1->setCurrentWidget(tsGeometry);
  StringGrid->setFocus();
  StringGrid->setCurrentCell(I, 0);
}

void TcPlanePointForm::ShowBodyCaptions() {
  TContPlaneForm::ShowBodyCaptions();
  if (Contact() == nullptr) return;
  lbPointBody->setText(QString::fromStdString(FormatText(LoadString(677), {BodyCaption(1)})));
}

void TcPlanePointForm::FormClose() {
  // The base method runs while CurrentData is still set. Clearing it afterwards makes PlanePoint
  // return nullptr, so a late focus change or pick finds no contact to alter.
  TContPlaneForm::FormClose();
  CurrentData = nullptr;
}

bool TcPlanePointForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == StringGrid) {
    if (Event->type() == QEvent::KeyPress) {
      auto* K = static_cast<QKeyEvent*>(Event);
      ConstStringGridKeyDown(StringGrid, K->key());
      // Returning true swallows the key, so the table does not also act on a plus or minus that
      // added or deleted a point. Other keys and the focus change pass on to the base filter.
      if (GridKey(K->key(), K->modifiers())) return true;
    } else if (Event->type() == QEvent::FocusOut) {
      ConstStringGridExit(StringGrid);
    }
  } else if (Watched == tsGeometry && Event->type() == QEvent::Resize) {
    TabSheet2Resize();
  }
  return TContPlaneForm::eventFilter(Watched, Event);
}

// The plane group is hidden, not deleted, because the inherited code still writes to its fields.
// Surface.Create must come before the connects, which need its radio buttons.
TcZPointForm::TcZPointForm(QWidget* Owner) : TcPlanePointForm(Owner) {
  gbPlane->hide();
  Surface.Create(this, tsGeometry);
  GeometryLayout->addWidget(Surface.gbZContact);
  for (QRadioButton* R : {Surface.rbExpression, Surface.rbFunction})
    connect(R, &QRadioButton::clicked, this, [this] { rgFunctionTypeClick(); });
}

void TcZPointForm::SetCurrentData(TBasicElement* Data) {
  TcPlanePointForm::SetCurrentData(Data);
  // The base has already loaded the points; the surface controls are filled only for a contact
  // that really has a surface function.
  if (dynamic_cast<TContZPoints*>(CurrentData) == nullptr) return;
  ShowFunctionControls();
  ShowBodyCaptions();
}

void TcZPointForm::ShowFunctionControls() {
  auto* C = dynamic_cast<TContZPoints*>(CurrentData);
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  Surface.Show(*C);
  Loading = Was;
}

void TcZPointForm::rgFunctionTypeClick() {
  auto* C = dynamic_cast<TContZPoints*>(CurrentData);
  if (Loading || C == nullptr) return;
  // A click on the type already in force ends here. After a real change the text has been emptied,
  // so the controls are shown again to switch fields and display the empty one.
  if (!TSurfaceControls::ApplyType(*C, Surface.rbFunction->isChecked() ? 1 : 0)) return;
  SetModified(true);
  ShowFunctionControls();
}

void TcZPointForm::edParGOExprExit(QObject* Sender) {
  // A failed cast passes nullptr, which the shared handler accepts as no surface function.
  SurfaceExpressionExit(dynamic_cast<TContZPoints*>(CurrentData), Sender);
}

void TcZPointForm::edFunctionNameExit(QObject* Sender) {
  if (!SurfaceFunctionNameExit(dynamic_cast<TContZPoints*>(CurrentData), Sender))
    TcPlanePointForm::edFunctionNameExit(Sender);
}

void TcZPointForm::ShowBodyCaptions() {
  // The base sets the caption for the first body's points; the surface belongs to the second body,
  // hence caption 2 in the group's title.
  TcPlanePointForm::ShowBodyCaptions();
  if (Contact() == nullptr) return;
  Surface.gbZContact->setTitle(
      QString::fromStdString(FormatText(LoadString(676), {BodyCaption(2)})));
}
