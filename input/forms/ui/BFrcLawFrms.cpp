/*
 * Supplies the detail forms that edit force laws: linear, friction, elastic friction,
 * elastic-plastic, point tables, expressions and outside functions. SetCurrentData copies the
 * law's texts into the edits; leaving an edit runs an exit handler that checks the text, writes it
 * to the law and calls SetModified. Except for the function name, these handlers share CommitText
 * for the check and for finding out whether anything changed. The law is cast to the form's own
 * class before use, so a law of another class is not written to. The point form also relies on its
 * table rows having the order of the law's points.
 */
#include "input/forms/ui/BFrcLawFrms.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "input/forms/ui/TimeFrm.h"
#include "input/model_ext/ModelNames.h"
#include "model/ForceLaws.h"
#include "model/PointForceLaws.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Beep.h"

namespace {

// Numbers the buttons from 0 in the order of Items, so an id can stand for the choice stored in a
// law. The box owns both the group and the buttons.
QGroupBox* RadioGroup(const char* Title, const std::vector<const char*>& Items,
                      QButtonGroup*& Group, QWidget* Parent) {
  auto* G = new QGroupBox(U(Title), Parent);
  auto* L = new QHBoxLayout(G);
  Group = new QButtonGroup(G);
  for (size_t i = 0; i < Items.size(); ++i) {
    auto* R = new QRadioButton(U(Items[i]), G);
    Group->addButton(R, int(i));
    L->addWidget(R);
  }
  return G;
}

// setChecked does not raise idClicked, so showing a loaded choice runs no click handler. An id
// without a button leaves the selection as it is.
void Check(QButtonGroup* Group, int Id) {
  if (QAbstractButton* B = Group->button(Id)) B->setChecked(true);
}

// A null object and one without the Tag property both give 0, a tag that no edit in these forms
// carries.
int32_t TagOf(QObject* O) { return O != nullptr ? O->property("Tag").toInt() : 0; }

std::string TextOf(const QLineEdit* E) { return E->text().toStdString(); }

TVX3DPoint* PointAt(const TOOList& L, int32_t I) { return static_cast<TVX3DPoint*>(L.Get(I)); }

}  // namespace

// ---------------------------------------------------------------------------
// Base

TLawDetailForm::TLawDetailForm(QWidget* Owner) : TDataForm(Owner) {
  if (auto* D = dynamic_cast<TDataForm*>(Owner)) ParentForm = D;
}

// Tells the exit handler whether there is something to write: true only for a TVxEdit whose text
// passes the check, with a law present and a text that differs from EnterText. With EnterText
// "100", leaving at "100" gives false; "120" gives true and becomes EnterText, so leaving again
// unchanged writes nothing.
bool TLawDetailForm::CommitText(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return false;
  const std::string T = TextOf(E);
  if (!CheckEditExpression(T, E->ExpressionType(), Model)) {
    RejectEdit(E);
    return false;
  }
  ShowValueHint(E);
  if (Law() == nullptr || T == EnterText) return false;
  EnterText = T;
  return true;
}

// The type decides both the check that CommitText applies and the edit kind: etBFrcExpression is
// bound as BFrc, anything else as Const. LabelOut is for callers that later hide, show or rename
// the label along with its edit.
TVxEdit* TLawDetailForm::AddEdit(QFormLayout* Layout, const char* Label, const char* Hint,
                                 TExpressionType Type, int32_t Tag, QLabel** LabelOut) {
  auto* E = new TVxEdit(PanelData);
  E->SetExpressionType(Type);
  E->setProperty("Tag", Tag);
  E->setToolTip(U(Hint));
  BindEdit(E, Type == etBFrcExpression ? TEditKind::BFrc : TEditKind::Const);
  auto* L = new QLabel(U(Label), PanelData);
  Layout->addRow(L, E);
  if (LabelOut != nullptr) *LabelOut = L;
  return E;
}

void TLawDetailForm::ShowText(TVxEdit* Edit, const std::string& Text) {
  Edit->setText(QString::fromStdString(Text));
  ShowValueHint(Edit);
}

