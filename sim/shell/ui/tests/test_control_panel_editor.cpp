// The control panel editor driven through its handlers: placing an item in
// add mode, the move delay, resizing by a handle and the design area by a
// grip, the question when a modified panel closes, and the settings forms
// (fields that do and do not mark the panel modified, the double quote
// refused, an identifier picked for a track bar).
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/ui/ControlPanelEditor.h"
#include "sim/shell/ui/ControlPanelForms.h"

namespace fs = std::filesystem;

namespace {

class EditorTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    EnsureWidgetApp();
    InstallControlPanelWindows();
    SetSilentMessageBoxes(true);
    Panel = new TCustomControlPanel;
    Panel->SetFolder(Temp.Path.string());
    Panel->ShowEditor();
    Editor = dynamic_cast<TFormCPEditor*>(Panel->Editor);
    ASSERT_NE(Editor, nullptr);
  }
  void TearDown() override {
    if (Editor) {
      // Closed without a question: no answer is left queued for later tests.
      if (Editor->Panel) Editor->Panel->SetModified(false);
      Editor->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    UninstallControlPanelWindows();
    BindingTest::TearDown();
  }
  TVXCustomControl* Place(int32_t Kind, QPoint At) {
    Editor->btnAdd[size_t(Kind)]->trigger();
    Editor->PanelBaseMouseDown(At);
    return Panel->GetControl(Panel->ControlCount() - 1);
  }
  static void Wait(int Ms) {
    QEventLoop L;
    QTimer::singleShot(Ms, &L, &QEventLoop::quit);
    L.exec();
  }
  TCustomControlPanel* Panel = nullptr;
  QPointer<TFormCPEditor> Editor;
};

// The editor as it opens: every button of its tool bar stands in the bar,
// none behind the overflow button; an add button's hint says what it adds.
TEST_F(EditorTest, EveryToolButtonIsInViewAtTheEditorsSize) {
  Editor->show();
  QApplication::processEvents();
  for (QAction* A : Editor->PanelTool->actions()) {
    if (A->isSeparator()) continue;
    SCOPED_TRACE(A->text().toStdString());
    QWidget* B = Editor->PanelTool->widgetForAction(A);
    ASSERT_NE(B, nullptr);
    EXPECT_TRUE(B->isVisible());
    EXPECT_TRUE(Editor->PanelTool->rect().contains(B->geometry()));
  }
  EXPECT_EQ(Editor->btnAdd[5]->toolTip().toStdString(), "Добавить группу радио-кнопок");
}

TEST_F(EditorTest, AddModePlacesOneItem) {
  EXPECT_FALSE(Editor->btnSaveCP->isEnabled());
  TVXCustomControl* I = Place(3, {40, 50});
  ASSERT_EQ(Panel->ControlCount(), 1);
  EXPECT_EQ(I->Kind(), TVXControlKind::TrackBar);
  EXPECT_EQ(I->GetLeft(), 40);
  EXPECT_EQ(I->GetTop(), 50);
  EXPECT_FALSE(Editor->AddClass.has_value());
  EXPECT_TRUE(Editor->btnCancelAddition->isChecked());
  EXPECT_TRUE(Editor->btnSaveCP->isEnabled());
  // The next press selects nothing and places nothing.
  Editor->PanelBaseMouseDown({100, 100});
  EXPECT_EQ(Panel->ControlCount(), 1);
  EXPECT_EQ(Editor->Selected, nullptr);
}

TEST_F(EditorTest, MovesOnlyAfterTheDelay) {
  TVXCustomControl* I = Place(4, {20, 20});
  const QPoint P(300, 300);
  Editor->StdMouseDown(I, P);
  EXPECT_EQ(Editor->Selected, I);
  Editor->StdMouseMove(P + QPoint(15, 10));
  Editor->StdMouseUp();
  EXPECT_EQ(I->GetLeft(), 20);
  EXPECT_EQ(I->GetTop(), 20);

  Editor->StdMouseDown(I, P);
  Wait(350);
  Editor->StdMouseMove(P + QPoint(15, 10));
  Editor->StdMouseUp();
  EXPECT_EQ(I->GetLeft(), 35);
  EXPECT_EQ(I->GetTop(), 30);
  // The handles follow the item.
  EXPECT_EQ(Editor->Handles[0]->pos(), QPoint(33, 28));
  EXPECT_TRUE(Editor->Handles[0]->isVisibleTo(Editor));
}

