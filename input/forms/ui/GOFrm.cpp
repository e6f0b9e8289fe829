/*
 * Edits the graphic objects of a model: their placement by two shifts and three turns, their
 * elements through a nested editor, and their exchange with files. SetCurrentData carries an
 * object into the widgets with Loading raised and hands it to the nested editor; changes are
 * reported through SetModified, which updates the geometry first. The nested editor also serves as
 * the base's DetailForm and goes with the last object, so ElementEditor may be null and UpdateList
 * makes it again. Turn axes are stored as 1 to 3, with 0 for none, while combo indexes start at 0.
 */
#include "input/forms/ui/GOFrm.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/forms/ui/Geform.h"
#include "input/forms/ui/InpWizrd.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"

namespace fs = std::filesystem;

namespace {

// The installation's folder of graphic-object files.
std::string GraphFolder() { return (fs::path(InstallRoot) / "bin" / "graph").string(); }

}  // namespace

TGOForm::TGOForm(QWidget* Owner) : TDataListForm(Owner) {
  NamePrefix = "GO";
  ElementClass = [](TBasicElement* AOwner) { return new TInpGraphicObject(AOwner); };
  edName->setToolTip(U("Имя графического объекта"));
  auto* Files = new QHBoxLayout;
  btnOpen = new QToolButton(PanelData);
  btnOpen->setObjectName("btnOpen");
  btnOpen->setText(U("Открыть..."));
  btnOpen->setToolTip(U("Прочитать графический объект из файла"));
  btnSave = new QToolButton(PanelData);
  btnSave->setObjectName("btnSave");
  btnSave->setText(U("Сохранить..."));
  btnSave->setToolTip(U("Сохранить текущий графический объект"));
  btnOpen->hide();
  btnSave->hide();
  Files->addWidget(btnOpen);
  Files->addWidget(btnSave);
  Files->addStretch(1);
  PageControl1 = new QTabWidget(PanelData);
  PageControl1->setObjectName("PageControl1");
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout())) {
    L->insertLayout(2, Files);
    L->insertWidget(3, PageControl1, 1);
  }
  PanelForGE = new QWidget;
  new QVBoxLayout(PanelForGE);
  PanelForGE->layout()->setContentsMargins(0, 0, 0, 0);
  PageControl1->addTab(PanelForGE, U("Описание"));

  tsPlacement = new QWidget;
  QGroupBox* Turn = BuildPlacementPage(this, tsPlacement,
                                       {{&edTranslX, &edTranslY, &edTranslZ},
                                        {&edTranslX2, &edTranslY2, &edTranslZ2},
                                        {&cbRot1, &cbRot2, &cbRot3},
                                        {&seAngle1, &seAngle2, &seAngle3}},
                                       [this](int32_t I) { cbRot1Change(I); });
  Turn->setToolTip(
      U("Последовательность поворотов. \nКаждый следующий поворот осуществляется "
        "вокруг\nнового положения осей."));
  PageControl1->addTab(tsPlacement, U("Положение ГО"));

  // The dialogs are replaceable functions that return false on cancel. The / operator of paths
  // keeps a FileName that is already absolute and drops Dir.
  OpenDialog = [](std::string& FileName) {
    std::string Dir = GraphFolder();
    FileName.clear();
    if (!OpenFileDialog(Dir, FileName, "*.vxi", "", true, 0)) return false;
    FileName = (fs::path(Dir) / FileName).string();
    return true;
  };
  SaveDialog = [](std::string& FileName) {
    std::string Dir = GraphFolder();
    FileName = "UserGO";
    if (!SaveFileDialog(Dir, FileName, "*.vxi", 0)) return false;
    FileName = (fs::path(Dir) / FileName).string();
    return true;
  };
  connect(btnOpen, &QToolButton::clicked, this, [this] { btnOpenClick(); });
  connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
  CreateElementEditor();
}

TGOForm::~TGOForm() {
  // DetailForm points to the same editor, so it is cleared before the delete would leave it
  // dangling; Closing keeps SetModified from updating the geometry meanwhile.
  Closing = true;
  DetailForm = nullptr;
  if (ElementEditor) delete ElementEditor.data();
}

void TGOForm::CreateElementEditor() {
  ElementEditor = new TGrEForm(this);
  ElementEditor->ParentForm = this;
  PanelForGE->layout()->addWidget(ElementEditor->PanelData);
  DetailForm = ElementEditor;
}

TInpGraphicObject* TGOForm::Object() const { return dynamic_cast<TInpGraphicObject*>(CurrentData); }

void TGOForm::SetCurrentData(TBasicElement* Data) {
  TDataListForm::SetCurrentData(Data);
  if (ElementEditor == nullptr) return;
  TInpGraphicObject* G = Object();
  if (G == nullptr) {
    btnOpen->hide();
    btnSave->hide();
    ElementEditor->SetGraphicObject(nullptr);
    return;
  }
  const bool Was = Loading;
  Loading = true;
  QComboBox* R[] = {cbRot1, cbRot2, cbRot3};
  QDoubleSpinBox* A[] = {seAngle1, seAngle2, seAngle3};
  for (size_t k = 0; k < 3; ++k) {
    // An axis of 0 would give index -1; the clamp shows the first axis in its place, and the
    // object keeps its 0 until an angle or axis is changed.
    R[k]->setCurrentIndex(std::clamp(G->RotAxes[k] - 1, 0, 2));
    A[k]->setValue(G->RotAngles[k]);
  }
  TVxEdit* T[] = {edTranslX, edTranslY, edTranslZ, edTranslX2, edTranslY2, edTranslZ2};
  for (size_t k = 0; k < 6; ++k) {
    // The shifts are kept as texts. Edits 0 to 2 take goshift1 and 3 to 5 take goshift2: k = 4
    // reads goshift2[1].
    T[k]->setText(QString::fromStdString(k < 3 ? G->goshift1[k] : G->goshift2[k - 3]));
    ShowValueHint(T[k]);
  }
  Loading = Was;
  // A reload of the same object leaves the nested editor alone. btnOpenClick reckons with this
  // test and clears the editor first to force a refresh.
  if (ElementEditor->GraphicObject != G) ElementEditor->SetGraphicObject(G);
  btnOpen->show();
  btnSave->show();
}