// ---------------------------------------------------------------------------
// Linear

TBFrcLinForm::TBFrcLinForm(QWidget* Owner) : TLawDetailForm(Owner) {
  auto* Top = new QVBoxLayout(PanelData);
  rgForceType = RadioGroup("Тип зависимости", {"Длина", "Скорость"}, ForceTypeButtons, PanelData);
  Top->addWidget(rgForceType);
  auto* F = new QFormLayout;
  edC = AddEdit(F, "c", "Коэффициент жесткости/диссипации", etAdvancedConst, 1);
  edX0 = AddEdit(F, "x0", "Длина элемента, при которой сила равна нулю", etAdvancedConst, 2, &lbX0);
  Top->addLayout(F);
  lbFrc = new QLabel(PanelData);
  lbFrc->setObjectName("lbFrc");
  Top->addWidget(lbFrc);
  Top->addStretch(1);
  connect(ForceTypeButtons, &QButtonGroup::idClicked, this,
          [this](int Id) { rgForceTypeClick(Id); });
}

void TBFrcLinForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  auto* L = dynamic_cast<TBFrcLinear*>(Data);
  if (L == nullptr) return;
  ShowText(edC, L->k);
  ShowText(edX0, L->x0);
  const int Index = L->Argument ? 0 : 1;
  Check(ForceTypeButtons, Index);
  // Called directly because Check raises no click. It sets the formula and the x0 row; Index was
  // derived from Argument, so the comparison there finds them equal and the data are not marked as
  // modified.
  rgForceTypeClick(Index);
}

void TBFrcLinForm::rgForceTypeClick(int32_t Index) {
  lbX0->setVisible(Index == 0);
  edX0->setVisible(Index == 0);
  lbFrc->setText(Index == 0 ? "F = - c*(x - x0)" : "F = - c*v");
  auto* L = dynamic_cast<TBFrcLinear*>(Law());
  if (L == nullptr || L->Argument == (Index == 0)) return;
  L->Argument = Index == 0;
  SetModified(true);
}

void TBFrcLinForm::edConstExprExit(QObject* Sender) {
  auto* L = dynamic_cast<TBFrcLinear*>(Law());
  // CommitText stands first so that the text is checked even without a linear law. Its true result
  // also proves that Sender is a TVxEdit, which the static cast below relies on.
  if (!CommitText(Sender) || L == nullptr) return;
  const std::string T = TextOf(static_cast<QLineEdit*>(Sender));
  if (TagOf(Sender) == 1) L->k = T;
  if (TagOf(Sender) == 2) L->x0 = T;
  SetModified(true);
}

// ---------------------------------------------------------------------------
// Friction and the elastic frictions

TBFrcFrictionForm::TBFrcFrictionForm(QWidget* Owner) : TLawDetailForm(Owner) {
  auto* Top = new QVBoxLayout(PanelData);
  lbPicture = new QLabel(PanelData);
  lbPicture->setObjectName("lbPicture");
  // The friction form has no picture caption; the elastic ones show theirs.
  lbPicture->hide();
  Top->addWidget(lbPicture);
  Fields = new QFormLayout;
  edF0 = AddEdit(Fields, "F", "Величина силы трения", etAdvancedConst, 1, &lbF0);
  edFriction =
      AddEdit(Fields, "f", "Коэффициент трения скольжения", etAdvancedConst, 2, &lbFriction);
  edFriction0 = AddEdit(Fields, "f0/f",
                        "Отношение коэффициента трения сцепления \r\nк коэффициенту трения "
                        "скольжения (>=1)",
                        etAdvancedConst, 3, &lbFriction0);
  edCStiff = AddEdit(Fields, "cStiff", "Коэффициент контактной жесткости при сцеплении",
                     etAdvancedConst, 4, &lbCStiff);
  edCDiss = AddEdit(Fields, "cDiss", "Коэффициент контактной диссипации при сцеплении",
                    etAdvancedConst, 5, &lbCDiss);
  Top->addLayout(Fields);
  Top->addStretch(1);
  // The sliding coefficient is not edited by the friction form.
  lbFriction->hide();
  edFriction->hide();
}

void TBFrcFrictionForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  auto* F = dynamic_cast<TBFrcFriction*>(Data);
  if (F == nullptr) return;
  ShowText(edF0, F->n);
  ShowText(edFriction0, F->ffr0);
  ShowText(edCStiff, F->c);
  ShowText(edCDiss, F->d);
}

// Writes all four fields whichever edit was left. Untouched edits still hold the texts loaded from
// the law, so storing them again changes nothing. edFriction is neither loaded nor stored at this
// level.
void TBFrcFrictionForm::WriteFields() {
  auto* F = dynamic_cast<TBFrcFriction*>(Law());
  if (F == nullptr) return;
  F->n = TextOf(edF0);
  F->ffr0 = TextOf(edFriction0);
  F->c = TextOf(edCStiff);
  F->d = TextOf(edCDiss);
}

void TBFrcFrictionForm::edConstExprExit(QObject* Sender) {
  if (!CommitText(Sender)) return;
  WriteFields();
  SetModified(true);
}

// Reuses the edits of the friction form with other hints: n, c and d are still loaded and stored
// by the inherited code, and only the wording shown for them changes.
TBFrcElastFrictionForm::TBFrcElastFrictionForm(QWidget* Owner) : TBFrcFrictionForm(Owner) {
  lbPicture->setText(U("Соединение пружина + диссипация\r\n - трение"));
  lbPicture->show();
  edCDiss->setToolTip(U("Коэффициент параллельной диссипации"));
  edCStiff->setToolTip(U("Коэффициент параллельной жескости"));
  edF0->setToolTip(U("Сила трения скольжения"));
  chkAutoInitials = new QCheckBox(U("Автоматические начальные условия"), PanelData);
  chkAutoInitials->hide();
  Fields->addRow(chkAutoInitials);
  // clicked, unlike toggled, is not raised by setChecked, so loading a law does not come back as a
  // change.
  connect(chkAutoInitials, &QCheckBox::clicked, this,
          [this](bool Checked) { chkAutoInitialsClick(Checked); });
}

void TBFrcElastFrictionForm::SetCurrentData(TBasicElement* Data) {
  TBFrcFrictionForm::SetCurrentData(Data);
  if (auto* F = dynamic_cast<TBFrcElastFriction*>(Data))
    chkAutoInitials->setChecked(F->AutoInitials);
}

void TBFrcElastFrictionForm::chkAutoInitialsClick(bool Checked) {
  auto* F = dynamic_cast<TBFrcElastFriction*>(Law());
  if (F == nullptr || F->AutoInitials == Checked) return;
  F->AutoInitials = Checked;
  SetModified(true);
}

// Gives the inherited edits new meanings without moving their storage: the edit labelled c1 still
// writes law field c, and the one labelled c2 writes d. The sliding coefficient, hidden by the
// friction form, is shown again.
TBFrcElastFriction2Form::TBFrcElastFriction2Form(QWidget* Owner) : TBFrcElastFrictionForm(Owner) {
  lbPicture->setText(U("Соединение (пружина + трение) \r\n - пружина"));
  lbCDiss->setText("c2");
  edCDiss->setToolTip(U("Коэффициент жескости пружины, параллельной трению"));
  lbCStiff->setText("c1");
  edCStiff->setToolTip(U("Коэффициент последовательной жескости"));
  lbFriction0->setText("f0");
  edFriction0->setToolTip(U("Коэффициент трения покоя"));
  lbF0->hide();
  // The hidden edit is still filled on load and written back by the inherited WriteFields, so n
  // passes through unchanged.
  edF0->hide();
  lbFriction->show();
  edFriction->show();
  edL0 = AddEdit(Fields, "L0", "Длина элемента в недеформированном состоянии", etAdvancedConst, 6);
}

