// The contact forces page over a copy of all_families extended by a contact
// of every type: each geometry edit written back through input.dat, the
// plane-point grid with limits, close contact and picked points, type
// changes with their question, and the type without a form keeping its data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include "foundation/ui/tests/ScreenShots.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/CFrcFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "input/model_ext/ViewGeometry.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/ModelServices.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

// A contact of every type that all_families lacks.
const char* const MoreContacts =
    R"(  with cfrc; name="ball"; type=plane_sphere; bd1="arm"; bd2="Base0"; reverse=true; 
    sz=0.1; sr=0.2; 
  with cfrc; name="ring"; type=plane_circle; bd1="arm"; bd2="Base0"; reverse=true; 
    sr=0.3; circle_ex=1; circle_ey=0; circle_ez=0; 
  with cfrc; name="balls"; type=sphere_sphere; bd1="block"; bd2="arm"; reverse=true; 
    s1r=0.1; s2r=0.2; 
  with cfrc; name="bumps"; type=z_points; bd1="block"; bd2="Base0"; reverse=true; 
    functiontype=expression; z(x,y)=0.1*p1; 
    points={
      '0' '0' '-0.1' 
    };
  with cfrc; name="rolling"; type=z_sphere; bd1="arm"; bd2="Base0"; reverse=true; 
    functiontype=external; functionname=road; zsr=0.25; 
  with cfrc; name="wheel"; type=z_circle; bd1="arm"; bd2="Base0"; reverse=true; 
    functiontype=expression; z(x,y)=0.05*p2; zsr=0.4; zcircle_ex=1; zcircle_ey=0; zcircle_ez=0; 

)";

}  // namespace

class ContactFormTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    // SaveAndDiff shows the lines changed since its last call.
    AdvanceBaseline = true;
    std::string Text = ExampleText("all_families");
    const auto At = Text.find("$ Generalized forces");
    ASSERT_NE(At, std::string::npos);
    Text.insert(At, MoreContacts);
    PlaceModel("all_families", Text);
    Open();
  }
  void Open() {
    OpenModelWindow("Contacts");
    ASSERT_EQ(Model->CFrcs.Count(), 7);
    Form = new TCFrcForm(Window);
    Form->PopupPickMenu = false;
    Form->SetElementList(&Model->CFrcs);
    SaveBaseline();
  }
  void Close() {
    delete Form;
    CloseModelWindow();
  }
  void TearDown() override {
    Close();
    TModelWindowFixture::TearDown();
  }
  TContFrc* Contact(const std::string& Name) { return Named<TContFrc>(Model->CFrcs, Name); }
  // Shows the contact and returns its detail form as T.
  template <class T>
  T* Show(const std::string& Name) {
    TContFrc* C = Contact(Name);
    EXPECT_NE(C, nullptr) << Name;
    Form->SetCurrentData(C);
    return dynamic_cast<T*>(Form->DetailForm);
  }
  void TypeCell(TcPlanePointForm* F, int Row, int Col, const std::string& Text) {
    F->StringGrid->item(Row, Col)->setText(QString::fromStdString(Text));
    F->ConstStringGridSetEditText(F->StringGrid, Col, Row);
    F->ConstStringGridExit(F->StringGrid);
  }
  bool FileUnchanged() { return SaveAndDiff().empty() && ReadText(Folder / "input.dat") == Saved; }
  TCFrcForm* Form = nullptr;
};

