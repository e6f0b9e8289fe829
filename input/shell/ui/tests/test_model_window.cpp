// VxInput's main window and model windows, driven through their handlers
// on copies of the example models.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <QtTest/QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/IdenEditForm.h"
#include "input/forms/ui/BFrcForm.h"
#include "input/forms/ui/ConnFrm.h"
#include "input/forms/ui/CoordInfoFrm.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/FinFrm.h"
#include "input/forms/ui/FrcWizrd.h"
#include "input/forms/ui/GOFrm.h"
#include "input/forms/ui/Geform.h"
#include "input/forms/ui/J1dofFrm.h"
#include "input/forms/ui/JointFrm.h"
#include "input/forms/ui/LFrcForm.h"
#include "input/forms/ui/ObjPFrm.h"
#include "input/forms/ui/SFrcForm.h"
#include "input/forms/ui/SubsFrm.h"
#include "input/forms/ui/aFrcFrm.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/SvAsDlg.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/tests/KeyPress.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/ModelServices.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "model/tests/TableHeadings.h"
#include "model/ui/ModelIdentHooks.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

class TModelWindowTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    InstallModelIdentifierHooks();
    OpenMainWindow();
  }
  TVXWizardForm* Window(TVXSimpleObject* M) { return Main->WindowOf(M); }
  std::vector<std::string> NodeNames(TVXWizardForm* W, int Category) {
    std::vector<std::string> R;
    QTreeWidgetItem* N = W->CategoryNode(Category);
    for (int i = 0; N && i < N->childCount(); ++i) R.push_back(N->child(i)->text(0).toStdString());
    return R;
  }
  // Renames the element shown by the list page through its name edit.
  void Rename(TDataListForm* L, const std::string& Name) {
    L->edName->setText(QString::fromStdString(Name));
    L->edNameChange();
    L->edNameExit();
  }
};

TEST_F(TModelWindowTest, TreeListsTheElementsAndARenameReachesTheFileOnly) {
  const fs::path F = CopyExample("all_families");
  // The description as written: its section headings in the table's words.
  const std::string Original = WithTableHeadings(ReadText(F / "input.dat"));
  TVXSimpleObject* M = OpenFolder(F);
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->windowTitle().toStdString(), FormatText(LoadString(686), {"all_families"}));
  EXPECT_EQ(NodeNames(W, 3), (std::vector<std::string>{"block", "arm"}));
  // The data module's list of open windows holds the model window.
  EXPECT_NE(std::find(Data->Windows.begin(), Data->Windows.end(), W), Data->Windows.end());
  EXPECT_EQ(Data->Cursors.size(), 11u);
  EXPECT_EQ(Data->Cursors.count(1001) + Data->Cursors.count(1002), 0u);
  EXPECT_EQ(NodeNames(W, 4), (std::vector<std::string>{"slide", "pivot", "track"}));
  EXPECT_EQ(NodeNames(W, 2).size(), size_t(M->GraphicObjects.Count()));
  EXPECT_EQ(W->CurrentPage, 0);
  // The model window lies below the main window's band, across the screen.
  Main->PlaceModelWindow(W);
  EXPECT_EQ(W->frameGeometry().top(), Main->frameGeometry().bottom() + 1);
  EXPECT_EQ(W->geometry().width(), W->screen()->availableGeometry().width());

  // Save of an unchanged model writes nothing.
  std::ofstream(F / "input.dat", std::ios::binary) << "marker";
  Main->SaveClick();
  EXPECT_EQ(ReadText(F / "input.dat"), "marker");

  // A change undone by hand saves the text as it was read.
  W->ShowKindPage(3);
  TDataListForm* L = W->ListPage();
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->tcDataList->count(), 2);
  Rename(L, "blocky");
  EXPECT_TRUE(M->IsChanged);
  Rename(L, "block");
  Main->SaveClick();
  EXPECT_EQ(ReadText(F / "input.dat"), Original);
  EXPECT_FALSE(M->IsChanged);

  // A rename changes exactly that name in the file, the tab and the node.
  Rename(L, "sled");
  EXPECT_EQ(L->tcDataList->tabText(0).toStdString(), "sled");
  EXPECT_EQ(NodeNames(W, 3)[0], "sled");
  Main->SaveClick();
  const auto A = Lines(Original), B = Lines(ReadText(F / "input.dat"));
  ASSERT_EQ(A.size(), B.size());
  int Changed = 0;
  for (size_t i = 0; i < A.size(); ++i) {
    if (A[i] == B[i]) continue;
    ++Changed;
    std::string Back = B[i];
    for (size_t P = Back.find("\"sled\""); P != std::string::npos; P = Back.find("\"sled\""))
      Back.replace(P, 6, "\"block\"");
    EXPECT_EQ(Back, A[i]);
  }
  EXPECT_GE(Changed, 2);  // the body and the joint that names it
  // The graphic object of the same name keeps it.
  EXPECT_NE(ReadText(F / "input.dat").find("name=\"block\""), std::string::npos);

  // Reopened, the model has the new name.
  W->close();
  QApplication::processEvents();
  EXPECT_TRUE(OpenModels.empty());
  EXPECT_TRUE(Data->Windows.empty());
  EXPECT_TRUE(Main->MRUManager.Contains(F.string()));
  TVXSimpleObject* M2 = OpenFolder(F);
  ASSERT_NE(M2, nullptr);
  EXPECT_EQ(NodeNames(Window(M2), 3), (std::vector<std::string>{"sled", "arm"}));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(TModelWindowTest, ClosingAChangedModelAsksAndCancelKeepsEverything) {
  TVXSimpleObject* M = OpenFolder(CopyExample("all_families"));
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  W->ShowKindPage(3);
  Rename(W->ListPage(), "sled");
  QPointer<QWidget> Page = W->PageForm();
  QueueSilentAnswer(mrCancel);
  EXPECT_FALSE(W->close());
  QApplication::processEvents();
  ASSERT_EQ(OpenModels.size(), 1u);
  EXPECT_EQ(OpenModels[0], M);
  EXPECT_TRUE(Page);
  EXPECT_EQ(W->CurrentPage, 3);
  EXPECT_TRUE(M->IsChanged);
  EXPECT_EQ(static_cast<TBody*>(M->Bodies.Element(0))->GetName(), "sled");
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{FormatText(LoadString(195), {"all_families"})}));

  // Two changed models: Cancel on the first still asks the second, and the
  // program stays.
  TVXSimpleObject* P = OpenFolder(CopyExample("pendulum"));
  ASSERT_NE(P, nullptr);
  P->SetChanged(true);
  QueueSilentAnswer(mrCancel);
  QueueSilentAnswer(mrNo);
  EXPECT_FALSE(Main->FormClose());
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{FormatText(LoadString(195), {"all_families"}),
                                                      FormatText(LoadString(195), {"pendulum"})}));
  EXPECT_EQ(OpenModels.size(), 2u);
  EXPECT_FALSE(Main->ClosingFlag);
}

