/*
 * Edits a special force between two bodies: a gear, combined friction, a cam or a spring. The
 * outer form stores the kind in the force, builds the detail form for it and places that form's
 * panel inside its own; a kind without a detail form is only named in a label. The detail forms
 * share helpers that create tagged edits, accept a typed number and translate between axis vectors
 * and combo items. A tag tells a handler which field an edit belongs to. Loading is raised while
 * controls are filled, so that a load is not taken for an edit.
 */
#include "input/forms/ui/SFrcForm.h"
#include "platform/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphs/curves/ui/PlotWin.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "input/forms/ui/BFrcForm.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/LFrcForm.h"
#include "input/forms/ui/LawForms.h"
#include "model/Body.h"
#include "model/CamSpring.h"
#include "model/ForceLawLists.h"
#include "model/GraphicObject.h"
#include "model/SFrcData.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {

// A combo item that shows a stored kind but cannot be chosen.
void AddShownOnlyItem(QComboBox* Box, const QString& Text) {
  Box->addItem(Text);
  // The item is disabled through the combo's standard item model. The user cannot pick it then,
  // but setCurrentIndex can still show it.
  if (auto* M = qobject_cast<QStandardItemModel*>(Box->model()))
    M->item(Box->count() - 1)->setEnabled(false);
}

QWidget* NewPanel(QWidget* Parent, const char* Name) {
  auto* P = new QWidget(Parent);
  P->setObjectName(Name);
  return P;
}

}  // namespace

// --- TsFrcForm -------------------------------------------------------------------

TsFrcForm::TsFrcForm(QWidget* Owner) : TbiBdbiPtForm(Owner, etAdvancedConst) {
  NamePrefix = "sFrc";
  ElementClass = [](TBasicElement* AOwner) { return new TSpecialFrc(AOwner); };
  // The combo index is used directly as the force kind, here and in ShowTypeInBox, so the items
  // must stand in the order of the kind numbers.
  cbElementType->addItems(
      {U("Зубчатое зацепление"), U("Комбинированное трение"), U("Кулачок"), U("Пружина")});
  // A tire force is read and kept, not made here.
  AddShownOnlyItem(cbElementType,
                   QString::fromStdString(SpecialForceTypeName(SpecialForceType::Tire)));
  lbNoForm = new QLabel(PanelData);
  lbNoForm->setObjectName("lbNoForm");
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout()))
    L->insertWidget(L->indexOf(PanelForData), lbNoForm);
  lbNoForm->hide();
  for (QWidget* W : std::initializer_list<QWidget*>{ceBody1, ceBody2, cbElementGO})
    W->setEnabled(false);
}

// A null body gives the string numbered Missing, and the outside body is recognised by its
// pointer. Other bodies get the model's full name, or their own name while no model is set.
std::string TsFrcForm::BodyName(const TBody* Body, int32_t Missing) const {
  if (Body == nullptr) return LoadString(Missing);
  if (Body == External) return "External";
  return Model != nullptr ? Model->FullNameOrNone(Body) : Body->GetName();
}

TSpecialFrc* TsFrcForm::Force() const { return dynamic_cast<TSpecialFrc*>(CurrentData); }

// With no force, or a kind beyond the list, the box shows no selection.
void TsFrcForm::ShowTypeInBox() {
  TSpecialFrc* F = Force();
  cbElementType->setCurrentIndex(F != nullptr && F->Kind < cbElementType->count() ? F->Kind : -1);
}

// Takes the user's choice of a kind. Without a force only the form's type changes; with one, its
// data is replaced and the model is marked modified.
void TsFrcForm::cbElementTypeChange() {
  const int32_t Sel = cbElementType->currentIndex();
  TSpecialFrc* F = Force();
  if (F == nullptr) {
    SetElementType(Sel);
  } else if (Sel != F->Kind) {
    // The question is asked only when the force has data to lose. Any answer but Yes puts the old
    // kind back into the box.
    if (F->Data != nullptr &&
        ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
      ShowTypeInBox();
    } else {
      SetElementType(Sel);
      SetModified(true);
    }
  }
  // Kind is read after the possible change above, so the combo follows the kind the force has now:
  // it is usable for a spring only.
  cbElementGO->setEnabled(F != nullptr && F->Kind == SpecialForceType::Spring);
}

// Brings the force, the detail form and the body lists in line with Type; -1 stands for no type.
// The order matters: an old detail form is closed first, then the force takes the kind, and only
// then is its data handed to a form.
void TsFrcForm::SetElementType(int32_t Type) {
  // Read before the base call, which receives the new type.
  const int32_t Prev = ElementType;
  TTwoBodyForm::SetElementType(Type);
  // A form of the same kind is kept and reloaded: going from one spring to another reuses it,
  // while going from a spring to a cam closes it. A negative type closes it in either case.
  if (DetailForm != nullptr && (Type != Prev || Type < 0)) {
    DetailForm->FormClose();
    DetailForm = nullptr;
  }
  TSpecialFrc* F = Force();
  lbNoForm->hide();
  if (F != nullptr) {
    // Must come before F->Data is read, because the data belongs to the kind.
    F->SetKind(Type);
    if (F->Kind >= 0 && F->Data != nullptr) {
      if (DetailForm == nullptr) {
        switch (F->Kind) {
          case SpecialForceType::Gear:
            DetailForm = new TGearForm(this);
            break;
          case SpecialForceType::ComboFriction:
            DetailForm = new TComboFrictionForm(this);
            break;
          case SpecialForceType::Cam:
            DetailForm = new TCamForm(this);
            break;
          case SpecialForceType::Spring:
            DetailForm = new TSpringForm(this);
            break;
          default:
            break;
        }
        if (DetailForm != nullptr) {
          // Only the detail form's PanelData is placed here; addWidget reparents it into this
          // form, while the form object goes on handling its signals.
          DetailForm->ParentForm = this;
          PanelForData->layout()->addWidget(DetailForm->PanelData);
        }
      }
      if (DetailForm != nullptr) {
        // A new form and a kept one are both filled here, so a form that was just created needs no
        // separate load.
        DetailForm->LoadQuietly(F->Data.get());
      } else {
        // A type without a form: named, its data kept as read.
        lbNoForm->setText(U("Тип без формы: ") +
                          QString::fromStdString(SpecialForceTypeName(F->Kind)));
        lbNoForm->show();
      }
    }
  }
  if (Type >= 0 && DetailForm != nullptr) DetailForm->HideData(false);
  ceBody1->setEnabled(Type != -1);
  ceBody2->setEnabled(Type != -1);
  // Comes after the kind is set, since OutsideBodyAllowed answers by the force's kind.
  BuildBodyLists();
}

void TsFrcForm::SetCurrentData(TBasicElement* Element) {
  TbiBdbiPtForm::SetCurrentData(Element);
  TSpecialFrc* F = Force();
  if (F == nullptr) {
    // With no force, the detail form of the former one has to go, as it would still point at that
    // force's data.
    if (DetailForm != nullptr) SetElementType(-1);
    lbNoForm->hide();
  }
  ShowTypeInBox();
  cbElementGO->setEnabled(F != nullptr && F->Kind == SpecialForceType::Spring);
}

// With no force there is no kind to limit the choice, so the outside body is allowed.
bool TsFrcForm::OutsideBodyAllowed() const {
  // A gear meshes two bodies of the model.
  return Force() == nullptr || Force()->Kind != SpecialForceType::Gear;
}

// Carries a change of the bodies on to the detail form: a gear shows both names, a spring puts
// them into two group titles, and a cam refills its list of profiles. Combined friction shows no
// body names, so nothing is done for it.
void TsFrcForm::ShowBodyLabels() {
  TbiBdbiPtForm::ShowBodyLabels();
  TSpecialFrc* F = Force();
  if (F == nullptr) return;
  if (auto* G = dynamic_cast<TGearForm*>(DetailForm)) {
    G->lbBody1->setText(QString::fromStdString(BodyName(F->Body1, 726)));
    G->lbBody2->setText(QString::fromStdString(BodyName(F->GetBody2(), 727)));
  } else if (auto* S = dynamic_cast<TSpringForm*>(DetailForm)) {
    F->Recalculate();
    SetModified(true);
    S->gbSecondPoint->setTitle(
        QString::fromStdString(FormatText(LoadString(794), {BodyName(F->Body1, 726)})));
    S->gbOrientation->setTitle(
        QString::fromStdString(FormatText(LoadString(795), {BodyName(F->GetBody2(), 727)})));
  } else if (auto* C = dynamic_cast<TCamForm*>(DetailForm)) {
    // The profiles come from the picture of body 1, so another body 1 means another list.
    C->FillProfileList();
  }
}

