// The sub-model page over a copy of with_subsystem: the kinds offered, the
// placement and identifier of a sub-model written back through input.dat,
// taking a sub-model from a model folder (with the refusals of an open or
// ambiguous external folder), converting an external sub-model, and
// deleting the last one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include "foundation/ui/tests/ScreenShots.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/CoordInfoFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/SubsFrm.h"
#include "input/forms/ui/SuspFrm.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "input/model_ext/VehicleSuspension.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/ModelServices.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "model/Wheelsets.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

// Runs the sub-model page against a working copy of an example. Open loads the model, builds the
// page on its sub-model list, selects the first entry and records a baseline text; a test then
// drives the form's handlers directly and compares what a save writes with that baseline. Close
// and Open are also used in the middle of tests to read a saved file back, so pointers into the
// page or the model must be fetched again afterwards. LibraryFolders and SubsystemFormHooks are
// globals, which is why they are cleared around each test.
class SubsystemFormTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    LibraryFolders.clear();
    PlaceExample("with_subsystem");
    Open();
    ASSERT_EQ(Model->Subsystems.Count(), 2);
  }
  // The page over a fresh copy of another example.
  void OpenExample(const std::string& Example) {
    // The page and model are closed before input.dat is replaced. The example's text is placed
    // under the name with_subsystem, so the model keeps that name whichever example it holds.
    Close();
    PlaceModel("with_subsystem", ExampleText(Example));
    Open();
  }
  void Open() {
    OpenModelWindow("Sub-models");
    Page = new TSubsystemsForm(Window);
    // The list has to be known to the page before one of its entries is made current. The baseline
    // comes last, so that later comparisons show just what a test changed.
    Page->SetElementList(&Model->Subsystems);
    Page->SetCurrentData(Holder(0));
    SaveBaseline();
  }
  void Close() {
    // The page is created with Window as its parent, so it is deleted before the window; otherwise
    // the window would delete it and leave Page dangling. The null lets Close run again from
    // TearDown after a test that has already closed.
    delete Page;
    Page = nullptr;
    CloseModelWindow();
  }
  void TearDown() override {
    Close();
    SubsystemFormHooks = {};
    LibraryFolders.clear();
    TModelWindowFixture::TearDown();
  }
  // Gives null when the entry is not a TSubsystem. The holder belongs to the current model, so a
  // pointer kept across Close is stale.
  TSubsystem* Holder(int32_t I) const {
    return dynamic_cast<TSubsystem*>(static_cast<TBasicElement*>(Model->Subsystems.Get(I)));
  }
  // Null when no detail is shown or when it is not a TSingleSSForm, as for the wheelset and
  // suspension forms. It is looked up anew on each call because the page can replace its detail
  // form.
  TSingleSSForm* Detail() const { return dynamic_cast<TSingleSSForm*>(Page->DetailForm); }
  std::vector<int32_t> OfferedKinds() const {
    std::vector<int32_t> R;
    for (int i = 0; i < Page->cbSSType->count(); ++i)
      R.push_back(Page->cbSSType->itemData(i).toInt());
    return R;
  }
  // Imitates a visit to an edit field: the enter handler, the new text, then the exit handler that
  // applies it. The identifier edit is singled out because it may be a TVxEdit too, yet it must
  // leave through the name handler and not the expression handler.
  void Type(TDataForm* F, QLineEdit* E, const std::string& Text) {
    F->edExprEnter(E);
    E->setText(QString::fromStdString(Text));
    E->setFocus();
    QApplication::processEvents();
    if (dynamic_cast<TVxEdit*>(E) != nullptr && E != Detail()->edSSIdent)
      F->edConstExprExit(E);
    else
      F->edFunctionNameExit(E);
  }
  // Chooses the type Kind in the box as the user does.
  void ChooseType(int32_t Kind) {
    // The handler is called even if the index did not move, so choosing the kind already shown
    // still asks for a folder. If Kind is not offered, the box stays put and the handler runs for
    // the old choice.
    for (int i = 0; i < Page->cbSSType->count(); ++i)
      if (Page->cbSSType->itemData(i).toInt() == Kind) Page->cbSSType->setCurrentIndex(i);
    Page->cbSSTypeChange();
  }
  // The folder chooser answers Answer (or is cancelled when empty).
  void ChooserAnswers(const std::string& Answer) {
    // Answer is captured by copy because the hook outlives this call. Returning false stands for a
    // cancelled chooser and leaves F untouched.
    SubsystemFormHooks.ChooseModelFolder = [Answer](std::string& F) {
      if (Answer.empty()) return false;
      F = Answer;
      return true;
    };
  }
  // A copy of an example as a model folder of its own.
  fs::path ModelFolder(const fs::path& At, const std::string& Example) {
    // Just input.dat is copied, and an earlier copy is overwritten, so At can be any folder,
    // existing or not.
    fs::create_directories(At);
    fs::copy_file(ExampleFolder(Example) / "input.dat", At / "input.dat",
                  fs::copy_options::overwrite_existing);
    return At;
  }
  TSubsystemsForm* Page = nullptr;
};

