/*
 * Converts a point or a vector between the frames of two bodies picked from the current model.
 * SetModel supplies the body list, the chooser sets Body1 or Body2, and a convert button reads the
 * edits into Vector1 and Vector2, runs Transform in one direction and writes both vectors back.
 * Tag 0 stands for the first body and tag 1 for the second throughout. Base0, the global frame,
 * takes the place of a body that is not chosen, so Transform can run without a model.
 */
#include "input/forms/ui/CoordTransf.h"
#include "platform/QtText.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/Body.h"
#include "model/VXObject.h"

namespace {

// The chooser's list of a model's name list: "$" lines own their sub-lists.
TStringList* ToChooserList(const TPickerList& L) {
  // The caller owns the returned list along with its nested lists. The trailing "$" is cut just
  // from lines that have a sub-list, so "Name$" becomes the branch "Name", while a plain line
  // keeps its text and carries its object.
  auto* S = new TStringList;
  for (const TPickerLine& Line : L.Lines) {
    if (Line.Sub) {
      std::string T = Line.Text;
      if (!T.empty() && T.back() == '$') T.pop_back();
      S->AddBranch(T, ToChooserList(*Line.Sub));
    } else {
      S->Add(Line.Text, Line.Object);
    }
  }
  return S;
}

// Position and rotation of a body in the model's global frame; Base0 (and
// no body) is the global frame itself.
void Placement(const TBody* B, TVector3& R, TMatrix3& A) {
  R = {0, 0, 0};
  A = TMatrix3{};
  if (B == nullptr || B == Base0) {
    // Only the diagonal is written, so the identity relies on TMatrix3{} having zeros elsewhere.
    A(1, 1) = A(2, 2) = A(3, 3) = 1;
    return;
  }
  R = B->Position;
  A = B->Rotation;
}

}  // namespace

TCoordTransfForm::TCoordTransfForm(QWidget* Owner) : TDataForm(Owner) {
  setWindowFlag(Qt::Window, true);
  setWindowTitle(U("Преобразование координат"));
  // Closing deletes the form, so a holder of a pointer to it has to drop that pointer in OnClosed.
  setAttribute(Qt::WA_DeleteOnClose, true);
  auto* L = new QVBoxLayout(PanelData);
  // Each entry stores the addresses of the form's pointer fields, so one loop builds both halves
  // and fills the fields. Fields used after the loop, such as ceBody2, are set by then.
  struct TGroup {
    QGroupBox** Box;
    const char* Caption;
    QLineEdit** Body;
    QToolButton** Chooser;
    const char* BodyHint;
    TVxEdit** E[3];
    QToolButton** Convert;
    const char* ConvertHint;
    int32_t Tag;
  };
  const TGroup Groups[] = {{&gbBody1,
                            "Первое тело",
                            &ceBody1,
                            &btnBody1,
                            "Выбор первого тела из списка",
                            {&edX1, &edY1, &edZ1},
                            &SpeedButton2,
                            "Преобразовать в СК второго тела",
                            0},
                           {&gbBody2,
                            "Второе тело",
                            &ceBody2,
                            &btnBody2,
                            "Выбор второго тела из списка",
                            {&edX2, &edY2, &edZ2},
                            &SpeedButton1,
                            "Преобразовать в СК первого тела",
                            1}};
  auto* Row = new QHBoxLayout;
  for (const TGroup& G : Groups) {
    auto* Box = new QGroupBox(U(G.Caption), PanelData);
    auto* F = new QFormLayout(Box);
    auto* BodyRow = new QHBoxLayout;
    auto* Body = new QLineEdit(Box);
    Body->setReadOnly(true);
    Body->setProperty("Tag", G.Tag);
    auto* Btn = new QToolButton(Box);
    Btn->setText(U("…"));
    Btn->setToolTip(U(G.BodyHint));
    BodyRow->addWidget(Body, 1);
    BodyRow->addWidget(Btn);
    F->addRow(BodyRow);
    for (int i = 0; i < 3; ++i) {
      auto* E = new TVxEdit(Box);
      // The names come out as edX1, edY1, edZ1 for tag 0 and edX2, edY2, edZ2 for tag 1.
      E->setObjectName(QString("ed%1%2").arg(QChar('X' + i)).arg(G.Tag + 1));
      E->SetExpressionType(etNumeric);
      E->setText("0");
      BindEdit(E, TEditKind::Numeric);
      F->addRow(QString(QChar('x' + i)), E);
      *G.E[i] = E;
    }
    auto* Conv = new QToolButton(Box);
    Conv->setText(G.Tag == 0 ? U("→") : U("←"));
    Conv->setToolTip(U(G.ConvertHint));
    Conv->setProperty("Tag", G.Tag);
    F->addRow(Conv);
    // The tag is captured by value because Groups is gone once the constructor returns.
    connect(Conv, &QToolButton::clicked, this, [this, T = G.Tag] { SpeedButtonClick(T); });
    connect(Btn, &QToolButton::clicked, this, [this, T = G.Tag] { ceBody1ButtonClick(T); });
    *G.Box = Box;
    *G.Body = Body;
    *G.Chooser = Btn;
    *G.Convert = Conv;
    Row->addWidget(Box);
  }
  ceBody2->installEventFilter(this);
  L->addLayout(Row);
  rgTransformationType = new QGroupBox(U("Тип преобразования"), PanelData);
  auto* RL = new QVBoxLayout(rgTransformationType);
  rbPoint = new QRadioButton(U("Координаты точки"), rgTransformationType);
  rbVector = new QRadioButton(U("Проекции вектора"), rgTransformationType);
  RL->addWidget(rbPoint);
  RL->addWidget(rbVector);
  rbPoint->setChecked(true);
  for (QRadioButton* R : {rbPoint, rbVector})
    connect(R, &QRadioButton::clicked, this, [this] { rgTransformationTypeClick(); });
  L->addWidget(rgTransformationType);
  Model = nullptr;
  // ShowBody writes into the body fields, so these calls must follow the loop that creates them.
  // Both frames start as Base0.
  SetBody1(nullptr);
  SetBody2(nullptr);
}

