/*
 * Shows and edits the mass data of a rigid body and, in a separate dialog, its added-mass matrix.
 * Each edit carries a Tag counted from 1 that links it to its text. SetCurrentData and LoadMatrix
 * fill the edits with Loading raised, and the exit handlers store nothing while it is up. The body
 * form writes an accepted text straight into the data; the dialog gathers texts in Texts and
 * copies them into the data only in FormClose after OK. The body form opens the dialog, waits
 * until it is destroyed and learns through OnWritten whether the matrix changed.
 */
#include "input/forms/ui/RBodyFrm.h"
#include "platform/QtText.h"

#include "foundation/LangTable.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/forms/ui/InpWizrd.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace {

// Gives the form in which matrix texts are compared, so that outer spaces and letter case do not
// count as a change: " Ab " and "ab" are equal.
std::string TrimmedLower(const std::string& S) {
  std::string R = Trimmed(S);
  // The unsigned parameter matters: tolower is undefined for negative values, which bytes above
  // 127 become where char is signed.
  std::transform(R.begin(), R.end(), R.begin(),
                 [](unsigned char C) { return char(std::tolower(C)); });
  return R;
}

}  // namespace

// --- TRigidBodyForm ---------------------------------------------------------

TRigidBodyForm::TRigidBodyForm(QWidget* Owner) : TDataForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(2, 2, 2, 2);
  auto* Row = new QHBoxLayout;
  btnGO = new QToolButton(PanelData);
  btnGO->setText(U("…"));
  comboGO = new QComboBox(PanelData);
  Row->addWidget(btnGO);
  Row->addWidget(comboGO, 1);
  L->addLayout(Row);
  auto* Inertia = new QGroupBox(U("Инерционные параметры"), PanelData);
  auto* IL = new QFormLayout(Inertia);
  auto* Centre = new QGroupBox(U("Координаты центра масс в СК тела"), PanelData);
  auto* CL = new QFormLayout(Centre);
  // The three arrays run in step: index i gives the member, its label and its object name. The
  // first 7 edits go to the inertia group, the other 3 to the centre of mass, so i = 7 fills edXC.
  TVxEdit** Ptrs[] = {&edMass, &edIx, &edIxy, &edIxz, &edIy, &edIyz, &edIz, &edXC, &edYC, &edZC};
  const char* Labels[] = {"m", "Ix", "-Ixy", "-Ixz", "Iy", "-Iyz", "Iz", "x", "y", "z"};
  const char* Names[] = {"edMass", "edIx", "edIxy", "edIxz", "edIy",
                         "edIyz",  "edIz", "edXC",  "edYC",  "edZC"};
  for (int i = 0; i < 10; ++i) {
    auto* E = new TVxEdit(i < 7 ? Inertia : Centre);
    E->setObjectName(Names[i]);
    // The description reader takes mass data only as sums of products of
    // numbers and identifiers: the edits take no more, so a saved model
    // always reads back.
    E->SetExpressionType(etConstant);
    // An edit without this property reads as tag 0, which the range check in edConstExprExit
    // refuses.
    E->setProperty("Tag", i + 1);
    E->setFrame(false);
    BindEdit(E, TEditKind::Const);
    (i < 7 ? IL : CL)->addRow(Labels[i], E);
    *Ptrs[i] = E;
  }
  edIxy->setToolTip(U("Минус центробежый момент инерции - Ixy"));
  edIxz->setToolTip(U("Минус центробежый момент инерции - Ixz"));
  edIyz->setToolTip(U("Минус центробежый момент инерции - Iyz"));
  auto* AM = new QHBoxLayout;
  ceAddedMass = new QLineEdit(Inertia);
  ceAddedMass->setReadOnly(true);
  ceAddedMass->setToolTip(
      U("Щелкните на кнопке для задания симметричной\r\nматрицы присоединенных масс"));
  ceAddedMassButton = new QToolButton(Inertia);
  ceAddedMassButton->setText(U("…"));
  AM->addWidget(ceAddedMass, 1);
  AM->addWidget(ceAddedMassButton);
  IL->addRow(AM);
  L->addWidget(Inertia);
  L->addWidget(Centre);
  cbAutoCalcInertia = new QCheckBox(U("Вычислять автоматически"), PanelData);
  cbAutoCalcInertia->setToolTip(U("Вычислять инерционные параметры по графическому виду"));
  L->addWidget(cbAutoCalcInertia);
  L->addStretch(1);

  puGO = new QMenu(this);
  const char* Kinds[] = {"Полиэдр",   "Эллипс", "Параллелепипед",  "Винтовая линия",
                         "Эллипсоид", "Конус",  "Параметрический", "Профильный"};
  // The position in Kinds goes through AddGo to AddElement as the kind, so the names must keep the
  // order of those kind numbers. k is captured by value because the loop variable is gone when an
  // action fires.
  for (int k = 0; k < 8; ++k)
    connect(puGO->addAction(U(Kinds[k])), &QAction::triggered, this, [this, k] { AddGo(k); });

  // The names go in by object index, because comboGOChange stores the position in the combo as the
  // body's GraphicIndex.
  if (Model != nullptr) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Model->GraphicObjects.Count(); ++i)
      names.push_back(Model->GraphicObjects.Object(i)->GetName());
    FillNameCombo(comboGO, names, {});
  }
  comboGO->setPlaceholderText(QString::fromStdString(LoadString(722)));
  // QComboBox::activated and QAbstractButton::clicked come only from the user, so setCurrentIndex
  // and setChecked elsewhere in this form do not run these handlers.
  connect(comboGO, &QComboBox::activated, this, [this] { comboGOChange(); });
  connect(btnGO, &QToolButton::clicked, this, [this] { btnGOClick(); });
  connect(cbAutoCalcInertia, &QCheckBox::clicked, this, [this] { cbAutoCalcInertiaClick(); });
  connect(ceAddedMassButton, &QToolButton::clicked, this, [this] { ceAddedMassButtonClick(); });
}