// Writes the point given by TSpringForm::btnCompute2BodyClick both into the edits and into the
// force, as setting an edit's text does not store it. V is indexed from 0 and the force's
// coordinates from 1, so V[2] becomes coordinate 3 of point 2.
void TsFrcForm::SetSecondAttachmentPoint(const TVector3& V) {
  TSpecialFrc* F = Force();
  if (F == nullptr) return;
  TVxEdit* E[] = {edX2, edY2, edZ2};
  for (int32_t i = 0; i < 3; ++i) {
    const std::string T = FormatGeneral(V[i], 12);
    E[i]->setText(QString::fromStdString(T));
    F->SetPointText(2, i + 1, T);
  }
  SetModified(true);
}

// --- TSpecialDetailForm ------------------------------------------------------------

bool TSpecialDetailForm::CommitNumber(QObject* Sender, double& V) {
  // Returns true only when the edit holds a new text that reads as a number, which is then in V.
  // After false the caller must not use V, since a failed read may have written to it.
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  if (E == nullptr) return false;
  // The call is qualified because the edNumericExprExit of the derived forms calls this method; a
  // virtual call would lead back there without end.
  TDataForm::edNumericExprExit(Sender);
  const std::string T = E->text().toStdString();
  // EnterText holds the text last accepted, so leaving an edit untouched is no change.
  if (Loading || CurrentData == nullptr || T == EnterText) return false;
  int32_t Err = 0;
  V = ReadFloat(TrimText(T), Err);
  if (Err != 0) return false;
  // Updated only after a successful read, so a text that is not a number never becomes the
  // reference.
  EnterText = T;
  return true;
}

// The expression type also selects the exit handler: etNumeric edits are bound as Numeric and
// others as Const. Tags therefore need to be distinct only within one of the two groups.
TVxEdit* TSpecialDetailForm::AddEdit(QWidget* Parent, const char* Name, int32_t Tag,
                                     TExpressionType Type) {
  auto* E = new TVxEdit(Parent);
  E->setObjectName(Name);
  E->SetExpressionType(Type);
  E->setProperty("Tag", Tag);
  BindEdit(E, Type == etNumeric ? TEditKind::Numeric : TEditKind::Const);
  return E;
}

void TSpecialDetailForm::AddEditRows(QFormLayout* Rows, QWidget* Parent,
                                     std::initializer_list<TEditRow> Edits) {
  // R.Edit points to the form's own member, which receives the new edit here. A second pass then
  // builds the rows from the filled members.
  for (const TEditRow& R : Edits) *R.Edit = AddEdit(Parent, R.Name, R.Tag, etAdvancedConst);
  for (const TEditRow& R : Edits) Rows->addRow(U(R.Label), *R.Edit);
}

// Item 0 leaves the vector free and items 1 to 3 are the axes X, Y and Z. The tag tells TakeAxis
// which of two vectors the box sets: 1 the first, any other the second.
QComboBox* TSpecialDetailForm::AxisBox(QWidget* Parent, const char* Name, int32_t Tag) {
  auto* C = new QComboBox(Parent);
  C->setObjectName(Name);
  C->addItems({U("Задать"), U("Ось X"), U("Ось Y"), U("Ось Z")});
  C->setProperty("Tag", Tag);
  C->setToolTip(QString::fromStdString(LoadString(696)));
  return C;
}

// Finds the combo item for a vector by exact comparison. For (0, 1, 0), i = 2 matches: component 2
// is 1, and components 3 and 1 are 0. Vectors such as (0, -1, 0) or (0, 0.5, 0) give 0, the free
// item.
int32_t TSpecialDetailForm::AxisItem(const TVector3& V) {
  for (int32_t i = 1; i <= 3; ++i)
    if (V.Comp(i) == 1 && V.Comp(i % 3 + 1) == 0 && V.Comp((i + 1) % 3 + 1) == 0) return i;
  return 0;
}

// The reverse of AxisItem for items 1 to 3; other items give the zero vector.
TVector3 TSpecialDetailForm::AxisVector(int32_t Item) {
  TVector3 V{0, 0, 0};
  if (Item >= 1 && Item <= 3) V.Comp(Item) = 1;
  return V;
}

// Writes the chosen axis into V1 or V2. The free item, or no selection, returns false and leaves
// both vectors alone, so the typed components survive.
bool TSpecialDetailForm::TakeAxis(const QComboBox* Box, TVector3& V1, TVector3& V2) {
  const int32_t Item = Box->currentIndex();
  if (Item < 1) return false;
  (Box->property("Tag").toInt() == 1 ? V1 : V2) = AxisVector(Item);
  return true;
}

// Maps tags 1 to 3 to the components of V1 and 4 to 6 to those of V2: tag 5 gives (5 - 1) % 3 + 1
// = 2, the y of V2. Other tags give null. The pointer leads into the caller's vectors, so writing
// through it changes the data itself.
double* TSpecialDetailForm::VectorComponent(TVector3& V1, TVector3& V2, int32_t Tag) {
  if (Tag < 1 || Tag > 6) return nullptr;
  return &(Tag <= 3 ? V1 : V2).Comp((Tag - 1) % 3 + 1);
}

// Prints each component with 12 digits. It only sets texts, so callers raise Loading around it.
void TSpecialDetailForm::ShowVector(const std::array<TVxEdit*, 3>& Edits, const TVector3& V) {
  for (int32_t i = 0; i < 3; ++i)
    Edits[size_t(i)]->setText(QString::fromStdString(FormatGeneral(V[i], 12)));
}

// --- TGearForm -----------------------------------------------------------------------

TGearForm::TGearForm(QWidget* Owner) : TSpecialDetailForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(2, 2, 2, 2);
  QComboBox** Boxes[] = {&cbVector1, &cbVector2};
  TVxEdit** Axes[2][3] = {{&edEX1, &edEY1, &edEZ1}, {&edEX2, &edEY2, &edEZ2}};
  QLabel** Bodies[] = {&lbBody1, &lbBody2};
  // One pass per wheel fills the members through the pointer arrays. The axis edits get tags 3 * w
  // + i + 1, as VectorComponent expects: w = 1, i = 2 gives 6, the z of E2.
  for (int32_t w = 0; w < 2; ++w) {
    auto* G = new QGroupBox(w == 0 ? U("Ось колеса 1") : U("Ось колеса 2"), PanelData);
    auto* GL = new QGridLayout(G);
    *Bodies[w] = new QLabel(G);
    GL->addWidget(*Bodies[w], 0, 0, 1, 3);
    *Boxes[w] = AxisBox(G, w == 0 ? "cbVector1" : "cbVector2", w + 1);
    GL->addWidget(*Boxes[w], 1, 0, 1, 3);
    const char* Names[2][3] = {{"edEX1", "edEY1", "edEZ1"}, {"edEX2", "edEY2", "edEZ2"}};
    for (int32_t i = 0; i < 3; ++i) {
      *Axes[w][i] = AddEdit(G, Names[w][i], 3 * w + i + 1, etNumeric);
      GL->addWidget(*Axes[w][i], 2, i);
    }
    QComboBox* B = *Boxes[w];
    // B is captured by value, so one handler serves both boxes and knows which of them was used.
    connect(B, &QComboBox::activated, this, [this, B] { cbVector1Change(B); });
    L->addWidget(G);
  }
  auto* F = new QFormLayout;
  // All six rows have tag 0, because edConstExprExit does not look at tags and stores all these
  // texts together.
  AddEditRows(F, PanelData,
              {{&edI, "edI", 0, "Передаточное отношение"},
               {&edClearence, "edClearence", 0, "Зазор"},
               {&edCStiff, "edCStiff", 0, "Жесткость"},
               {&edCDiss, "edCDiss", 0, "Демпфирование"},
               {&edGearAngle, "edGearAngle", 0, "Угол зацепления (град)"},
               {&edFrictionAngle, "edFrictionAngle", 0, "Угол трения (град)"}});
  L->addLayout(F);
  chkExtGearing = new QCheckBox(U("Внешнее зацепление"), PanelData);
  L->addWidget(chkExtGearing);
  L->addStretch(1);
  connect(chkExtGearing, &QCheckBox::clicked, this, [this] { chkExtGearingClick(); });
}

TGearingFRC* TGearForm::Gear() const { return dynamic_cast<TGearingFRC*>(CurrentData); }

void TGearForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  TGearingFRC* G = Gear();
  if (G == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  ShowVector({edEX1, edEY1, edEZ1}, G->E1);
  ShowVector({edEX2, edEY2, edEZ2}, G->E2);
  // T and E are paired by index, so a new field has to be put at the same place in both arrays.
  const std::string* T[] = {&G->gearratio, &G->clearance, &G->cstiff,
                            &G->cdiss,     &G->gearangle, &G->frictionangle};
  TVxEdit* E[] = {edI, edClearence, edCStiff, edCDiss, edGearAngle, edFrictionAngle};
  for (int32_t i = 0; i < 6; ++i) {
    E[i]->setText(QString::fromStdString(*T[i]));
    ShowValueHint(E[i]);
  }
  chkExtGearing->setChecked(G->External);
  cbVector1->setCurrentIndex(AxisItem(G->E1));
  cbVector2->setCurrentIndex(AxisItem(G->E2));
  Loading = Was;
}

// Handles both axis boxes; the box's tag selects E1 or E2. Reloading then shows the components of
// the axis just written.
void TGearForm::cbVector1Change(QComboBox* Box) {
  TGearingFRC* G = Gear();
  if (Loading || G == nullptr || !TakeAxis(Box, G->E1, G->E2)) return;
  LoadQuietly(G);
  SetModified(true);
}

// Stores a component of E1 or E2 that was typed by hand.
void TGearForm::edNumericExprExit(QObject* Sender) {
  TGearingFRC* G = Gear();
  double V = 0;
  if (G == nullptr || !CommitNumber(Sender, V)) return;
  double* C = VectorComponent(G->E1, G->E2, Sender->property("Tag").toInt());
  // A new text may still mean the old number, as with 1 and 1.0; that is no modification.
  if (C == nullptr || *C == V) return;
  *C = V;
  SetModified(true);
}

// Whichever edit was left, all six texts are copied; those that were not touched are written back
// as they were.
void TGearForm::edConstExprExit(QObject* Sender) {
  TGearingFRC* G = Gear();
  if (G == nullptr || !CommitText(Sender)) return;
  G->gearratio = edI->text().toStdString();
  G->clearance = edClearence->text().toStdString();
  G->cstiff = edCStiff->text().toStdString();
  G->cdiss = edCDiss->text().toStdString();
  G->gearangle = edGearAngle->text().toStdString();
  G->frictionangle = edFrictionAngle->text().toStdString();
  SetModified(true);
}

void TGearForm::chkExtGearingClick() {
  TGearingFRC* G = Gear();
  if (Loading || G == nullptr) return;
  // Stored without marking the model modified, as the element list keeps it.
  G->External = chkExtGearing->isChecked();
}

// --- TComboFrictionForm --------------------------------------------------------------

TComboFrictionForm::TComboFrictionForm(QWidget* Owner) : TSpecialDetailForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(2, 2, 2, 2);
  Pages = new QTabWidget(PanelData);
  L->addWidget(Pages);
  // The axes and the friction data.
  auto* Main = new QWidget(Pages);
  auto* ML = new QVBoxLayout(Main);
  auto* Axis = new QGroupBox(U("Ось элемента"), Main);
  auto* AL = new QGridLayout(Axis);
  cbVector1 = AxisBox(Axis, "cbVector1", 1);
  AL->addWidget(cbVector1, 0, 0, 1, 3);
  edEX1 = AddEdit(Axis, "edEX1", 1, etNumeric);
  edEY1 = AddEdit(Axis, "edEY1", 2, etNumeric);
  edEZ1 = AddEdit(Axis, "edEZ1", 3, etNumeric);
  AL->addWidget(edEX1, 1, 0);
  AL->addWidget(edEY1, 1, 1);
  AL->addWidget(edEZ1, 1, 2);
  ML->addWidget(Axis);
  gbFrictionAxis = new QGroupBox(U("Ось трения"), Main);
  auto* FL = new QGridLayout(gbFrictionAxis);
  // This box and its edits carry the tags of cbVector2 and edEX2 to edEZ2 on the clearance page,
  // as both sets edit the one vector EF. ShowClearanceControls shows this group for a flat element
  // and enables the other for a spatial one.
  cbVector3 = AxisBox(gbFrictionAxis, "cbVector3", 2);
  FL->addWidget(cbVector3, 0, 0, 1, 3);
  edX3 = AddEdit(gbFrictionAxis, "edX3", 4, etNumeric);
  edY3 = AddEdit(gbFrictionAxis, "edY3", 5, etNumeric);
  edZ3 = AddEdit(gbFrictionAxis, "edZ3", 6, etNumeric);
  FL->addWidget(edX3, 1, 0);
  FL->addWidget(edY3, 1, 1);
  FL->addWidget(edZ3, 1, 2);
  ML->addWidget(gbFrictionAxis);
  auto* Params = new QFormLayout;
  // Ten texts are spread over two pages: the first 4 are created here and the other 6 on the
  // clearance page. Text i always has tag i + 1, which edConstExprExit uses to find its field.
  const char* Names[10] = {"edF",          "edF0",        "edC",         "edD",
                           "edClearMinX",  "edClearMaxX", "edClearMinY", "edClearMaxY",
                           "edClearStiff", "edClearDiss"};
  const char* Labels[4] = {"Коэф. трения скольжения", "Коэф. трения покоя", "Жесткость",
                           "Демпфирование"};
  for (int32_t i = 0; i < 4; ++i) {
    Texts[size_t(i)] = AddEdit(Main, Names[i], i + 1, etAdvancedConst);
    Params->addRow(U(Labels[i]), Texts[size_t(i)]);
  }
  ML->addLayout(Params);
  chk3D = new QCheckBox(U("Пространственный элемент"), Main);
  chkClearance = new QCheckBox(U("Зазор"), Main);
  chkFictBody = new QCheckBox(U("Фиктивное тело"), Main);
  chkClearForFict = new QCheckBox(U("Зазор для фиктивного тела"), Main);
  chkUnilateral = new QCheckBox(U("Односторонний"), Main);
  chkFirstBodySC = new QCheckBox(U("Оси в СК первого тела"), Main);
  for (QCheckBox* C :
       {chk3D, chkClearance, chkFictBody, chkClearForFict, chkUnilateral, chkFirstBodySC}) {
    ML->addWidget(C);
    connect(C, &QCheckBox::clicked, this, [this, C] { CheckBoxClick(C); });
  }
  ML->addStretch(1);
  Pages->addTab(Main, U("Параметры"));
  // The clearance.
  tsClearance = new QWidget(Pages);
  auto* CL = new QVBoxLayout(tsClearance);
  gbClearanceAxis = new QGroupBox(U("Ось зазора"), tsClearance);
  auto* XL = new QGridLayout(gbClearanceAxis);
  cbVector2 = AxisBox(gbClearanceAxis, "cbVector2", 2);
  XL->addWidget(cbVector2, 0, 0, 1, 3);
  edEX2 = AddEdit(gbClearanceAxis, "edEX2", 4, etNumeric);
  edEY2 = AddEdit(gbClearanceAxis, "edEY2", 5, etNumeric);
  edEZ2 = AddEdit(gbClearanceAxis, "edEZ2", 6, etNumeric);
  XL->addWidget(edEX2, 1, 0);
  XL->addWidget(edEY2, 1, 1);
  XL->addWidget(edEZ2, 1, 2);
  CL->addWidget(gbClearanceAxis);
  gbClearanceAxis3 = new QGroupBox(U("Перпендикуляр"), tsClearance);
  auto* PL = new QHBoxLayout(gbClearanceAxis3);
  // Plain read-only edits without a tag or an exit handler: ShowPerpendicular computes what they
  // show.
  edEX3 = new QLineEdit(gbClearanceAxis3);
  edEY3 = new QLineEdit(gbClearanceAxis3);
  edEZ3 = new QLineEdit(gbClearanceAxis3);
  for (QLineEdit* E : {edEX3, edEY3, edEZ3}) {
    E->setReadOnly(true);
    PL->addWidget(E);
  }
  CL->addWidget(gbClearanceAxis3);
  auto* XBox = new QGroupBox(U("Зазор вдоль оси"), tsClearance);
  auto* XBL = new QHBoxLayout(XBox);
  gbClearanceY = new QGroupBox(U("Зазор поперек оси"), tsClearance);
  auto* YBL = new QHBoxLayout(gbClearanceY);
  gbClearStiff = new QGroupBox(U("Контакт в зазоре"), tsClearance);
  auto* SBL = new QHBoxLayout(gbClearStiff);
  // Both arrays are indexed by i - 4 and put the edits in pairs: 4 and 5 along the axis, 6 and 7
  // across it, 8 and 9 for the contact.
  QHBoxLayout* Rows[6] = {XBL, XBL, YBL, YBL, SBL, SBL};
  QWidget* Parents[6] = {XBox, XBox, gbClearanceY, gbClearanceY, gbClearStiff, gbClearStiff};
  for (int32_t i = 4; i < 10; ++i) {
    Texts[size_t(i)] = AddEdit(Parents[i - 4], Names[i], i + 1, etAdvancedConst);
    Rows[i - 4]->addWidget(Texts[size_t(i)]);
  }
  CL->addWidget(XBox);
  CL->addWidget(gbClearanceY);
  CL->addWidget(gbClearStiff);
  CL->addStretch(1);
  Pages->addTab(tsClearance, U("Зазор"));
  // The two laws.
  QComboBox** Boxes[] = {&cbElementType, &cbTrqType};
  QWidget** Panels[] = {&PanelForBFrc, &PanelForBTrq};
  QLabel** NoForm[] = {&lbFrcNoForm, &lbTrqNoForm};
  const char* PageNames[] = {"Осевая сила", "Осевой момент"};
  // The same page is built twice, with k = 0 for the axial force and k = 1 for the axial torque.
  for (int32_t k = 0; k < 2; ++k) {
    auto* P = new QWidget(Pages);
    auto* PLk = new QVBoxLayout(P);
    auto* Box = new QComboBox(P);
    Box->setObjectName(k == 0 ? "cbElementType" : "cbTrqType");
    // LawItem turns a kind into a position in this box, with WFrc fixed at 12. The number and
    // order of the items added here must stay in step with it.
    for (const TLawKindItem& I : LawKindItems(TLawOwner::JointCoordinate))
      Box->addItem(QString::fromStdString(I.Label));
    // Kinds only a model file brings: shown, not chosen.
    AddShownOnlyItem(Box, QString::fromStdString(ForceLawName(ForceLaw::AutoCoupler)));
    AddShownOnlyItem(Box, QString::fromStdString(ForceLawName(ForceLaw::WFrc)));
    *Boxes[k] = Box;
    *NoForm[k] = new QLabel(P);
    (*NoForm[k])->hide();
    *Panels[k] = NewPanel(P, k == 0 ? "PanelForBFrc" : "PanelForBTrq");
    new QVBoxLayout(*Panels[k]);
    (*Panels[k])->layout()->setContentsMargins(0, 0, 0, 0);
    PLk->addWidget(Box);
    PLk->addWidget(*NoForm[k]);
    PLk->addWidget(*Panels[k], 1);
    Pages->addTab(P, U(PageNames[k]));
    connect(Box, &QComboBox::activated, this, [this, k] { LawBoxChange(k == 1); });
  }
  Pages->setCurrentIndex(0);
  for (QComboBox* B : {cbVector1, cbVector2, cbVector3})
    connect(B, &QComboBox::activated, this, [this, B] { cbVector1Change(B); });
}