TCoordTransfForm::~TCoordTransfForm() {
  if (Chooser != nullptr) {
    // The callback captures this form, so it is detached before the form goes away; the list it
    // would have freed is freed here instead.
    Chooser->OnPickerClose = nullptr;
    FreeElemList(Chooser->ElemList);
  }
}

void TCoordTransfForm::SetModel(TVXSimpleObject* AModel) {
  // Setting the same model again returns early and so keeps the chosen bodies.
  if (AModel == ToolModel) return;
  ToolModel = AModel;
  Model = AModel;
  BodyList.reset();
  if (AModel != nullptr) BodyList = AModel->GetNameList(ElementKind::Bodies, false);
  SetBody1(nullptr);
  SetBody2(nullptr);
}

namespace {
// Field is never left null: a missing body, or a missing model whatever the body, gives Base0. The
// edit and its tooltip show the name that matches Field.
void ShowBody(QLineEdit* Edit, TBody*& Field, TBody* Body, TVXSimpleObject* M) {
  std::string Name;
  if (M != nullptr) {
    Field = Body != nullptr ? Body : Base0;
    Name = Field == Base0 ? std::string("Base0") : M->FullNameOrNone(Field);
  } else {
    Field = Base0;
    Name = "Base0";
  }
  Edit->setText(QString::fromStdString(Name));
  Edit->setToolTip(QString::fromStdString(LoadString(672) + "\n\r" + Name));
}
}  // namespace

void TCoordTransfForm::SetBody1(TBody* Body) { ShowBody(ceBody1, Body1, Body, ToolModel); }

void TCoordTransfForm::SetBody2(TBody* Body) { ShowBody(ceBody2, Body2, Body, ToolModel); }

void TCoordTransfForm::ceBody1ButtonClick(int32_t Tag) {
  if (!BodyList) return;
  // The previous chooser is closed before its pointer is overwritten, so the form tracks one at a
  // time.
  if (Chooser != nullptr) Chooser->close();
  // BodyChosen reads this tag later to know which body the pick is for.
  ChooserTag = Tag;
  Chooser = new TElemListFrm(this);
  TStringList* List = ToChooserList(*BodyList);
  Chooser->SetList(List);
  Chooser->SelectData(Tag == 0 ? Body1 : Body2);
  Chooser->OnPick = [this](QTreeWidget* Tree, bool& Close) {
    Close = true;
    BodyChosen(static_cast<TObject*>(TElemListFrm::NodeData(Tree->currentItem())));
  };
  Chooser->OnPickerClose = [this](TElemListFrm* F) {
    FreeElemList(F->ElemList);
    // A chooser that closes after a newer one has taken its place must not clear the newer
    // pointer.
    if (Chooser == F) Chooser = nullptr;
  };
  Chooser->DropDownUnder(Tag == 0 ? ceBody1 : ceBody2);
  Chooser->show();
}