TEST_F(TModelWindowTest, BadFoldersAreRefusedWithTheirMessages) {
  // No input.dat.
  fs::create_directories(Dir / "models" / "empty");
  EXPECT_FALSE(Main->OpenModel((Dir / "models" / "empty").string(), "input.dat"));
  // Not a model name.
  const fs::path Bad = Dir / "models" / "1bad";
  fs::create_directories(Bad);
  EXPECT_FALSE(Main->OpenModel(Bad.string(), "input.dat"));
  const auto T = MessageTexts();
  ASSERT_EQ(T.size(), 2u);
  EXPECT_EQ(T[0], FormatText(LoadString(640), {(Dir / "models" / "empty" / "input.dat").string()}));
  EXPECT_EQ(T[1], FormatText(LoadString(721), {"1bad"}));
  EXPECT_TRUE(OpenModels.empty());
}

TEST_F(TModelWindowTest, SavedViewLinesReadBackAsTheSameView) {
  const fs::path F = CopyExample("all_families");
  TVXSimpleObject* M = OpenFolder(F);
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  const double C = std::cos(0.3), S = std::sin(0.3);
  TMatrix3 R;
  const double E[9] = {C, -S, 0, S, C, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) R[i] = E[i];
  W->SetViewCamera(R, TVector3{0.25, -1.5, 3}, 7.125);
  M->SetChanged(true);
  Main->SaveClick();
  const std::string Text = ReadText(F / "input.dat");
  EXPECT_NE(Text.find("  a={" + ShortestNumber(C) + " " + ShortestNumber(-S) + " 0 " +
                      ShortestNumber(S) + " " + ShortestNumber(C) + " 0 0 0 1};"),
            std::string::npos);
  EXPECT_NE(Text.find("  target={0.25 -1.5 3};"), std::string::npos);
  EXPECT_NE(Text.find("  distance=7.125;"), std::string::npos);
  W->close();
  QApplication::processEvents();
  TVXSimpleObject* M2 = OpenFolder(F);
  ASSERT_NE(M2, nullptr);
  TMatrix3 R2;
  TVector3 T2;
  double D2 = 0;
  Window(M2)->GetViewCamera(R2, T2, D2);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(R2[i], E[i], 1e-12);
  EXPECT_NEAR(T2.x, 0.25, 1e-12);
  EXPECT_NEAR(T2.y, -1.5, 1e-12);
  EXPECT_NEAR(T2.z, 3, 1e-12);
  EXPECT_NEAR(D2, 7.125, 1e-12);
}

TEST_F(TModelWindowTest, PagesLettersAndTreeClicks) {
  TVXSimpleObject* M = OpenFolder(CopyExample("all_families"));
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  ASSERT_EQ(W->KindNames.size(), 13u);
  EXPECT_EQ(W->KindNames[0], LoadString(260));
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(W->KindNames[size_t(i)], LoadString(698 + i));
  EXPECT_EQ(W->KindNames[12], LoadString(579));
  EXPECT_EQ(W->PageLetters, "OSGBJKFLCAEIZDP");
  const auto CtrlAlt = Qt::ControlModifier | Qt::AltModifier;
  EXPECT_TRUE(W->ViewWholeModel);
  EXPECT_TRUE(W->FormKeyDown(Qt::Key_B, CtrlAlt));
  EXPECT_EQ(W->CurrentPage, 3);
  EXPECT_FALSE(W->ViewWholeModel);  // bodies are viewed one at a time
  EXPECT_TRUE(W->FormKeyDown(Qt::Key_O, CtrlAlt));
  EXPECT_EQ(W->CurrentPage, 0);
  EXPECT_NE(dynamic_cast<TObjParamForm*>(W->PageForm()), nullptr);
  // The information page fills its tree whenever it is shown.
  W->ShowKindPage(11);
  ASSERT_EQ(W->CurrentPage, 11);
  auto* Info = dynamic_cast<TCoordForm*>(W->PageForm());
  ASSERT_NE(Info, nullptr);
  EXPECT_EQ(Info->TreeView1->topLevelItemCount(), 11);
  W->ShowKindPage(0);
  // The graphic-objects page edits the model's objects and their elements.
  W->ShowKindPage(2);
  auto* GO = dynamic_cast<TGOForm*>(W->PageForm());
  ASSERT_NE(GO, nullptr);
  EXPECT_EQ(GO->Elements, &M->GraphicObjects);
  ASSERT_NE(GO->ElementEditor, nullptr);
  EXPECT_EQ(GO->ElementEditor->GraphicObject, GO->Object());
  EXPECT_EQ(GO->ElementEditor->tcDataList->count(), int(GO->Object()->Elements.size()));

  // A click on a joint node opens the joints page on that joint.
  W->Tree->setCurrentItem(W->CategoryNode(4)->child(1));
  QApplication::processEvents();
  ASSERT_EQ(W->CurrentPage, 4);
  TDataListForm* L = W->ListPage();
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->ElementIndex, 1);
  EXPECT_EQ(L->CurrentData, M->Joints.Element(1));
  EXPECT_EQ(L->edName->text().toStdString(), "pivot");
  EXPECT_EQ(L->tcDataList->currentIndex(), 1);
  // The joints page is the joint form, showing the rotational joint's form.
  auto* JF = dynamic_cast<TJointForm*>(L);
  ASSERT_NE(JF, nullptr);
  EXPECT_NE(dynamic_cast<TJoint1DOFForm*>(JF->DetailForm), nullptr);
  // The same node again neither reloads nor repaints.
  const int Paints = W->ViewPaints;
  W->ObjectViewDblClick();
  EXPECT_EQ(W->ListPage(), L);
  EXPECT_EQ(W->ViewPaints, Paints);
  // Tab keys of the list page.
  EXPECT_TRUE(W->FormKeyDown(Qt::Key_End, {}));
  EXPECT_EQ(L->CurrentData, M->Joints.Element(2));
  EXPECT_EQ(W->Tree->currentItem(), W->CategoryNode(4)->child(2));
  EXPECT_TRUE(W->FormKeyDown(Qt::Key_Home, {}));
  EXPECT_EQ(L->CurrentData, M->Joints.Element(0));

  // Numeric-pad + adds a body on the tabs, and is typed text in an edit.
  W->ShowKindPage(3);
  TDataListForm* B = W->ListPage();
  ASSERT_NE(B, nullptr);
  QKeyEvent Plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, "+");
  QApplication::sendEvent(B->tcDataList, &Plus);
  ASSERT_EQ(M->Bodies.Count(), 3);
  EXPECT_EQ(M->Bodies.Element(2)->GetName(), "Body1");
  EXPECT_EQ(NodeNames(W, 3).back(), "Body1");
  QKeyEvent Typed(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, "+");
  QApplication::sendEvent(B->edName, &Typed);
  EXPECT_EQ(M->Bodies.Count(), 3);
}