TComboFriction* TComboFrictionForm::Data() const {
  return dynamic_cast<TComboFriction*>(CurrentData);
}

namespace {
// The combo item of a law kind: kind + 1 up to the coupler, then the list.
int32_t LawItem(int32_t Kind) { return Kind == ForceLaw::WFrc ? 12 : Kind + 1; }
}  // namespace

// Fills the controls from the data, then the two laws, and sets visibility last. A null or foreign
// element leaves the controls as they were.
void TComboFrictionForm::SetCurrentData(TBasicElement* AData) {
  TDataForm::SetCurrentData(AData);
  TComboFriction* D = Data();
  if (D == nullptr) return;
  // FLoading stays up until the laws and the perpendicular are shown, while Loading is restored
  // before them. CheckBoxClick stores nothing while either is set.
  FLoading = true;
  const bool Was = Loading;
  Loading = true;
  ShowVector({edEX1, edEY1, edEZ1}, D->E);
  ShowVector({edEX2, edEY2, edEZ2}, D->EF);
  ShowVector({edX3, edY3, edZ3}, D->EF);
  const std::string* T[10] = {
      &D->ffr,   &D->ffr0,  &D->cstiff, &D->cdiss,          &D->dxmin,
      &D->dxmax, &D->dymin, &D->dymax,  &D->clearancestiff, &D->clearancediss};
  for (size_t i = 0; i < 10; ++i) {
    Texts[i]->setText(QString::fromStdString(*T[i]));
    ShowValueHint(Texts[i]);
  }
  // The box shows the opposite of the stored flag: checked means not Flat.
  chk3D->setChecked(!D->Flat);
  chkClearance->setChecked(D->Clearance);
  chkClearForFict->setChecked(D->ClearanceForFict);
  chkFictBody->setChecked(D->FictBody);
  chkUnilateral->setChecked(D->Unilateral);
  chkFirstBodySC->setChecked(D->SC1);
  cbVector1->setCurrentIndex(AxisItem(D->E));
  cbVector2->setCurrentIndex(AxisItem(D->EF));
  // cbVector2 and cbVector3 both follow EF, so the two pages agree.
  cbVector3->setCurrentIndex(AxisItem(D->EF));
  Loading = Was;
  ShowFrictionLaw(D->GetFrictionLawType());
  ShowTorqueLaw(D->GetTorqueLawType());
  ShowPerpendicular();
  FLoading = false;
  ShowClearanceControls();
}

void TComboFrictionForm::ShowFrictionLaw(int32_t Kind) { ShowLaw(false, Kind); }
void TComboFrictionForm::ShowTorqueLaw(int32_t Kind) { ShowLaw(true, Kind); }

void TComboFrictionForm::ShowLaw(bool Torque, int32_t Kind) {
  // Form and Shown are references, so the assignments below change the members of the side that
  // was asked for, force or torque.
  TDataForm*& Form = Torque ? TorqueForm : FrictionForm;
  int32_t& Shown = Torque ? TorqueKind : FrictionKind;
  QWidget* Panel = Torque ? PanelForBTrq : PanelForBFrc;
  QComboBox* Box = Torque ? cbTrqType : cbElementType;
  QLabel* NoForm = Torque ? lbTrqNoForm : lbFrcNoForm;
  // A form is kept only if it already shows this kind; otherwise it is closed and a new one is
  // made below.
  if (Form != nullptr && (Kind != Shown || Shown < 0)) {
    Form->FormClose();
    Form = nullptr;
  }
  NoForm->hide();
  TComboFriction* D = Data();
  if (D != nullptr) {
    // A kind without a form (a list reference) keeps its law.
    const int32_t Stored = Torque ? D->GetTorqueLawType() : D->GetFrictionLawType();
    // On a load Kind equals the stored type and no setter runs. After a choice in the box the
    // setter runs first, so that the law read below belongs to the new kind.
    if (Kind != Stored) {
      if (Torque)
        D->SetTorqueLawType(Kind);
      else
        D->SetFrictionLawType(Kind);
    }
    Shown = Kind;
    TBasicElement* Law = Torque ? D->TorqueLaw.get() : D->FrictionLaw.get();
    // Without a law, as when none is chosen, no form is created and the panel stays empty.
    if (Law != nullptr) {
      if (HasLawForm(Kind) || Kind == ForceLaw::AutoCoupler) {
        // The coupler's absorber, which only a model file brings onto an
        // axle, is edited in the bipolar force's coupler form.
        if (Form == nullptr)
          Form = Kind == ForceLaw::AutoCoupler ? TAutoCoplungForm::Create(this, Panel, Law)
                                               : CreateLawForm(Kind, this, Panel, Law);
        else if (auto* L = dynamic_cast<TDataListForm*>(Form)) {
          // A list form takes the entries themselves instead of the law object; a law that is not
          // a list gives it null.
          auto* List = dynamic_cast<TBFrcList*>(Law);
          L->SetElementList(List != nullptr ? &List->Entries : nullptr);
        } else {
          Form->LoadQuietly(Law);
        }
      } else {
        NoForm->setText(U("Закон без формы: ") + QString::fromStdString(ForceLawName(Kind)));
        NoForm->show();
      }
    }
  }
  if (Kind >= 0 && Form != nullptr) Form->HideData(false);
  // The box is set here too, so a law that came from a load is shown as the selected item.
  Box->setCurrentIndex(LawItem(Kind));
}

// Takes the user's choice of a law for one side. Item 0 gives kind -1, which stands for no law,
// and item 3 gives kind 2.
void TComboFrictionForm::LawBoxChange(bool Torque) {
  TComboFriction* D = Data();
  QComboBox* Box = Torque ? cbTrqType : cbElementType;
  const int32_t Item = Box->currentIndex();
  if (D == nullptr) return;
  const int32_t Kind = Torque ? D->GetTorqueLawType() : D->GetFrictionLawType();
  const bool HasLaw = (Torque ? D->TorqueLaw : D->FrictionLaw) != nullptr;
  // Choosing the present law again neither asks nor replaces it.
  if (Item == LawItem(Kind)) return;
  // Replacing a law loses its data, so the user is asked first; any answer but Yes puts the old
  // item back.
  if (HasLaw &&
      ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
    Box->setCurrentIndex(LawItem(Kind));
    return;
  }
  // Item - 1 undoes LawItem for the kinds that can be chosen. It would be wrong for WFrc, but that
  // item is disabled.
  ShowLaw(Torque, Item - 1);
  SetModified(true);
}

