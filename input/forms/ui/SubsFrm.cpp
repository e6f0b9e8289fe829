/*
 * Edits the sub-models of a model: a list form picks the holder and its kind, and a detail form
 * edits the object inside that holder. The kind decides which detail form ShowType creates, and a
 * change of kind replaces the object, so the form is loaded again afterwards. Handlers write
 * straight into the model and then mark it modified, with Loading set while controls are filled
 * from it. The wheelset form builds on the single sub-model form and adds a page of its own.
 * Model-wide lists must be rebuilt before placement is computed or the view repainted.
 */
#include "input/forms/ui/SubsFrm.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Translator.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/SuspFrm.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/ModelEdits.h"
#include "input/model_ext/ModelNames.h"
#include "input/model_ext/ModelWindows.h"
#include "input/model_ext/VehicleSuspension.h"
#include "model/Body.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "model/Wheelsets.h"
#include "platform/Messages.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

// The application fills in these hooks. The code below tests each one before calling it, so an
// unset hook makes the action a no-op or, for the folder choice, a cancelled one.
TSubsystemFormHooks SubsystemFormHooks;

namespace {

// The type names of the kinds 0 to 3.
const std::array<std::string, 4>& TypeNamesSubsFrm() {
  // The names are loaded at the first call and kept for the rest of the run. The position in the
  // array is the kind number, which SetOfferedTypes relies on.
  static const std::array<std::string, 4> Names{LoadString(789), LoadString(790), LoadString(791),
                                                LoadString(60014)};
  return Names;
}

// A folder without trailing separators, in its lexical normal form.
std::string CleanFolder(std::string F) {
  while (F.size() > 1 && (F.back() == '/' || F.back() == '\\')) F.pop_back();
  return F;
}

// An empty path matches nothing, not even another empty path, so a model without a folder is not
// taken for the same one.
bool SameFolder(const std::string& A, const std::string& B) {
  if (A.empty() || B.empty()) return false;
  // Normalising keeps a trailing separator, so it is stripped afterwards: "/m/x/../y/" becomes
  // "/m/y/" and then "/m/y". The test is lexical only; links on the disk are not resolved.
  return SameText(CleanFolder(fs::path(A).lexically_normal().string()),
                  CleanFolder(fs::path(B).lexically_normal().string()));
}

TVXSimpleObject* ModelOf(TBasicElement* E) { return dynamic_cast<TVXSimpleObject*>(E); }

// A wrapped note that keeps the height its lines need at the width it is
// given (the pages of a tab widget lay out by size hints, not by the height
// a width needs).
class TWrappedNote : public QLabel {
 public:
  explicit TWrappedNote(QWidget* Parent) : QLabel(Parent) { setWordWrap(true); }

 protected:
  void resizeEvent(QResizeEvent* E) override {
    QLabel::resizeEvent(E);
    const int H = heightForWidth(width());
    // Setting the minimum height can cause another layout pass and so another resize. The
    // comparison ends that loop once the height fits, and the test for a positive height drops the
    // -1 of a label that has no such height.
    if (H > 0 && H != minimumHeight()) setMinimumHeight(H);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// TSubsystemsForm

TSubsystemsForm::TSubsystemsForm(QWidget* Owner) : TDataListForm(Owner) {
  ElementClass = [](TBasicElement* AOwner) { return new TSubsystem(AOwner); };
  NamePrefix = "SubS";
  auto* TypeRow = new QHBoxLayout;
  Label1 = new QLabel(U("Тип"), PanelData);
  Label1->setObjectName("Label1");
  cbSSType = new QComboBox(PanelData);
  cbSSType->setObjectName("cbSSType");
  TypeRow->addWidget(Label1);
  TypeRow->addWidget(cbSSType, 1);
  // The type row goes in at position 2 of the panel's vertical layout. With another layout class
  // the row is not inserted.
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout())) L->insertLayout(2, TypeRow);
  Label1->hide();
  cbSSType->hide();
  // Wheelsets are offered in railway-vehicle models only.
  TVXSimpleObject* Main =
      InputMainHooks.GetCurrentModel ? InputMainHooks.GetCurrentModel() : nullptr;
  // The hook's model goes first; the model of the current window serves when the hook is unset or
  // returns null.
  if (Main == nullptr && ModelWindow != nullptr) Main = ModelWindow->Model;
  std::bitset<4> Offered;
  Offered.set(SubsystemKind::Included).set(SubsystemKind::External);
  if (Main != nullptr && Main->ObjectType == 1) Offered.set(SubsystemKind::Wheelset);
  Offered.set(SubsystemKind::Suspension);
  SetOfferedTypes(Offered);
  // Runs for an element about to be deleted, so that the owner's links to its bodies are dropped
  // while those bodies still exist.
  SetDeletingHandler([this](TBasicElement* E, bool) { ReleaseSubsystem(E); });
  connect(cbSSType, &QComboBox::activated, this, [this] { cbSSTypeChange(); });
  // Adding and copying do more here than in the base.
  btnAdd->disconnect(this);
  // A connection the base made from the button to this form would otherwise run beside the new
  // one, and a single click would be handled twice.
  btnCopy->disconnect(this);
  connect(btnAdd, &QAbstractButton::clicked, this, [this] { btnAddClick(); });
  connect(btnCopy, &QAbstractButton::clicked, this, [this] { btnCopyClick(); });
}

TSubsystemsForm::~TSubsystemsForm() = default;

TSubsystem* TSubsystemsForm::Holder() const { return dynamic_cast<TSubsystem*>(CurrentData); }

// The kind is kept as item data because the position in the box depends on which kinds are
// offered. With kinds 0, 1 and 3 offered, kind 3 is item 2. Returns -1 for a kind that is not in
// the box.
int32_t TSubsystemsForm::ItemOfKind(int32_t Kind) const {
  for (int32_t i = 0; i < cbSSType->count(); ++i)
    if (cbSSType->itemData(i).toInt() == Kind) return i;
  return -1;
}

// Adds and removes only the items that differ, so the others stay in place. The count is compared
// as well as the set, because the set alone does not tell whether the box has been filled.
void TSubsystemsForm::SetOfferedTypes(std::bitset<4> Types) {
  if (Types == OfferedTypes && cbSSType->count() == int(Types.count())) return;
  const bool Was = Loading;
  Loading = true;
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t Item = ItemOfKind(k);
    if (Types[size_t(k)] && Item < 0) {
      // In kind order: before the first item of a higher kind.
      int32_t At = cbSSType->count();
      // With 0, 1 and 3 in the box, kind 2 finds the first higher kind at item 2 and is inserted
      // there. Without a higher kind it goes to the end.
      for (int32_t i = 0; i < cbSSType->count(); ++i)
        if (cbSSType->itemData(i).toInt() > k) {
          At = i;
          break;
        }
      cbSSType->insertItem(At, Q(TypeNamesSubsFrm()[size_t(k)]), k);
    } else if (!Types[size_t(k)] && Item >= 0) {
      cbSSType->removeItem(Item);
    }
  }
  OfferedTypes = Types;
  Loading = Was;
}