TEST_F(TModelWindowTest, CheckPageListsTheMessagesAndLeadsToTheirElements) {
  // A body without mass and a joint to a body that is not there.
  const fs::path F = Dir / "models" / "faulty";
  fs::create_directories(F);
  std::ofstream(F / "input.dat")
      << "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
         "with body1; name=\"lump\"; \n"
         "  m=;\n"
         "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"\"; \n";
  TVXSimpleObject* M = OpenFolder(F);
  ASSERT_NE(M, nullptr);
  TakeSilentMessages();
  TVXWizardForm* W = Window(M);
  W->ShowKindPage(12);
  auto* P = dynamic_cast<TProtocolForm*>(W->PageForm());
  ASSERT_NE(P, nullptr);
  TErrorLines All;
  M->Verify(All, M->GetName(), M);
  ASSERT_GT(P->Errors, 0);
  EXPECT_EQ(P->dgErrors->count(), P->Errors + P->Warnings);
  for (int i = 0; i < P->dgErrors->count(); ++i) {
    EXPECT_EQ(P->dgErrors->item(i)->text().toStdString(), P->Messages[size_t(i)].Text);
    EXPECT_EQ(P->dgErrors->item(i)->foreground().color(),
              i < P->Errors ? QColor(Qt::red) : QColor(Qt::blue));
  }
  EXPECT_NE(P->RichEdit->toPlainText().toStdString().find("faulty"), std::string::npos);
  // The joint's message leads to the joints page on the joint.
  int JointRow = -1;
  for (int i = 0; i < int(P->Messages.size()); ++i)
    if (P->Messages[size_t(i)].Object == M->Joints.Element(0)) JointRow = i;
  ASSERT_GE(JointRow, 0);
  // Enter in the grid on the joint's row.
  P->dgErrors->setCurrentRow(JointRow);
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(P->dgErrors, &Enter);
  QApplication::processEvents();
  EXPECT_EQ(W->CurrentPage, 4);
  ASSERT_NE(W->ListPage(), nullptr);
  EXPECT_EQ(W->ListPage()->CurrentData, M->Joints.Element(0));
}

TEST_F(TModelWindowTest, CleanModelShowsOneRowAndAnIncludedElementSelectsItsSubModel) {
  TVXSimpleObject* Clean = OpenFolder(CopyExample("pendulum"));
  ASSERT_NE(Clean, nullptr);
  Window(Clean)->ShowKindPage(12);
  auto* C = dynamic_cast<TProtocolForm*>(Window(Clean)->PageForm());
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Errors + C->Warnings, 0);
  ASSERT_EQ(C->dgErrors->count(), 1);
  EXPECT_EQ(C->dgErrors->item(0)->text().toStdString(), LoadString(564));

  const fs::path F = CopyExample("with_subsystem");
  TVXSimpleObject* M = OpenFolder(F);
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  W->ShowKindPage(12);
  auto* P = dynamic_cast<TProtocolForm*>(W->PageForm());
  ASSERT_NE(P, nullptr);
  const std::string Plain = P->RichEdit->toPlainText().toStdString();
  EXPECT_NE(Plain.find("with_subsystem"), std::string::npos);
  // The folder shows once, as it is.
  const std::string Folder = (Dir / "models").string();
  EXPECT_NE(Plain.find(Folder), std::string::npos);
  EXPECT_EQ(Plain.find(Folder), Plain.rfind(Folder));

  // A message about a body of the second included sub-model.
  auto Subs = M->SubsystemObjects();
  ASSERT_EQ(Subs.size(), 2u);
  TVXSimpleObject* Right = Subs[1].first;
  ASSERT_GT(Right->Bodies.Count(), 0);
  const TErrorLines Lines{{LoadString(272) + ": x", Right->Bodies.Element(0)}};
  P->FillProtocolMessages(&Lines);
  ASSERT_EQ(P->Messages.size(), 1u);
  P->GoToRow(0);
  QApplication::processEvents();
  EXPECT_EQ(W->CurrentPage, 1);
  ASSERT_NE(W->ListPage(), nullptr);
  EXPECT_EQ(W->ListPage()->CurrentData, M->Subsystems.Element(1));
}