TEST_F(SubsystemFormTest, TypesOfferedWithAndWithoutWheelsets) {
  // Not a railway vehicle: included, external and suspension.
  EXPECT_EQ(OfferedKinds(), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_FALSE(Page->cbSSType->isHidden());
  EXPECT_EQ(Page->cbSSType->currentData().toInt(), 0);
  ASSERT_NE(Detail(), nullptr);
  // Showing a wheelset adds its type, in kind order.
  Page->ShowType(SubsystemKind::None);
  // The rightmost digit is bit 0, so "1011" offers kinds 0, 1 and 3 and leaves out 2, the
  // wheelset. Selecting a wheelset below must then add kind 2 by itself.
  Page->SetOfferedTypes(std::bitset<4>("1011"));
  auto* H = new TSubsystem(Model.get());
  H->SetName("ws");
  Model->Subsystems.Add(H);
  H->SetKind(SubsystemKind::Wheelset);
  Page->SetCurrentData(H);
  EXPECT_EQ(OfferedKinds(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(Page->cbSSType->currentData().toInt(), 2);
  // A railway-vehicle model offers wheelsets from the start.
  Model->ObjectType = 1;
  // A second page is built because this checks the types offered at construction, after ObjectType
  // was changed. The mask 0b1111 means all four kinds, 0 to 3.
  TSubsystemsForm Rail(Window);
  EXPECT_EQ(Rail.OfferedTypes.to_ulong(), 0b1111u);
  EXPECT_EQ(Rail.cbSSType->count(), 4);
}

// One row per edit of the sub-model form: each changes exactly one line
// (the writer ends lines with CR LF).
TEST_F(SubsystemFormTest, PlacementAndIdentifierEditsChangeExactlyTheirLine) {
  struct Row {
    const char* What;
    std::function<void(TSingleSSForm*)> Edit;
    std::vector<std::string> Expected;
  };
  // The edits receive the form as an argument instead of capturing it, since the page is rebuilt
  // between rows. In the axis row the box index is one less than the axis number: index 2 is
  // written as axis1=3. In the angle row 45 is written as 4.5E1.
  const std::vector<Row> Rows = {
      {"first shift",
       [&](TSingleSSForm* F) { Type(F, F->edTranslY, "0.25"); },
       {"    axis1=1; angle1= 9.E1; ro1y=0.25; \r"}},
      {"second shift",
       [&](TSingleSSForm* F) { Type(F, F->edTranslZ2, "2*track"); },
       {"    axis1=1; angle1= 9.E1; ro1y=0.5*track; ro2z=2*track; \r"}},
      {"axis",
       [&](TSingleSSForm* F) {
         F->cbRot[0]->setCurrentIndex(2);
         F->cbRot1Change(F->cbRot[0]);
       },
       {"    axis1=3; angle1= 9.E1; ro1y=0.5*track; \r"}},
      {"angle",
       [&](TSingleSSForm* F) {
         F->seAngle[0]->setValue(45);
         F->seAngle[0]->setFocus();
         F->SpinEditExit(F->seAngle[0]);
       },
       {"    axis1=1; angle1= 4.5E1; ro1y=0.5*track; \r"}},
      {"identifier", [&](TSingleSSForm* F) { Type(F, F->edSSIdent, "lw"); }, {"    ident=lw; \r"}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.What);
    ASSERT_NE(Detail(), nullptr);
    R.Edit(Detail());
    EXPECT_TRUE(Detail()->Modified);
    EXPECT_EQ(SaveAndDiff(), R.Expected);
    EXPECT_TRUE(MessageTexts().empty());
    // Back to the unchanged file for the next row.
    Close();
    // Binary mode keeps the CR LF line ends of the saved text unchanged. The temporary stream is
    // closed at the end of this statement, so Open reads a complete file.
    std::ofstream(Folder / "input.dat", std::ios::binary) << Saved;
    Open();
  }
  // The placement read back from the file.
  Type(Detail(), Detail()->edTranslY, "0.25");
  Detail()->seAngle[1]->setValue(30);
  Detail()->cbRot[1]->setCurrentIndex(1);
  Detail()->cbRot1Change(Detail()->cbRot[1]);
  Detail()->seAngle[1]->setFocus();
  Detail()->SpinEditExit(Detail()->seAngle[1]);
  ASSERT_TRUE(Model->SaveModel());
  Close();
  Open();
  EXPECT_EQ(Holder(0)->AnyModel()->Shift1Text[1], "0.25");
  EXPECT_EQ(Holder(0)->AnyModel()->PlaceAxis[1], 2);
  EXPECT_DOUBLE_EQ(Holder(0)->AnyModel()->PlaceAngle[1], 30);
  EXPECT_EQ(Detail()->edTranslY->text().toStdString(), "0.25");
}

TEST_F(SubsystemFormTest, ATakenIdentifierIsReportedAndTheModelsChoiceShown) {
  // The example's other sub-model already uses right_wheel. The name must be refused with one
  // message, and the replacement picked by the model must appear alike in the model, the edit and
  // the file.
  Type(Detail(), Detail()->edSSIdent, "right_wheel");
  const auto Shown = MessageTexts();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], FormatText(LoadString(775), {"right_wheel"}));
  const std::string Chosen = Holder(0)->AnyModel()->DirName;
  EXPECT_NE(Chosen, "right_wheel");
  EXPECT_EQ(Detail()->edSSIdent->text().toStdString(), Chosen);
  EXPECT_EQ(SaveAndDiff(), (std::vector<std::string>{"    ident=" + Chosen + "; \r"}));
}

TEST_F(SubsystemFormTest, InvalidShiftOrCancelledFolderChooserChangesNothing) {
  // "1+" is an incomplete expression, so the X shift, entry 0, must stay empty. The messages are
  // then dropped because this test checks the stored value and not the wording.
  Type(Detail(), Detail()->edTranslX, "1+");
  EXPECT_TRUE(Holder(0)->AnyModel()->Shift1Text[0].empty());
  TakeSilentMessages();
  // The chooser is cancelled: the box returns to the holder's kind.
  ChooserAnswers("");
  ChooseType(SubsystemKind::External);
  EXPECT_EQ(Holder(0)->Kind, SubsystemKind::Included);
  EXPECT_EQ(Page->cbSSType->currentData().toInt(), 0);
  EXPECT_FALSE(Page->Modified);
  EXPECT_TRUE(SaveAndDiff().empty());
  EXPECT_EQ(ReadText(Folder / "input.dat"), Saved);
}

TEST_F(SubsystemFormTest, AnIncludedSubmodelIsTakenFromAModelFolder) {
  const fs::path From = ModelFolder(Dir / "models" / "all_families", "all_families");
  // Source is loaded independently of the page and serves as the reference for the body and joint
  // counts. It is not part of Model, so it stays valid across the Close and Open below.
  TVXSimpleObject Source(nullptr);
  ASSERT_TRUE(Source.Load(From));
  Source.UpdateLists(true);
  // The path ends in a slash here, unlike in the external test, so both spellings of a chosen
  // folder are covered.
  ChooserAnswers(From.string() + "/");
  // The holder is already of this kind; the load happens because ChooseType calls the change
  // handler regardless. The model is fetched only afterwards, since the holder's content is
  // replaced.
  ChooseType(SubsystemKind::Included);
  TVXSimpleObject* M = Holder(0)->AnyModel();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Bodies.Count(), Source.Bodies.Count());
  EXPECT_EQ(M->Joints.Count(), Source.Joints.Count());
  EXPECT_EQ(Holder(0)->GetName(), M->GetName());
  EXPECT_EQ(Page->edName->text().toStdString(), Holder(0)->GetName());
  EXPECT_TRUE(Page->Modified);
  // The model with the new sub-model reads back.
  ASSERT_TRUE(Model->SaveModel());
  // The name is copied before Close, which discards the holder it comes from.
  const std::string Name = Holder(0)->GetName();
  Close();
  Open();
  EXPECT_EQ(Holder(0)->GetName(), Name);
  EXPECT_EQ(Holder(0)->AnyModel()->Bodies.Count(), Source.Bodies.Count());
}