void TBFrcElastFriction2Form::SetCurrentData(TBasicElement* Data) {
  TBFrcElastFrictionForm::SetCurrentData(Data);
  if (auto* F = dynamic_cast<TBFrcElastFriction2*>(Data)) {
    ShowText(edL0, F->l0);
    ShowText(edFriction, F->ffr);
  }
}

void TBFrcElastFriction2Form::WriteFields() {
  TBFrcElastFrictionForm::WriteFields();
  if (auto* F = dynamic_cast<TBFrcElastFriction2*>(Law())) {
    F->l0 = TextOf(edL0);
    F->ffr = TextOf(edFriction);
  }
}

// ---------------------------------------------------------------------------
// Elastic-plastic

TBFrcElastPlastForm::TBFrcElastPlastForm(QWidget* Owner) : TLawDetailForm(Owner) {
  auto* Top = new QVBoxLayout(PanelData);
  lbPicture = new QLabel(U("Соединение пружина - \r\nгаситель"), PanelData);
  Top->addWidget(lbPicture);
  auto* F = new QFormLayout;
  QLabel *L3 = nullptr, *L4 = nullptr;
  edCStiff = AddEdit(F, "cStiff", "Коэффициент жесткости", etConstant, 1);
  edCDissLinear = AddEdit(F, "cDiss", "Коэффициент  диссипации", etConstant, 2);
  edcDissSquare = AddEdit(F, "cDiss2", "Коэффициент  квадратичной диссипации", etConstant, 3, &L3);
  edvStar = AddEdit(F, "v1", "Точка перегиба (переход от квадратичной диссипации к линейной)",
                    etConstant, 4, &L4);
  // These two rows are built and loaded but not shown. The casts give the braced list one element
  // type, which a mix of QLabel and TVxEdit pointers would not have.
  for (QWidget* W : {static_cast<QWidget*>(L3), static_cast<QWidget*>(edcDissSquare),
                     static_cast<QWidget*>(L4), static_cast<QWidget*>(edvStar)})
    W->hide();
  Top->addLayout(F);
  Top->addStretch(1);
}

void TBFrcElastPlastForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  auto* E = dynamic_cast<TBElastPlast*>(Data);
  if (E == nullptr) return;
  ShowText(edCStiff, E->c);
  ShowText(edCDissLinear, E->d);
  ShowText(edcDissSquare, E->d2);
  ShowText(edvStar, E->v1);
}

void TBFrcElastPlastForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TBElastPlast*>(Law());
  if (!CommitText(Sender) || E == nullptr) return;
  // All four texts go back, those of the hidden edits too: they hold what SetCurrentData loaded,
  // so d2 and v1 keep their values.
  E->c = TextOf(edCStiff);
  E->d = TextOf(edCDissLinear);
  E->d2 = TextOf(edcDissSquare);
  E->v1 = TextOf(edvStar);
  SetModified(true);
}

// ---------------------------------------------------------------------------
// Points with expressions