TEST_F(ContactFormTest, EachGeometryEditIsWrittenToItsContact) {
  struct TCase {
    const char* Contact;
    const char* Edit;  // object name of the edit in the detail form
    const char* Text;
    bool Numeric;
    const char* Expected;  // in the changed lines
  };
  const TCase Cases[] = {
      {"floor", "edC", "2E4", false, "cstiff=2E4;"},
      {"floor", "edD", "2*k", false, "cdiss=2*k;"},
      {"floor", "edF0", "0.4", false, "f0=0.4;"},
      {"floor", "edZ", "-0.2", false, "pz=-0.2;"},
      {"floor", "edEx", "1", true, "ex="},
      {"ball", "EdSZ", "0.15", false, "sz=0.15;"},
      {"ball", "edSR", "k/5000", false, "sr=k/5000;"},
      {"ring", "edCEY", "1", true, "circle_ey="},
      {"balls", "edS1X", "0.05", false, "s1x=0.05;"},
      {"balls", "edS2R", "0.3", false, "s2r=0.3;"},
      {"bumps", "edF", "0.1", false, "f=0.1;"},
      {"rolling", "EdSY", "0.2", false, "zsy=0.2;"},
      {"rolling", "edSR", "0.35", false, "zsr=0.35;"},
  };
  for (const TCase& c : Cases) {
    auto* D = Show<TContBasicForm>(c.Contact);
    ASSERT_NE(D, nullptr) << c.Contact;
    auto* E = D->findChild<QLineEdit*>(c.Edit);
    if (E == nullptr && D->PanelData) E = D->PanelData->findChild<QLineEdit*>(c.Edit);
    ASSERT_NE(E, nullptr) << c.Edit;
    D->Modified = false;
    Type(D, E, c.Text, c.Numeric);
    EXPECT_TRUE(D->Modified) << c.Edit;
    const auto Changed = SaveAndDiff();
    EXPECT_TRUE(AnyLineHas(Changed, c.Expected))
        << c.Contact << " " << c.Edit << ": " << ::testing::PrintToString(Changed);
    EXPECT_LE(Changed.size(), 2u) << ::testing::PrintToString(Changed);
  }
  // Read back, the texts are in the forms again.
  Close();
  Open();
  EXPECT_EQ(Show<TcPlaneSphereForm>("ball")->edSR->text().toStdString(), "k/5000");
  EXPECT_EQ(Show<TContSphereSphereForm>("balls")->edS2R->text().toStdString(), "0.3");
  auto* Ring = Show<TcPlaneCircleForm>("ring");
  EXPECT_EQ(Ring->edCEY->text().toStdString(), "1");
  EXPECT_EQ(Show<TcPlanePointForm>("floor")->edC->text().toStdString(), "2E4");
}

TEST_F(ContactFormTest, RefusedAndUnchangedTextsWriteNothing) {
  auto* D = Show<TcPlanePointForm>("floor");
  ASSERT_NE(D, nullptr);
  // Shown, so that a refused edit can keep the focus.
  Window->show();
  Form->show();
  D->PageControl1->setCurrentWidget(D->tsParams);
  Type(D, D->edC, "1+*");
  EXPECT_FALSE(D->Modified);
  EXPECT_EQ(D->edC->text().toStdString(), "1+*");  // the text stays for correcting
  Type(D, D->edD, "100");
  EXPECT_FALSE(D->Modified);
  // The same circle normal written differently is no change.
  auto* Ring = Show<TcPlaneCircleForm>("ring");
  ASSERT_NE(Ring, nullptr);
  EXPECT_EQ(Ring->edCEX->text().toStdString(), "1");
  Type(Ring, Ring->edCEX, "1.0", true);
  EXPECT_FALSE(Ring->Modified);
  EXPECT_FALSE(Form->Modified);
  EXPECT_TRUE(FileUnchanged());
}