void TGOForm::UpdateList() {
  if (ElementEditor == nullptr) CreateElementEditor();
  ElementEditor->cbGEType->hide();
  ElementEditor->lbName->hide();
}

void TGOForm::SetModified(bool Value) {
  // The geometry is brought up to date before the base handles the change, so that whatever reacts
  // there meets the new shape.
  if (TInpGraphicObject* G = Object(); G != nullptr && !Loading && !Closing) G->UpdateGeometry();
  TDataListForm::SetModified(Value);
}

void TGOForm::btnDeleteClick() {
  TDataListForm::btnDeleteClick();
  // The base closes the element editor with the last object.
  if (Elements != nullptr && Elements->Count() == 0) {
    ElementEditor = nullptr;
    btnOpen->hide();
    btnSave->hide();
  }
}

void TGOForm::edConstExprExit(QObject* Sender) {
  TInpGraphicObject* G = Object();
  ShiftPairExit(Sender, G != nullptr ? &G->goshift1 : nullptr,
                G != nullptr ? &G->goshift2 : nullptr);
}

void TGOForm::SpinEditChanged(QObject* Sender) {
  auto* S = dynamic_cast<QDoubleSpinBox*>(Sender);
  TInpGraphicObject* G = Object();
  if (S == nullptr || G == nullptr || Loading || !SpinCommit(S)) return;
  const int32_t Tag = S->property("Tag").toInt();
  if (Tag < 1 || Tag > 3) return;
  // These tags count from 1, so tag 2 is RotAngles[1]; cbRot1Change gets its number counted from
  // 0.
  const size_t k = size_t(Tag - 1);
  if (G->RotAngles[k] == S->value()) return;
  G->RotAngles[k] = S->value();
  // An angle about no axis yet turns about the axis the combo shows.
  QComboBox* R[] = {cbRot1, cbRot2, cbRot3};
  // Typing 30 for a turn with axis 0 while the combo stands at index 0 stores axis 1.
  if (G->RotAxes[k] == 0) G->RotAxes[k] = R[k]->currentIndex() + 1;
  SetModified(true);
}

void TGOForm::cbRot1Change(int32_t Tag) {
  TInpGraphicObject* G = Object();
  QComboBox* R[] = {cbRot1, cbRot2, cbRot3};
  if (G == nullptr || Loading || Tag < 0 || Tag > 2) return;
  const int32_t Axis = R[Tag]->currentIndex() + 1;
  if (G->RotAxes[size_t(Tag)] == Axis) return;
  G->RotAxes[size_t(Tag)] = Axis;
  SetModified(true);
}

void TGOForm::btnOpenClick() {
  TInpGraphicObject* G = Object();
  std::string File;
  if (G == nullptr || !OpenDialog || !OpenDialog(File)) return;
  // Taken before the elements are moved out, since afterwards the list is empty. Qt stacks
  // override cursors, so the same flag must govern setting and restoring.
  const bool Busy = !G->Elements.empty();
  if (Busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  // The object's elements stay; the file's elements are appended. A file
  // without an object leaves the elements as they were.
  auto Kept = std::move(G->Elements);
  // A moved-from container has no promised content; clearing it gives the reader an empty list to
  // fill.
  G->Elements.clear();
  // A file that does not read whole is refused by the reader with its place
  // shown: the object stays as it was and is not marked changed.
  const bool Read = G->LoadFromFile(fs::path(File));
  if (Read && ModelWindow != nullptr && Model != nullptr && Model->Identifiers &&
      Model->Identifiers->Count() > 0)
    ModelWindow->AskNewIdentifierValues(true, 0, nullptr);
  if (Busy) QApplication::restoreOverrideCursor();
  // The old elements come first and keep their indexes: with 3 kept and 2 read, the new ones get 3
  // and 4.
  for (auto& E : G->Elements) Kept.push_back(std::move(E));
  G->Elements = std::move(Kept);
  if (!Read) return;
  // Clearing makes the editor's object differ from G, so SetCurrentData below hands G over anew
  // and the added elements show.
  if (ElementEditor != nullptr) ElementEditor->SetGraphicObject(nullptr);
  SetModified(true);
  SetCurrentData(G);
}

void TGOForm::btnSaveClick() {
  TInpGraphicObject* G = Object();
  if (G == nullptr || G->Elements.empty()) return;
  std::string File;
  if (!SaveDialog || !SaveDialog(File)) return;
  // UserGO becomes UserGO.vxi; a name with another extension is left as typed.
  if (fs::path(File).extension().empty()) File += ".vxi";
  G->SaveToFile(fs::path(File));
}