void TComboFrictionForm::cbElementTypeChange() { LawBoxChange(false); }
void TComboFrictionForm::cbTrqTypeChange() { LawBoxChange(true); }

// Serves three boxes: tag 1 writes E, while cbVector2 and cbVector3, both with tag 2, write EF.
// The reload brings the other controls of the same vector up to date.
void TComboFrictionForm::cbVector1Change(QComboBox* Box) {
  TComboFriction* D = Data();
  if (Loading || D == nullptr || !TakeAxis(Box, D->E, D->EF)) return;
  LoadQuietly(D);
  SetModified(true);
}

void TComboFrictionForm::edNumericExprExit(QObject* Sender) {
  TComboFriction* D = Data();
  double V = 0;
  if (D == nullptr || !CommitNumber(Sender, V)) return;
  double* C = VectorComponent(D->E, D->EF, Sender->property("Tag").toInt());
  if (C == nullptr) return;
  if (*C != V) {
    *C = V;
    SetModified(true);
  }
  // The perpendicular depends on both E and EF, so it is worked out again whichever component was
  // typed.
  ShowPerpendicular();
}

void TComboFrictionForm::edConstExprExit(QObject* Sender) {
  TComboFriction* D = Data();
  if (D == nullptr || !CommitText(Sender)) return;
  const int32_t Tag = Sender->property("Tag").toInt();
  // The order repeats that of Names and of SetCurrentData: tag 7 gives T[6], which is dymin. A
  // change in one of the three arrays has to be made in all.
  std::string* T[10] = {&D->ffr,   &D->ffr0,  &D->cstiff, &D->cdiss,          &D->dxmin,
                        &D->dxmax, &D->dymin, &D->dymax,  &D->clearancestiff, &D->clearancediss};
  if (Tag < 1 || Tag > 10) return;
  *T[Tag - 1] = static_cast<TVxEdit*>(Sender)->text().toStdString();
  SetModified(true);
}

// One handler for the six check boxes. It stores the flag of the clicked box and then updates the
// controls that depend on the flags.
void TComboFrictionForm::CheckBoxClick(QCheckBox* Box) {
  TComboFriction* D = Data();
  if (FLoading || Loading || D == nullptr) return;
  const bool On = Box->isChecked();
  // Stays null for chk3D, which is stored inverted in Flat and handled apart.
  bool* Flag = Box == chkClearance      ? &D->Clearance
               : Box == chkClearForFict ? &D->ClearanceForFict
               : Box == chkFictBody     ? &D->FictBody
               : Box == chkUnilateral   ? &D->Unilateral
               : Box == chkFirstBodySC  ? &D->SC1
                                        : nullptr;
  if (Box == chk3D) {
    // Already in agreement: a checked box and Flat = false mean the same.
    if (D->Flat == !On) return;
    D->Flat = !On;
    // A 3D element has no clearance switch of its own.
    if (On) D->Clearance = false;
  } else if (Flag != nullptr) {
    if (*Flag == On) return;
    *Flag = On;
  }
  SetModified(true);
  // chkFirstBodySC changes no visibility and neither vector, so it needs no refresh. For the
  // others, chkClearance is set again because switching to a spatial element may have cleared its
  // flag.
  if (Box != chkFirstBodySC) {
    const bool Was = FLoading;
    FLoading = true;
    chkClearance->setChecked(D->Clearance);
    FLoading = Was;
    ShowClearanceControls();
    ShowPerpendicular();
  }
}

// The clearance tab follows Clearance, and the contact group is hidden while ClearanceForFict is
// set. The other controls here follow Flat; chkClearance is offered for a flat element only.
void TComboFrictionForm::ShowClearanceControls() {
  TComboFriction* D = Data();
  if (D == nullptr) return;
  Pages->setTabVisible(Pages->indexOf(tsClearance), D->Clearance);
  gbClearanceAxis->setEnabled(!D->Flat);
  gbClearanceY->setVisible(!D->Flat);
  gbClearanceAxis3->setVisible(!D->Flat);
  gbFrictionAxis->setVisible(D->Flat);
  chkClearance->setVisible(D->Flat);
  gbClearStiff->setVisible(!D->ClearanceForFict);
}

// Shows the unit vector along the cross product E x EF. For E = (1, 0, 0) and EF = (0, 2, 0) the
// product is (0, 0, 2), its length is 2 and the edits show 0, 0, 1. A flat element shows zeros.
void TComboFrictionForm::ShowPerpendicular() {
  TComboFriction* D = Data();
  if (D == nullptr) return;
  TVector3 P{0, 0, 0};
  if (!D->Flat) {
    P = {D->E.y * D->EF.z - D->E.z * D->EF.y, D->E.z * D->EF.x - D->E.x * D->EF.z,
         D->E.x * D->EF.y - D->E.y * D->EF.x};
    const double N = std::sqrt(P.x * P.x + P.y * P.y + P.z * P.z);
    // Parallel or zero vectors give length 0; P then stays zero and the division is skipped.
    if (N != 0)
      for (int32_t i = 0; i < 3; ++i) P[i] /= N;
  }
  QLineEdit* E[] = {edEX3, edEY3, edEZ3};
  for (int32_t i = 0; i < 3; ++i) E[i]->setText(QString::fromStdString(FormatGeneral(P[i], 12)));
}

// --- TCamForm ------------------------------------------------------------------------

TCamForm::TCamForm(QWidget* Owner) : TSpecialDetailForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(2, 2, 2, 2);
  rgCamProfileType = new QGroupBox(U("Профиль кулачка"), PanelData);
  auto* RL = new QHBoxLayout(rgCamProfileType);
  rgCamProfileTypeButtons = new QButtonGroup(rgCamProfileType);
  const char* Kinds[] = {"По графике тела 1", "Задан отдельно"};
  for (int32_t i = 0; i < 2; ++i) {
    auto* R = new QRadioButton(U(Kinds[i]), rgCamProfileType);
    // The ids are what rgCamProfileTypeClick receives: 0 takes the profile from the body's
    // picture, 1 a profile of its own.
    rgCamProfileTypeButtons->addButton(R, i);
    RL->addWidget(R);
  }
  L->addWidget(rgCamProfileType);
  PanelForBodyGo = NewPanel(PanelData, "PanelForBodyGo");
  auto* BL = new QHBoxLayout(PanelForBodyGo);
  BL->setContentsMargins(0, 0, 0, 0);
  cbCamProfile = new QComboBox(PanelForBodyGo);
  cbCamProfile->setObjectName("cbCamProfile");
  BL->addWidget(cbCamProfile);
  L->addWidget(PanelForBodyGo);
  PanelForUserProfile = NewPanel(PanelData, "PanelForUserProfile");
  auto* UL = new QGridLayout(PanelForUserProfile);
  UL->setContentsMargins(0, 0, 0, 0);
  cbVector1 = AxisBox(PanelForUserProfile, "cbVector1", 1);
  UL->addWidget(cbVector1, 0, 0, 1, 3);
  edEX1 = AddEdit(PanelForUserProfile, "edEX1", 1, etNumeric);
  edEY1 = AddEdit(PanelForUserProfile, "edEY1", 2, etNumeric);
  edEZ1 = AddEdit(PanelForUserProfile, "edEZ1", 3, etNumeric);
  UL->addWidget(edEX1, 1, 0);
  UL->addWidget(edEY1, 1, 1);
  UL->addWidget(edEZ1, 1, 2);
  seAngle = new QDoubleSpinBox(PanelForUserProfile);
  seAngle->setObjectName("seAngle");
  seAngle->setRange(-360000, 360000);
  seAngle->setDecimals(6);
  BindSpinEdit(seAngle);
  UL->addWidget(seAngle, 2, 0);
  ComboEdit1 = new QLineEdit(PanelForUserProfile);
  ComboEdit1->setReadOnly(true);
  ComboEdit1Button = new QToolButton(PanelForUserProfile);
  ComboEdit1Button->setText(U("…"));
  UL->addWidget(ComboEdit1, 2, 1);
  UL->addWidget(ComboEdit1Button, 2, 2);
  L->addWidget(PanelForUserProfile);
  cbElementType = new QComboBox(PanelData);
  cbElementType->setObjectName("cbElementType");
  // The index of an item is stored as the contact kind and set from it, so the order must match
  // the CamContact values.
  cbElementType->addItems({U("Ролик"), U("Точка"), U("Плоскость")});
  L->addWidget(cbElementType);
  PanelForNormal = NewPanel(PanelData, "PanelForNormal");
  auto* NL = new QGridLayout(PanelForNormal);
  NL->setContentsMargins(0, 0, 0, 0);
  cbVector2 = AxisBox(PanelForNormal, "cbVector2", 2);
  NL->addWidget(cbVector2, 0, 0, 1, 3);
  edEX2 = AddEdit(PanelForNormal, "edEX2", 4, etNumeric);
  edEY2 = AddEdit(PanelForNormal, "edEY2", 5, etNumeric);
  edEZ2 = AddEdit(PanelForNormal, "edEZ2", 6, etNumeric);
  NL->addWidget(edEX2, 1, 0);
  NL->addWidget(edEY2, 1, 1);
  NL->addWidget(edEZ2, 1, 2);
  L->addWidget(PanelForNormal);
  PanelForRoller = NewPanel(PanelData, "PanelForRoller");
  auto* RRL = new QFormLayout(PanelForRoller);
  RRL->setContentsMargins(0, 0, 0, 0);
  // Tag 5 is also that of edEY2, and the friction rows below reuse 1 to 4. They do not clash:
  // these edits end in edConstExprExit, the vector components in edNumericExprExit.
  edRRoller = AddEdit(PanelForRoller, "edRRoller", 5, etAdvancedConst);
  RRL->addRow(U("Радиус ролика"), edRRoller);
  L->addWidget(PanelForRoller);
  auto* F = new QFormLayout;
  AddEditRows(F, PanelData,
              {{&edF, "edF", 1, "Коэф. трения скольжения"},
               {&edF0, "edF0", 2, "Коэф. трения покоя"},
               {&edC, "edC", 3, "Жесткость"},
               {&edD, "edD", 4, "Демпфирование"}});
  L->addLayout(F);
  chkUnilateral = new QCheckBox(U("Односторонний контакт"), PanelData);
  L->addWidget(chkUnilateral);
  L->addStretch(1);
  connect(rgCamProfileTypeButtons, &QButtonGroup::idClicked, this,
          [this](int Id) { rgCamProfileTypeClick(Id); });
  connect(cbCamProfile, &QComboBox::activated, this, [this] { cbCamProfileChange(); });
  connect(cbElementType, &QComboBox::activated, this, [this] { cbElementTypeChange(); });
  connect(chkUnilateral, &QCheckBox::clicked, this, [this] { chkUnilateralClick(); });
  connect(ComboEdit1Button, &QToolButton::clicked, this, [this] { ComboEdit1ButtonClick(); });
  for (QComboBox* B : {cbVector1, cbVector2})
    connect(B, &QComboBox::activated, this, [this, B] { cbVector1Change(B); });
}