TEST_F(TModelWindowTest, ModelParametersEdgesAreWrittenThroughTheModel) {
  const fs::path F = CopyExample("all_families");
  TVXSimpleObject* M = OpenFolder(F);
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  auto* P = dynamic_cast<TObjParamForm*>(W->PageForm());
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->RxSpinEdit1->value(), 1.0);
  EXPECT_EQ(P->FindComponentsOfClass<TVxEdit>().size(), 3u);  // the gravity edits, in the inspector
  const double Inc = M->LinearIncrement;
  // A size below 1e-20 goes back to 1 and leaves the model alone.
  P->RxSpinEdit1->setValue(0);
  P->SpinEditExit(P->RxSpinEdit1);
  EXPECT_EQ(P->RxSpinEdit1->value(), 1.0);
  EXPECT_EQ(M->Size, 1.0);
  EXPECT_FALSE(M->IsChanged);
  // Doubling the size doubles the increment.
  P->RxSpinEdit1->setValue(2);
  P->SpinEditExit(P->RxSpinEdit1);
  EXPECT_EQ(M->Size, 2.0);
  EXPECT_DOUBLE_EQ(M->LinearIncrement, 2 * Inc);
  EXPECT_TRUE(M->IsChanged);
  // Merely scrolling the value changes nothing.
  P->RxSpinEdit1->setValue(3);
  P->SpinEditChanged(P->RxSpinEdit1);
  EXPECT_EQ(M->Size, 3.0);  // the handler applies what it is given
  P->RxSpinEdit1->setValue(2);
  P->SpinEditExit(P->RxSpinEdit1);

  // Gravity: Enter applies it once; leaving the edit afterwards does not
  // mark the model again.
  P->edExprEnter(P->edGravityZ);
  P->edGravityZ->setText("-0.5");
  P->EdCExprKeyDown(P->edGravityZ, Qt::Key_Return, {});
  EXPECT_EQ(M->Gravity[2], "-0.5");
  M->IsChanged = false;
  P->edConstExprExit(P->edGravityZ);
  EXPECT_FALSE(M->IsChanged);
  M->IsChanged = true;

  // Railway and back: No keeps the railway type and the wheelset.
  P->rgObjTypeClick(1);
  EXPECT_EQ(M->ObjectType, 1);
  ASSERT_NE(M->Identifiers->FindByName("v0"), nullptr);
  EXPECT_FALSE(M->Identifiers->FindByName("v0")->Deletable);
  const int Subs = M->Subsystems.Count();
  QueueSilentAnswer(mrNo);
  P->rgObjTypeClick(0);
  EXPECT_EQ(M->ObjectType, 1);
  EXPECT_EQ(M->Subsystems.Count(), Subs);
  EXPECT_TRUE(P->ObjTypeButtons->button(1)->isChecked());
  TakeSilentMessages();

  // Selection style and colours of the view.
  P->rgSelectionClick(0);
  EXPECT_EQ(M->SelectionStyle, 0);
  P->SetShapeColor(0, 0x102030);
  P->tbAxeSaturationChange(40);
  EXPECT_EQ(M->BkgColor, 0x102030);
  EXPECT_EQ(M->AxesSaturation, 40.f);
  P->SetDefaultsClick(3);
  EXPECT_EQ(M->BkgColor, 245 | (235 << 8) | (239 << 16));
  EXPECT_EQ(M->AxesSaturation, 100.f);
  EXPECT_EQ(P->tbAxeSaturation->value(), 100);

  Main->SaveClick();
  const std::string Text = ReadText(F / "input.dat");
  EXPECT_NE(Text.find("selectionstyle = gabarites;"), std::string::npos);
  EXPECT_NE(Text.find("type=railvehcl"), std::string::npos);
  EXPECT_NE(Text.find("size=2;"), std::string::npos);
  EXPECT_NE(Text.find("gravityz=-0.5"), std::string::npos);
}

// The model's page shows the model each time it is shown, also after
// another page (here: the sub-models, through the tree).
TEST_F(TModelWindowTest, TheModelPageShowsTheModelEachTimeItIsShown) {
  const fs::path F = CopyExample("all_families");
  TVXSimpleObject* M = OpenFolder(F);
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    W->Tree->setCurrentItem(W->CategoryNode(1));
    QApplication::processEvents();
    ASSERT_EQ(W->CurrentPage, 1);
    W->Tree->setCurrentItem(W->RootNode());
    QApplication::processEvents();
    ASSERT_EQ(W->CurrentPage, 0);
    auto* P = dynamic_cast<TObjParamForm*>(W->PageForm());
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->edGravityZ->text().toStdString(), "-1.0");
    EXPECT_EQ(P->lbObjectPath->text().toStdString(), M->Dir + "/" + M->GetName());
    ASSERT_NE(P->ObjTypeButtons->checkedButton(), nullptr);
    EXPECT_EQ(P->ObjTypeButtons->checkedId(), 0);
    EXPECT_EQ(P->RxSpinEdit1->value(), 1.0);
  }
}

TEST_F(TModelWindowTest, WindowsRenderForTheScreenshots) {
  TVXSimpleObject* M = OpenFolder(CopyExample("all_families"));
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  W->showNormal();
  // The tree, the view and the inspector side by side in 1100 pixels: the
  // view's buttons go on in a second row rather than push the inspector
  // past the window's edge.
  W->resize(1100, 700);
  FollowTableLanguage();
  const QImage Params = W->Inspector->grab().toImage();
  // The model window reads whole: its tree's items, its pages' tabs and the
  // check page's messages are not cut.
  ExpectScreenTexts(*W->Inspector, "vxinput_params.png", true);
  W->ShowKindPage(3);
  SettleLayouts();
  const QImage Bodies = W->grab().toImage();
  ExpectScreenTexts(*W, "vxinput_main.png", true);
  W->ShowKindPage(12);
  SettleLayouts();
  const QImage Check = W->grab().toImage();
  ExpectScreenTexts(*W, "vxinput_check.png", true);
  // Every page of the model window reads whole the same way.
  for (int32_t Page = 0; Page < W->TabControl->count(); ++Page) {
    W->ShowKindPage(Page);
    SettleLayouts();
    ExpectScreenTexts(*W, "page " + std::to_string(Page), true);
  }
  EXPECT_GT(Bodies.width(), 800);
  EXPECT_TRUE(W->Explorer->isVisible());
  EXPECT_TRUE(W->Inspector->isVisible());
  if (const char* Out = std::getenv("VX_SCREENS_DIR")) {
    fs::create_directories(Out);
    Main->adjustSize();
    const QImage Band = Main->grab().toImage();
    ExpectScreenTexts(*Main, "vxinput_main.png");
    QImage Framed(std::max(Band.width(), Bodies.width()), Band.height() + Bodies.height() + 4,
                  QImage::Format_RGB32);
    Framed.fill(QColor(60, 80, 120));
    QPainter Pt(&Framed);
    Pt.drawImage(0, 0, Band);
    Pt.drawImage(0, Band.height() + 4, Bodies);
    Pt.end();
    SaveScreen(Framed, "vxinput_main.png");
    SaveScreen(Check, "vxinput_check.png");
    SaveScreen(Params, "vxinput_params.png");
  }
}

}  // namespace