TBFrcPointsSymbForm::TBFrcPointsSymbForm(QWidget* Owner) : TLawDetailForm(Owner) {
  auto* Top = new QVBoxLayout(PanelData);
  RadioGroup1 = RadioGroup("Тип зависимости", {"x", "v", "t"}, ArgumentButtons, PanelData);
  Top->addWidget(RadioGroup1);
  auto* Buttons = new QHBoxLayout;
  auto Button = [this, Buttons](const char* Text, const char* Hint) {
    auto* B = new QToolButton(PanelData);
    B->setText(U(Text));
    B->setToolTip(U(Hint));
    Buttons->addWidget(B);
    return B;
  };
  btnAddPoint = Button("+", "Добавить точку [Ctrl + GrayPlus]");
  btnDeletePoint = Button("-", "Удалить выделенную точку [Ctrl + GrayMinus]");
  btnCopyPoint = Button("C", "Скопировать выделенную точку [Ctrl + C]");
  btnVisualize = Button("~", "Отобразить в виде графика");
  Buttons->addStretch(1);
  Top->addLayout(Buttons);
  PointStack = new QStackedWidget(PanelData);
  StringGrid = new QTableWidget(0, 2, PointStack);
  StringGrid->setObjectName("StringGrid");
  StringGrid->setHorizontalHeaderLabels({" X", " Y"});
  StringGrid->verticalHeader()->hide();
  NoPointsPanel = new QLabel(U("Нет точек"), PointStack);
  NoPointsPanel->setAlignment(Qt::AlignCenter);
  PointStack->addWidget(StringGrid);
  PointStack->addWidget(NoPointsPanel);
  Top->addWidget(PointStack, 1);
  // Both columns hold constant expressions.
  ConstColumns = {0, 1};
  connect(ArgumentButtons, &QButtonGroup::idClicked, this,
          [this](int Id) { RadioGroup1Click(Id); });
  connect(btnAddPoint, &QToolButton::clicked, this, [this] { btnAddPointClick(); });
  connect(btnDeletePoint, &QToolButton::clicked, this, [this] { btnDeletePointClick(); });
  connect(btnCopyPoint, &QToolButton::clicked, this, [this] { btnCopyPointClick(); });
  connect(btnVisualize, &QToolButton::clicked, this, [this] { btnVisualizeClick(); });
  StringGrid->installEventFilter(this);
  BindConstGrid(StringGrid);
  connect(StringGrid, &QTableWidget::cellChanged, this, [this](int Row, int Col) {
    // Setting an item from code raises cellChanged as well; with Loading up, rows being filled are
    // not taken for edits.
    if (Loading) return;
    ConstStringGridSetEditText(StringGrid, Col, Row);
    ConstStringGridVerifyCell(StringGrid);
  });
}

void TBFrcPointsSymbForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Data);
  if (L == nullptr) return;
  Check(ArgumentButtons, L->Argument);
  FillGrid();
}

// Appends a row for a point that is already in the law. Row r must show point r, since deleting,
// copying and ApplyEdits use the row number as the point's index.
void TBFrcPointsSymbForm::AddGridRow(const std::string& X, const std::string& Y) {
  const bool Was = Loading;
  Loading = true;
  const int R = StringGrid->rowCount();
  StringGrid->insertRow(R);
  StringGrid->setItem(R, 0, new QTableWidgetItem(QString::fromStdString(X)));
  StringGrid->setItem(R, 1, new QTableWidgetItem(QString::fromStdString(Y)));
  Loading = Was;
}

// Rebuilds the table from the law: coordinate 1 goes to column 0, coordinate 2 to column 1.
// Without points the text for an empty list replaces the grid and plotting is disabled.
void TBFrcPointsSymbForm::FillGrid() {
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Law());
  const bool Was = Loading;
  Loading = true;
  StringGrid->setRowCount(0);
  Loading = Was;
  const bool Any = L != nullptr && L->Points.Count() > 0;
  if (Any)
    for (int32_t i = 0; i < L->Points.Count(); ++i)
      AddGridRow(PointAt(L->Points, i)->GetCoordText(1), PointAt(L->Points, i)->GetCoordText(2));
  PointStack->setCurrentWidget(Any ? static_cast<QWidget*>(StringGrid) : NoPointsPanel);
  btnVisualize->setEnabled(Any);
}

void TBFrcPointsSymbForm::RadioGroup1Click(int32_t Index) {
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Law());
  // The button id is stored as it is: 0 for x, 1 for v, 2 for t.
  if (L == nullptr || Index < 0 || Index > 2 || L->Argument == Index) return;
  L->Argument = uint8_t(Index);
  SetModified(true);
}

void TBFrcPointsSymbForm::btnAddPointClick() {
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Law());
  if (L == nullptr) return;
  // The point is stored before its row appears, so the row has a point behind it once the user can
  // edit it.
  L->Points.Add(new TVX3DPoint(L));
  PointStack->setCurrentWidget(StringGrid);
  AddGridRow({}, {});
  StringGrid->setCurrentCell(StringGrid->rowCount() - 1, 0);
  SetModified(true);
  btnVisualize->setEnabled(true);
}