// Null when no data is set or it is of another type; callers test for that before they use the
// result.
TRigidBodyData* TRigidBodyForm::Data() const { return dynamic_cast<TRigidBodyData*>(CurrentData); }

std::array<TVxEdit*, 10> TRigidBodyForm::Edits() const {
  return {edMass, edIx, edIxy, edIxz, edIy, edIyz, edIz, edXC, edYC, edZC};
}

// Needs Data() to be non-null and Tag within 1..10; neither is checked here. The array repeats the
// tag order of the constructor: tag 9 picks T[8], the y of the centre.
std::string& TRigidBodyForm::TextOf(int32_t Tag) const {
  TRigidBodyData* D = Data();
  std::string* T[] = {&D->m,   &D->ixx, &D->ixy, &D->ixz, &D->iyy,
                      &D->iyz, &D->izz, &D->rcx, &D->rcy, &D->rcz};
  return *T[Tag - 1];
}

void TRigidBodyForm::ShowAddedMass() {
  TRigidBodyData* D = Data();
  ceAddedMass->setText(QString::fromStdString(LoadString(D != nullptr && D->am ? 725 : 722)));
}

void TRigidBodyForm::SetCurrentData(TBasicElement* AData) {
  TDataForm::SetCurrentData(AData);
  TRigidBodyData* D = Data();
  if (D == nullptr) return;
  // The old value is put back at the end instead of false, so a load nested in another one does
  // not lift the outer guard.
  const bool Was = Loading;
  Loading = true;
  // Computed before the edits are filled from the data further down.
  if (D->AutoCalcInertia) D->ComputeInertia();
  ShowAddedMass();
  TBody* B = D->Body;
  const int32_t Image = B != nullptr ? B->GraphicIndex : -1;
  // The model's graphic objects as they are now: a placed body brings its
  // picture as a graphic object of its own.
  if (Model != nullptr) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Model->GraphicObjects.Count(); ++i)
      names.push_back(Model->GraphicObjects.Object(i)->GetName());
    FillNameCombo(comboGO, names, {});
  }
  // An index past the list selects nothing: with 3 names, image 3 gives -1, while an image of -1
  // passes through as it is.
  comboGO->setCurrentIndex(Image < comboGO->count() ? Image : -1);
  // The body tells this form when its image goes; a form that is gone
  // hears nothing.
  if (B != nullptr) {
    QPointer<TRigidBodyForm> Self(this);
    B->OnImageRemoved = [Self](TBody* Removed) {
      if (Self) Self->ImageRemoved(Removed);
    };
  }
  auto Edit = Edits();
  for (int32_t Tag = 1; Tag <= 10; ++Tag)
    Edit[size_t(Tag - 1)]->setText(QString::fromStdString(TextOf(Tag)));
  btnGO->setToolTip(QString::fromStdString(LoadString(Image < 0 ? 689 : 690)));
  cbAutoCalcInertia->setChecked(D->AutoCalcInertia);
  // While the inertia is computed automatically, the ten edits can be read but not typed into.
  for (TVxEdit* E : Edit) ShowEditReadOnly(E, D->AutoCalcInertia);
  Loading = Was;
}