TEST_F(SubsystemFormTest, ExternalFoldersOpenOrAmbiguousAreRefusedAndConvertKeepsTheModel) {
  const fs::path Ext = ModelFolder(Dir / "lib" / "ext1", "with_subsystem_rotated");
  // Kept to show at the end that neither converting nor saving writes into the external folder.
  const std::string ExtText = ReadText(Ext / "input.dat");
  ChooserAnswers(Ext.string());
  ChooseType(SubsystemKind::External);
  ASSERT_EQ(Holder(0)->Kind, SubsystemKind::External);
  auto* MS = Holder(0)->ModelObject();
  ASSERT_NE(MS, nullptr);
  EXPECT_EQ(MS->FolderName, "ext1");
  // The parent of the chosen folder is recorded as a library folder, while the file stores just
  // the name, as in parent=ext1. The name is resolved through this list, which is why it must be
  // unambiguous.
  EXPECT_EQ(LibraryFolders, (std::vector<std::string>{(Dir / "lib").string()}));
  ASSERT_NE(Detail(), nullptr);
  EXPECT_FALSE(Detail()->btnConvert->isHidden());
  EXPECT_FALSE(Detail()->edParentName->isHidden());
  EXPECT_TRUE(Detail()->Panel1->isHidden());
  EXPECT_EQ(Detail()->edParentName->text().toStdString(), Ext.string());
  EXPECT_NE(Detail()->lbDataOK->text().toStdString().find(LoadString(774).substr(0, 5)),
            std::string::npos);
  const int32_t Bodies = MS->Bodies.Count(), Joints = MS->Joints.Count();
  ASSERT_GT(Bodies, 0);
  ASSERT_TRUE(Model->SaveModel());
  // The text with the external reference in place; saving after both refusals must give exactly
  // this again.
  const std::string WithExternal = ReadText(Folder / "input.dat");
  EXPECT_NE(WithExternal.find("parent=ext1;"), std::string::npos);
  TakeSilentMessages();

  // The folder of a model open in a window of its own (this one) is refused.
  ChooserAnswers(Folder.string());
  ChooseType(SubsystemKind::External);
  auto Shown = MessageTexts();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], FormatText(LoadString(787), {Folder.string()}));
  EXPECT_EQ(Holder(0)->ModelObject(), MS);
  // A name that another library folder also has is refused.
  ModelFolder(Dir / "other" / "ext1", "with_subsystem");
  // Both library folders now contain an ext1, and "other" is listed first, so the bare name would
  // lead there and not to the chosen folder. The refusal names that other folder twice, and the
  // loaded model object must stay the same one.
  LibraryFolders = {(Dir / "other").string(), (Dir / "lib").string()};
  ChooserAnswers(Ext.string());
  ChooseType(SubsystemKind::External);
  Shown = MessageTexts();
  ASSERT_EQ(Shown.size(), 1u);
  const std::string Other = (Dir / "other").string();
  EXPECT_EQ(Shown[0], FormatText(LoadString(788), {"ext1", Other, Other}));
  EXPECT_EQ(Holder(0)->ModelObject(), MS);
  EXPECT_EQ(Page->cbSSType->currentData().toInt(), 1);
  ASSERT_TRUE(Model->SaveModel());
  EXPECT_EQ(ReadText(Folder / "input.dat"), WithExternal);

  // Converting keeps the loaded model as an included one.
  Detail()->btnConvertClick();
  QApplication::processEvents();
  EXPECT_EQ(Holder(0)->Kind, SubsystemKind::Included);
  EXPECT_EQ(Holder(0)->ModelObject(), MS);
  EXPECT_EQ(MS->Bodies.Count(), Bodies);
  EXPECT_EQ(MS->Joints.Count(), Joints);
  ASSERT_NE(Detail(), nullptr);
  EXPECT_TRUE(Detail()->edParentName->isHidden());
  EXPECT_TRUE(Detail()->btnConvert->isHidden());
  // Saving comes before the comparison so that a save that wrote to the external folder would be
  // caught as well.
  ASSERT_TRUE(Model->SaveModel());
  EXPECT_EQ(ReadText(Ext / "input.dat"), ExtText);
  Close();
  Open();
  ASSERT_EQ(Holder(0)->Kind, SubsystemKind::Included);
  EXPECT_EQ(Holder(0)->AnyModel()->Bodies.Count(), Bodies);
  EXPECT_EQ(Holder(0)->AnyModel()->Joints.Count(), Joints);
}

