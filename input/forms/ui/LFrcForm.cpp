/*
 * Edits linear force elements between two bodies: attachment points, orientation, static force and
 * stiffness or damping matrices. SetCurrentData loads the element while Loading is set, and the
 * handlers then store single changes and call SetModified. Texts are sorted by the tag of their
 * edit, while SetElementType and ShowTypeControls fit the visible controls to the elastic or
 * dissipative kind. The matrices are edited in a separate TMatrixForm, which writes into the
 * element at once and restores its saved copy on cancel. The free functions at the top handle
 * turns and matrices for any form that holds a TLFrc.
 */
#include "input/forms/ui/LFrcForm.h"
#include "platform/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/Body.h"
#include "model/LinearForces.h"
#include "model/Points.h"
#include "platform/Messages.h"

namespace {

// An empty text counts as blank too, since the search then finds nothing.
bool IsBlank(const std::string& S) { return S.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// Makes three columns, one per turn, with the axis above the angle. The axis callback receives the
// index 0 to 2, but the spin boxes carry tags 1 to 3, and the handlers rely on this difference.
void BuildTurnRows(TDataForm* Form, QWidget* Parent, QGridLayout* Layout,
                   std::array<QComboBox*, 3>& Axes, std::array<QDoubleSpinBox*, 3>& Angles,
                   std::function<void(int32_t)> OnAxis) {
  for (int32_t i = 0; i < 3; ++i) {
    auto* C = new QComboBox(Parent);
    C->addItems({"X", "Y", "Z"});
    auto* S = new QDoubleSpinBox(Parent);
    // The range must be set before an element is loaded, or larger angles would be clamped to the
    // default maximum.
    S->setRange(-360000, 360000);
    S->setDecimals(6);
    S->setSingleStep(10);
    S->setProperty("Tag", i + 1);
    Form->BindSpinEdit(S);
    Layout->addWidget(C, 0, i);
    Layout->addWidget(S, 1, i);
    Axes[size_t(i)] = C;
    Angles[size_t(i)] = S;
    QObject::connect(C, &QComboBox::activated, Form, [OnAxis, i] { OnAxis(i); });
  }
}

// Turn counts from 0 here and axes from 1: turn 0 with "Y" chosen calls SetAxis(1, 2). The result
// is false when nothing changed, so the caller knows whether to mark the model.
bool StoreTurnAxis(TLFrc* F, int32_t Turn, const QComboBox* Combo) {
  const int32_t Axis = Combo->currentIndex() + 1;
  if (Axis == F->GetAxis(Turn + 1)) return false;
  F->SetAxis(Turn + 1, Axis);
  return true;
}

// Unlike StoreTurnAxis, this takes Turn from 1 to 3. A real change also recalculates the element,
// because data derived from the angle would be out of date.
bool StoreTurnAngle(TLFrc* F, int32_t Turn, double Angle) {
  if (Angle == F->GetAngle(Turn)) return false;
  F->SetAngle(Turn, Angle);
  F->Recalculate();
  return true;
}

// A single cell that is not blank is enough; a cell holding "0" counts as given.
bool MatrixGiven(const std::array<std::array<std::string, 6>, 6>& M) {
  for (const auto& Row : M)
    for (const auto& C : Row)
      if (!IsBlank(C)) return true;
  return false;
}

// --- TLFrcForm ----------------------------------------------------------------

TLFrcForm::TLFrcForm(QWidget* Owner) : TbiBdbiPtForm(Owner, etAdvancedConst) {
  NamePrefix = "LFrc";
  ElementClass = [](TBasicElement* AOwner) { return new TLFrc(AOwner); };
  cbElementType->addItems({U("Упругий"), U("Диссипативный")});
  // These casts rely on the layout types that the base form gives its panels.
  auto* PL = static_cast<QVBoxLayout*>(PanelForPoints->layout());
  auto* G1 = static_cast<QFormLayout*>(GroupBox1->layout());
  auto* Row21 = new QHBoxLayout;
  TVxEdit** P21[] = {&edX21, &edY21, &edZ21};
  const char* N21[] = {"edX21", "edY21", "edZ21"};
  // Tags 20 to 22 keep these edits apart from tags 1 to 6, which edConstExprExit passes to the
  // base class.
  for (int32_t i = 0; i < 3; ++i) {
    *P21[i] = NewEdit(GroupBox1, N21[i], 20 + i);
    (*P21[i])->setToolTip(QString::fromStdString(LoadString(628)));
    Row21->addWidget(*P21[i]);
  }
  G1->addRow(Row21);
  auto* RowAuto = new QHBoxLayout;
  chkAutoDetection2 = new QCheckBox(U("Автоопределение точки тела 2"), GroupBox1);
  btnCompute2Body = new QPushButton(U("Вычислить точку тела 2"), GroupBox1);
  RowAuto->addWidget(chkAutoDetection2);
  RowAuto->addWidget(btnCompute2Body);
  G1->addRow(RowAuto);

  PanelForOrientation = new QWidget(PanelForPoints);
  PanelForOrientation->setObjectName("PanelForOrientation");
  auto* OL = new QGridLayout(PanelForOrientation);
  OL->setContentsMargins(4, 0, 4, 0);
  const std::string RotHint = LoadString(629) + ": " + LoadString(650);
  BuildTurnRows(this, PanelForOrientation, OL, cbRot, seAngle,
                [this](int32_t I) { cbRot1Change(I); });
  for (int32_t i = 0; i < 3; ++i) {
    cbRot[size_t(i)]->setObjectName(QString("cbRot%1").arg(i + 1));
    cbRot[size_t(i)]->setToolTip(QString::fromStdString(RotHint));
    seAngle[size_t(i)]->setObjectName(QString("seAngle%1").arg(i + 1));
    seAngle[size_t(i)]->setToolTip(QString::fromStdString(RotHint));
  }
  PL->addWidget(PanelForOrientation);

  gbStatFrc = new QGroupBox(U("Статическая сила"), PanelForPoints);
  gbStatFrc->setObjectName("gbStatFrc");
  auto* SL = new QGridLayout(gbStatFrc);
  TVxEdit** PF[] = {&edFX, &edFY, &edFZ, &edMX, &edMY, &edMZ};
  const char* NF[] = {"edFX", "edFY", "edFZ", "edMX", "edMY", "edMZ"};
  // Tags 7 to 12 map to ForceText 0 to 5, first the three forces and then the three moments.
  for (int32_t i = 0; i < 6; ++i) {
    *PF[i] = NewEdit(gbStatFrc, NF[i], 7 + i);
    if (i < 3) (*PF[i])->setToolTip(QString::fromStdString(LoadString(630)));
    SL->addWidget(*PF[i], i / 3, i % 3);
    // An explicit hide stays in force when the parent group is shown, so switching gbStatFrc on
    // does not reveal the moments.
    if (i >= 3) (*PF[i])->hide();
  }
  PL->addWidget(gbStatFrc);

  auto* MatrixRow = new QWidget(PanelForPoints);
  auto* ML = new QGridLayout(MatrixRow);
  ML->setContentsMargins(4, 0, 4, 0);
  lbMatrix = new QLabel(MatrixRow);
  ceMatrix = new QLineEdit(MatrixRow);
  ceMatrix->setObjectName("ceMatrix");
  // The field just says whether a matrix is given; the cells are edited through the button beside
  // it.
  ceMatrix->setReadOnly(true);
  ceMatrixButton = new QToolButton(MatrixRow);
  ceMatrixButton->setText(U("…"));
  ML->addWidget(lbMatrix, 0, 0);
  ML->addWidget(ceMatrix, 0, 1);
  ML->addWidget(ceMatrixButton, 0, 2);
  gbBilinear = new QGroupBox(MatrixRow);
  gbBilinear->setObjectName("gbBilinear");
  auto* BL = new QHBoxLayout(gbBilinear);
  gbBilinearButtons = new QButtonGroup(gbBilinear);
  const char* BN[] = {"Линейная", "Билинейная"};
  for (int32_t i = 0; i < 2; ++i) {
    auto* R = new QRadioButton(U(BN[i]), gbBilinear);
    // The ids 0 and 1 are what gbBilinearClick and SetCurrentData use to tell linear from
    // bilinear.
    gbBilinearButtons->addButton(R, i);
    BL->addWidget(R);
  }
  ML->addWidget(gbBilinear, 1, 0, 1, 3);
  PanelForBilinear = new QWidget(MatrixRow);
  PanelForBilinear->setObjectName("PanelForBilinear");
  auto* BPL = new QGridLayout(PanelForBilinear);
  BPL->setContentsMargins(0, 0, 0, 0);
  edHeightDifference = NewEdit(PanelForBilinear, "edHeightDifference", 100);
  ceMatrix2 = new QLineEdit(PanelForBilinear);
  ceMatrix2->setObjectName("ceMatrix2");
  ceMatrix2->setReadOnly(true);
  ceMatrix2Button = new QToolButton(PanelForBilinear);
  ceMatrix2Button->setText(U("…"));
  BPL->addWidget(new QLabel(U("Разность высот (м)"), PanelForBilinear), 0, 0);
  BPL->addWidget(edHeightDifference, 0, 1, 1, 2);
  BPL->addWidget(new QLabel(U("Матрица жесткости низкой пружины"), PanelForBilinear), 1, 0);
  BPL->addWidget(ceMatrix2, 1, 1);
  BPL->addWidget(ceMatrix2Button, 1, 2);
  ML->addWidget(PanelForBilinear, 2, 0, 1, 3);
  PL->addWidget(MatrixRow);

  // idClicked answers to clicks and not to setChecked, so loading an element does not run the
  // handler.
  connect(gbBilinearButtons, &QButtonGroup::idClicked, this,
          [this](int Id) { gbBilinearClick(Id); });
  connect(ceMatrixButton, &QToolButton::clicked, this, [this] { ceMatrixButtonClick(1); });
  connect(ceMatrix2Button, &QToolButton::clicked, this, [this] { ceMatrixButtonClick(2); });
  connect(btnCompute2Body, &QPushButton::clicked, this, [this] { btnCompute2BodyClick(); });
  connect(chkAutoDetection2, &QCheckBox::clicked, this, [this] { chkAutoDetection2Click(); });
}

// The tag given here decides where edConstExprExit stores the text, so it must be one that this
// method knows.
TVxEdit* TLFrcForm::NewEdit(QWidget* Parent, const char* Name, int32_t Tag) {
  auto* E = new TVxEdit(Parent);
  E->setObjectName(Name);
  E->SetExpressionType(etAdvancedConst);
  E->setProperty("Tag", Tag);
  BindEdit(E, TEditKind::Const);
  return E;
}

// The tooltip is set before ShowValueHint is called, so whatever that call does with the hint
// starts from the text given here.
void TLFrcForm::ShowText(TVxEdit* Edit, const std::string& Text, const std::string& Hint) {
  Edit->setText(QString::fromStdString(Text));
  Edit->setToolTip(QString::fromStdString(Hint));
  ShowValueHint(Edit);
}

TLFrc* TLFrcForm::Force() const { return dynamic_cast<TLFrc*>(CurrentData); }

// Shows text 725 for a matrix with at least one filled cell and 722 for an empty one.
void TLFrcForm::ShowMatrixState() {
  TLFrc* F = Force();
  if (F == nullptr) return;
  ceMatrix->setText(QString::fromStdString(LoadString(MatrixGiven(F->C) ? 725 : 722)));
  ceMatrix2->setText(QString::fromStdString(LoadString(MatrixGiven(F->B) ? 725 : 722)));
  lbMatrix->setText(
      QString::fromStdString(LoadString(F->Kind == LinearForceType::Diss ? 666 : 665)));
}

// Stores the kind in the element and adapts the static force group and the matrix label. Without
// an element, as with type -1 from SetCurrentData, just the base part runs.
void TLFrcForm::SetElementType(int32_t Type) {
  TbiBdbiPtForm::SetElementType(Type);
  TLFrc* F = Force();
  if (F == nullptr) return;
  F->SetKind(Type);
  const bool Elastic = Type != LinearForceType::Diss;
  gbStatFrc->setVisible(Elastic);
  lbMatrix->setText(QString::fromStdString(LoadString(Elastic ? 665 : 666)));
  // This empties the edits and does not itself write to ForceText. SetCurrentData therefore has to
  // call this method before it fills them.
  if (!Elastic)
    for (TVxEdit* E : {edFX, edFY, edFZ, edMX, edMY, edMZ}) E->clear();
}

// Decides visibility from the element's kind, except for the orientation panel, which follows the
// combo. Without an element the elastic controls are hidden. The panel of the second matrix needs
// both the elastic kind and the bilinear flag.
void TLFrcForm::ShowTypeControls() {
  TLFrc* F = Force();
  const bool Elastic = F != nullptr && F->Kind == LinearForceType::Elast;
  for (QWidget* W : std::initializer_list<QWidget*>{edX21, edY21, edZ21, gbStatFrc, gbBilinear,
                                                    chkAutoDetection2, btnCompute2Body})
    W->setVisible(Elastic);
  PanelForOrientation->setVisible(cbElementType->currentIndex() == LinearForceType::Elast);
  PanelForBilinear->setVisible(F != nullptr && Elastic && F->Bilinear);
}

void TLFrcForm::cbElementTypeChange() {
  // The base call comes first, because ShowTypeControls reads the kind from the element.
  TbiBdbiPtForm::cbElementTypeChange();
  ShowTypeControls();
}

void TLFrcForm::SetCurrentData(TBasicElement* Element) {
  TbiBdbiPtForm::SetCurrentData(Element);
  TLFrc* F = Force();
  if (F == nullptr) {
    SetElementType(-1);
    return;
  }
  // Loading stays set while the controls are filled, since setting the spin boxes emits
  // valueChanged and would otherwise store values back. The earlier state is restored to allow
  // nested loads.
  const bool Was = Loading;
  Loading = true;
  SetElementType(F->Kind);
  TVxEdit* FE[] = {edFX, edFY, edFZ, edMX, edMY, edMZ};
  for (size_t i = 0; i < 6; ++i) ShowText(FE[i], F->ForceText[i], i < 3 ? LoadString(630) : "");
  TVxEdit* PE[] = {edX21, edY21, edZ21};
  for (int32_t i = 0; i < 3; ++i) ShowText(PE[i], F->GetPoint2Text(i + 1), LoadString(628));
  ShowText(edHeightDifference, F->DHeight, {});
  for (int32_t i = 0; i < 3; ++i) {
    // Axes are numbered from 1 and combo items from 0, so axis 3 selects item 2, "Z".
    cbRot[size_t(i)]->setCurrentIndex(F->GetAxis(i + 1) - 1);
    seAngle[size_t(i)]->setValue(F->GetAngle(i + 1));
  }
  gbBilinearButtons->button(F->Bilinear ? 1 : 0)->setChecked(true);
  chkAutoDetection2->setChecked(F->Autodetection2);
  ShowMatrixState();
  Loading = Was;
  ShowTypeControls();
}

// Sends each text to its place by tag. Tags 1 to 6 belong to the base class, 7 to 12 are the
// static force, 20 to 22 the point of body 1's frame that belongs to the second end, and 100 the
// height difference; others are ignored.
void TLFrcForm::edConstExprExit(QObject* Sender) {
  const int32_t Tag = Sender != nullptr ? Sender->property("Tag").toInt() : 0;
  if (Tag >= 1 && Tag <= 6) {
    TbiBdbiPtForm::edConstExprExit(Sender);
    return;
  }
  if (!(Tag >= 7 && Tag <= 12) && !(Tag >= 20 && Tag <= 22) && Tag != 100) return;
  // Nothing is stored when CommitText returns false.
  if (!CommitText(Sender)) return;
  TLFrc* F = Force();
  const std::string T = static_cast<TVxEdit*>(Sender)->text().toStdString();
  // The tests run upwards, so each needs just an upper bound: tag 9 goes to ForceText 2, tag 21 to
  // coordinate 2 of the second point.
  if (Tag <= 12)
    F->ForceText[size_t(Tag - 7)] = T;
  else if (Tag <= 22)
    F->SetPoint2Text(Tag - 19, T);
  else
    F->DHeight = T;
  SetModified(true);
}

// Tag is the index 0 to 2 passed on by BuildTurnRows, not the 1 to 3 used for angles.
void TLFrcForm::cbRot1Change(int32_t Tag) {
  TLFrc* F = Force();
  if (Loading || F == nullptr) return;
  if (StoreTurnAxis(F, Tag, cbRot[size_t(Tag)])) SetModified(true);
}

void TLFrcForm::SpinEditChanged(QObject* Sender) {
  const int32_t Tag = Sender != nullptr ? Sender->property("Tag").toInt() : 0;
  auto* S = dynamic_cast<QDoubleSpinBox*>(Sender);
  // The pointer is compared as well as the tag, so another spin box with the same tag is not taken
  // for an angle.
  if (S == nullptr || Tag < 1 || Tag > 3 || S != seAngle[size_t(Tag - 1)]) return;
  if (SpinCommit(S)) seAngle1Change(Tag);
}

void TLFrcForm::seAngle1Change(int32_t Tag) {
  TLFrc* F = Force();
  if (Loading || F == nullptr) return;
  if (StoreTurnAngle(F, Tag, seAngle[size_t(Tag - 1)]->value())) SetModified(true);
}

void TLFrcForm::gbBilinearClick(int32_t Item) {
  TLFrc* F = Force();
  // Clicking the button that is already chosen changes nothing and must not mark the model.
  if (Loading || F == nullptr || (Item == 1) == F->Bilinear) return;
  F->Bilinear = Item == 1;
  ShowTypeControls();
  SetModified(true);
}

void TLFrcForm::chkAutoDetection2Click() {
  TLFrc* F = Force();
  if (Loading || F == nullptr || chkAutoDetection2->isChecked() == F->Autodetection2) return;
  F->Autodetection2 = chkAutoDetection2->isChecked();
  // Recalculated at once, so that data depending on the flag is current before the change is
  // reported.
  F->Recalculate();
  SetModified(true);
}

void TLFrcForm::puPointClick(int32_t Tag) {
  TbiBdbiPtForm::puPointClick(Tag);
  TLFrc* F = Force();
  auto* P = dynamic_cast<TVX3DOrientedPoint*>(PickedPoint);
  // Continues only for menu item 3, with an oriented point picked on the element's own body 2; an
  // ordinary point fails the cast and gives no orientation.
  if (Tag != 3 || F == nullptr || P == nullptr || PickedBody == nullptr ||
      PickedBody != F->GetBody2())
    return;
  // An oriented point of body 2 gives the element its frame as well.
  for (int32_t i = 1; i <= 3; ++i) {
    // The arrays are written directly and count from 0, while the point's turns count from 1.
    F->Axis[size_t(i - 1)] = P->GetAxis(i);
    F->Angle[size_t(i - 1)] = P->GetAngle(i);
  }
  // The direct writes leave the derived orientation untouched, so it is updated here before the
  // form is reloaded.
  F->UpdateOrientation();
  LoadQuietly(F);
  SetModified(true);
}

// Works out attachment point 2 from the position of the element's other end, so that both describe
// the same place in space for the current body positions. Both bodies are required.
void TLFrcForm::btnCompute2BodyClick() {
  TLFrc* F = Force();
  TBody* B2 = F != nullptr ? F->GetBody2() : nullptr;
  if (F == nullptr || F->Body1 == nullptr || B2 == nullptr) return;
  // Point2 is read below as a number and must first be brought in line with the texts and flags.
  F->Recalculate();
  // The global position of the point of body 1's frame, then its
  // coordinates in body 2's axes: A2^T (r1 + A1 ro2 - r2).
  TVector3 G, D, P;
  MatVecMulTo(G, F->Body1->Rotation, F->Point2);
  VecAdd(G, F->Body1->Position);
  VecDiffTo(D, G, B2->Position);
  // The last argument selects the transposed matrix, which turns global axes into those of body 2.
  // With unrotated bodies, r1 = (1,0,0), Point2 = (0,0,2) and r2 = (0,0,1), G is (1,0,2) and the
  // result is (1,0,1).
  MatVecMulTo(P, B2->Rotation, D, true);
  TVxEdit* E[] = {edX2, edY2, edZ2};
  for (int32_t i = 0; i < 3; ++i) {
    // The result is stored as number texts, replacing any expression that stood there.
    const std::string T = FormatGeneral(P[i], 12);
    E[i]->setText(QString::fromStdString(T));
    F->SetPointText(2, i + 1, T);
  }
  SetModified(true);
}

void TLFrcForm::ceMatrixButtonClick(int32_t Tag) {
  TLFrc* F = Force();
  if (F == nullptr) return;
  auto* M = new TMatrixForm(this);
  M->ParentForm = this;
  // The second matrix is opened only for a bilinear element; otherwise the first one is loaded,
  // whatever the tag.
  M->LoadMatrix(F, F->Bilinear && Tag == 2);
  // A handler, if set, works the form in place of the modal loop, and a form it leaves open is
  // cancelled. The handler must not delete the form itself, because Closing is read afterwards.
  if (OnMatrixForm) {
    OnMatrixForm(M);
    if (!M->Closing) M->btnCancelClick();
  } else {
    // Waits in a local event loop until the form is destroyed, not merely hidden, so the matrix is
    // final when the state texts are refreshed.
    QEventLoop Loop;
    connect(M, &QObject::destroyed, &Loop, &QEventLoop::quit);
    M->setWindowModality(Qt::ApplicationModal);
    M->show();
    Loop.exec();
  }
  ShowMatrixState();
}

// --- TMatrixForm --------------------------------------------------------------

TMatrixForm::TMatrixForm(QWidget* Owner) : TDataForm(Owner) {
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(U("Матрица"));
  auto* L = new QVBoxLayout(PanelData);
  auto* Grid = new QGridLayout;
  const char* Titles[4] = {"Координата - координата", "Координата - угол", "Угол - координата",
                           "Угол - угол"};
  std::array<QGridLayout*, 4> Boxes{};
  for (int32_t b = 0; b < 4; ++b) {
    auto* Box = new QGroupBox(U(Titles[b]), PanelData);
    Boxes[size_t(b)] = new QGridLayout(Box);
    Grid->addWidget(Box, b / 2, b % 2);
  }
  for (int32_t Tag = 1; Tag <= 36; ++Tag) {
    // The tag runs row by row through the 6 by 6 matrix, and the cells are spread over four 3 by 3
    // boxes. Tag 23 gives R = 3 and C = 4, so it is named edC45 and sits in box 3, row 0, column
    // 1.
    const int32_t R = (Tag - 1) / 6, C = (Tag - 1) % 6;
    auto* E = new TVxEdit(PanelData);
    E->setObjectName(QString("edC%1%2").arg(R + 1).arg(C + 1));
    E->SetExpressionType(etAdvancedConst);
    E->setProperty("Tag", Tag);
    E->setFrame(false);
    BindEdit(E, TEditKind::Const);
    Boxes[size_t((R / 3) * 2 + C / 3)]->addWidget(E, R % 3, C % 3);
    EditByTag[size_t(Tag - 1)] = E;
  }
  L->addLayout(Grid);
  AddApplyCancelRow(
      L, btnOK, btnCancel, [this] { btnOKClick(); }, [this] { btnCancelClick(); });
}

// Returns a reference into the element itself, so writing to it changes the model at once. Edited
// must not be null and Tag must lie between 1 and 36; tag 8 is row 1, column 1, counted from 0.
std::string& TMatrixForm::Cell(int32_t Tag) const {
  auto& M = Second ? Edited->B : Edited->C;
  return M[size_t((Tag - 1) / 6)][size_t((Tag - 1) % 6)];
}

// Keeps a copy of the 36 texts for Cancel while filling the edits. The element is not owned and
// must outlive the form, since closing may write to it.
void TMatrixForm::LoadMatrix(TLFrc* Element, bool SecondMatrix) {
  Edited = Element;
  Second = SecondMatrix;
  Accepted = false;
  if (Edited == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  for (int32_t Tag = 1; Tag <= 36; ++Tag) {
    Texts[size_t(Tag - 1)] = Cell(Tag);
    EditByTag[size_t(Tag - 1)]->setText(QString::fromStdString(Cell(Tag)));
    ShowValueHint(EditByTag[size_t(Tag - 1)]);
  }
  Loading = Was;
}

void TMatrixForm::edConstExprExit(QObject* Sender) {
  // The lambda turns a tag into the address of its cell, or null when no element is loaded or the
  // tag is out of range.
  StoreTaggedText(Sender, [this](int32_t Tag) {
    return Edited != nullptr && Tag >= 1 && Tag <= 36 ? &Cell(Tag) : nullptr;
  });
}

void TMatrixForm::btnOKClick() {
  // Must be set before FormClose, which reads it to decide between keeping and restoring the
  // cells.
  Accepted = true;
  FormClose();
}

void TMatrixForm::btnCancelClick() { FormClose(); }

void TMatrixForm::closeEvent(QCloseEvent* Event) {
  // The close box counts as Cancel.
  Event->ignore();
  if (!FClosed) btnCancelClick();
}

// Settles the result once. The FClosed flag stops a second call from restoring the cells again or
// repeating the base close.
void TMatrixForm::FormClose() {
  if (FClosed) return;
  FClosed = true;
  ModalResult = Accepted ? mrOk : mrCancel;
  // Cancel puts every cell back as it was loaded; the edits stored
  // meanwhile leave the model marked changed.
  if (!Accepted && Edited != nullptr)
    for (int32_t Tag = 1; Tag <= 36; ++Tag) Cell(Tag) = Texts[size_t(Tag - 1)];
  // The base close comes last, after the cells are back in place, because the form is finished
  // from then on.
  TDataForm::FormClose();
}