// Puts the box back to the holder's real kind after a refused or cancelled choice. By then the box
// already shows the new item while the holder is unchanged.
void TSubsystemsForm::RestoreTypeBox() {
  const bool Was = Loading;
  Loading = true;
  TSubsystem* H = Holder();
  cbSSType->setCurrentIndex(H != nullptr ? ItemOfKind(H->Kind) : -1);
  Loading = Was;
}

// Brings the box, the holder's object and the detail form in line with Kind. It can be called with
// the kind the holder already has: the object is then kept and only the form is created or
// reloaded.
void TSubsystemsForm::ShowType(int32_t Kind) {
  // The form of the former kind is closed before the holder's object can be replaced below, since
  // that form was loaded with the object.
  if (Kind != ShownType && ShownType < 128 && DetailForm != nullptr) {
    DetailForm->FormClose();
    DetailForm = nullptr;
  }
  const bool Changed = Kind != ShownType;
  ShownType = Kind;
  // A model may hold a kind that is not on offer, such as a wheelset in a model that is not a
  // railway vehicle. The kind is then added to the box, which could not show it otherwise. The
  // range test comes first because it guards the index into the bitset.
  if (Kind >= 0 && Kind < 4 && !OfferedTypes[size_t(Kind)]) {
    auto T = OfferedTypes;
    T.set(size_t(Kind));
    SetOfferedTypes(T);
  }
  {
    const bool Was = Loading;
    Loading = true;
    cbSSType->setCurrentIndex(ItemOfKind(Kind));
    Loading = Was;
  }
  TSubsystem* H = Holder();
  if (H == nullptr) return;
  if (H->Kind != Kind) {
    // The old object's bodies go: the model's links to them are let go first.
    if (H->Object) ReleaseSubsystem(H);
    H->SetKind(uint8_t(Kind));
  }
  if (Kind == SubsystemKind::None) return;
  // Moving between two sub-models of the same kind keeps the form and only loads the other object
  // into it. A new form is built when the kind changed or none is open.
  if (Changed || DetailForm == nullptr) {
    if (DetailForm != nullptr) {
      DetailForm->FormClose();
      DetailForm = nullptr;
    }
    // The detail form of each kind.
    if (Kind == SubsystemKind::Included || Kind == SubsystemKind::External)
      DetailForm = new TSingleSSForm(this);
    else if (Kind == SubsystemKind::Wheelset)
      DetailForm = new TRWForm(this);
    else if (Kind == SubsystemKind::Suspension)
      DetailForm = new TSuspensionCustomForm(this);
    if (DetailForm != nullptr) {
      DetailForm->ParentForm = this;
      // The form's PanelData is what gets embedded, not the form itself. ParentForm is set before
      // the first load, and btnConvertClick later uses it to find this list form.
      PanelForData->layout()->addWidget(DetailForm->PanelData);
    }
  }
  if (DetailForm != nullptr) {
    DetailForm->LoadQuietly(H->Object.get());
    DetailForm->HideData(false);
  }
}

void TSubsystemsForm::SetCurrentData(TBasicElement* Element) {
  TDataListForm::SetCurrentData(Element);
  TSubsystem* H = Holder();
  // Without a holder ShowType is not called, so ShownType keeps its value and only the label and
  // the box are hidden.
  if (H != nullptr) ShowType(H->Kind);
  Label1->setVisible(H != nullptr);
  cbSSType->setVisible(H != nullptr);
}

void TSubsystemsForm::UpdateOwner() {
  if (ModelWindow == nullptr || ModelWindow->Model == nullptr) return;
  ModelWindow->Model->UpdateLists(true);
  ModelWindow->Model->UpdatePlacement();
}