TEST_F(SubsystemFormTest, DeletingTheLastSubmodelHidesTheTypeAndTheDetail) {
  // The answer stays in force for both deletions. With two sub-models, the first deletion must
  // leave the type box and a detail visible for the remaining one; only the second empties the
  // page.
  SetSilentAnswer(mrYes);
  Page->btnDeleteClick();
  EXPECT_EQ(Model->Subsystems.Count(), 1);
  EXPECT_FALSE(Page->cbSSType->isHidden());
  EXPECT_NE(Detail(), nullptr);
  Page->btnDeleteClick();
  EXPECT_EQ(Model->Subsystems.Count(), 0);
  EXPECT_TRUE(Page->cbSSType->isHidden());
  EXPECT_TRUE(Page->Label1->isHidden());
  EXPECT_EQ(Page->DetailForm, nullptr);
  EXPECT_EQ(Page->ShownType, SubsystemKind::None);
  // The comma expression calls SaveAndDiff for its save alone, discards the changed lines and then
  // reads the file.
  const std::string Text = (SaveAndDiff(), ReadText(Folder / "input.dat"));
  EXPECT_EQ(Text.find("with subs"), std::string::npos);
}

// The information tree of all_families: 3 bodies (block, arm and the
// wheelset's axle) and 8 coordinates (slide 1, pivot 1, track 6); a cut
// joint's coordinates come last, marked as cut.
TEST_F(SubsystemFormTest, InformationTreeListsEveryBodyAndCoordinate) {
  // The sub-model page is not needed here, so the model and window the fixture opened are closed
  // and another pair is built by hand around TCoordForm.
  Close();
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "all_families" / "input.dat",
                Folder / "input.dat", fs::copy_options::overwrite_existing);
  Model = std::make_unique<TVXSimpleObject>(nullptr);
  ASSERT_TRUE(Model->Load(Folder));
  Model->UpdateLists(true);
  Window = new TWizardForm(nullptr, {"Model", "Info"});
  // The test deletes the window itself below; with delete-on-close set, closing it would free it a
  // first time.
  Window->setAttribute(Qt::WA_DeleteOnClose, false);
  Window->SetModel(Model.get());
  auto Info = std::make_unique<TCoordForm>(Window);
  // Collects the captions of the children directly below one root node, in display order. Root 2
  // holds the coordinates, 3 the bodies and 4 the joints.
  auto Texts = [&](int32_t Root) {
    std::vector<std::string> R;
    QTreeWidgetItem* N = Info->TreeView1->topLevelItem(Root);
    for (int i = 0; i < N->childCount(); ++i) R.push_back(N->child(i)->text(0).toStdString());
    return R;
  };
  Info->FillInfoTree();
  ASSERT_EQ(Info->TreeView1->topLevelItemCount(), 11);
  EXPECT_EQ(Info->TreeView1->topLevelItem(2)->text(0).toStdString(), LoadString(660));
  const auto Bodies = Texts(3);
  EXPECT_EQ(int32_t(Bodies.size()), Model->ElementCount(1, false));
  EXPECT_EQ(Bodies.size(), 3u);
  std::vector<std::string> Coordinates = {"1: slide(1)", "2: pivot(1)"};
  // Slide and pivot take numbers 1 and 2, so coordinate k of track has number k + 2, from 3 to 8.
  for (int k = 1; k <= 6; ++k)
    Coordinates.push_back(std::to_string(k + 2) + ": track(" + std::to_string(k) + ")");
  EXPECT_EQ(Texts(2), Coordinates);
  EXPECT_EQ(Texts(4), (std::vector<std::string>{"1: slide", "2: pivot", "3: track"}));

  auto* Pivot = dynamic_cast<TJoint*>(Model->Joints.Element(1));
  ASSERT_NE(Pivot, nullptr);
  // With pivot cut, the six track coordinates move up to numbers 2 to 7 and pivot becomes number
  // 8. The joint list keeps its order and just marks pivot as cut.
  Pivot->SetCut(true);
  Info->FillInfoTree();
  const auto Cut = Texts(2);
  ASSERT_EQ(Cut.size(), 8u);
  EXPECT_EQ(Cut[1], "2: track(1)");
  EXPECT_EQ(Cut[7], "8: pivot(1), " + LoadString(711));
  EXPECT_EQ(Texts(4)[1], "2: pivot " + LoadString(711));
  // Info is a child of Window and also owned by the unique_ptr, so it must go first or it would be
  // deleted twice. Window is set to null because TearDown closes again.
  Info.reset();
  delete Window;
  Window = nullptr;
}