namespace {

TEST_F(TModelWindowTest, SubModelWindowWritesItsCopyBackOnlyWhenAsked) {
  TVXSimpleObject* Root = OpenFolder(CopyExample("with_subsystem"));
  ASSERT_NE(Root, nullptr);
  TVXWizardForm* RW = Window(Root);
  auto* Holder = Root->Subsystems.Element(0);
  TVXSimpleObject* Sub = Root->SubsystemObjects()[0].first;
  ASSERT_GT(Sub->Bodies.Count(), 0);
  const std::string Name = Sub->Bodies.Element(0)->GetName();
  const int JointsBefore = Root->Joints.Count();

  for (const int32_t Answer : {mrNo, mrYes}) {
    SCOPED_TRACE(Answer);
    TVXWizardForm* W = Main->OpenSubsystemWindow(Holder);
    ASSERT_NE(W, nullptr);
    EXPECT_FALSE(RW->isEnabled());
    EXPECT_EQ(W->RootModel, Root);
    // Its window carries the sub-model's name, the one its holder gives it.
    EXPECT_EQ(W->windowTitle().toStdString(), FormatText(LoadString(686), {Holder->GetName()}));
    TVXSimpleObject* Copy = W->Model;
    EXPECT_EQ(Main->GetCurrentModel(), Copy);
    EXPECT_EQ(Copy->Bodies.Count(), Sub->Bodies.Count());
    W->ShowKindPage(3);
    Rename(W->ListPage(), "renamed");
    EXPECT_TRUE(Copy->IsChanged);
    Root->IsChanged = false;
    QueueSilentAnswer(Answer);
    EXPECT_TRUE(W->close());
    QApplication::processEvents();
    EXPECT_TRUE(RW->isEnabled());
    EXPECT_EQ(OpenModels.size(), 1u);
    const auto Texts = MessageTexts();
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_EQ(Texts[0], FormatText(LoadString(654), {Holder->GetName(), "with_subsystem"}));
    Sub = Root->SubsystemObjects()[0].first;
    EXPECT_EQ(Sub->Bodies.Element(0)->GetName(), Answer == mrYes ? "renamed" : Name);
    EXPECT_EQ(Root->IsChanged, Answer == mrYes);
    EXPECT_EQ(Root->Joints.Count(), JointsBefore);
  }
  // The root's joints that hang on the sub-model's bodies keep them.
  TErrorLines Errors;
  Root->Verify(Errors, Root->GetName(), Root);
  for (const TErrorLine& L : Errors)
    EXPECT_EQ(L.Text.find(LoadString(272)), std::string::npos) << L.Text;
}

}  // namespace

namespace {

TEST_F(TModelWindowTest, ExternalSubModelsAndOpenModelsExcludeEachOther) {
  // The external model's folder lies in the folder of the model using it.
  const fs::path Host = Dir / "models" / "host";
  const fs::path Part = Host / "pendulum";
  fs::create_directories(Part);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                Part / "input.dat");
  std::ofstream(Host / "input.dat")
      << "with main; version=30 ;\n"
         "  type=mbs; eqtype = linear;  autogravity=true; size=1; scene=0; \n"
         "with subs;\n"
         "  with subs1; name=\"part\"; type=mbsexternal; \n"
         "  ident=part; \n"
         "  parent=pendulum; \n"
         "  with end;\n";
  TVXSimpleObject* H = OpenFolder(Host);
  ASSERT_NE(H, nullptr);
  ASSERT_EQ(H->SubsystemObjects().size(), 1u);
  // A model with an external sub-model has nonlinear equations once its
  // parameters page was shown.
  auto* Params = dynamic_cast<TObjParamForm*>(Window(H)->PageForm());
  ASSERT_NE(Params, nullptr);
  EXPECT_EQ(H->EqType, 0);
  EXPECT_FALSE(Params->rgEquationsType->isEnabled());
  TakeSilentMessages();
  // The included model cannot be opened beside it.
  EXPECT_FALSE(Main->OpenModel(Part.string(), "input.dat"));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{FormatText(LoadString(715), {"host"})}));
  Window(H)->close();
  QApplication::processEvents();
  // Nor the including model beside the included one.
  ASSERT_NE(OpenFolder(Part), nullptr);
  TakeSilentMessages();
  EXPECT_FALSE(Main->OpenModel(Host.string(), "input.dat"));
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{FormatText(LoadString(716), {Part.string()})}));
  EXPECT_EQ(OpenModels.size(), 1u);
}

TEST_F(TModelWindowTest, StartModelOpensAtFirstActivationAndTheRecentListIsKept) {
  const fs::path F = CopyExample("pendulum");
  {
    TMainForm Started({F.string()});
    EXPECT_EQ(Started.StartModelPath, F.string());
    Started.FirstActivation();
    ASSERT_EQ(OpenModels.size(), 1u);
    EXPECT_TRUE(Started.StartModelPath.empty());
    Started.ClosingFlag = true;
    Started.CloseModel(Started.GetCurrentModel(), true);
    EXPECT_TRUE(Started.MRUManager.Contains(F.string()));
  }
  // The destructor wrote the recent list and the end of the run.
  EXPECT_EQ(Reg().ReadInteger(InputProductKey, "InpRun", -1), 0);
  TMainForm Again({});
  EXPECT_TRUE(Again.MRUManager.Contains(F.string()));
  Again.OpenRecent(0);
  EXPECT_EQ(OpenModels.size(), 1u);
  EXPECT_FALSE(Again.MRUManager.Contains(F.string()));
  Again.ClosingFlag = true;
  Again.CloseModel(Again.GetCurrentModel(), true);
}

}  // namespace

namespace {

TEST_F(TModelWindowTest, NewModelsSaveThroughSaveAsAndAFailedSaveKeepsTheirState) {
  Main->NewModel();
  TVXSimpleObject* A = Main->GetCurrentModel();
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetName(), LoadString(730) + "0");
  EXPECT_EQ(Main->windowTitle().toStdString(), "VX - описание моделей - " + A->GetName());
  EXPECT_TRUE(Main->miSave->isEnabled());
  Main->NewModel();
  EXPECT_EQ(Main->GetCurrentModel()->GetName(), LoadString(730) + "1");
  Main->CloseModel(Main->GetCurrentModel(), true);
  EXPECT_EQ(Main->GetCurrentModel(), A);
  // A save into a folder that cannot be made fails and keeps the model new
  // and changed.
  std::ofstream(Dir / "plainfile") << "x";
  A->Dir = (Dir / "plainfile").string();
  A->SetChanged(true);
  EXPECT_FALSE(Main->SaveModelAndPicture());
  EXPECT_TRUE(Main->NeverSaved.count(A));
  EXPECT_TRUE(A->IsChanged);
  TakeSilentMessages();
  // Save of a new model asks for the folder in the save-as dialog.
  const fs::path To = Dir / "saved";
  fs::create_directories(To);
  auto* Timer = new QTimer;
  QObject::connect(Timer, &QTimer::timeout, [&, Timer] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* F = qobject_cast<TSaveAsForm*>(W); F != nullptr && F->isVisible()) {
        Timer->stop();
        Timer->deleteLater();
        F->DirectoryEdit1->setText(QString::fromStdString((To / A->GetName()).string()));
        QueueSilentAnswer(mrYes);  // the folder is made
        F->Button1Click();
        if (F->isVisible()) F->reject();
      }
  });
  Timer->start(5);
  Main->SaveClick();
  EXPECT_TRUE(fs::exists(To / (LoadString(730) + "0") / "input.dat"));
  EXPECT_FALSE(Main->NeverSaved.count(A));
  EXPECT_FALSE(A->IsChanged);
  Main->CloseModel(A, true);
  EXPECT_EQ(Main->GetCurrentModel(), nullptr);
  EXPECT_FALSE(Main->miSave->isEnabled());
  EXPECT_EQ(Main->windowTitle().toStdString(), "VX - описание моделей");
}

}  // namespace