// Applies the kind picked by the user. For a model folder the steps are: ask, check, replace the
// object, load, record the source, take over the name. Each refusal returns before SetKind, so the
// holder keeps its object and only the box is restored.
void TSubsystemsForm::cbSSTypeChange() {
  TSubsystem* H = Holder();
  const int32_t Item = cbSSType->currentIndex();
  if (H == nullptr || Loading || Item < 0) return;
  const int32_t Kind = cbSSType->itemData(Item).toInt();
  auto* Owner = ModelOf(H->Owner);
  if (Kind == SubsystemKind::Included || Kind == SubsystemKind::External) {
    // Folder goes in as the starting folder and comes back as the chosen one. An unset hook counts
    // as a cancelled dialog.
    std::string Folder = UserModelsFolder();
    if (!SubsystemFormHooks.ChooseModelFolder || !SubsystemFormHooks.ChooseModelFolder(Folder)) {
      RestoreTypeBox();
      return;
    }
    // A trailing separator would spoil the split below: "/lib/car/" has an empty filename() and
    // the parent "/lib/car". Once cleaned it gives the name "car" and the parent "/lib".
    Folder = CleanFolder(Folder);
    const fs::path Path(Folder);
    const std::string Name = Path.filename().string(), Parent = Path.parent_path().string();
    if (H->Kind == SubsystemKind::External) {
      // A model open in a window of its own cannot be taken in.
      for (TVXObject* O : OpenModels)
        if (O != nullptr && SameFolder(O->GetPath(), Folder)) {
          ShowMessageBox(FormatText(LoadString(787), {Folder}), mtError, TMsgDlgButtons{mbOK});
          RestoreTypeBox();
          return;
        }
      // Another library folder with a sub-model of that name would make the
      // name ambiguous.
      for (const std::string& L : LibraryFolders) {
        // The search stops at the chosen parent itself, so only library folders listed before it
        // are tested. If the parent is not in the list, the whole list is.
        if (SameFolder(L, Parent)) break;
        // With an error code is_directory returns false for an unreadable path instead of
        // throwing, so a library folder that has vanished is passed over.
        std::error_code Ec;
        if (fs::is_directory(fs::path(L) / Name, Ec)) {
          ShowMessageBox(FormatText(LoadString(788), {Name, L, L}), mtError, TMsgDlgButtons{mbOK});
          RestoreTypeBox();
          return;
        }
      }
    }
    // This must come before SetKind: the bodies are read from the old object, which SetKind
    // replaces.
    if (H->Object) ReleaseSubsystem(H);
    H->SetKind(uint8_t(Kind));
    TVXSimpleObject* M = H->AnyModel();
    if (M == nullptr) return;
    // Both globals describe the model being edited. They are saved and put back around Load, so
    // that loading a sub-model cannot leave its own name and folder in them.
    const std::string SavedName = CurrentModelName, SavedFolder = ModelsFolder;
    M->Load(Path);
    CurrentModelName = SavedName;
    ModelsFolder = SavedFolder;
    // An external model is found again by these two parts, which ShowExternalState joins: Dir
    // "/lib" and FolderName "car" are shown as "/lib/car".
    if (auto* MS = H->ModelObject(); MS != nullptr && Kind == SubsystemKind::External) {
      MS->FolderName = Name;
      MS->Dir = Parent;
    }
    M->UpdateLists(true);
    M->UpdatePlacement();
    // The loaded model keeps its folder's name; a model object answers to
    // its holder's name, so the name is taken from the object's own field.
    const std::string Loaded = M->Name;
    // The parent joins the library folders once. SameFolder does the comparison, so another
    // spelling such as "/lib/" does not add a second entry.
    if (Kind == SubsystemKind::External &&
        std::none_of(LibraryFolders.begin(), LibraryFolders.end(),
                     [&](const std::string& L) { return SameFolder(L, Parent); }))
      LibraryFolders.push_back(Parent);
    // The holder takes that name as if it were typed: checked against the
    // other sub-models' names, and the tree and the tab follow it.
    edName->setText(Q(TrimText(Loaded).empty() ? H->GetName() : Loaded));
    edNameChange();
    UpdateOwner();
    EnterText.clear();
    edNameExit();
    if (Owner != nullptr) M->SetSize(Owner->Size);
  } else if (Kind == SubsystemKind::Wheelset) {
    H->SetKind(SubsystemKind::Wheelset);
    if (auto* W = dynamic_cast<TRailWheelNew*>(H->Object.get())) {
      // The full design brings the bodies and joints of a wheelset; its
      // rotating body carries the simple standard picture.
      SetWheelsetType(W, 1);
      W->SetGraphicKind(WheelsetPicture::Simple);
    }
  } else if (Kind == SubsystemKind::Suspension) {
    H->SetKind(SubsystemKind::Suspension);
    // A new suspension takes the first design of its list, so that its
    // picture, points and attachments show at once.
    if (auto* S = dynamic_cast<TVehicleSuspension*>(H->Object.get());
        S != nullptr && S->SuspType != SuspensionType::DoubleWishbone &&
        S->SuspType != SuspensionType::LiveAxle4Link)
      LoadSuspensionDesign(S, SuspensionType::DoubleWishbone);
  }
  if (ModelWindow != nullptr) ModelWindow->RepaintModelView();
  SetModified(true);
  // The holder already has its new kind here, so ShowType does not replace the object again. It
  // swaps the detail form, or reloads the open one when the same kind was picked once more.
  ShowType(H->Kind);
}

// Drops the links of the owner model to the bodies of a sub-model that is about to go. The
// sub-model's lists are refreshed first so that AllBodies is current, and both models are
// refreshed afterwards. Nothing happens if the holder has no model or its owner is not a model.
void TSubsystemsForm::ReleaseSubsystem(TBasicElement* Element) {
  auto* H = dynamic_cast<TSubsystem*>(Element);
  TVXSimpleObject* M = H != nullptr ? H->AnyModel() : nullptr;
  auto* Owner = H != nullptr ? ModelOf(H->Owner) : nullptr;
  if (M == nullptr || Owner == nullptr) return;
  M->UpdateLists(false);
  // The loop below works on a copy, so it does not depend on AllBodies staying the same while
  // bodies are detached. The list holds untyped pointers, which go back through TBasicElement
  // before the cast down to TBody.
  std::vector<TBody*> Bodies;
  for (void* P : M->AllBodies)
    Bodies.push_back(static_cast<TBody*>(static_cast<TBasicElement*>(P)));
  for (TBody* B : Bodies) DetachBody(Owner, B);
  M->UpdateLists(false);
  Owner->UpdateLists(false);
}

void TSubsystemsForm::edNameExit() {
  TDataListForm::edNameExit();
  // The base form settles the holder's name first, then the object inside is given the same one.
  // In the other order the object would take the name from before the edit.
  if (TSubsystem* H = Holder(); H != nullptr && H->Object) H->Object->SetName(H->GetName());
}