TEST_F(EditorTest, HandlesAndGrips) {
  TVXCustomControl* I = Place(1, {20, 20});
  I->SetWidth(100);
  Editor->StdClick(I);
  const QPoint P(200, 200);
  Editor->HandleMouseDown(4, P);  // the left edge
  Editor->HandleMouseMove(P + QPoint(30, 0));
  Editor->HandleMouseUp();
  EXPECT_EQ(I->GetLeft(), 50);
  EXPECT_EQ(I->GetWidth(), 70);
  EXPECT_EQ(Editor->SettingsForm->EditWidth->value(), 70);

  Panel->SetModified(false);
  Editor->GripMouseDown(1, P);  // the right edge of the design area
  Editor->GripMouseMove(P + QPoint(-1000, 0));
  EXPECT_EQ(Editor->PanelBase->width(), 50);
  Editor->GripMouseUp();
  EXPECT_EQ(Panel->Width, 50);
  EXPECT_EQ(Panel->Height, 260);
  EXPECT_TRUE(Panel->IsModified());
}

TEST_F(EditorTest, ClosingAModifiedPanelAsks) {
  Place(0, {10, 10});
  QueueSilentAnswer(mrCancel);
  EXPECT_FALSE(Editor->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(Editor.isNull());
  EXPECT_EQ(Panel->ControlCount(), 1);
  EXPECT_TRUE(Panel->IsModified());

  // Yes saves to the panel's file; the window goes with its panel.
  const fs::path F = Temp.Path / "p.cp";
  ASSERT_TRUE(Editor->SaveTo(F.string()));
  EXPECT_TRUE(fs::exists(F));
  EXPECT_TRUE(Editor->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Editor.isNull());

  // Reopened in a new editor, the file gives its item back.
  Panel = new TCustomControlPanel;
  Panel->ShowEditor();
  Editor = dynamic_cast<TFormCPEditor*>(Panel->Editor);
  Editor->OpenFile(F.string());
  EXPECT_EQ(Panel->ControlCount(), 1);
  EXPECT_FALSE(Editor->btnSaveCP->isEnabled());
}

// Save As into a folder that cannot take the file: the error box names the
// file, and the panel stays modified with its save button on.
TEST_F(EditorTest, SaveAsIntoAFolderThatCannotBeWrittenSaysSo) {
  Place(0, {10, 10});
  const fs::path F = Temp.Path / "missing" / "p.cp";
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = F.string();
    return true;
  });
  TakeSilentMessages();
  Editor->btnSaveAs->trigger();
  SetFileDialogHook({});
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find(F.string()), std::string::npos) << Boxes[0].Text;
  EXPECT_EQ(Boxes[0].DlgType, mtError);
  EXPECT_TRUE(Panel->IsModified());
  EXPECT_TRUE(Editor->btnSaveCP->isEnabled());
  EXPECT_TRUE(Panel->FileName.empty());
}

TEST_F(EditorTest, SettingsFormFields) {
  TVXCustomControl* I = Place(1, {20, 20});
  Editor->StdClick(I);
  TFormCustomVXControl* S = Editor->SettingsForm;
  ASSERT_NE(S, nullptr);
  Panel->SetModified(false);
  S->EditIndex->setValue(7);
  S->cbChangedMode->setCurrentIndex(1);
  EXPECT_EQ(I->Tag, 7);
  EXPECT_EQ(I->ChangedMode, 1);
  EXPECT_FALSE(Panel->IsModified());
  S->EditX->setValue(33);
  EXPECT_EQ(I->GetLeft(), 33);
  EXPECT_TRUE(Panel->IsModified());

  // A double quote is not taken.
  S->ceIdentifier->setText("a\"b");
  emit S->ceIdentifier->textEdited(S->ceIdentifier->text());
  EXPECT_EQ(S->ceIdentifier->text(), "ab");
  EXPECT_EQ(static_cast<TVXIdenControl*>(I)->IdentifierName, "");

  // A label shows its centred text as "По центру".
  auto* L = static_cast<TVXLabel*>(Place(0, {5, 150}));
  L->SetAlignment(2);
  Editor->StdClick(L);
  EXPECT_EQ(Editor->SettingsForm->ComboAlignment->currentText(), QString::fromUtf8("По центру"));
  Editor->SettingsForm->EditCaption->setText("Speed");
  emit Editor->SettingsForm->EditCaption->textEdited("Speed");
  EXPECT_EQ(L->Caption, "Speed");
}

TEST_F(EditorTest, PickedIdentifierGivesTheTrackBarARange) {
  auto* T = static_cast<TVXTrackBar*>(Place(3, {20, 20}));
  Editor->StdClick(T);
  TIdentifier Id(nullptr);
  Id.SetValue(-3);
  Editor->SettingsForm->PickIdentifier(&Id, "c");
  EXPECT_EQ(T->MinValue, -6);
  EXPECT_EQ(T->MaxValue, 0);
  EXPECT_EQ(T->Value, -3);
  EXPECT_EQ(Editor->SettingsForm->ceIdentifier->text(), "c");
  Id.SetValue(5);
  Editor->SettingsForm->PickIdentifier(&Id, "c");  // the same name again: nothing
  EXPECT_EQ(T->MinValue, -6);
  EXPECT_EQ(T->Value, -3);
}