namespace {

TEST_F(TModelWindowTest, DroppedJointsAreNumberedBetweenTheirBodies) {
  TVXSimpleObject* M = OpenFolder(CopyExample("all_families"));
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  auto* Block = static_cast<TBody*>(M->Bodies.Element(0));
  auto* Arm = static_cast<TBody*>(M->Bodies.Element(1));
  const int Joints = M->Joints.Count(), Pictures = M->GraphicObjects.Count();
  for (int N = 1; N <= 2; ++N) {
    TJoint Dropped(nullptr);
    Dropped.SetBody1(Block);
    Dropped.SetBody2(Arm);
    TBasicElement* J = W->AddDroppedElement(&Dropped);
    ASSERT_NE(J, nullptr);
    EXPECT_EQ(J->GetName(), "jblock_arm" + std::to_string(N));
    EXPECT_EQ(static_cast<TJoint*>(J)->Body1, Block);
    EXPECT_EQ(static_cast<TJoint*>(J)->Body2, Arm);
  }
  EXPECT_EQ(M->Joints.Count(), Joints + 2);
  EXPECT_EQ(M->GraphicObjects.Count(), Pictures);  // no picture, no graphic object
  EXPECT_EQ(W->CurrentPage, 4);
  EXPECT_EQ(NodeNames(W, 4).back(), "jblock_arm2");
  EXPECT_EQ(W->ListPage()->CurrentData, M->Joints.Element(Joints + 1));
  EXPECT_TRUE(M->IsChanged);
  // A force with a picture brings a graphic object of its name.
  TBFrc Force(nullptr);
  Force.SetName("spring");
  Force.SetBody1(Block);
  Force.SetBody2(Arm);
  TInpGraphicObject Picture(nullptr);
  TBasicElement* F = W->AddDroppedElement(&Force, &Picture);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetName(), "spring1");
  ASSERT_EQ(M->GraphicObjects.Count(), Pictures + 1);
  EXPECT_EQ(M->GraphicObjects.Object(Pictures)->GetName(), "spring1");
  EXPECT_EQ(static_cast<TBFrc*>(F)->GraphicIndex, Pictures);
  EXPECT_EQ(NodeNames(W, 2).back(), "spring1");
  EXPECT_EQ(W->CurrentPage, 5);
}

}  // namespace

namespace {

TEST_F(TModelWindowTest, ARefusedExpressionKeepsTheFocusAndLeavesTheModel) {
  TVXSimpleObject* M = OpenFolder(CopyExample("all_families"));
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  auto* P = dynamic_cast<TObjParamForm*>(W->PageForm());
  ASSERT_NE(P, nullptr);
  QApplication::setActiveWindow(W);
  W->activateWindow();
  QApplication::processEvents();
  P->edGravityX->setFocus();
  QApplication::processEvents();
  if (!P->edGravityX->hasFocus()) GTEST_SKIP() << "no keyboard focus on this platform";
  const std::string Before = M->Gravity[0];
  P->edGravityX->setText("2*");
  P->edGravityY->setFocus();  // leaving the edit checks it
  QApplication::processEvents();
  // The test programs share one X display without a window manager: a
  // window another test program shows meanwhile takes the keyboard.
  if (!W->isActiveWindow()) GTEST_SKIP() << "another program's window took the keyboard focus";
  EXPECT_TRUE(P->edGravityX->hasFocus());
  EXPECT_EQ(P->edGravityX->text().toStdString(), "2*");
  EXPECT_EQ(M->Gravity[0], Before);
  EXPECT_FALSE(M->IsChanged);
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  // A valid text with Enter keeps the focus too, and is written once.
  P->edGravityX->setText("0.5*k");
  P->EdCExprKeyDown(P->edGravityX, Qt::Key_Return, {});
  if (!W->isActiveWindow()) GTEST_SKIP() << "another program's window took the keyboard focus";
  EXPECT_TRUE(P->edGravityX->hasFocus());
  EXPECT_EQ(M->Gravity[0], "0.5*k");
  EXPECT_TRUE(TakeSilentMessages().empty());
}

}  // namespace