void TSubsystemsForm::RefreshIdentifierPane() {
  if (ModelWindow != nullptr && SubsystemFormHooks.RefreshIdentifiers)
    SubsystemFormHooks.RefreshIdentifiers(ModelWindow);
}

void TSubsystemsForm::btnAddClick() {
  TDataListForm::btnAddClick();
  Label1->setVisible(Holder() != nullptr);
  cbSSType->setVisible(Holder() != nullptr);
  RefreshIdentifierPane();
}

void TSubsystemsForm::btnDeleteClick() {
  // The base deletes first, so the count below is that of the remaining elements. After the last
  // one no holder is left to show, and the form, the box and the label are taken away here.
  TDataListForm::btnDeleteClick();
  if (Elements == nullptr || Elements->Count() == 0) {
    if (DetailForm != nullptr) {
      DetailForm->FormClose();
      DetailForm = nullptr;
    }
    ShowType(SubsystemKind::None);
    Label1->hide();
    cbSSType->hide();
  }
  RefreshIdentifierPane();
}

// The copy brings bodies and joints of its own, so the lists are rebuilt first, then placement and
// joint transforms are computed from them, and the view is repainted last.
void TSubsystemsForm::btnCopyClick() {
  TDataListForm::btnCopyClick();
  if (ModelWindow == nullptr || ModelWindow->Model == nullptr) return;
  TVXSimpleObject* M = ModelWindow->Model;
  M->UpdateLists(true);
  M->UpdatePlacement();
  M->UpdateJointTransforms(nullptr);
  if (ModelWindow != nullptr) ModelWindow->RepaintModelView();
  RefreshIdentifierPane();
}

// Loads the open detail form again from the holder's object, for callers that changed the object
// outside the form. The form itself is kept.
void TSubsystemsForm::ReloadDetail() {
  if (TSubsystem* H = Holder(); H != nullptr && DetailForm != nullptr)
    DetailForm->LoadQuietly(H->Object.get());
}

// ---------------------------------------------------------------------------
// TSingleSSForm

TSingleSSForm::TSingleSSForm(QWidget* Owner) : TDataForm(Owner) {
  auto* Top = new QVBoxLayout(PanelData);
  Top->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(PanelData);
  Top->addWidget(PageControl1);

  // General page: identifier, scene, opening and the external source.
  TabSheet1 = new QWidget;
  auto* L1 = new QVBoxLayout(TabSheet1);
  auto* IdentRow = new QFormLayout;
  edSSIdent = new QLineEdit(TabSheet1);
  edSSIdent->setObjectName("edSSIdent");
  BindEdit(edSSIdent, TEditKind::FunctionName);
  IdentRow->addRow(U("Идентификатор"), edSSIdent);
  L1->addLayout(IdentRow);
  chkSceneImage = new QCheckBox(U("Показывать сцену"), TabSheet1);
  L1->addWidget(chkSceneImage);
  Panel1 = new QWidget(TabSheet1);
  auto* P1 = new QHBoxLayout(Panel1);
  P1->setContentsMargins(0, 0, 0, 0);
  btnOpenInWizard = new QPushButton(U("Редактировать"), Panel1);
  P1->addWidget(btnOpenInWizard);
  P1->addStretch(1);
  L1->addWidget(Panel1);
  lbDataOK = new QLabel(TabSheet1);
  lbParentName = new QLabel(U("Папка модели"), TabSheet1);
  edParentName = new QLineEdit(TabSheet1);
  edParentName->setReadOnly(true);
  btnConvert = new QPushButton(U("Преобразовать во включенную"), TabSheet1);
  for (QWidget* W :
       std::initializer_list<QWidget*>{lbDataOK, lbParentName, edParentName, btnConvert}) {
    // These four belong to an external sub-model and start hidden; ShowExternalState shows them
    // according to the holder's kind.
    L1->addWidget(W);
    W->hide();
  }
  L1->addStretch(1);
  PageControl1->addTab(TabSheet1, U("Общие"));

  // Placement: a shift, up to three rotations and a second shift.
  TabSheet2 = new QWidget;
  auto* L2 = new QVBoxLayout(TabSheet2);
  // Builds a group of three expression edits with consecutive tags, which edConstExprExit turns
  // back into an index. With FirstTag 4 and suffix "2", the second edit is edTranslY2 with tag 5
  // and belongs to Shift2Text[1].
  auto MakeShift = [this](const QString& Title, int32_t FirstTag, TVxEdit** X, TVxEdit** Y,
                          TVxEdit** Z, const char* Suffix) {
    auto* G = new QGroupBox(Title, TabSheet2);
    auto* F = new QFormLayout(G);
    TVxEdit** T[] = {X, Y, Z};
    for (int32_t k = 0; k < 3; ++k) {
      auto* E = new TVxEdit(G);
      E->setObjectName(QString("edTransl%1%2").arg(QChar('X' + k)).arg(Suffix));
      E->SetExpressionType(etConstant);
      E->setProperty("Tag", FirstTag + k);
      BindEdit(E, TEditKind::Const);
      F->addRow(QString(QChar('x' + k)), E);
      *T[k] = E;
    }
    return G;
  };
  gbShift = MakeShift(U("Сдвиг"), 1, &edTranslX, &edTranslY, &edTranslZ, "");
  L2->addWidget(gbShift);
  gbRotation = new QGroupBox(U("Поворот"), TabSheet2);
  auto* RL = new QFormLayout(gbRotation);
  for (int32_t k = 0; k < 3; ++k) {
    auto* Row = new QHBoxLayout;
    cbRot[size_t(k)] = new QComboBox(gbRotation);
    cbRot[size_t(k)]->addItems({"X", "Y", "Z"});
    // The axis box and the angle of a row share the tag 1 to 3, one more than their index in
    // PlaceAxis and PlaceAngle.
    cbRot[size_t(k)]->setProperty("Tag", k + 1);
    seAngle[size_t(k)] = new QDoubleSpinBox(gbRotation);
    seAngle[size_t(k)]->setRange(-360, 360);
    // A spin box of this class rounds what it is given to its decimals, two by default. With two,
    // an angle of 12.3456 would become 12.35 merely by being shown.
    seAngle[size_t(k)]->setDecimals(6);
    seAngle[size_t(k)]->setSingleStep(5);
    seAngle[size_t(k)]->setProperty("Tag", k + 1);
    BindSpinEdit(seAngle[size_t(k)]);
    Row->addWidget(cbRot[size_t(k)]);
    Row->addWidget(seAngle[size_t(k)], 1);
    RL->addRow(QString::number(k + 1), Row);
    QComboBox* C = cbRot[size_t(k)];
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the form does not trigger the handler.
    connect(C, &QComboBox::activated, this, [this, C] { cbRot1Change(C); });
  }
  L2->addWidget(gbRotation);
  gbTranslation2 =
      MakeShift(U("Сдвиг после поворотов"), 4, &edTranslX2, &edTranslY2, &edTranslZ2, "2");
  L2->addWidget(gbTranslation2);
  L2->addStretch(1);
  PageControl1->addTab(TabSheet2, U("Положение"));
  PageControl1->setCurrentIndex(0);

  connect(chkSceneImage, &QCheckBox::clicked, this, [this] { chkSceneImageClick(); });
  connect(btnOpenInWizard, &QPushButton::clicked, this, [this] { btnSeparateOpenClick(); });
  connect(btnConvert, &QPushButton::clicked, this, [this] { btnConvertClick(); });
}