TCamForce* TCamForm::Cam() const { return dynamic_cast<TCamForce*>(CurrentData); }

// Shows the count inside string 667, or string 722 when the profile is missing or empty.
void TCamForm::ShowProfileCount() {
  TCamForce* C = Cam();
  const int32_t N = C != nullptr && C->Profile ? C->Profile->Count() : 0;
  ComboEdit1->setText(QString::fromStdString(
      N > 0 ? FormatText(LoadString(667), {std::to_string(N)}) : LoadString(722)));
}

// Fills the controls from the cam data. The list of body profiles is not filled here:
// ShowBodyLabels and rgCamProfileTypeClick do that.
void TCamForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  TCamForce* C = Cam();
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  const std::pair<TVxEdit*, const std::string*> T[] = {{edRRoller, &C->RollerRadius},
                                                       {edF, &C->ffr},
                                                       {edF0, &C->ffr0},
                                                       {edC, &C->cstiff},
                                                       {edD, &C->cdiss}};
  for (const auto& [E, S] : T) {
    E->setText(QString::fromStdString(*S));
    ShowValueHint(E);
  }
  seAngle->setValue(C->Angle);
  if (Model != nullptr) seAngle->setSingleStep(Model->AngleIncrement);
  ShowVector({edEX1, edEY1, edEZ1}, C->E1);
  ShowVector({edEX2, edEY2, edEZ2}, C->E2);
  cbVector1->setCurrentIndex(AxisItem(C->E1));
  cbVector2->setCurrentIndex(AxisItem(C->E2));
  ShowProfileCount();
  // Sets the contact box together with the panels and edits that depend on it, as a later choice
  // by the user does.
  ShowContactKind(C->Contact);
  chkUnilateral->setChecked(C->Unilateral);
  rgCamProfileTypeButtons->button(C->GoFromBody ? 0 : 1)->setChecked(true);
  PanelForUserProfile->setVisible(!C->GoFromBody);
  PanelForBodyGo->setVisible(C->GoFromBody);
  Loading = Was;
}

// Friction coefficients can be edited for a point or a plane only; for a roller their edits are
// disabled but keep their texts. The normal is shown for a plane and the radius for a roller.
void TCamForm::ShowContactKind(int32_t Kind) {
  cbElementType->setCurrentIndex(Kind);
  const bool Friction = Kind == CamContact::Point || Kind == CamContact::Plane;
  edF->setEnabled(Friction);
  edF0->setEnabled(Friction);
  PanelForNormal->setVisible(Kind == CamContact::Plane);
  PanelForRoller->setVisible(Kind == CamContact::Roller);
}

void TCamForm::cbElementTypeChange() {
  TCamForce* C = Cam();
  const int32_t K = cbElementType->currentIndex();
  if (Loading || C == nullptr || K == C->Contact) return;
  C->SetContact(K);
  ShowContactKind(K);
  SetModified(true);
}

// Switches between the body's profile and the cam's own, and shows the panel that belongs to the
// choice.
void TCamForm::rgCamProfileTypeClick(int32_t Item) {
  TCamForce* C = Cam();
  if (Loading || C == nullptr) return;
  const bool FromBody = Item == 0;
  // Compared before the flag is overwritten. FillProfileList runs even without a change and may
  // mark the model modified itself.
  const bool Changed = FromBody != C->GoFromBody;
  C->GoFromBody = FromBody;
  PanelForUserProfile->setVisible(!FromBody);
  PanelForBodyGo->setVisible(FromBody);
  FillProfileList();
  if (Changed) SetModified(true);
}

// Lists the profiles in the picture of body 1 and brings the cam's choice in line with them. It
// may change the data: it can select the first profile or drop one that is gone.
void TCamForm::FillProfileList() {
  TCamForce* C = Cam();
  if (C == nullptr) return;
  // A cam with its own profile refers to no element of the body. The list can stay as it is, since
  // its panel is hidden.
  if (!C->GoFromBody) {
    C->ProfileElement = nullptr;
    return;
  }
  cbCamProfile->clear();
  TSpecialFrc* F = C->Force;
  TBody* B1 = F != nullptr ? F->Body1 : nullptr;
  if (B1 == nullptr) {
    cbCamProfile->setPlaceholderText(QString::fromStdString(LoadString(722)));
    return;
  }
  // Counts only the elements that have a section profile. If the first and third of three elements
  // have one, the list shows Profile1 and Profile2, so an entry's number is not its place in
  // Elements.
  int32_t N = 0;
  TVXSimpleObject* M = B1->Model();
  // An image index of -1, or one past the model's list, counts as a body without profiles.
  if (M != nullptr && B1->GraphicIndex >= 0 && B1->GraphicIndex < M->GraphicObjects.Count())
    for (const auto& E : M->GraphicObjects.Object(B1->GraphicIndex)->Elements)
      if (E->HasSectionProfile()) cbCamProfile->addItem(QString("Profile%1").arg(++N));
  if (N > 0) {
    int32_t I = C->GetProfileIndex();
    // No valid choice yet: the first profile is taken, and since this changes the data, the model
    // is marked modified.
    if (I < 0) {
      C->SetProfileIndex(0);
      I = 0;
      SetModified(true);
    }
    cbCamProfile->setCurrentIndex(I);
    return;
  }
  ShowMessageBox(FormatText(LoadString(733), {B1->GetName()}), mtWarning, TMsgDlgButtons{mbOK});
  cbCamProfile->setCurrentIndex(-1);
  cbCamProfile->setPlaceholderText(QString::fromStdString(LoadString(722)));
  // Only dropping an existing reference counts as a change; a cam that had none stays unmodified.
  if (C->ProfileElement != nullptr) {
    C->ProfileElement = nullptr;
    SetModified(true);
  }
}

void TCamForm::cbCamProfileChange() {
  TCamForce* C = Cam();
  const int32_t I = cbCamProfile->currentIndex();
  // Choosing the present profile again changes nothing.
  if (Loading || C == nullptr || I == C->GetProfileIndex()) return;
  C->SetProfileIndex(I);
  SetModified(true);
}