TEST_F(ContactFormTest, PlanePointGridAddsEditsAndDeletesPoints) {
  auto* D = Show<TcPlanePointForm>("floor");
  ASSERT_NE(D, nullptr);
  auto* C = dynamic_cast<TContPlanePoint*>(Contact("floor")->Geometry.get());
  ASSERT_EQ(D->StringGrid->rowCount(), 4);
  EXPECT_EQ(D->StringGrid->item(1, 0)->text().toStdString(), "-0.1");
  EXPECT_EQ(D->lbPointBody->text().toStdString(), FormatText(LoadString(677), {"block"}));
  EXPECT_EQ(D->gbPlane->title().toStdString(), FormatText(LoadString(675), {"Base0"}));
  // Add: an empty last row, selected.
  D->btnAddClick();
  ASSERT_EQ(D->StringGrid->rowCount(), 5);
  EXPECT_EQ(D->StringGrid->currentRow(), 4);
  EXPECT_EQ(D->StringGrid->item(4, 0)->text().toStdString(), "");
  TypeCell(D, 4, 0, "0.2");
  TypeCell(D, 4, 2, "-k/10000");
  EXPECT_EQ(C->Point(4)->GetCoordText(3), "-k/10000");
  // A cell that fails its check keeps the grid on it and writes nothing.
  D->StringGrid->item(4, 1)->setText("1+*");
  D->ConstStringGridSetEditText(D->StringGrid, 1, 4);
  D->ConstStringGridExit(D->StringGrid);
  EXPECT_EQ(C->Point(4)->GetCoordText(2), "");
  D->StringGrid->item(4, 1)->setText("0");
  D->ConstStringGridExit(D->StringGrid);
  // Delete the first point; Ctrl with the keypad plus and minus add and
  // delete as the buttons do.
  D->StringGrid->setCurrentCell(0, 0);
  D->btnDeleteClick();
  EXPECT_EQ(C->Points.Count(), 4);
  EXPECT_TRUE(D->GridKey(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier));
  EXPECT_EQ(C->Points.Count(), 5);
  EXPECT_FALSE(D->GridKey(Qt::Key_Plus, Qt::ControlModifier));
  EXPECT_TRUE(D->GridKey(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier));
  EXPECT_EQ(C->Points.Count(), 4);
  auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "'0.2' '0' '-k/10000'")) << ::testing::PrintToString(Changed);
  EXPECT_FALSE(AnyLineHas(Changed, "'0.1' '0.1' '-0.1'"));
  // Everything deleted: "Нет точек", and delete without points beeps and
  // changes nothing.
  while (C->Points.Count() > 0) D->btnDeleteClick();
  EXPECT_EQ(D->PointStack->currentWidget(), D->NoDataPanel);
  EXPECT_EQ(D->NoDataPanel->text().toStdString(), "Нет точек");
  SaveAndDiff();
  D->btnDeleteClick();
  EXPECT_TRUE(FileUnchanged());
}

TEST_F(ContactFormTest, LimitsTabAndRotationAngleFollowTheUnlimitedFlag) {
  auto* D = Show<TcPlanePointForm>("floor");
  ASSERT_NE(D, nullptr);
  const int Tab = D->PageControl1->indexOf(D->tsLimits);
  EXPECT_EQ(D->PageControl1->tabText(Tab).toStdString(), "Границы");
  EXPECT_TRUE(D->chkLimited->isChecked());
  EXPECT_FALSE(D->PageControl1->isTabVisible(Tab));
  D->chkLimited->setChecked(false);
  D->chkLimitedClick();
  EXPECT_TRUE(D->PageControl1->isTabVisible(Tab));
  Type(D, D->edXMin, "-1");
  D->seRotAngle->setValue(90);
  D->SpinEditExit(D->seRotAngle);
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "planelimited=true")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "xmin=-1;"));
  EXPECT_TRUE(AnyLineHas(Changed, "limitangle="));
  // Read back: π/2 shows 90, and confirming 90 is no change.
  Close();
  Open();
  D = Show<TcPlanePointForm>("floor");
  auto* C = dynamic_cast<TContPlanePoint*>(Contact("floor")->Geometry.get());
  EXPECT_NEAR(C->LimitAngle, M_PI / 2, 1e-12);
  EXPECT_EQ(D->seRotAngle->value(), 90);
  EXPECT_TRUE(D->PageControl1->isTabVisible(Tab));
  D->SpinEditExit(D->seRotAngle);
  EXPECT_FALSE(D->Modified);
  // Checking the box again hides the tab.
  D->chkLimited->setChecked(true);
  D->chkLimitedClick();
  EXPECT_FALSE(D->PageControl1->isTabVisible(Tab));
  EXPECT_TRUE(C->Unlimited);
}