// The wheelset of all_families: its values written into the header line of
// its block, and the inertia shown from the body the model type names.
TEST_F(SubsystemFormTest, WheelsetValuesChangeTheirKeysAndInertiaFollowsTheModelType) {
  OpenExample("all_families");
  auto* F = dynamic_cast<TRWForm*>(Page->DetailForm);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->edWRadius->text().toStdString(), "0.45");
  EXPECT_EQ(F->edWBase->text().toStdString(), "0.75");
  EXPECT_TRUE(F->rgWType[1]->isChecked());
  // Unlike Type, this leaves through the numeric exit handler, which accepts numbers and reports
  // other text.
  auto Enter = [F](QLineEdit* E, const std::string& Text) {
    F->edExprEnter(E);
    E->setText(QString::fromStdString(Text));
    F->edNumericExprExit(E);
  };
  Enter(F->edWRadius, "0.5");
  Enter(F->edWBase, "0.8");
  // Not a number: message 286, nothing stored.
  Enter(F->edWBase, "0.8x");
  const auto Shown = MessageTexts();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], FormatText(LoadString(286), {"0.8x"}));
  // setChecked does not emit clicked, so the handler is called directly. Button 0 is written as
  // wtype=5dof.
  F->rgWType[0]->setChecked(true);
  F->rgWTypeClick();
  EXPECT_TRUE(F->Modified);
  // The three edits share one header line, so one changed line is expected. Its semibase=0.8 also
  // shows that the refused "0.8x" did not replace the earlier value.
  EXPECT_EQ(SaveAndDiff(),
            (std::vector<std::string>{"  with subs1; name=\"wheelset\"; type=rwheel;  wtype=5dof; "
                                      "go=simple;semibase=0.8; radius=0.5; \r"}));

  // iyy of the first body for model type 0, of the second for type 1.
  auto* W = dynamic_cast<TRailWheelNew*>(Holder(0)->Object.get());
  ASSERT_NE(W, nullptr);
  auto* Axle = dynamic_cast<TBody*>(W->Bodies.Element(0));
  ASSERT_NE(Axle, nullptr);
  ASSERT_NE(Axle->BodyData, nullptr);
  Axle->BodyData->iyy = "3";
  Axle->BodyData->m = "1200";
  // A second body with a different iyy makes the two cases distinguishable: type 0 must show 3
  // from the axle, type 1 must show 7 from the rotor.
  auto* Rotor = new TBody(W);
  Rotor->SetName("rotor");
  Rotor->SetKind(3);
  Rotor->BodyData->iyy = "7";
  W->Bodies.Add(Rotor);
  W->WheelsetType = 0;
  // The model was changed behind the form's back, so the detail has to be reloaded. F is still
  // used afterwards, which relies on the reload refreshing the same form instead of creating
  // another.
  Page->ReloadDetail();
  EXPECT_EQ(F->edIy->text().toStdString(), "3");
  EXPECT_EQ(F->edMass->text().toStdString(), "1200");
  EXPECT_EQ(F->edMass->toolTip().toStdString(), LoadString(776) + "=1200");
  W->WheelsetType = 1;
  Page->ReloadDetail();
  EXPECT_EQ(F->edIy->text().toStdString(), "7");
}