// Stores one edit when it is left. A text that is refused, equals EnterText or arrives during a
// load changes nothing.
void TRigidBodyForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr || Data() == nullptr) return;
  if (!AcceptEditExpression(E)) return;
  ShowValueHint(E);
  const int32_t Tag = E->property("Tag").toInt();
  const std::string T = E->text().toStdString();
  if (Loading || Tag < 1 || Tag > 10 || T == EnterText) return;
  // Tags 1 to 7 are plain texts, while the centre goes through SetCenterText with its own count
  // from 1: tag 9 becomes coordinate 2.
  if (Tag <= 7)
    TextOf(Tag) = T;
  else
    Data()->SetCenterText(Tag - 7, T);
  // The stored text becomes the new reference, so leaving the edit again without typing does not
  // count as another change.
  EnterText = T;
  SetModified(true);
}

void TRigidBodyForm::comboGOChange() {
  TRigidBodyData* D = Data();
  if (D == nullptr || D->Body == nullptr) return;
  const int32_t I = comboGO->currentIndex();
  // Choosing the item that is already set leaves the model unmodified.
  if (I != D->Body->GraphicIndex) {
    D->Body->SetGraphicIndex(I);
    SetModified(true);
  }
  if (I < 0) comboGO->setPlaceholderText(QString::fromStdString(LoadString(722)));
  btnGO->setToolTip(QString::fromStdString(LoadString(I < 0 ? 689 : 690)));
}

// The button has two roles: with no valid image it opens the menu of kinds at the cursor,
// otherwise it shows the image in the model window.
void TRigidBodyForm::btnGOClick() {
  TRigidBodyData* D = Data();
  if (D == nullptr || D->Body == nullptr) return;
  const int32_t Image = D->Body->GraphicIndex;
  if (Image < 0 || Model == nullptr || Image >= Model->GraphicObjects.Count()) {
    puGO->popup(QCursor::pos());
    return;
  }
  if (ModelWindow != nullptr) {
    ModelWindow->ShowKindPage(2);
    ModelWindow->SelectElement(Model->GraphicObjects.Object(Image));
  }
}

// Creates an image for the body and selects it. The new object takes the body's name before it is
// added, since the combo and the tree both read that name.
void TRigidBodyForm::AddGo(int32_t Kind) {
  TRigidBodyData* D = Data();
  if (D == nullptr || D->Body == nullptr || Model == nullptr) return;
  auto* G = new TInpGraphicObject(Model);
  G->AddElement(Kind);
  G->SetName(D->Body->GetName());
  // The index returned by Add becomes both the body's image and the combo position, so the name
  // must be appended to a combo that already lists the model's objects in order.
  const int32_t Index = Model->GraphicObjects.Add(G);
  comboGO->addItem(QString::fromStdString(G->GetName()));
  D->Body->SetGraphicIndex(Index);
  comboGO->setCurrentIndex(Index);
  btnGO->setToolTip(QString::fromStdString(LoadString(690)));
  if (ModelWindow != nullptr) ModelWindow->AddTreeNode(2, G->GetName());
  SetModified(true);
}

// The callback stays on a body after the form has moved on to another one, so news about a body
// that is not shown is dropped. Only the controls change here.
void TRigidBodyForm::ImageRemoved(TBody* Body) {
  TRigidBodyData* D = Data();
  if (D == nullptr || D->Body != Body) return;
  comboGO->setCurrentIndex(-1);
  comboGO->setPlaceholderText(QString::fromStdString(LoadString(722)));
}