TEST_F(EditorTest, RadioItemsDialog) {
  auto* R = static_cast<TVXRadioGroup*>(Place(5, {20, 20}));
  R->AddItem("a", 1);
  R->BuildButtons();
  Panel->SetModified(false);
  {
    TFormVXRadioGroupItems D(R);
    ASSERT_EQ(D.lvItems->topLevelItemCount(), 1);
    D.btnItemAddClick();  // no name: nothing
    EXPECT_EQ(D.Items.size(), 1u);
    D.edName->setText(QString(300, 'n'));
    D.ceValue->setValue(2.5);
    D.btnItemAddClick();
    ASSERT_EQ(D.Items.size(), 2u);
    EXPECT_EQ(D.Items[1].Name.size(), 255u);
    EXPECT_EQ(D.lvItems->topLevelItem(1)->text(1), "2.5");
    D.reject();  // Cancel: the group keeps its items
  }
  EXPECT_EQ(R->ItemCount(), 1);
  EXPECT_EQ(R->Buttons.size(), 1u);
  {
    TFormVXRadioGroupItems D(R);
    D.edName->setText("b");
    D.btnItemAddClick();
    D.lvItems->setCurrentItem(D.lvItems->topLevelItem(0));
    D.btnDeleteClick();
    D.btnOKClick();
  }
  ASSERT_EQ(R->ItemCount(), 1);
  EXPECT_EQ(R->RadioItems[0].Name, "b");
  EXPECT_EQ(R->Buttons.size(), 1u);
  EXPECT_FALSE(Panel->IsModified());
}

// With VX_SCREENS_DIR set (scripts/screens.sh), the editor with one item of
// each kind selected in turn, and the player of the same panel in a paused
// run (items "in pause" enabled, "before simulation" disabled).
TEST_F(EditorTest, ControlPanelWindowsRenderForTheScreenshots) {
  const char* Names[6] = {"label", "editbox", "checkbox", "trackbar", "button", "rdgroup"};
  const QPoint At[6] = {{10, 10}, {10, 40}, {10, 75}, {10, 105}, {180, 10}, {150, 150}};
  for (int32_t k = 0; k < 6; ++k) Place(k, At[k]);
  auto* R = static_cast<TVXRadioGroup*>(Panel->GetControl(5));
  R->AddItem("медленно", 1);
  R->AddItem("быстро", 2);
  R->AddItem("выкл.", 0);
  R->SetColumns(2);
  R->SetItemIndex(0);
  R->BuildButtons();
  static_cast<TVXCheckBox*>(Panel->GetControl(2))->SetEnabledMode(3);
  static_cast<TVXTrackBar*>(Panel->GetControl(3))->SetEnabledMode(1);
  Editor->resize(640, 420);
  Editor->show();
  const char* Out = std::getenv("VX_SCREENS_DIR");
  for (int32_t k = 0; k < 6; ++k) {
    TVXCustomControl* I = Panel->GetControl(k);
    Editor->StdClick(I);
    QCoreApplication::processEvents();
    const QImage Img = Editor->grab().toImage();
    // The top-left handle is a black square at the item's corner.
    const QPoint H = Editor->Handles[0]->mapTo(Editor, QPoint(2, 2));
    EXPECT_EQ(Img.pixelColor(H), QColor(Qt::black)) << Names[k];
    if (Out) SaveScreen(Img, std::string("cp_editor_") + Names[k] + ".png", Editor);
  }
  const fs::path F = Temp.Path / "all.cp";
  ASSERT_TRUE(Editor->SaveTo(F.string()));
  TCustomControlPanel& P = RunTimeControlPanel();
  P.LoadFromFile(F);
  P.ShowPlayer();
  auto* W = dynamic_cast<TFormCPPlayer*>(P.Player);
  ASSERT_NE(W, nullptr);
  ASSERT_TRUE(RunStart(0, false));
  RunPause(true);
  EXPECT_TRUE(P.GetControl(2)->Control()->IsEnabled());
  EXPECT_FALSE(P.GetControl(3)->Control()->IsEnabled());
  QCoreApplication::processEvents();
  const QImage Img = W->grab().toImage();
  EXPECT_EQ(Img.size(), QSize(330, 260));
  if (Out) {
    SaveScreen(Img, "cp_player_paused.png", W);
  }
  RunPause(false);
  RunEnd(0);
  P.CloseAll();
}

}  // namespace