void TCamForm::ComboEdit1ButtonClick() {
  TCamForce* C = Cam();
  if (C == nullptr || !C->Profile) return;
  // Every segment kind, curves that are not functions, equal scales.
  auto Prepare = [](QObject*, TPlotWindow* W) {
    W->SetAllowedKinds(31);
    W->SetFunctionOnly(false);
    W->sbFunctionOnly->setEnabled(false);
    W->SetEqualScales(true);
    if (W->Inspector != nullptr && W->Inspector->gbParameters != nullptr)
      W->Inspector->gbParameters->hide();
  };
  // Only a true result from the curve window marks the model modified; the count is shown again in
  // either case.
  if (C->Profile->EditInWindow({}, Prepare, this)) SetModified(true);
  ShowProfileCount();
}

// Stores a typed component of E1 or E2; a text that means the stored number is no change.
void TCamForm::edNumericExprExit(QObject* Sender) {
  TCamForce* C = Cam();
  double V = 0;
  if (C == nullptr || !CommitNumber(Sender, V)) return;
  const int32_t Tag = Sender->property("Tag").toInt();
  double* X = VectorComponent(C->E1, C->E2, Tag);
  if (X == nullptr || *X == V) return;
  *X = V;
  // A changed E1 has to go through SetAngle again, here with the angle unchanged. Tags 4 to 6
  // belong to E2 and skip this.
  if (Tag <= 3) C->SetAngle(C->Angle);
  SetModified(true);
}

void TCamForm::cbVector1Change(QComboBox* Box) {
  TCamForce* C = Cam();
  if (Loading || C == nullptr || !TakeAxis(Box, C->E1, C->E2)) return;
  // As for a typed component of E1; it comes before the reload, so that the controls show the
  // state it leaves.
  if (Box->property("Tag").toInt() == 1) C->SetAngle(C->Angle);
  LoadQuietly(C);
  SetModified(true);
}

void TCamForm::SpinEditChanged(QObject* Sender) {
  TCamForce* C = Cam();
  // The checks run before SpinCommit, so a value set during a load is not committed.
  if (Sender != seAngle || C == nullptr || Loading || !SpinCommit(seAngle)) return;
  if (seAngle->value() == C->Angle) return;
  C->SetAngle(seAngle->value());
  SetModified(true);
}

void TCamForm::edConstExprExit(QObject* Sender) {
  TCamForce* C = Cam();
  if (C == nullptr || !CommitText(Sender)) return;
  const int32_t Tag = Sender->property("Tag").toInt();
  const std::string T = static_cast<TVxEdit*>(Sender)->text().toStdString();
  // Tags 1 to 4 select these fields in order: tag 3 is cstiff. The roller radius, tag 5, goes
  // through its setter instead.
  std::string* S[4] = {&C->ffr, &C->ffr0, &C->cstiff, &C->cdiss};
  if (Tag >= 1 && Tag <= 4)
    *S[Tag - 1] = T;
  else if (Tag == 5)
    C->SetRollerRadius(T);
  else
    return;
  SetModified(true);
}

void TCamForm::chkUnilateralClick() {
  TCamForce* C = Cam();
  if (Loading || C == nullptr || chkUnilateral->isChecked() == C->Unilateral) return;
  C->Unilateral = chkUnilateral->isChecked();
  SetModified(true);
}

// --- TSpringForm ---------------------------------------------------------------------

TSpringForm::TSpringForm(QWidget* Owner) : TSpecialDetailForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(2, 2, 2, 2);
  auto* Top = new QFormLayout;
  // The tag decides where edConstExprExit puts a text: 4 to 6 the second point, 20 the height, and
  // the rest through TextOf.
  edHeight = AddEdit(PanelData, "edHeight", 20, etAdvancedConst);
  Top->addRow(U("Высота пружины"), edHeight);
  L->addLayout(Top);
  RadioGroup1 = new QGroupBox(U("Направление"), PanelData);
  auto* RL = new QHBoxLayout(RadioGroup1);
  RadioGroup1Buttons = new QButtonGroup(RadioGroup1);
  const char* Dirs[] = {"X", "-X", "Y", "-Y", "Z", "-Z"};
  for (int32_t i = 0; i < 6; ++i) {
    auto* R = new QRadioButton(Dirs[i], RadioGroup1);
    // The id is the IAxis value itself, so the order of Dirs fixes its meaning: id 3 is -Y.
    RadioGroup1Buttons->addButton(R, i);
    RL->addWidget(R);
  }
  L->addWidget(RadioGroup1);
  gbSecondPoint = new QGroupBox(PanelData);
  gbSecondPoint->setObjectName("gbSecondPoint");
  auto* SP = new QHBoxLayout(gbSecondPoint);
  edX21 = AddEdit(gbSecondPoint, "edX21", 4, etAdvancedConst);
  edY21 = AddEdit(gbSecondPoint, "edY21", 5, etAdvancedConst);
  edZ21 = AddEdit(gbSecondPoint, "edZ21", 6, etAdvancedConst);
  for (TVxEdit* E : {edX21, edY21, edZ21}) SP->addWidget(E);
  gbSecondPoint->hide();
  L->addWidget(gbSecondPoint);
  gbOrientation = new QGroupBox(PanelData);
  gbOrientation->setObjectName("gbOrientation");
  auto* OL = new QGridLayout(gbOrientation);
  BuildTurnRows(this, gbOrientation, OL, cbRot, seAngle, [this](int32_t I) { cbRot1Change(I); });
  chkAutoDetection2 = new QCheckBox(U("Автоопределение точки тела 2"), gbOrientation);
  btnCompute2Body = new QPushButton(U("Вычислить точку тела 2"), gbOrientation);
  OL->addWidget(chkAutoDetection2, 2, 0, 1, 2);
  OL->addWidget(btnCompute2Body, 2, 2);
  L->addWidget(gbOrientation);
  rgSpringType = new QGroupBox(PanelData);
  auto* TL = new QHBoxLayout(rgSpringType);
  rgSpringTypeButtons = new QButtonGroup(rgSpringType);
  for (int32_t i = 0; i < 2; ++i) {
    // Strings 680 and 681 name the two types, with ids 0 and 1 stored as SType.
    auto* R = new QRadioButton(QString::fromStdString(LoadString(680 + i)), rgSpringType);
    rgSpringTypeButtons->addButton(R, i);
    TL->addWidget(R);
  }
  rgSpringType->hide();
  L->addWidget(rgSpringType);
  CheckBox1 = new QCheckBox(U("Жесткости по параметрам проволоки"), PanelData);
  L->addWidget(CheckBox1);
  PanelForBar = NewPanel(PanelData, "PanelForBar");
  auto* BL = new QFormLayout(PanelForBar);
  BL->setContentsMargins(0, 0, 0, 0);
  AddEditRows(BL, PanelForBar,
              {{&edE, "edE", 10, "Модуль упругости E"},
               {&edMu, "edMu", 11, "Коэф. Пуассона"},
               {&edR, "edR", 13, "Радиус витка"},
               {&edD, "edD", 14, "Диаметр проволоки"},
               {&edN, "edN", 15, "Число витков"}});
  L->addWidget(PanelForBar);
  auto* CF = new QFormLayout;
  AddEditRows(CF, PanelData,
              {{&edCX, "edCX", 16, "Поперечная жесткость"},
               {&edCZ, "edCZ", 17, "Продольная жесткость"},
               {&edCPhi, "edCPhi", 18, "Изгибная жесткость"},
               {&edCa, "edCa", 19, "Крутильная жесткость"}});
  L->addLayout(CF);
  gbStatFrc = new QGroupBox(U("Статическая сила"), PanelData);
  auto* FL = new QHBoxLayout(gbStatFrc);
  edFX = AddEdit(gbStatFrc, "edFX", 201, etAdvancedConst);
  edFY = AddEdit(gbStatFrc, "edFY", 202, etAdvancedConst);
  edFZ = AddEdit(gbStatFrc, "edFZ", 203, etAdvancedConst);
  for (TVxEdit* E : {edFX, edFY, edFZ}) FL->addWidget(E);
  L->addWidget(gbStatFrc);
  L->addStretch(1);
  connect(RadioGroup1Buttons, &QButtonGroup::idClicked, this,
          [this](int Id) { RadioGroup1Click(Id); });
  connect(rgSpringTypeButtons, &QButtonGroup::idClicked, this,
          [this](int Id) { rgSpringTypeClick(Id); });
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(chkAutoDetection2, &QCheckBox::clicked, this, [this] { chkAutoDetection2Click(); });
  connect(btnCompute2Body, &QPushButton::clicked, this, [this] { btnCompute2BodyClick(); });
}