namespace {

// The sub-model page refreshes the identifier pane: without sub-models it
// offers no identifiers of sub-models, after adding one it does again.
// Enter on an invalid expression reports it once: the error box takes the
// focus into another window, which is no exit from the edit; leaving the
// edit for another control checks it again.
TEST_F(TModelWindowTest, EnterOnAnInvalidExpressionReportsItOnce) {
  TVXSimpleObject* M = OpenFolder(CopyExample("all_families"));
  ASSERT_NE(M, nullptr);
  auto* P = dynamic_cast<TObjParamForm*>(Window(M)->PageForm());
  ASSERT_NE(P, nullptr);
  TakeSilentMessages();
  P->edGravityX->setText("2*");
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(P->edGravityX, &Enter);
  for (Qt::FocusReason Why : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    QFocusEvent Out(QEvent::FocusOut, Why);
    QApplication::sendEvent(P->edGravityX, &Out);
  }
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  QFocusEvent Tab(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(P->edGravityX, &Tab);
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
}

TEST_F(TModelWindowTest, SubModelPageRefreshesTheIdentifierPane) {
  TVXSimpleObject* M = OpenFolder(CopyExample("with_subsystem"));
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  ASSERT_TRUE(W->IdentifierPane->OnAddFromSubsystem);
  W->ShowKindPage(1);
  auto* Page = dynamic_cast<TSubsystemsForm*>(W->PageForm());
  ASSERT_NE(Page, nullptr);
  SetSilentAnswer(mrYes);
  Page->btnDeleteClick();
  EXPECT_TRUE(W->IdentifierPane->OnAddFromSubsystem);
  Page->btnDeleteClick();
  EXPECT_EQ(M->Subsystems.Count(), 0);
  EXPECT_FALSE(W->IdentifierPane->OnAddFromSubsystem);
  Page->btnAddClick();
  EXPECT_EQ(M->Subsystems.Count(), 1);
  EXPECT_TRUE(W->IdentifierPane->OnAddFromSubsystem);
}

// Answers the next modal identifier dialog: the typed name and expression
// (an empty text keeps the field), then a click on "Применить".
void AnswerIdentifierDialog(const std::string& Name, const std::string& Expression,
                            std::string* Shown = nullptr) {
  QTimer::singleShot(0, [=] {
    auto* D = qobject_cast<TIdenEditForm*>(QApplication::activeModalWidget());
    if (D == nullptr) {
      AnswerIdentifierDialog(Name, Expression, Shown);
      return;
    }
    if (Shown != nullptr) *Shown = D->EditName->text().toStdString();
    for (auto [Edit, Text] : {std::pair{D->EditName, Name}, std::pair{D->EditExpr, Expression}})
      if (!Text.empty()) {
        Edit->selectAll();
        QTest::keyClicks(Edit, QString::fromStdString(Text));
      }
    QTest::mouseClick(D->Button1, Qt::LeftButton);
  });
}

// The identifier pane of a model window, shown by the main window's command,
// by its keys: Ins adds an identifier through the identifier dialog,
// Shift+Ins inserts one before the current row, Enter edits the current
// one, a typed letter finds the first identifier that begins with it,
// Ctrl+C copies the current cell and Del deletes after question 340.
TEST_F(TModelWindowTest, TheIdentifierPanesKeysAddInsertEditFindCopyAndDelete) {
  TVXSimpleObject* M = OpenFolder(CopyExample("pendulum"));
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  W->IdentifierDock->hide();
  Main->miIdentifiers->trigger();
  ASSERT_FALSE(W->IdentifierDock->isHidden());
  TIdentGrid* Grid = W->IdentifierPane->StringGrid;
  TIdentifierList& L = *M->Identifiers;
  const int Before = L.Count();
  M->SetChanged(false);
  auto Names = [&L] {
    std::vector<std::string> R;
    for (int i = 0; i < L.Count(); ++i) R.push_back(L.Identifier(i)->Name);
    return R;
  };

  AnswerIdentifierDialog("zz", "3");
  QTest::keyClick(Grid, Qt::Key_Insert);
  EXPECT_EQ(Names(), (std::vector<std::string>{"l", "m", "zz"}));
  EXPECT_EQ(L.FindByName("zz")->GetValue(), 3);
  EXPECT_TRUE(M->IsChanged);

  // Row 0 holds the titles: the first identifier is row 1.
  QTest::keyClick(Grid, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(Grid, Qt::Key_Down);
  AnswerIdentifierDialog("aa", "1");
  QTest::keyClick(Grid, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"aa", "l", "m", "zz"}));

  QTest::keyClick(Grid, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(Grid, Qt::Key_Down);
  std::string Edited;
  AnswerIdentifierDialog("", "2", &Edited);
  QTest::keyClick(Grid, Qt::Key_Return);
  EXPECT_EQ(Edited, "aa");
  EXPECT_EQ(L.FindByName("aa")->GetValue(), 2);

  QTest::keyClick(Grid, Qt::Key_Z);
  EXPECT_EQ(Grid->currentRow(), 4);
  QApplication::clipboard()->clear();
  QTest::keyClick(Grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "zz");

  TakeSilentMessages();
  QueueSilentAnswer(mrYes);
  QTest::keyClick(Grid, Qt::Key_Delete);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{FormatText(LoadString(340), {"zz"})});
  EXPECT_EQ(Names(), (std::vector<std::string>{"aa", "l", "m"}));
  EXPECT_EQ(L.Count(), Before + 1);
}

// An identifier edited in the pane (Enter, then the dialog's OK) and
// Ctrl+S pressed with the focus back in the grid: the model is saved with
// the new value, as the main window's button saves it.
TEST_F(TModelWindowTest, CtrlSAfterAnEditInTheIdentifierGridSaves) {
  const fs::path F = CopyExample("pendulum");
  TVXSimpleObject* M = OpenFolder(F);
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  W->show();
  W->activateWindow();
  QApplication::setActiveWindow(W);
  QApplication::processEvents();
  if (QApplication::activeWindow() != W) GTEST_SKIP() << "no active window on this platform";
  TIdentGrid* Grid = W->IdentifierPane->StringGrid;
  ASSERT_TRUE(Grid->isVisible());
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {},
                    Grid->visualItemRect(Grid->item(1, 0)).center());
  ASSERT_EQ(Grid->currentRow(), 1);
  const std::string Name = Grid->item(1, 0)->text().toStdString();
  AnswerIdentifierDialog("", "2.5");
  QTest::keyClick(Grid, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(M->Identifiers->FindByName(Name)->GetValue(), 2.5);
  ASSERT_TRUE(M->IsChanged);
  QApplication::setActiveWindow(W);
  Grid->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  KeyPress::Press(W, Qt::Key_S, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_FALSE(M->IsChanged);
  TVXSimpleObject Saved(nullptr);
  ASSERT_TRUE(Saved.Load(F));
  ASSERT_NE(Saved.Identifiers->FindByName(Name), nullptr);
  EXPECT_EQ(Saved.Identifiers->FindByName(Name)->GetValue(), 2.5);
}

// "Добавить из подсистемы..." of the identifier pane's menu, as the main
// window sets it up, opens the picker of the sub-models' identifiers: the
// title, each sub-model with its identifiers below it. Enter on an
// identifier copies it into the model; the same name again is refused
// (text 331) and changes nothing; Esc closes the picker.
TEST_F(TModelWindowTest, IdentifiersOfSubModelsArePickedIntoTheModel) {
  TVXSimpleObject* M = OpenFolder(CopyExample("with_subsystem"));
  ASSERT_NE(M, nullptr);
  TIdentifierForm* Pane = Window(M)->IdentifierPane;
  ASSERT_NE(Pane, nullptr);
  const int Before = M->Identifiers->Count();
  ASSERT_EQ(M->Identifiers->FindByName("r"), nullptr);
  QWidget* Grid = Pane->StringGrid->viewport();
  const QPoint At(5, 5);
  QContextMenuEvent Menu(QContextMenuEvent::Mouse, At, Grid->mapToGlobal(At));
  QApplication::sendEvent(Grid, &Menu);
  ASSERT_TRUE(Pane->pupIdentifiers->isVisible());
  ASSERT_TRUE(Pane->puAddList->isEnabled());
  QTest::mouseClick(Pane->pupIdentifiers, Qt::LeftButton, {},
                    Pane->pupIdentifiers->actionGeometry(Pane->puAddList).center());
  QApplication::processEvents();
  TElemListFrm* Picker = nullptr;
  for (QWidget* T : QApplication::topLevelWidgets())
    if (auto* P = qobject_cast<TElemListFrm*>(T); P != nullptr && P->isVisible()) Picker = P;
  ASSERT_NE(Picker, nullptr);
  QTreeWidget* Tree = Picker->TreeView1;
  ASSERT_EQ(Tree->topLevelItemCount(), 1);
  QTreeWidgetItem* Root = Tree->topLevelItem(0);
  EXPECT_EQ(Root->text(0).toStdString(), LoadString(697));
  ASSERT_EQ(Root->childCount(), 2);
  EXPECT_EQ(Root->child(0)->text(0).toStdString(), "left_wheel");
  // To the first sub-model, open it, down to its first identifier, Enter.
  for (const Qt::Key K : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down})
    QTest::keyClick(Tree, K);
  ASSERT_NE(Tree->currentItem(), nullptr);
  EXPECT_EQ(Tree->currentItem()->text(0).toStdString(), "r=0.3 (радиус колеса)");
  QTest::keyClick(Tree, Qt::Key_Return);
  EXPECT_EQ(M->Identifiers->Count(), Before + 1);
  TIdentifier* R = M->Identifiers->FindByName("r");
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->GetValue(), 0.3);
  EXPECT_EQ(R->Comment, "радиус колеса");
  EXPECT_TRUE(M->IsChanged);
  EXPECT_TRUE(MessageTexts().empty());
  QTest::keyClick(Tree, Qt::Key_Return);
  EXPECT_EQ(M->Identifiers->Count(), Before + 1);
  const auto T = MessageTexts();
  ASSERT_EQ(T.size(), 1u);
  EXPECT_EQ(T[0], FormatText(LoadString(331), {"r"}));
  QTest::keyClick(Tree, Qt::Key_Escape);
  EXPECT_FALSE(Picker->isVisible());
}

}  // namespace