void TBFrcPointsSymbForm::btnDeletePointClick() {
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Law());
  // Without a current cell this is -1, which ends in the beep below.
  const int32_t R = StringGrid->currentRow();
  if (L == nullptr || L->Points.Count() == 0 || R < 0 || R >= L->Points.Count()) {
    SystemBeep();
    return;
  }
  L->Points.Delete(R);
  // A full rebuild brings rows and points back in step: after deleting point 1 of three, the
  // former point 2 shows in row 1. It also switches the page when the last point is gone.
  FillGrid();
  SetModified(true);
}

// The copy goes to the end: copying row 1 of four adds row 4. The coordinate texts are copied, not
// their values, so expressions stay expressions.
void TBFrcPointsSymbForm::btnCopyPointClick() {
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Law());
  const int32_t R = StringGrid->currentRow();
  if (L == nullptr || R < 0 || R >= L->Points.Count()) return;
  TVX3DPoint* From = PointAt(L->Points, R);
  auto* P = new TVX3DPoint(L);
  P->SetCoordText(1, From->GetCoordText(1));
  P->SetCoordText(2, From->GetCoordText(2));
  L->Points.Add(P);
  AddGridRow(P->GetCoordText(1), P->GetCoordText(2));
  StringGrid->setCurrentCell(StringGrid->rowCount() - 1, 0);
  SetModified(true);
}

// Writes the table back into the points. Each cell's text is stored as typed, but a difference in
// surrounding blanks alone is no change: " 5" over "5" is stored without SetModified. A cell
// without an item counts as empty, and rows without a point are passed over.
void TBFrcPointsSymbForm::ApplyEdits() {
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Law());
  if (L == nullptr) return;
  bool Changed = false;
  for (int32_t r = 0; r < StringGrid->rowCount() && r < L->Points.Count(); ++r) {
    TVX3DPoint* P = PointAt(L->Points, r);
    for (int32_t k = 1; k <= 2; ++k) {
      QTableWidgetItem* I = StringGrid->item(r, k - 1);
      const std::string T = I != nullptr ? I->text().toStdString() : std::string();
      if (TrimText(T) != TrimText(P->GetCoordText(k))) Changed = true;
      P->SetCoordText(k, T);
    }
  }
  if (Changed) SetModified(true);
}

// Builds the graph window hidden and leaves showing and ownership to the caller; without a point
// law it returns nullptr. The points are added in list order, not sorted by x.
TVXVarGraphs* TBFrcPointsSymbForm::BuildPlotWindow() {
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Law());
  if (L == nullptr) return nullptr;
  auto* W = new TVXVarGraphs(this);
  // The form is the parent, so this flag is needed to make the graph a window of its own and not a
  // child drawn inside the form.
  W->setWindowFlag(Qt::Window, true);
  W->hide();
  W->setWindowTitle(QString::fromStdString(LoadString(652)));
  W->SetListAlign(1);
  W->SetListSize(70);
  // Room gained when the window is laid out goes to the plot.
  W->SplitterBasic->setStretchFactor(0, 0);
  W->SplitterBasic->setStretchFactor(1, 1);
  auto* V = new TCustomGraphVar;
  V->SetColor(0);
  V->SetMarker(3);
  V->SetMarkedLine(true);
  V->SetCaption(LoadString(475) + ": " + L->GetName());
  for (int32_t i = 0; i < L->Points.Count(); ++i) {
    TVX3DPoint* P = PointAt(L->Points, i);
    TVector3 Value;
    // Coordinates are kept as texts, so each point is evaluated to get its numbers; components 1
    // and 2 match the X and Y columns.
    P->Evaluate(Value);
    V->AddPoint(float(Value.Comp(1)), float(Value.Comp(2)));
  }
  W->AddVariable(V, false);
  FitPlotWindow(W, this);
  return W;
}

void TBFrcPointsSymbForm::btnVisualizeClick() {
  ShowPlotWindowOnce(std::unique_ptr<TVXVarGraphs>(BuildPlotWindow()));
}