TEST_F(ContactFormTest, CloseContactTakesThePlaneFromThePoints) {
  auto* D = Show<TcPlanePointForm>("floor");
  ASSERT_NE(D, nullptr);
  auto* C = dynamic_cast<TContPlanePoint*>(Contact("floor")->Geometry.get());
  D->setVisible(true);
  D->PageControl1->setCurrentWidget(D->tsParams);
  EXPECT_FALSE(D->edClearence->isVisibleTo(D->PanelData));
  D->chkCloseContact->setChecked(true);
  D->chkCloseContactClick();
  D = dynamic_cast<TcPlanePointForm*>(Form->DetailForm);
  ASSERT_NE(D, nullptr);
  EXPECT_TRUE(C->CloseContact);
  for (QWidget* W :
       std::initializer_list<QWidget*>{D->edClearence, D->chkAutoNormal, D->edNormalDeviationX})
    EXPECT_TRUE(W->isVisibleTo(D->PanelData)) << W->objectName().toStdString();
  EXPECT_EQ(D->StringGrid->rowCount(), 4);
  // The plane point is the first point, not editable.
  EXPECT_TRUE(D->edX->isReadOnly());
  EXPECT_EQ(D->edX->text().toStdString(), "0.1");
  EXPECT_EQ(D->edZ->text().toStdString(), "-0.1");
  // The automatic normal from the first three points: (0, 0, -1) by hand.
  D->chkAutoNormal->setChecked(true);
  D->chkAutoNormalClick();
  EXPECT_NEAR(C->Normal.x, 0, 1e-12);
  EXPECT_NEAR(C->Normal.z, -1, 1e-12);
  EXPECT_EQ(D->edEz->text().toStdString(), "-1");
  EXPECT_TRUE(D->edEz->isReadOnly());
  Type(D, D->edClearence, "0.01");
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "closecontact=true;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "autonormal=true;"));
  EXPECT_TRUE(AnyLineHas(Changed, "clearance=0.01;"));
  // With one point left, showing the form switches the automatic normal off.
  while (C->Points.Count() > 1) C->Points.Delete(C->Points.Count() - 1);
  Form->SetCurrentData(Contact("floor"));
  EXPECT_FALSE(C->AutoNormal);
  EXPECT_FALSE(D->chkAutoNormal->isChecked());
}

TEST_F(ContactFormTest, APointPickedOnTheFirstBodyIsAddedRoundedOnce) {
  auto* D = Show<TcPlanePointForm>("floor");
  ASSERT_NE(D, nullptr);
  auto* C = dynamic_cast<TContPlanePoint*>(Contact("floor")->Geometry.get());
  TBody* Block = BodyNamed("block");
  TBody* Arm = BodyNamed("arm");
  ASSERT_NE(Block, nullptr);
  // The bodies where the view shows them: the block lifted by its joint.
  Model->UpdateJointTransforms(nullptr);
  EXPECT_NEAR(Block->Position.z, 0.2, 1e-12);
  // A click on another body adds nothing.
  D->BodyPointPicked(new TVisualPoint({0.5, 0.5, 0.5}, Arm));
  EXPECT_EQ(C->Points.Count(), 4);
  EXPECT_TRUE(FileUnchanged());
  // A click on the block: the point in the block's axes, 6 digits.
  const TVector3 P{0.123456789, -0.0987654321, 0.3};
  D->BodyPointPicked(new TVisualPoint(P, Block));
  ASSERT_EQ(C->Points.Count(), 5);
  double Local[3];
  for (int i = 1; i <= 3; ++i) {
    Local[i - 1] = 0;
    for (int k = 1; k <= 3; ++k)
      Local[i - 1] += Block->Rotation(k, i) * (P.Comp(k) - Block->Position.Comp(k));
  }
  for (int i = 0; i < 3; ++i) {
    const std::string T = C->Point(4)->GetCoordText(i + 1);
    EXPECT_EQ(D->StringGrid->item(4, i)->text().toStdString(), T);
    EXPECT_NEAR(std::stod(T), Local[i], 1e-6 * std::max(1.0, std::fabs(Local[i])));
    char Six[32];
    std::snprintf(Six, sizeof Six, "%.6g", Local[i]);
    EXPECT_EQ(T, Six);
  }
  EXPECT_EQ(D->PageControl1->currentWidget(), D->tsGeometry);
  const auto Changed = SaveAndDiff();
  EXPECT_EQ(Changed.size(), 1u) << ::testing::PrintToString(Changed);
  // A second save writes the same text.
  EXPECT_TRUE(FileUnchanged());
  // A point of the contact picked in the view selects its row.
  D->StringGrid->setCurrentCell(0, 1);
  Form->ElementPicked(C->Point(2));
  EXPECT_EQ(D->StringGrid->currentRow(), 2);
  EXPECT_EQ(D->StringGrid->currentColumn(), 0);
}