// Null when the object is not a TMBSSubsystem; the scene and external-source controls then have
// nothing to act on.
TMBSSubsystem* TSingleSSForm::Subsystem() const {
  return dynamic_cast<TMBSSubsystem*>(CurrentData);
}

// The form is given the inner object, not the list element, so the holder is reached through the
// object's back pointer.
TSubsystem* TSingleSSForm::Holder() const {
  TVXSimpleObject* S = ModelOf(CurrentData);
  return S != nullptr ? dynamic_cast<TSubsystem*>(S->Holder) : nullptr;
}

void TSingleSSForm::SetCurrentData(TBasicElement* Element) {
  TDataForm::SetCurrentData(Element);
  TVXSimpleObject* S = ModelOf(CurrentData);
  if (S == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  chkSceneImage->setEnabled(S->SceneIndex >= 0);
  TVxEdit* T[] = {edTranslX, edTranslY, edTranslZ, edTranslX2, edTranslY2, edTranslZ2};
  for (size_t k = 0; k < 3; ++k) {
    T[k]->setText(Q(S->Shift1Text[k]));
    T[k + 3]->setText(Q(S->Shift2Text[k]));
  }
  if (auto* MS = Subsystem()) chkSceneImage->setChecked(MS->SceneVisible);
  for (size_t k = 0; k < 3; ++k) {
    // Axes are stored as 1 to 3 and the box counts from 0, so axis 3 selects item 2, "Z".
    // cbRot1Change adds the one back.
    cbRot[k]->setCurrentIndex(S->PlaceAxis[k] - 1);
    seAngle[k]->setValue(S->PlaceAngle[k]);
  }
  // An empty identifier is first filled from the name. The edit then reads DirName back instead of
  // using the name, because SetDirName may store a different text to keep identifiers unique.
  if (TrimText(S->DirName).empty()) S->SetDirName(S->GetName());
  edSSIdent->setText(Q(S->DirName));
  ShowExternalState();
  Loading = Was;
}

void TSingleSSForm::ShowExternalState() {
  TSubsystem* H = Holder();
  TMBSSubsystem* S = Subsystem();
  const bool External = H != nullptr && S != nullptr && H->Kind == SubsystemKind::External;
  btnConvert->setVisible(External);
  lbDataOK->setVisible(External);
  lbParentName->setVisible(External);
  edParentName->setVisible(External);
  Panel1->setVisible(!External);
  if (!External) return;
  // Only the Verified flag is wanted here. The messages of the check go into a local list and are
  // dropped.
  TErrorLines Scratch;
  S->Verify(Scratch, S->GetName(), S);
  lbDataOK->setText(Q(FormatText(LoadString(774), {LoadString(S->Verified ? 109 : 110)})));
  // A sub-model without a recorded folder name falls back to its identifier as the last part of
  // the path.
  const std::string Source = S->Dir + "/" + (S->FolderName.empty() ? S->DirName : S->FolderName);
  edParentName->setText(Q(Source));
  edParentName->setToolTip(Q(Source));
}

void TSingleSSForm::RefreshOwner() {
  TVXSimpleObject* S = ModelOf(CurrentData);
  if (S == nullptr) return;
  // The sub-model's own placement is computed before the owner is refreshed, as the owner shows
  // its parts where that placement puts them.
  S->UpdatePlacement();
  if (auto* O = ModelOf(S->Owner)) O->Refresh();
}

void TSingleSSForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  TVXSimpleObject* S = ModelOf(CurrentData);
  if (E == nullptr) return;
  const std::string T = E->text().toStdString();
  // The expression is checked before the test for changes, so an invalid text is rejected even if
  // it was already there on entry.
  if (!CheckEditExpression(T, E->ExpressionType(), Model)) {
    RejectEdit(E);
    return;
  }
  if (Loading || S == nullptr || T == EnterText) return;
  const int32_t Tag = E->property("Tag").toInt();
  if (Tag >= 1 && Tag <= 3)
    S->Shift1Text[size_t(Tag - 1)] = T;
  else if (Tag >= 4 && Tag <= 6)
    S->Shift2Text[size_t(Tag - 4)] = T;
  else
    return;
  // The accepted text becomes the new reference, so leaving the edit again without a change does
  // nothing.
  EnterText = T;
  RefreshOwner();
  SetModified(true);
}