void TBFrcPointsSymbForm::ConstStringGridKeyDown(QTableWidget* Grid, int Key) {
  TDataForm::ConstStringGridKeyDown(Grid, Key);
}

// Handles the Ctrl shortcuts and tells the caller whether the key was used. Plus and minus count
// only from the keypad: Ctrl with the plus of the main block returns false.
bool TBFrcPointsSymbForm::PointGridKey(int Key, Qt::KeyboardModifiers Shift) {
  if (!(Shift & Qt::ControlModifier)) return false;
  const bool Keypad = (Shift & Qt::KeypadModifier) != 0;
  if (Key == Qt::Key_C)
    btnCopyPointClick();
  else if (Key == Qt::Key_Plus && Keypad)
    btnAddPointClick();
  else if (Key == Qt::Key_Minus && Keypad)
    btnDeletePointClick();
  else
    return false;
  return true;
}

// Sees each key press before the grid does. The general grid handling runs first, then the point
// shortcuts; returning true stops the event, so Ctrl+C copies a point and does not reach the
// table.
bool TBFrcPointsSymbForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == StringGrid && Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    ConstStringGridKeyDown(StringGrid, K->key());
    if (PointGridKey(K->key(), K->modifiers())) return true;
  }
  return TLawDetailForm::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------
// Expression and outside function

TBFrcExprForm::TBFrcExprForm(QWidget* Owner) : TLawDetailForm(Owner) {
  auto* Top = new QVBoxLayout(PanelData);
  auto* F = new QFormLayout;
  edF = AddEdit(F, "F= ", "", etBFrcExpression, 1);
  edF->setToolTip(QString());
  Top->addLayout(F);
  Top->addStretch(1);
}

void TBFrcExprForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  if (auto* E = dynamic_cast<TBFrcExpression*>(Data))
    edF->setText(QString::fromStdString(E->Expression));
}

void TBFrcExprForm::edBFrcExprExit(QObject* Sender) {
  auto* L = dynamic_cast<TBFrcExpression*>(Law());
  // The check runs even without a law. The expression is then stored as text and not evaluated
  // here.
  if (!CommitText(Sender) || L == nullptr) return;
  L->Expression = TextOf(edF);
  SetModified(true);
}

TbFrcExtForm::TbFrcExtForm(QWidget* Owner) : TLawDetailForm(Owner) {
  auto* Top = new QVBoxLayout(PanelData);
  auto* Row = new QHBoxLayout;
  Row->addWidget(new QLabel(U("Имя функции"), PanelData));
  edIdentifier = new QLineEdit(PanelData);
  edIdentifier->setObjectName("edIdentifier");
  edIdentifier->setToolTip(U("Имя внешней функции, например, bforce1"));
  // This is a plain QLineEdit, for which CommitText would return false, so the name needs an exit
  // handler with its own checks.
  BindEdit(edIdentifier, TEditKind::FunctionName);
  Row->addWidget(edIdentifier, 1);
  Row->addWidget(new QLabel("(x,v,t)", PanelData));
  Top->addLayout(Row);
  Top->addStretch(1);
}

void TbFrcExtForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  if (auto* E = dynamic_cast<TBFrcExternal*>(Data))
    edIdentifier->setText(QString::fromStdString(E->ForceName));
}

void TbFrcExtForm::edFunctionNameExit(QObject* Sender) {
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  auto* L = dynamic_cast<TBFrcExternal*>(Law());
  if (E == nullptr) return;
  const std::string T = TextOf(E);
  // A text that is no identifier, or is a reserved word, goes to the base handler and does not
  // reach the law. The test comes before the look at the law, so a bad name is handled even when
  // none is loaded.
  if (!IsIdentifierText(T) || IsReservedWord(T)) {
    TDataForm::edFunctionNameExit(Sender);
    return;
  }
  if (L == nullptr || T == L->ForceName) return;
  L->ForceName = T;
  SetModified(true);
}
