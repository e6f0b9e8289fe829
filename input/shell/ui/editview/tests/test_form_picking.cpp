// Clicks in a model window's editing view reach the open element form: a
// mouse click on a body in the element view hands the form the clicked point
// in model axes (the body page and the plane-point contact page add it as a
// point of the body), and a form's handlers leave the view with the form.
#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "input/forms/ui/BodyFrm.h"
#include "input/forms/ui/CFrcFrm.h"
#include "input/forms/ui/DataFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/cFrcPlan.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/editview/ModelView.h"
#include "input/shell/ui/editview/tests/EditingWindowFixture.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/ModelServices.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointF>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

class FormPickingTest : public TEditingWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TEditingWindowFixture::SetUp());
    OpenModels.push_back(Model.get());
    ModelWindows.push_back(Window);
    // The forms find the view through the main window's current model.
    InputMainHooks.MainWindow = Window;
    InputMainHooks.GetCurrentModel = [this] { return Model.get(); };
    View->ShowAxes = false;
    if (!ShowWindow()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
    // Looking along -x without perspective: a pixel's ray runs along x.
    View->View->SetProjection(prOrthographic);
    Block = BodyNamed("block");
    ASSERT_NE(Block, nullptr);
  }
  void TearDown() override {
    InputMainHooks.MainWindow = nullptr;
    InputMainHooks.GetCurrentModel = nullptr;
    TEditingWindowFixture::TearDown();
  }
  TBody* BodyNamed(const std::string& Name) {
    for (int i = 0; i < Model->Bodies.Count(); ++i)
      if (Model->Bodies.Element(i)->GetName() == Name)
        return dynamic_cast<TBody*>(Model->Bodies.Element(i));
    return nullptr;
  }
  // A left click at the pixel as the mouse gives it to the view's paint box.
  void Click(const TVector3& At) {
    View->Grab();
    int32_t X = -1, Y = -1;
    View->ModelToScreen(At, X, Y);
    ASSERT_GE(X, 0);
    const QPointF P(X, Y), G = View->PaintBox->mapToGlobal(P);
    QMouseEvent Press(QEvent::MouseButtonPress, P, G, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent Release(QEvent::MouseButtonRelease, P, G, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(View->PaintBox, &Press);
    QApplication::sendEvent(View->PaintBox, &Release);
  }
  // The body's local point as the element views draw it: the body view in
  // the body's axes, the other views at the body's placement.
  static TVector3 Global(const TBody* B, const TVector3& Local) {
    TVector3 R = B->Position;
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) R.Comp(i) += B->Rotation(i, k) * Local.Comp(k);
    return R;
  }
  static TVector3 PointValue(TObject* E) {
    TVector3 V;
    static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(E))->Evaluate(V);
    return V;
  }
  TBody* Block = nullptr;
};

TEST_F(FormPickingTest, AClickOnTheShownBodyAddsThePointOnTheBodyPage) {
  auto* Page = new TBodyForm(Window);
  Page->SetElementList(&Model->Bodies);
  Page->SetCurrentData(Block);
  ASSERT_TRUE(bool(View->PointOnElementHandler));
  ASSERT_TRUE(bool(View->PickHandler));
  const int32_t Before = Block->ContactPoints.Count();
  // The body view draws the block's cube (0.2 wide, centred on the body's
  // origin, where its hinge holds it) in the block's own axes; the camera
  // looks at its +x face.
  Window->ViewEditMode = 2;
  Window->ViewSelected = Block;
  View->SetFullView(false);
  Click(TVector3{0, -0.07, 0.08});
  ASSERT_EQ(Block->ContactPoints.Count(), Before + 1);
  const TVector3 P = PointValue(Block->ContactPoints.Get(Before));
  // On the face x = 0.1, within a pixel of the clicked y and z.
  const double Pixel = 0.02;
  EXPECT_NEAR(P.x, 0.1, 1e-3);
  EXPECT_NEAR(P.y, -0.07, Pixel);
  EXPECT_NEAR(P.z, 0.08, Pixel);
  EXPECT_EQ(Page->PageControl1->currentWidget(), Page->tsPoints);
  EXPECT_EQ(Page->StringGrid->currentRow(), Before);
  EXPECT_TRUE(Page->Modified);

  // Empty space adds nothing and moves the camera.
  Click(TVector3{0, 0.9, 0.9});
  EXPECT_EQ(Block->ContactPoints.Count(), Before + 1);
  View->InpMouseUp(0, 0);
  // In the object view the click selects the body instead.
  View->SetFullView(true);
  Model->Bodies.CurrentIndex = -1;
  Click(Global(Block, TVector3{0, -0.07, 0.08}));
  EXPECT_EQ(Block->ContactPoints.Count(), Before + 1);
  EXPECT_EQ(Model->Bodies.CurrentIndex, Model->Bodies.IndexOf(Block));

  // The handlers go with the form, also when another model is current then.
  InputMainHooks.GetCurrentModel = [] { return static_cast<TVXSimpleObject*>(nullptr); };
  delete Page;
  EXPECT_FALSE(bool(View->PointOnElementHandler));
  EXPECT_FALSE(bool(View->PickHandler));
}

TEST_F(FormPickingTest, AClickOnTheFirstBodyAddsAContactPoint) {
  auto* Form = new TCFrcForm(Window);
  Form->PopupPickMenu = false;
  Form->SetElementList(&Model->CFrcs);
  TContFrc* Floor = nullptr;
  for (int i = 0; i < Model->CFrcs.Count(); ++i)
    if (Model->CFrcs.Element(i)->GetName() == "floor")
      Floor = dynamic_cast<TContFrc*>(Model->CFrcs.Element(i));
  ASSERT_NE(Floor, nullptr);
  Form->SetCurrentData(Floor);
  auto* D = dynamic_cast<TcPlanePointForm*>(Form->DetailForm);
  ASSERT_NE(D, nullptr);
  auto* C = dynamic_cast<TContPlanePoint*>(Floor->Geometry.get());
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(Floor->Body1, Block);
  const int32_t Before = C->Points.Count();
  // The link view draws both bodies at their placements.
  Window->ViewEditMode = 4;
  Window->ViewSelected = Floor;
  View->SetFullView(false);
  const TVector3 Local{0, 0.04, 0.08};
  Click(Global(Block, Local));
  ASSERT_EQ(C->Points.Count(), Before + 1);
  // The point in the block's axes, on its +x face.
  const TVector3 P = PointValue(C->Point(Before));
  EXPECT_NEAR(P.x, 0.1, 1e-3);
  EXPECT_NEAR(P.y, Local.y, 0.02);
  EXPECT_NEAR(P.z, Local.z, 0.02);
  EXPECT_EQ(D->PageControl1->currentWidget(), D->tsGeometry);
  EXPECT_EQ(D->StringGrid->item(Before, 0)->text().toStdString(),
            C->Point(Before)->GetCoordText(1));

  // Another form that took the slot keeps it when this one goes.
  const int Marker = 0;
  View->SetPointOnElementHandler([](TVisualPoint* P) { delete P; }, &Marker);
  delete Form;
  EXPECT_TRUE(bool(View->PointOnElementHandler));
  EXPECT_EQ(View->PointOnElementOwner, &Marker);
  View->ClearPointOnElementHandler(&Marker);
}