void TRigidBodyForm::cbAutoCalcInertiaClick() {
  TRigidBodyData* D = Data();
  if (D == nullptr || Loading) return;
  const bool Checked = cbAutoCalcInertia->isChecked();
  if (Checked == D->AutoCalcInertia) return;
  if (Checked) {
    TBody* B = D->Body;
    const int32_t Image = B != nullptr ? B->GraphicIndex : -1;
    // Zero means nothing stands in the way of switching on. 684 is asked when the body has no
    // valid image, 685 when no element of the image has a density above 0, as with densities 0 and
    // 0.
    int32_t Question = 0;
    if (Model == nullptr || Image < 0 || Image >= Model->GraphicObjects.Count()) {
      Question = 684;
    } else {
      TInpGraphicObject* G = Model->GraphicObjects.Object(Image);
      const bool Dense = std::any_of(G->Elements.begin(), G->Elements.end(),
                                     [](const auto& E) { return E->Density > 0; });
      if (!Dense) Question = 685;
    }
    if (Question != 0) {
      const std::string Name = B != nullptr ? B->GetName() : std::string();
      const int32_t R = ShowMessageBox(FormatText(LoadString(Question), {Name}), mtConfirmation,
                                       TMsgDlgButtons{mbYes, mbNo});
      // The answer only leads to the image; the switch stays off.
      cbAutoCalcInertia->setChecked(false);
      if (R == mrYes) btnGOClick();
      return;
    }
  }
  // The flag is set before the reload, because SetCurrentData reads it to decide whether to
  // compute the inertia and lock the edits.
  D->AutoCalcInertia = Checked;
  SetCurrentData(D);
  SetModified(true);
}

void TRigidBodyForm::ceAddedMassButtonClick() {
  TRigidBodyData* D = Data();
  if (D == nullptr) return;
  auto* F = new TAddedMassForm(this);
  // Only an accepted change of the matrix marks the body modified; edits
  // that are cancelled leave it as it was.
  bool Written = false;
  // Written is captured by reference, so the callback must not outlive this method; the event loop
  // below keeps the method running until the dialog is destroyed.
  F->OnWritten = [&Written] { Written = true; };
  F->LoadMatrix(D);
  if (OnAddedMassForm) {
    OnAddedMassForm(F);
  } else {
    // The wait ends when the dialog is destroyed, not when it is hidden. A close that only hid it
    // would leave this loop running.
    QEventLoop Loop;
    connect(F, &QObject::destroyed, &Loop, &QEventLoop::quit);
    F->setWindowModality(Qt::ApplicationModal);
    // Over the window of its owner, inside the owner's screen (a window of
    // its own would open at the screen's corner).
    F->adjustSize();
    const QRect Owner = window()->frameGeometry();
    QPoint At = Owner.center() - QPoint(F->width() / 2, F->height() / 2);
    if (const QScreen* S = window()->screen()) {
      const QRect Room = S->availableGeometry();
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // does not allow. With a room from 0 to 999 and a width of 1200, 999 - 1200 = -201 becomes
      // 0, and the dialog starts at the left edge.
      At.setX(std::clamp(At.x(), Room.left(), std::max(Room.left(), Room.right() - F->width())));
      At.setY(std::clamp(At.y(), Room.top(), std::max(Room.top(), Room.bottom() - F->height())));
    }
    F->move(At);
    F->show();
    Loop.exec();
  }
  if (Written) SetModified(true);
  ShowAddedMass();
}

// --- TAddedMassForm ---------------------------------------------------------

TAddedMassForm::TAddedMassForm(QWidget* Owner) : TDataForm(Owner) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(U("Симметричная матрица присоединенных масс"));
  auto* L = new QVBoxLayout(PanelData);
  auto* Group = new QGroupBox(PanelData);
  auto* G = new QGridLayout(Group);
  int32_t N = 0;
  for (int32_t I = 1; I <= 6; ++I)
    for (int32_t J = I; J <= 6; ++J) {
      // Row and column count from 1: I = 2, J = 3 gives tag 9 and slot 8. The loop starts J at I,
      // so the 15 slots below the diagonal stay null.
      const int32_t Tag = 6 * (I - 1) + J;
      auto* E = new TVxEdit(Group);
      E->setObjectName(N == 0 ? QString("edMass") : QString("VxEdit%1").arg(N));
      E->SetExpressionType(etConstant);  // as the mass data above
      E->setProperty("Tag", Tag);
      E->setFrame(false);
      BindEdit(E, TEditKind::Const);
      G->addWidget(E, I - 1, J - 1);
      EditByTag[size_t(Tag - 1)] = E;
      ++N;
    }
  L->addWidget(Group);
  AddApplyCancelRow(
      L, btnOK, btnCancel, [this] { btnOKClick(); }, [this] { btnCancelClick(); });
}