TSpringFrc* TSpringForm::Spring() const { return dynamic_cast<TSpringFrc*>(CurrentData); }

// Finds the field behind a tag: 202 gives ForceText[1]. Null means the tag has no plain text here;
// the point and the height are stored through setters. Spring() must be non-null.
std::string* TSpringForm::TextOf(int32_t Tag) const {
  TSpringFrc* S = Spring();
  switch (Tag) {
    case 10:
      return &S->E;
    case 11:
      return &S->Mu;
    case 13:
      return &S->Radius;
    case 14:
      return &S->Diameter;
    case 15:
      return &S->NumOfCoil;
    case 16:
      return &S->cs;
    case 17:
      return &S->cl;
    case 18:
      return &S->cphi;
    case 19:
      return &S->ca;
    case 201:
    case 202:
    case 203:
      return &S->ForceText[size_t(Tag - 201)];
    default:
      return nullptr;
  }
}

void TSpringForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  TSpringFrc* S = Spring();
  if (S == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  // The result of TextOf is dereferenced unchecked, so each tag listed here must have a case
  // there. The edits are found by tag among all edits of the form.
  for (int32_t Tag : {10, 11, 13, 14, 15, 16, 17, 18, 19, 201, 202, 203}) {
    for (TVxEdit* E : FindComponentsOfClass<TVxEdit>())
      if (E->property("Tag").toInt() == Tag) {
        E->setText(QString::fromStdString(*TextOf(Tag)));
        ShowValueHint(E);
      }
  }
  edHeight->setText(QString::fromStdString(S->Height));
  ShowValueHint(edHeight);
  TVxEdit* P[] = {edX21, edY21, edZ21};
  for (int32_t i = 0; i < 3; ++i) P[i]->setText(QString::fromStdString(S->GetPoint2Text(i + 1)));
  // Turns count from 1 in the data and from 0 in the arrays. GetAxis also counts axes from 1, so
  // axis 3 selects item 2.
  for (int32_t i = 0; i < 3; ++i) {
    cbRot[size_t(i)]->setCurrentIndex(S->GetAxis(i + 1) - 1);
    seAngle[size_t(i)]->setValue(S->GetAngle(i + 1));
  }
  // Any SType other than 1 shows as the first type.
  rgSpringTypeButtons->button(S->SType == 1 ? 1 : 0)->setChecked(true);
  // QButtonGroup::button returns null for an unknown id, so the range is checked before the call.
  if (S->IAxis >= 0 && S->IAxis <= 5) RadioGroup1Buttons->button(S->IAxis)->setChecked(true);
  CheckBox1->setChecked(S->BarStiff);
  chkAutoDetection2->setChecked(S->Autodetection2);
  Loading = Was;
  // Runs after Loading is restored, yet marks nothing: the box was just set from BarStiff, so the
  // two agree and only the visibility and the read-only state are updated.
  CheckBox1Click();
}

// Stores one text by its tag. The point and the height go through their setters, the others
// straight into the field that TextOf finds.
void TSpringForm::edConstExprExit(QObject* Sender) {
  TSpringFrc* S = Spring();
  if (S == nullptr || !CommitText(Sender)) return;
  const int32_t Tag = Sender->property("Tag").toInt();
  const std::string T = static_cast<TVxEdit*>(Sender)->text().toStdString();
  if (Tag >= 4 && Tag <= 6)
    S->SetPoint2Text(Tag - 3, T);
  else if (Tag == 20)
    S->SetHeight(T);
  else if (std::string* P = TextOf(Tag))
    *P = T;
  else
    return;
  SetModified(true);
  // Any of these texts may affect the computed stiffnesses, so they are shown again after each
  // change.
  ShowBarStiffness();
}

// Serves both the user's click and the end of a load; only a real difference from BarStiff changes
// the data.
void TSpringForm::CheckBox1Click() {
  TSpringFrc* S = Spring();
  if (S == nullptr) return;
  if (!Loading && CheckBox1->isChecked() != S->BarStiff) {
    S->BarStiff = CheckBox1->isChecked();
    SetModified(true);
  }
  ShowBarStiffness();
  PanelForBar->setVisible(S->BarStiff);
  // These three are computed from the wire while BarStiff is set and cannot be typed then. edCa is
  // not among them and stays editable.
  for (TVxEdit* E : {edCX, edCPhi, edCZ}) ShowEditReadOnly(E, S->BarStiff);
}

// Shows the stiffnesses computed from the wire data with 5 digits. Without BarStiff the edits hold
// the user's own texts and are left alone.
void TSpringForm::ShowBarStiffness() {
  TSpringFrc* S = Spring();
  if (S == nullptr || !S->BarStiff) return;
  // The values are read only after this call, so they match the texts as they are now.
  S->Recalculate();
  const bool Was = Loading;
  Loading = true;
  edCX->setText(QString::fromStdString(FormatGeneral(S->csVal, 5)));
  edCPhi->setText(QString::fromStdString(FormatGeneral(S->cphiVal, 5)));
  edCZ->setText(QString::fromStdString(FormatGeneral(S->clVal, 5)));
  Loading = Was;
}

void TSpringForm::rgSpringTypeClick(int32_t Item) {
  TSpringFrc* S = Spring();
  if (Loading || S == nullptr || Item == S->SType) return;
  S->SType = uint8_t(Item);
  SetModified(true);
}

void TSpringForm::RadioGroup1Click(int32_t Item) {
  TSpringFrc* S = Spring();
  if (Loading || S == nullptr || Item == S->IAxis) return;
  // Goes through the setter, not a plain assignment as for SType, and the stiffnesses are shown
  // again afterwards.
  S->SetIAxis(Item);
  SetModified(true);
  ShowBarStiffness();
}

// Tag is used here as an index from 0 into cbRot, while the spin boxes in SpinEditChanged have
// tags from 1.
void TSpringForm::cbRot1Change(int32_t Tag) {
  TSpringFrc* S = Spring();
  if (Loading || S == nullptr) return;
  if (StoreTurnAxis(S, Tag, cbRot[size_t(Tag)])) SetModified(true);
}

void TSpringForm::SpinEditChanged(QObject* Sender) {
  TSpringFrc* S = Spring();
  const int32_t Tag = Sender != nullptr ? Sender->property("Tag").toInt() : 0;
  // Comparing Sender with the box of its tag refuses any other control that happens to carry a tag
  // from 1 to 3. A null Sender has tag 0 and stops at the range check.
  if (S == nullptr || Loading || Tag < 1 || Tag > 3 || Sender != seAngle[size_t(Tag - 1)] ||
      !SpinCommit(seAngle[size_t(Tag - 1)]))
    return;
  if (StoreTurnAngle(S, Tag, seAngle[size_t(Tag - 1)]->value())) SetModified(true);
}

void TSpringForm::chkAutoDetection2Click() {
  TSpringFrc* S = Spring();
  if (Loading || S == nullptr || chkAutoDetection2->isChecked() == S->Autodetection2) return;
  S->Autodetection2 = chkAutoDetection2->isChecked();
  // The switch belongs to the spring, but the whole force is recalculated when the spring is
  // attached to one.
  if (S->Force != nullptr) S->Force->Recalculate();
  SetModified(true);
}

// Computes the attachment point on body 2 from the spring's second point, which is given in the
// frame of body 1. It needs both bodies and the outer form, and does nothing without them.
void TSpringForm::btnCompute2BodyClick() {
  TSpringFrc* S = Spring();
  TSpecialFrc* F = S != nullptr ? S->Force : nullptr;
  TBody* B2 = F != nullptr ? F->GetBody2() : nullptr;
  if (F == nullptr || F->Body1 == nullptr || B2 == nullptr || ListForm() == nullptr) return;
  // Comes before Point2 is read, so that the numbers follow the current texts.
  S->Recalculate();
  TVector3 G, D, P;
  // G is the point in the common frame, D its offset from body 2, and P that offset in the axes of
  // body 2. Without rotations, Point2 = (0, 0, 1), body 1 at (1, 0, 0) and body 2 at (0, 0, 0.4)
  // give G = (1, 0, 1) and P = (1, 0, 0.6).
  MatVecMulTo(G, F->Body1->Rotation, S->Point2);
  VecAdd(G, F->Body1->Position);
  VecDiffTo(D, G, B2->Position);
  MatVecMulTo(P, B2->Rotation, D, true);
  // The outer form owns the edits of this point, so it writes the texts, stores them in the force
  // and marks the change.
  ListForm()->SetSecondAttachmentPoint(P);
}