TEST_F(ContactFormTest, TypeChangesAskFirstAndCancelKeepsTheData) {
  auto* D = Show<TcPlanePointForm>("floor");
  ASSERT_NE(D, nullptr);
  EXPECT_TRUE(Form->lbContactType->isVisibleTo(Form));
  EXPECT_EQ(Form->cbElementType->count(), 6);
  EXPECT_EQ(Form->cbElementType->currentIndex(), 0);
  SetSilentAnswer(mrCancel);
  Form->cbElementType->setCurrentIndex(1);
  Form->cbElementTypeChange();
  auto Asked = TakeSilentMessages();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Text, LoadString(720));
  EXPECT_EQ(Form->cbElementType->currentIndex(), 0);
  EXPECT_EQ(Contact("floor")->Kind, 0);
  EXPECT_EQ(Form->DetailForm, D);
  EXPECT_TRUE(FileUnchanged());
  // Sphere-plane to circle-plane: a new form and geometry, the sphere gone.
  auto* Ball = Show<TcPlaneSphereForm>("ball");
  ASSERT_NE(Ball, nullptr);
  EXPECT_EQ(Ball->GBSphere->title().toStdString(), FormatText(LoadString(678), {"arm"}));
  Type(Ball, Ball->EdSX, "0.7");
  SetSilentAnswer(mrYes);
  Form->cbElementType->setCurrentIndex(2);
  Form->cbElementTypeChange();
  QApplication::processEvents();
  auto* Ring = dynamic_cast<TcPlaneCircleForm*>(Form->DetailForm);
  ASSERT_NE(Ring, nullptr);
  auto* G = dynamic_cast<TContPlaneCircle*>(Contact("ball")->Geometry.get());
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->sx, "0");
  EXPECT_EQ(G->sr, "0.5");
  EXPECT_EQ(Ring->EdSX->text().toStdString(), "0");
  EXPECT_EQ(Ring->GBSphere->title().toStdString(), FormatText(LoadString(679), {"arm"}));
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "name=\"ball\"; type=plane_circle;"))
      << ::testing::PrintToString(Changed);
  // Choosing body 1 renames the circle's group at once.
  Form->SelectBody(0, BodyNamed("block"));
  EXPECT_EQ(Ring->GBSphere->title().toStdString(), FormatText(LoadString(679), {"block"}));
}

TEST_F(ContactFormTest, ANewContactGetsItsTypeWithoutAQuestion) {
  Form->btnAddClick();
  auto* C = dynamic_cast<TContFrc*>(Form->CurrentData);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Kind, -1);
  EXPECT_EQ(Form->DetailForm, nullptr);
  EXPECT_FALSE(Form->lbNoForm->isVisibleTo(Form));
  EXPECT_EQ(Form->cbElementType->currentIndex(), -1);
  Form->cbElementType->setCurrentIndex(3);
  Form->cbElementTypeChange();
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_EQ(C->Kind, 3);
  ASSERT_NE(dynamic_cast<TContSphereSphereForm*>(Form->DetailForm), nullptr);
  EXPECT_TRUE(AnyLineHas(SaveAndDiff(), "type=sphere_sphere;"));
}