// Copies the upper triangle into Texts and leaves the lower cells empty; without a matrix all
// cells are empty. Data is kept as a plain pointer and must live until the dialog has closed.
void TAddedMassForm::LoadMatrix(TRigidBodyData* Data) {
  Edited = Data;
  for (int32_t I = 0; I < 6; ++I)
    for (int32_t J = 0; J < 6; ++J)
      Texts[size_t(6 * I + J)] = (Data != nullptr && Data->am && J >= I)
                                     ? (*Data->am)[size_t(I)][size_t(J)]
                                     : std::string();
  const bool Was = Loading;
  Loading = true;
  for (size_t K = 0; K < 36; ++K)
    if (EditByTag[K] != nullptr) EditByTag[K]->setText(QString::fromStdString(Texts[K]));
  Loading = Was;
}

// Works like the body form's handler, but the text goes only into Texts, so Cancel has nothing to
// undo in the data.
void TAddedMassForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return;
  if (!AcceptEditExpression(E)) return;
  const int32_t Tag = E->property("Tag").toInt();
  const std::string T = E->text().toStdString();
  if (Loading || Tag < 1 || Tag > 36 || T == EnterText) return;
  Texts[size_t(Tag - 1)] = T;
  EnterText = T;
  // The dialog's own flag: the body and its model change only when OK
  // writes a changed matrix (FormClose).
  Modified = true;
}

// Accept has to be set before FormClose, which chooses between writing and discarding by it.
void TAddedMassForm::btnOKClick() {
  Accept = true;
  FormClose();
}

void TAddedMassForm::btnCancelClick() {
  Accept = false;
  FormClose();
}

void TAddedMassForm::closeEvent(QCloseEvent* Event) {
  // The close box counts as Cancel.
  Event->ignore();
  // The event is ignored because FormClose does the closing; once that has run, a further close
  // event does nothing.
  if (!FClosed) btnCancelClick();
}

// Runs once, guarded by FClosed. After OK it compares Texts with the stored matrix cell by cell,
// writes what differs and reports a change through OnWritten.
void TAddedMassForm::FormClose() {
  if (FClosed) return;
  FClosed = true;
  ModalResult = Accept ? mrOk : mrCancel;
  if (Accept && Edited != nullptr) {
    // An upper triangle with nothing but blanks means no matrix: an existing one is released, and
    // that counts as a change.
    bool AnyText = false;
    for (int32_t I = 0; I < 6; ++I)
      for (int32_t J = I; J < 6; ++J)
        if (!Trimmed(Texts[size_t(6 * I + J)]).empty()) AnyText = true;
    bool Changed = false;
    if (AnyText) {
      // The matrix is created only when there is a text to store. Its new cells are empty, so each
      // cell with a text then differs and is written.
      if (!Edited->am) Edited->am = std::make_unique<std::array<std::array<std::string, 6>, 6>>();
      for (int32_t I = 0; I < 6; ++I)
        for (int32_t J = I; J < 6; ++J) {
          std::string& Stored = (*Edited->am)[size_t(I)][size_t(J)];
          const std::string& T = Texts[size_t(6 * I + J)];
          if (TrimmedLower(T) != TrimmedLower(Stored)) {
            // Only the first 255 characters are kept.
            Stored = FirstCharacters(T, 255);
            Changed = true;
          }
        }
    } else if (Edited->am) {
      Edited->am.reset();
      Changed = true;
    }
    if (Changed) {
      SetModified(true);
      if (OnWritten) OnWritten();
    }
  }
  // The base close comes last, after the matrix is written and OnWritten has run.
  TDataForm::FormClose();
}