namespace {

TEST_F(TModelWindowTest, OpenCommandTakesTheChosenFolder) {
  const fs::path F = CopyExample("pendulum");
  StartInputOptions();
  InputOptions->LastInpObjectPathes = (Dir / "models").string();
  std::string Asked, Kind;
  OpenModelDialogHook = [&](std::string& Folder, const std::string& FileKind) {
    Asked = Folder;
    Kind = FileKind;
    Folder = F.string() + "/";  // a final separator is dropped
    return true;
  };
  Main->OpenModelClick();
  OpenModelDialogHook = nullptr;
  EXPECT_EQ(Asked, (Dir / "models").string());
  EXPECT_EQ(Kind, "input.dat");
  ASSERT_EQ(OpenModels.size(), 1u);
  EXPECT_EQ(OpenModels[0]->GetName(), "pendulum");
  EXPECT_EQ(InputOptions->LastInpObjectPathes, (Dir / "models").string());
  EndInputOptions();
}

}  // namespace

TEST_F(TModelWindowTest, ForcePagesShowTheirFormsAndTheWizardOpensEmptyEachTime) {
  TVXSimpleObject* M = OpenFolder(CopyExample("all_families"));
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  W->ShowKindPage(5);
  auto* B = dynamic_cast<TBFrcForm*>(W->PageForm());
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->CurrentData, M->BFrcs.Element(0));
  EXPECT_NE(B->DetailForm, nullptr);  // the linear law
  W->ShowKindPage(6);
  EXPECT_NE(dynamic_cast<TLFrcForm*>(W->PageForm()), nullptr);
  W->ShowKindPage(8);
  auto* A = dynamic_cast<TAFrcForm*>(W->PageForm());
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->ceBodyRef->text().toStdString(), "Base0");
  W->ShowKindPage(9);
  auto* S = dynamic_cast<TsFrcForm*>(W->PageForm());
  ASSERT_NE(S, nullptr);
  EXPECT_NE(S->DetailForm, nullptr);  // the coil spring
  EXPECT_FALSE(M->IsChanged);
  // The wizard's item is hidden; each call gives a window of its own.
  EXPECT_FALSE(Main->miFrcWizard->isVisible());
  TFrcWizardForm* W1 = Main->miFrcWizardClick();
  TFrcWizardForm* W2 = Main->miFrcWizardClick();
  ASSERT_NE(W1, W2);
  EXPECT_TRUE(W1->isVisible());
  EXPECT_EQ(W1->Model, nullptr);
  W1->btnAddClick();
  EXPECT_EQ(W1->tcDataList->count(), 0);
  EXPECT_EQ(W1->CurrentData, nullptr);
  W1->close();
  W2->close();
  QApplication::processEvents();
}

// A page left for another waits for its deletion; the program closed before
// that takes the model window down with the connection page's list before
// the page itself, and the page, still listening to the list, must not
// touch it while it is being destroyed.
TEST_F(TModelWindowTest, ClosingTheProgramAfterTheConnectionPageWasShown) {
  TVXSimpleObject* M = OpenFolder(CopyExample("with_subsystem"));
  ASSERT_NE(M, nullptr);
  TVXWizardForm* W = Window(M);
  ASSERT_NE(W, nullptr);
  W->show();
  W->ShowKindPage(10);
  auto* Page = dynamic_cast<TConnectionForm*>(W->PageForm());
  ASSERT_NE(Page, nullptr);
  QPointer<QListWidget> List = Page->ExtElementList;
  QPointer<TConnectionForm> Form = Page;
  W->ShowKindPage(0);
  ASSERT_TRUE(Form) << "the page waits for its deletion";
  ASSERT_TRUE(List);
  EXPECT_TRUE(Main->close());
  EXPECT_FALSE(List);
  EXPECT_FALSE(Form);
  EXPECT_TRUE(OpenModels.empty());
}