// A suspension added on the page of with_subsystem, its design loaded from
// the installation's templates.
class SuspensionFormTest : public SubsystemFormTest {
 protected:
  void SetUp() override {
    OldClass = SubsystemClass[SubsystemKind::Suspension];
    OldHooks = SubsystemKindHooks[SubsystemKind::Suspension];
    OldRoot = InstallRoot;
    OldKind = ProgramKind;
    ProgramKind = 1;
    InstallVehicleSuspension();
    SubsystemFormTest::SetUp();
    // Set before a design is chosen, because the templates are looked up below this folder.
    InstallRoot = (fs::path(VX_SOURCE_ROOT) / "install").string();
    Page->btnAddClick();
    ChooseType(SubsystemKind::Suspension);
    Form = dynamic_cast<TSuspensionCustomForm*>(Page->DetailForm);
    ASSERT_NE(Form, nullptr);
    Form->cbSuspensionType->setCurrentIndex(0);
    Form->cbSuspensionTypeClick();
    ASSERT_NE(Form->GeometryForm, nullptr);
    // Messages from loading the design are dropped so that tests can count their own from zero.
    TakeSilentMessages();
  }
  void TearDown() override {
    // The page and model are destroyed first, while the suspension class and hooks they were built
    // with are still registered; the globals are restored after that.
    SubsystemFormTest::TearDown();
    SubsystemClass[SubsystemKind::Suspension] = OldClass;
    SubsystemKindHooks[SubsystemKind::Suspension] = OldHooks;
    InstallRoot = OldRoot;
    ProgramKind = OldKind;
  }
  TVehicleSuspension* Suspension() const { return Form->Suspension(); }
  // Points to the page's detail form, so neither it nor Suspension() may be used after Close.
  TSuspensionCustomForm* Form = nullptr;
  TSubsystemMaker OldClass;
  TSubsystemKindHooks OldHooks;
  std::string OldRoot;
  uint8_t OldKind = 0;
};