void TSingleSSForm::SpinEditChanged(QObject* Sender) {
  auto* E = dynamic_cast<QDoubleSpinBox*>(Sender);
  TVXSimpleObject* S = ModelOf(CurrentData);
  if (E == nullptr || S == nullptr || Loading || !SpinCommit(E)) return;
  const int32_t Tag = E->property("Tag").toInt();
  // An unchanged angle ends here, which spares a refresh of the owner and a false modified mark.
  if (Tag < 1 || Tag > 3 || S->PlaceAngle[size_t(Tag - 1)] == E->value()) return;
  S->PlaceAngle[size_t(Tag - 1)] = E->value();
  RefreshOwner();
  SetModified(true);
}

void TSingleSSForm::cbRot1Change(QObject* Sender) {
  auto* C = dynamic_cast<QComboBox*>(Sender);
  TVXSimpleObject* S = ModelOf(CurrentData);
  if (C == nullptr || S == nullptr || Loading) return;
  const int32_t Tag = C->property("Tag").toInt();
  if (Tag < 1 || Tag > 3) return;
  S->PlaceAxis[size_t(Tag - 1)] = C->currentIndex() + 1;
  S->UpdatePlacement();
  SetModified(true);
}

void TSingleSSForm::chkSceneImageClick() {
  TMBSSubsystem* S = Subsystem();
  if (S == nullptr || Loading) return;
  S->SceneVisible = chkSceneImage->isChecked();
  SetModified(true);
}

void TSingleSSForm::edFunctionNameExit(QObject* Sender) {
  TVXSimpleObject* S = ModelOf(CurrentData);
  const std::string Typed = TrimText(edSSIdent->text().toStdString());
  // Only a well-formed identifier that is not a reserved word is handled here; other text and
  // other senders go to the base handler.
  if (Sender != edSSIdent || !IsIdentifierText(Typed) || IsReservedWord(Typed)) {
    TDataForm::edFunctionNameExit(Sender);
    return;
  }
  if (S == nullptr || Loading || Typed == S->DirName) return;
  S->SetDirName(Typed);
  // SetDirName may decline the typed text, so the stored value is compared with it. On a
  // difference the edit goes back to what the model really holds.
  if (S->DirName != Typed) {
    // The model kept the identifiers of its sub-models unique.
    ShowMessageBox(FormatText(LoadString(775), {Typed}), mtError, TMsgDlgButtons{mbOK});
    edSSIdent->setText(Q(S->DirName));
  }
  SetModified(true);
}

void TSingleSSForm::btnSeparateOpenClick() {
  if (TSubsystem* H = Holder(); H != nullptr && SubsystemFormHooks.OpenSeparate)
    SubsystemFormHooks.OpenSeparate(H);
}

void TSingleSSForm::btnConvertClick() {
  TSubsystem* H = Holder();
  TVXSimpleObject* S = ModelOf(CurrentData);
  if (H == nullptr || S == nullptr || H->Kind != SubsystemKind::External) return;
  // The loaded model stays: only the kind changes.
  H->Kind = SubsystemKind::Included;
  // An included model has no source folder to refer to, so the recorded folder name is dropped.
  if (auto* MS = Subsystem()) MS->FolderName.clear();
  lbParentName->hide();
  edParentName->hide();
  if (auto* O = ModelOf(H->Owner)) {
    O->UpdateLists(true);
    O->UpdateJointTransforms(nullptr);
    O->SetChanged(true);
  }
  if (ModelWindow != nullptr) ModelWindow->RepaintModelView();
  // This has to come before the list form is called. The holder's kind now differs from the one
  // shown there, so ShowType closes this very form, and nothing of it should be used after that
  // call.
  SetModified(true);
  // The list form shows the holder again, with the form of its new kind.
  if (auto* L = dynamic_cast<TSubsystemsForm*>(ParentForm)) L->SetCurrentData(H);
}

// ---------------------------------------------------------------------------
// TRWForm

