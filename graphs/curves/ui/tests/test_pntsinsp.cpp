#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include "foundation/LangTable.h"
#include "graphs/curves/ui/tests/EditorTestUtil.h"

namespace {

class InspectorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    C = AddCurve(*W, {{1, 1}, {2, 3}, {4, 2}});
    I = W->Inspector;
    I->SetContinuum(C);
  }
  TContinuum* C = nullptr;
  TPltPntInspector* I = nullptr;
};

TEST_F(InspectorTest, TableShowsTheNodes) {
  ASSERT_TRUE(I->GridVisible());
  EXPECT_EQ(I->RowCount(), 4);
  EXPECT_EQ(I->CellText(0, 2), "2");
  EXPECT_EQ(I->CellText(1, 2), "2");
  EXPECT_EQ(I->CellText(2, 2), "3");
  EXPECT_EQ(I->CellText(3, 2), LoadString(448));
  EXPECT_EQ(I->CellText(4, 2), " ");
  C->GetCurve(1)->SetSmooth(false);
  EXPECT_EQ(I->Grid->item(1, 4)->text(), "X") << "the continuum's change reaches the table";
  C->SetClosed(true);
  EXPECT_TRUE(I->cbClosed->isChecked());
}

// A typed X moves the node on Enter, a typed Y when another cell is
// clicked, and a typed X when the grid is left; a text that is no number
// is dropped.
TEST_F(InspectorTest, TypedCoordinatesMoveTheNode) {
  I->GridSetEditText(1, 2, "7.5");
  EXPECT_DOUBLE_EQ(C->GetCurve(1)->X(), 2) << "held until the cell is left";
  I->GridKeyDown(Qt::Key_Return);
  EXPECT_DOUBLE_EQ(C->GetCurve(1)->X(), 7.5);
  I->GridSetEditText(2, 1, "-3");
  EXPECT_TRUE(I->GridSelectCell(1, 3));
  EXPECT_DOUBLE_EQ(C->GetCurve(0)->Y(), -3);
  // The click selects node 2 and no other.
  EXPECT_FALSE(C->GetCurve(0)->Selected);
  EXPECT_FALSE(C->GetCurve(1)->Selected);
  EXPECT_TRUE(C->GetCurve(2)->Selected);
  I->GridSetEditText(1, 3, "1e1");
  I->GridExit();
  EXPECT_DOUBLE_EQ(C->GetCurve(2)->X(), 10);
  I->GridSetEditText(1, 3, "abc");
  I->GridKeyDown(Qt::Key_Return);
  EXPECT_DOUBLE_EQ(C->GetCurve(2)->X(), 10);
  EXPECT_FALSE(I->GridSelectCell(0, 2));
  EXPECT_FALSE(I->GridSelectCell(1, 0));
  // The edited continuum's text reads back to the same nodes.
  TContinuum D;
  ASSERT_TRUE(D.LoadFromString(TextOf(*C)));
  ASSERT_EQ(D.Count(), 3);
  EXPECT_DOUBLE_EQ(D.GetCurve(0)->Y(), -3);
  EXPECT_DOUBLE_EQ(D.GetCurve(1)->X(), 7.5);
  EXPECT_DOUBLE_EQ(D.GetCurve(2)->X(), 10);
  EXPECT_EQ(TextOf(D), TextOf(*C));
}

TEST_F(InspectorTest, KindAndSmoothnessColumns) {
  W->SetAllowedKinds(0x11);  // lines and splines y(x)
  EXPECT_EQ(I->GridGetPicklist(3), (std::vector<std::string>{LoadString(529), LoadString(533)}));
  I->GridSetEditText(3, 2, LoadString(533));
  EXPECT_EQ(C->GetCurve(1)->Class(), &TSpline1::ClassRef);
  I->GridSetEditText(3, 2, "no such kind");
  EXPECT_EQ(C->GetCurve(1)->Class(), &TSpline1::ClassRef);
  I->GridSetEditText(4, 3, LoadString(734));
  EXPECT_FALSE(C->GetCurve(2)->Smooth());
  I->GridSetEditText(4, 3, LoadString(735));
  EXPECT_TRUE(C->GetCurve(2)->Smooth());
}

// Deleting the last of three rows leaves the current row on the new last
// node; deleting every node removes the curve.
TEST_F(InspectorTest, DeleteRows) {
  I->Grid->setCurrentCell(2, 1);
  ASSERT_EQ(I->CurrentRow(), 3);
  I->btnDeletePointClick();
  ASSERT_EQ(C->Count(), 2);
  EXPECT_DOUBLE_EQ(C->Last()->X(), 2);
  EXPECT_EQ(I->CurrentRow(), 2);
  I->btnDeletePointClick();
  I->btnDeletePointClick();
  EXPECT_EQ(W->Curves.Count(), 0);
  EXPECT_EQ(I->Continuum(), nullptr);
  EXPECT_FALSE(I->GridVisible());
}

TEST_F(InspectorTest, AddToAnEmptyEditor) {
  W->Curves.Clear();
  EXPECT_EQ(I->Continuum(), nullptr);
  I->SpeedButton1Click();
  ASSERT_EQ(W->Curves.Count(), 1);
  TContinuum* N = W->Curves.Continuum(0);
  ASSERT_EQ(N->Count(), 1);
  EXPECT_EQ(N->First()->Class(), &TLine::ClassRef);
  EXPECT_DOUBLE_EQ(N->First()->X(), 0);
  I->SpeedButton1Click();
  ASSERT_EQ(N->Count(), 2);
  EXPECT_DOUBLE_EQ(N->Last()->X(), 0.1);
  EXPECT_DOUBLE_EQ(N->Last()->Y(), 0.1);
  I->SpeedButton1Click();
  I->cbClosed->setChecked(true);
  I->cbClosedClick();
  EXPECT_TRUE(N->Closed());
}

// A press on a node shows its curve in the inspector on the node's row.
TEST_F(InspectorTest, PressOnANodeSelectsItsRow) {
  TContinuum* D = AddCurve(*W, {{5, 5}, {6, 6}, {7, 5}});
  I->SetContinuum(C);
  W->PaintBoxMouseDown(Qt::LeftButton, {}, PX(6), PY(6));
  EXPECT_EQ(I->Continuum(), D);
  EXPECT_EQ(I->CurrentRow(), 2);
  EXPECT_FALSE(D->GetCurve(1)->Selected) << "the row is selected by code";
  W->PaintBoxMouseUp(Qt::LeftButton, {}, PX(6), PY(6));
}

// The same through the table's own cell editor: typing and Enter.
TEST_F(InspectorTest, CellEditorCommitsOnEnter) {
  W->show();
  I->Grid->setCurrentCell(1, 1);
  I->Grid->editItem(I->Grid->item(1, 1));
  auto* E = I->Grid->findChild<QLineEdit*>();
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->text(), "2");
  E->setText("9.25");
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(E, &Enter);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(C->GetCurve(1)->X(), 9.25);
  EXPECT_EQ(I->Grid->item(1, 1)->text(), "9.25");
  W->hide();
}

}  // namespace