TEST_F(SuspensionFormTest, PictureShapesFocusTheirRowAndTheTypeReplacesThePicture) {
  ASSERT_NE(Suspension(), nullptr);
  auto* DblWB = dynamic_cast<TDblWBGeometryForm*>(Form->GeometryForm);
  ASSERT_NE(DblWB, nullptr);
  EXPECT_EQ(DblWB->Edits.size(), 12u);
  EXPECT_EQ(DblWB->sgSGeometry->rowCount(), 10);
  EXPECT_EQ(DblWB->sgSGeometry->item(7, 0)->text().toStdString(), "B");
  // The spring's upper end: the eighth point row, first coordinate.
  QWidget* SB = DblWB->Shape(7);
  ASSERT_NE(SB, nullptr);
  EXPECT_EQ(SB->objectName().toStdString(), "sB");
  // Pressing a shape must select its grid row and bring the geometry tab forward. Column 0 holds
  // the point's label, so the first coordinate is in column 1.
  DblWB->sDMouseDown(SB);
  EXPECT_EQ(DblWB->sgSGeometry->currentRow(), 7);
  EXPECT_EQ(DblWB->sgSGeometry->currentColumn(), 1);
  EXPECT_EQ(Form->PageControl1->currentWidget(), Form->tsGeometry);

  // Live axle: another picture with 8 attachment edits.
  Form->cbSuspensionType->setCurrentIndex(1);
  Form->cbSuspensionTypeClick();
  QApplication::processEvents();
  auto* Axle = dynamic_cast<TAxle4LinkGeometryForm*>(Form->GeometryForm);
  ASSERT_NE(Axle, nullptr);
  EXPECT_EQ(Axle->Edits.size(), 8u);
  EXPECT_EQ(Axle->PanelForBodies->parentWidget(), Form->tsBodies);
  EXPECT_EQ(Form->tsBodies->layout()->count(), 1);
  EXPECT_EQ(Suspension()->SuspType, SuspensionType::LiveAxle4Link);
  EXPECT_TRUE(Form->Modified);
}