void TCoordTransfForm::ceBody2KeyDown(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Down) ceBody1ButtonClick(1);
}

void TCoordTransfForm::BodyChosen(TObject* Picked) {
  // The pick arrives as a bare TObject, so it is cast up to TBasicElement before the type test.
  // Null or a non-body leaves both bodies as they were.
  auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(Picked));
  if (Picked == nullptr || B == nullptr) return;
  if (ChooserTag == 0)
    SetBody1(B);
  else
    SetBody2(B);
}

void TCoordTransfForm::rgTransformationTypeClick() {
  TransformKind = rbVector->isChecked() ? 1 : 0;
}

void TCoordTransfForm::edNumericExprExit(QObject* Sender) {
  TDataForm::edNumericExprExit(Sender);
  ReadVectors();
}

// An empty or unreadable edit keeps the component's last accepted value. Comp counts from 1, hence
// i + 1.
void TCoordTransfForm::ReadVectors() {
  TVxEdit* E1[] = {edX1, edY1, edZ1};
  TVxEdit* E2[] = {edX2, edY2, edZ2};
  for (int i = 0; i < 3; ++i) {
    int32_t Err = 0;
    const std::string T1 = E1[i]->text().trimmed().toStdString();
    double V = ReadFloat(T1, Err);
    if (Err == 0 && !T1.empty()) Vector1.Comp(i + 1) = V;
    Err = 0;
    const std::string T2 = E2[i]->text().trimmed().toStdString();
    V = ReadFloat(T2, Err);
    if (Err == 0 && !T2.empty()) Vector2.Comp(i + 1) = V;
  }
}

// Both rows are rewritten, so after a conversion a text that could not be read is replaced by the
// value really used.
void TCoordTransfForm::ShowVectors() {
  TVxEdit* E1[] = {edX1, edY1, edZ1};
  TVxEdit* E2[] = {edX2, edY2, edZ2};
  for (int i = 0; i < 3; ++i) {
    E1[i]->setText(QString::fromStdString(FormatGeneral(Vector1.Comp(i + 1), 10)));
    E2[i]->setText(QString::fromStdString(FormatGeneral(Vector2.Comp(i + 1), 10)));
  }
}

// Goes through global axes. Take From as Base0, To at (1, 0, 0) turned 90 degrees about z, and
// Input (3, 2, 0). As a point, G is (2, 2, 0) and Result is (2, -2, 0); as a vector the origins
// drop out, G is (3, 2, 0) and Result is (2, -3, 0).
void TCoordTransfForm::Transform(const TBody* From, const TBody* To, const TVector3& Input,
                                 TVector3& Result) const {
  if (TransformKind != 0 && TransformKind != 1) return;
  TVector3 RF, RT;
  TMatrix3 AF, AT;
  Placement(From, RF, AF);
  Placement(To, RT, AT);
  // G: the input in global axes (a point also moved by the origins).
  TVector3 G;
  for (int i = 1; i <= 3; ++i) {
    double S = 0;
    for (int k = 1; k <= 3; ++k) S += AF(i, k) * Input.Comp(k);
    G.Comp(i) = TransformKind == 0 ? RF.Comp(i) + S - RT.Comp(i) : S;
  }
  // The indices of AT are swapped: the inverse of a rotation is its transpose, so global axes turn
  // into those of To without inverting a matrix.
  for (int i = 1; i <= 3; ++i) {
    double S = 0;
    for (int k = 1; k <= 3; ++k) S += AT(k, i) * G.Comp(k);
    Result.Comp(i) = S;
  }
}

void TCoordTransfForm::SpeedButtonClick(int32_t Tag) {
  // Reading again here picks up a value still being typed, whose edit has not yet been left.
  ReadVectors();
  if (Tag == 0)
    Transform(Body1, Body2, Vector1, Vector2);
  else
    Transform(Body2, Body1, Vector2, Vector1);
  ShowVectors();
}

void TCoordTransfForm::closeEvent(QCloseEvent* Event) {
  TDataForm::closeEvent(Event);
  if (OnClosed) OnClosed();
}

bool TCoordTransfForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ceBody2 && Event->type() == QEvent::KeyPress) {
    ceBody2KeyDown(static_cast<QKeyEvent*>(Event)->key());
    // A key press on this field ends here whether or not it opened the chooser, while a mouse
    // press still goes on to the base class.
    return true;
  }
  if (Watched == ceBody2 && Event->type() == QEvent::MouseButtonPress) ceBody1ButtonClick(1);
  return TDataForm::eventFilter(Watched, Event);
}