TRWForm::TRWForm(QWidget* Owner) : TSingleSSForm(Owner) {
  // Adds the wheelset page in front of the two inherited pages and hides the inherited controls
  // that do not apply. The page must exist before data are loaded, as SetCurrentData fills both
  // parts.
  tsWheelset = new QWidget;
  auto* L = new QVBoxLayout(tsWheelset);
  auto* Inertia = new QGroupBox(U("Инерция"), tsWheelset);
  auto* IL = new QFormLayout(Inertia);
  TVxEdit** I[] = {&edMass, &edIX, &edIy, &edAddedMass};
  const char* ILabels[] = {"m", "Ixx", "Iyy"};
  for (int32_t k = 0; k < 4; ++k) {
    auto* E = new TVxEdit(Inertia);
    // The inertia values are read from the wheelset's bodies and are for display only.
    E->setReadOnly(true);
    E->setProperty("Tag", k + 1);
    IL->addRow(k < 3 ? QString(ILabels[k]) : U("Присоед. масса"), E);
    *I[k] = E;
  }
  L->addWidget(Inertia);
  auto* Geometry = new QGroupBox(U("Геометрия"), tsWheelset);
  auto* GL = new QFormLayout(Geometry);
  // Makes a numeric edit whose tag selects the case in edNumericExprExit: 1 to 3 are wheel radius,
  // half base and axle length, 4 and 5 the gear's radius and position.
  auto Number = [this](QWidget* Parent, int32_t Tag, const char* Name) {
    auto* E = new QLineEdit(Parent);
    E->setObjectName(Name);
    E->setProperty("Tag", Tag);
    BindEdit(E, TEditKind::Numeric);
    return E;
  };
  edWRadius = Number(Geometry, 1, "edWRadius");
  edWBase = Number(Geometry, 2, "edWBase");
  edAxleLength = Number(Geometry, 3, "edAxleLength");
  GL->addRow(U("Радиус колеса"), edWRadius);
  GL->addRow(U("Полубаза"), edWBase);
  GL->addRow(U("Длина оси"), edAxleLength);
  L->addWidget(Geometry);
  auto* Gear = new QGroupBox(U("Зубчатое колесо"), tsWheelset);
  auto* RL = new QFormLayout(Gear);
  chkGear = new QCheckBox(U("Есть"), Gear);
  chkDoubleGear = new QCheckBox(U("С двух сторон"), Gear);
  edGearRadius = Number(Gear, 4, "edGearRadius");
  edGearPosition = Number(Gear, 5, "edGearPosition");
  RL->addRow(chkGear);
  RL->addRow(chkDoubleGear);
  RL->addRow(U("Радиус"), edGearRadius);
  RL->addRow(U("Положение"), edGearPosition);
  L->addWidget(Gear);
  auto* GO = new QGroupBox(U("Изображение"), tsWheelset);
  auto* OL = new QVBoxLayout(GO);
  auto* Kinds = new QHBoxLayout;
  // The position in the array is the GraphicKind. Radio buttons exclude each other within one
  // parent, so this pair and the type pair below need separate group boxes.
  rgGO = {new QRadioButton(U("Простое"), GO), new QRadioButton(U("Сложное"), GO)};
  for (QRadioButton* B : rgGO) Kinds->addWidget(B);
  OL->addLayout(Kinds);
  lbPictureNote = new TWrappedNote(GO);
  lbPictureNote->setObjectName("lbPictureNote");
  lbPictureNote->hide();
  OL->addWidget(lbPictureNote);
  L->addWidget(GO);
  auto* WType = new QGroupBox(tsWheelset);
  auto* WL = new QHBoxLayout(WType);
  rgWType = {new QRadioButton(U("5 координат"), WType), new QRadioButton(U("6 координат"), WType)};
  for (QRadioButton* B : rgWType) WL->addWidget(B);
  WType->hide();
  L->addWidget(WType);
  L->addStretch(1);
  PageControl1->insertTab(0, tsWheelset, U("Колесная пара"));
  // A tab inserted in front leaves the formerly current page selected, so the new one is selected
  // explicitly.
  PageControl1->setCurrentIndex(0);
  // Only the shift along x places a wheelset.
  chkSceneImage->hide();
  edTranslY->setEnabled(false);
  edTranslZ->setEnabled(false);
  gbRotation->hide();
  gbTranslation2->hide();

  connect(chkGear, &QCheckBox::clicked, this, [this] { chkGearClick(); });
  connect(chkDoubleGear, &QCheckBox::clicked, this, [this] { chkDoubleGearClick(); });
  for (QRadioButton* B : rgGO) connect(B, &QRadioButton::clicked, this, [this] { rgGOClick(); });
  for (QRadioButton* B : rgWType)
    connect(B, &QRadioButton::clicked, this, [this] { rgWTypeClick(); });
}

TRailWheelNew* TRWForm::Wheelset() const { return dynamic_cast<TRailWheelNew*>(CurrentData); }

// Enables the controls by what the picture can take. The picture kind needs a body that carries
// the picture; axle length and gear need a standard picture. The reason for a disabled control
// goes into its tooltip and into the note under the buttons.
void TRWForm::EnablePictureControls() {
  TRailWheelNew* W = Wheelset();
  if (W == nullptr) return;
  // A picture written in the wheelset's description has neither the body
  // nor the parts these controls act on: they would change nothing.
  const bool Carried = W->PictureBody() != nullptr;
  const bool Standard = W->HasStandardPicture();
  const std::string KindNote =
      Carried ? std::string() : LoadString(W->WheelsetType != 0 ? 92900 : 92902);
  const std::string PartNote = Standard ? std::string() : LoadString(92901);
  const auto Enable = [](QWidget* C, bool On, const std::string& Why) {
    C->setEnabled(On);
    C->setToolTip(Q(Why));
    // The row's label is greyed together with its field. Radio buttons sit in a group without a
    // form layout, and the check boxes span their row without a label, so neither has one to
    // change.
    if (auto* F = qobject_cast<QFormLayout*>(C->parentWidget()->layout()))
      if (QWidget* Label = F->labelForField(C)) Label->setEnabled(On);
  };
  for (QRadioButton* B : rgGO) Enable(B, Carried, KindNote);
  Enable(edAxleLength, Standard, PartNote);
  Enable(chkGear, Standard, PartNote);
  // This reads the check box and not the wheelset, so the box must be up to date before the call.
  // With the gear merely switched off the three controls are disabled without a reason, since
  // PartNote is then empty.
  const bool On = Standard && chkGear->isChecked();
  for (QWidget* C : std::initializer_list<QWidget*>{chkDoubleGear, edGearRadius, edGearPosition})
    Enable(C, On, PartNote);
  std::string Note = KindNote;
  // The line break is put in only between two notes, so a single note does not start with an empty
  // line.
  if (!PartNote.empty()) Note += (Note.empty() ? "" : "\n") + PartNote;
  lbPictureNote->setText(Q(Note));
  lbPictureNote->setVisible(!Note.empty());
}