TEST_F(ContactFormTest, SurfaceContactsSwitchBetweenExpressionAndFunction) {
  auto* D = Show<TcZPointForm>("bumps");
  ASSERT_NE(D, nullptr);
  auto* G = dynamic_cast<TContZPoints*>(Contact("bumps")->Geometry.get());
  EXPECT_TRUE(D->gbPlane->isHidden());
  EXPECT_EQ(D->StringGrid->rowCount(), 1);
  EXPECT_EQ(D->Surface.edFunction->text().toStdString(), "0.1*p1");
  EXPECT_EQ(D->Surface.gbZContact->title().toStdString(), FormatText(LoadString(676), {"Base0"}));
  Type(D, D->Surface.edFunction, "0.2*p2");
  D->edParGOExprExit(D->Surface.edFunction);
  EXPECT_TRUE(AnyLineHas(SaveAndDiff(), "z(x,y)=0.2*p2;"));
  // Expression to function empties the expression; the name starts empty.
  D->Surface.rbFunction->setChecked(true);
  D->rgFunctionTypeClick();
  EXPECT_EQ(G->FunctionType, SurfaceFunction::External);
  EXPECT_EQ(G->FunctionText, "");
  EXPECT_EQ(D->Surface.edFunctionName->text().toStdString(), "");
  EXPECT_FALSE(D->Surface.edFunctionName->isHidden());
  EXPECT_TRUE(D->Surface.edFunction->isHidden());
  D->Surface.edFunctionName->setText("hills");
  D->edFunctionNameExit(D->Surface.edFunctionName);
  auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "functiontype=external;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "functionname=hills;"));
  // A function name that is no name is refused.
  D->Surface.edFunctionName->setText("2x");
  D->edFunctionNameExit(D->Surface.edFunctionName);
  EXPECT_EQ(G->FunctionText, "hills");
  TakeSilentMessages();
  // The sphere against a surface keeps its function name and edits its own.
  auto* S = Show<TZContactSphereForm>("rolling");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->Surface.edFunctionName->text().toStdString(), "road");
  EXPECT_TRUE(S->Surface.rbFunction->isChecked());
  S->Surface.rbExpression->setChecked(true);
  S->rgFunctionTypeClick();
  Type(S, S->Surface.edFunction, "p1*p2");
  S->edParGOExprExit(S->Surface.edFunction);
  Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "z(x,y)=p1*p2;")) << ::testing::PrintToString(Changed);
}

TEST_F(ContactFormTest, AContactOfATypeWithoutAFormKeepsItsData) {
  const std::string Before = Saved;
  Form->SetCurrentData(Contact("wheel"));
  EXPECT_EQ(Form->DetailForm, nullptr);
  EXPECT_TRUE(Form->lbNoForm->isVisibleTo(Form));
  EXPECT_NE(Form->lbNoForm->text().toStdString().find("z_circle"), std::string::npos);
  // The type box shows the stored type, not "none".
  EXPECT_EQ(Form->cbElementType->currentIndex(), 6);
  EXPECT_EQ(Form->cbElementType->currentText().toStdString(), "Окружность - поверхность");
  EXPECT_EQ(Contact("wheel")->Kind, ContactType::ZCircle);
  // Another contact and back: the extra type item goes and comes.
  Form->SetCurrentData(Contact("floor"));
  EXPECT_EQ(Form->cbElementType->count(), 6);
  EXPECT_FALSE(Form->lbNoForm->isVisibleTo(Form));
  Form->SetCurrentData(Contact("wheel"));
  // Saved, the data are written back as read.
  EXPECT_TRUE(FileUnchanged());
  EXPECT_EQ(ReadText(Folder / "input.dat"), Before);
  EXPECT_NE(Before.find("zsr=0.4;"), std::string::npos);
  // A refused type change keeps them too.
  SetSilentAnswer(mrCancel);
  Form->cbElementType->setCurrentIndex(1);
  Form->cbElementTypeChange();
  EXPECT_EQ(Contact("wheel")->Kind, ContactType::ZCircle);
  EXPECT_EQ(Form->cbElementType->currentIndex(), 6);
  EXPECT_TRUE(FileUnchanged());
}

// Pictures for review: the contact page of the plane-point contact with its
// points grid, its parameters page with close contact, and a sphere-plane
// contact.
TEST_F(ContactFormTest, ContactPageRendersForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  const fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  auto* D = Show<TcPlanePointForm>("floor");
  ASSERT_NE(D, nullptr);
  D->chkCloseContact->setChecked(true);
  D->chkCloseContactClick();
  Form->setWindowFlag(Qt::Window, true);
  Form->resize(440, 600);
  Form->show();
  D->PageControl1->setCurrentWidget(D->tsGeometry);
  QApplication::processEvents();
  SaveScreen(*Form, "vxinput_contact_points.png");
  D->PageControl1->setCurrentWidget(D->tsParams);
  QApplication::processEvents();
  SaveScreen(*Form, "vxinput_contact_params.png");
  auto* S = Show<TcPlaneSphereForm>("ball");
  ASSERT_NE(S, nullptr);
  S->PageControl1->setCurrentWidget(S->tsGeometry);
  QApplication::processEvents();
  SaveScreen(*Form, "vxinput_contact_sphere.png");
}