TEST_F(SuspensionFormTest, GeometryTireAndAttachmentEditsReachTheFile) {
  // The suspension was added after Open took its baseline. Taking a new one here keeps the added
  // block out of the comparison.
  ASSERT_TRUE(Model->SaveModel());
  Saved = ReadText(Folder / "input.dat");
  QTableWidget* G = Form->GeometryForm->sgSGeometry;
  // A geometry cell, applied after the grid's check.
  G->setCurrentCell(7, 3);
  G->item(7, 3)->setText("0.4");
  ASSERT_TRUE(Form->GeometryForm->ConstStringGridVerifyCell(G));
  EXPECT_EQ(Suspension()->Geometry->GetCoordinate(7, 3), "0.4");
  EXPECT_TRUE(Form->Modified);
  // Exactly the point's entry of the geometry list and the identifier it feeds.
  ASSERT_TRUE(Model->SaveModel());
  // Lines are compared by position, which works only while the edit adds or removes none; hence
  // the check for equal counts.
  const auto Old = Lines(Saved), New = Lines(ReadText(Folder / "input.dat"));
  ASSERT_EQ(Old.size(), New.size());
  std::vector<std::string> Changed;
  for (size_t i = 0; i < New.size(); ++i)
    if (Old[i] != New[i]) Changed.push_back(New[i]);
  EXPECT_EQ(Changed, (std::vector<std::string>{"      0,0.45,0.4,\r",
                                               "    cnst=(blz, 0.4, \"geometry\");\r"}));

  // A tire value: a number is taken, anything else is refused with 286.
  Form->sgGeometry->setCurrentCell(0, 1);
  Form->sgGeometry->item(0, 1)->setText("0.35");
  // The Return key applies the cell. After "abc" is refused, both the stored parameter and the
  // cell must be back at 0.35.
  Form->sgGeometryKeyDown(Qt::Key_Return);
  EXPECT_DOUBLE_EQ(Suspension()->TireParam(0), 0.35);
  Form->sgGeometry->item(0, 1)->setText("abc");
  Form->sgGeometryKeyDown(Qt::Key_Return);
  const auto Shown = MessageTexts();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], FormatText(LoadString(286), {"abc"}));
  EXPECT_DOUBLE_EQ(Suspension()->TireParam(0), 0.35);
  EXPECT_EQ(Form->sgGeometry->item(0, 1)->text().toStdString(), "0.35");

  // An attachment chosen from the picker.
  TComboEdit* First = Form->GeometryForm->Edits[0];
  // The button click tells the form which edit asked for a body, and BodyChosen then delivers it
  // there. Edits count from 0 but attachments from 1, so the first edit sets attachment 1, written
  // as bd1.
  Form->ceBodyButtonClick(First);
  TBody* Frame = Model->FindBody("frame");
  ASSERT_NE(Frame, nullptr);
  Form->BodyChosen(Frame);
  EXPECT_EQ(Suspension()->GetAttachedBody(1), Frame);
  EXPECT_EQ(First->Text(), "frame");

  // The geometry, the tire value and the attachment read back, and the
  // reopened model writes the same file.
  ASSERT_TRUE(Model->SaveModel());
  const std::string Written = ReadText(Folder / "input.dat");
  EXPECT_NE(Written.find("bd1=\"with_subsystem.frame\";"), std::string::npos);
  Close();
  Open();
  // The example's own two sub-models come first, so the added suspension is entry 2.
  auto* H = Holder(2);
  ASSERT_NE(H, nullptr);
  auto* S = dynamic_cast<TVehicleSuspension*>(H->Object.get());
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->Geometry->GetCoordinate(7, 3), "0.4");
  EXPECT_DOUBLE_EQ(S->TireParam(0), 0.35);
  ASSERT_NE(Model->FindBody("frame"), nullptr);
  // The body is looked up in the reloaded model; Frame belonged to the model that was closed.
  EXPECT_EQ(S->GetAttachedBody(1), Model->FindBody("frame"));
  EXPECT_EQ(Saved, Written);
}

// Pictures for review: the double-wishbone suspension on the sub-model page,
// its geometry page with the picture and its attachments.
TEST_F(SuspensionFormTest, SuspensionPageRendersForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  // An unset or empty variable falls back to the screens folder below the build root.
  const fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  // As a window of its own the page can be given a fixed size, independent of the wizard. Changing
  // the flag hides a widget, so show has to follow.
  Page->setWindowFlag(Qt::Window, true);
  Page->resize(480, 720);
  Page->show();
  const std::pair<QWidget*, const char*> Shots[] = {
      {Form->TabSheet1, "vxinput_suspension_general.png"},
      {Form->tsGeometry, "vxinput_suspension_geometry.png"},
      {Form->tsBodies, "vxinput_suspension_bodies.png"}};
  for (const auto& [Tab, Name] : Shots) {
    Form->PageControl1->setCurrentWidget(Tab);
    // Lets the newly selected tab finish its layout and painting before the picture is taken.
    QApplication::processEvents();
    SaveScreen(*Page, Name);
  }
}