void TRWForm::SetCurrentData(TBasicElement* Element) {
  TSingleSSForm::SetCurrentData(Element);
  TRailWheelNew* W = Wheelset();
  if (W == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  TSubsystem* H = Holder();
  // The wheelset follows the name of its holder. The owner's lists are rebuilt when it changes, so
  // that they do not keep the old name.
  if (H != nullptr && W->GetName() != H->GetName()) {
    W->SetName(H->GetName());
    if (auto* O = ModelOf(H->Owner)) O->UpdateLists(true);
  }
  // Null for an index past the end or for an element that is not a body; the edits concerned are
  // then left as they are.
  auto BodyAt = [W](int32_t I) {
    return I < W->Bodies.Count() ? dynamic_cast<TBody*>(W->Bodies.Element(I)) : nullptr;
  };
  // Shows the expression in the edit and its value in the tooltip: "2*600" with the hint name "m"
  // gives "m=1200". An empty text counts as 0 and is not evaluated.
  auto Show = [W](TVxEdit* E, const std::string& Text, const std::string& HintName) {
    E->setText(Q(Text));
    const double V = Text.empty() ? 0 : double(W->EvaluateText(Text));
    E->setToolTip(Q((HintName.empty() ? std::string() : HintName + "=") + FormatGeneral(V, 6)));
  };
  TBody* First = BodyAt(0);
  // Type 0 has one body that supplies all the values. For another type the first body gives mass,
  // Ixx and added mass, and the second gives Iyy.
  TBody* Second = W->WheelsetType != 0 ? BodyAt(1) : First;
  const std::string Inertia = FormatText(LoadString(135), {""});
  if (First != nullptr && First->BodyData) {
    Show(edMass, First->BodyData->m, LoadString(776));
    Show(edIX, First->BodyData->ixx, Inertia);
    const auto& AM = First->BodyData->am;
    Show(edAddedMass, AM ? (*AM)[2][2] : std::string(), "");
  }
  if (Second != nullptr && Second->BodyData) Show(edIy, Second->BodyData->iyy, Inertia);
  if (W->WheelsetType == 0 || W->WheelsetType == 1)
    rgWType[size_t(W->WheelsetType)]->setChecked(true);
  edWRadius->setText(Q(FormatGeneral(W->GetWheelRadius(), 6)));
  edWBase->setText(Q(FormatGeneral(W->GetHalfBase(), 6)));
  edAxleLength->setText(Q(FormatGeneral(W->GetAxleLength(), 6)));
  if (W->GraphicKind == 0 || W->GraphicKind == 1) rgGO[size_t(W->GraphicKind)]->setChecked(true);
  chkGear->setChecked(W->HasItem4());
  chkDoubleGear->setChecked(W->HasItems4and5());
  edGearRadius->setText(Q(FormatGeneral(W->PartRadius, 6)));
  edGearPosition->setText(Q(FormatGeneral(W->PartPosition, 6)));
  // Comes after the check boxes are set, because it reads chkGear to decide on the gear controls.
  EnablePictureControls();
  Loading = Was;
}

void TRWForm::edNumericExprExit(QObject* Sender) {
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  TRailWheelNew* W = Wheelset();
  if (E == nullptr || W == nullptr || Loading) return;
  const std::string T = E->text().toStdString();
  // The edits show values cut to six digits. Skipping an unchanged text keeps a stored 0.4751234
  // from being replaced by the displayed 0.475123 when the user only passes through.
  if (T == EnterText) return;
  int32_t Err = 0;
  const double V = ReadFloat(TrimText(T), Err);
  if (Err != 0) {
    ShowMessageBox(FormatText(LoadString(286), {T}), mtError, TMsgDlgButtons{mbOK});
    RejectEdit(E);
    return;
  }
  EnterText = T;
  // Each case compares the number with the current one first, so retyping 0.5 as 0.50 neither
  // calls the setter nor marks the model modified.
  bool Changed = false;
  switch (E->property("Tag").toInt()) {
    case 1:
      Changed = V != W->WheelRadius;
      if (Changed) W->SetWheelRadius(V);
      break;
    case 2:
      Changed = V != W->HalfBase;
      if (Changed) W->SetHalfBase(V);
      break;
    case 3:
      Changed = V != W->GetAxleLength();
      if (Changed) W->SetPictureWidth(V);
      break;
    case 4:
      Changed = V != W->PartRadius;
      if (Changed) W->SetPartRadius(V);
      break;
    case 5:
      Changed = V != W->PartPosition;
      if (Changed) W->UpdatePictureParts(V);
      break;
    default:
      break;
  }
  if (Changed) SetModified(true);
}

void TRWForm::chkGearClick() {
  TRailWheelNew* W = Wheelset();
  if (W == nullptr || Loading || chkGear->isChecked() == W->HasItem4()) return;
  W->ShowPictureParts(chkGear->isChecked());
  // The second gear, radius and position depend on the first gear, so their state is renewed after
  // the switch.
  EnablePictureControls();
  SetModified(true);
}

void TRWForm::chkDoubleGearClick() {
  TRailWheelNew* W = Wheelset();
  if (W == nullptr || Loading || chkDoubleGear->isChecked() == W->HasItems4and5()) return;
  W->UpdatePicture(chkDoubleGear->isChecked());
  SetModified(true);
}

void TRWForm::rgGOClick() {
  TRailWheelNew* W = Wheelset();
  if (W == nullptr || Loading) return;
  const int32_t Kind = rgGO[1]->isChecked() ? 1 : 0;
  if (Kind == W->GraphicKind) return;
  // The setter can fail, and the clicked button is already checked by then. The old kind is read
  // back from the wheelset, and the early return leaves the model unmodified.
  if (!W->SetGraphicKind(Kind)) {
    // The picture file is missing (reported): the choice goes back.
    const bool Was = Loading;
    Loading = true;
    if (W->GraphicKind == 0 || W->GraphicKind == 1) rgGO[size_t(W->GraphicKind)]->setChecked(true);
    Loading = Was;
    return;
  }
  // A standard picture now carries the parts the other controls act on.
  EnablePictureControls();
  SetModified(true);
}

void TRWForm::rgWTypeClick() {
  TRailWheelNew* W = Wheelset();
  if (W == nullptr || Loading) return;
  // The button's position is the type number, the same mapping SetCurrentData uses to check the
  // button.
  const int32_t Type = rgWType[1]->isChecked() ? 1 : 0;
  if (Type == W->WheelsetType) return;
  W->WheelsetType = Type;
  SetModified(true);
}
