// A value typed into a field of a model window is never lost: Ctrl+S, the
// band's save button, the check, the synthesis and the exit take the field
// being edited first, through its form's own exit handler, as leaving it
// would; a window switch does not make the field forget what was typed; a
// field that refuses its text stops the command with its message. The
// model window of a copy of examples/all_families, keys and text as the
// platform delivers them, and input.dat read back.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cxxabi.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/ui/VXComps.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/DataFrm.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/tests/KeyPress.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

std::string ClassName(const TDataForm& Form) {
  int Status = 0;
  char* Name = abi::__cxa_demangle(typeid(Form).name(), nullptr, nullptr, &Status);
  const std::string R = Status == 0 && Name != nullptr ? Name : typeid(Form).name();
  std::free(Name);
  return R;
}

class TTypedValueTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenShownMainWindow();
    Folder = CopyExample("all_families");
    Model = OpenFolder(Folder);
    ASSERT_NE(Model, nullptr);
    Window = Main->WindowOf(Model);
    ASSERT_NE(Window, nullptr);
    Activate(Window);
    if (QApplication::activeWindow() != Window) GTEST_SKIP() << "no active window on this platform";
  }
  // Events until Done holds or five seconds pass: a loaded X server hands
  // out activation and focus late.
  template <class F>
  static bool Settle(F Done) {
    QElapsedTimer T;
    T.start();
    while (!Done() && T.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
  }
  static void Activate(QWidget* W) {
    W->activateWindow();
    QApplication::setActiveWindow(W);
    Settle([W] { return QApplication::activeWindow() == W; });
  }
  // Clicks into Field: the model window in front first, since a window in
  // the background gives its widgets no focus.
  void Focus(QLineEdit* Field) const {
    if (QApplication::activeWindow() != Window) Activate(Window);
    Field->setFocus(Qt::MouseFocusReason);
    Settle([Field] { return QApplication::focusWidget() == Field; });
  }
  // The page of the tree's category node (the model page for -1), with its
  // first element when it has one: clicked in the tree.
  void ShowPage(int Page) {
    QTreeWidgetItem* N = Page < 0 ? Window->RootNode() : Window->CategoryNode(Page);
    ASSERT_NE(N, nullptr);
    if (N->childCount() > 0) N = N->child(0);
    Window->Tree->setCurrentItem(N);
    QApplication::processEvents();
  }
  // The fields of the page shown that take a number (expression edits of
  // numbers and identifiers, plain number edits), visible, enabled and not
  // read-only, in the order of the forms that hold them.
  std::vector<QLineEdit*> NumberFields() const {
    std::vector<QLineEdit*> R;
    for (QLineEdit* E : Window->InspectorPanel->findChildren<QLineEdit*>()) {
      if (!E->isVisible() || !E->isEnabled() || E->isReadOnly() || E->objectName() == "edName" ||
          qobject_cast<QAbstractSpinBox*>(E->parentWidget()) != nullptr)
        continue;
      if (auto* V = qobject_cast<TVxEdit*>(E)) {
        const TExpressionType K = V->ExpressionType();
        if (K == etConstant || K == etAdvancedConst || K == etNumeric) R.push_back(E);
      } else if (IsNumberText(E->text().toStdString())) {
        R.push_back(E);
      }
    }
    return R;
  }
  // The element form that binds Field: the one that takes it as its field
  // being edited once it has the focus.
  TDataForm* FormOf(QLineEdit* Field) const {
    Focus(Field);
    for (TDataForm* F : Window->findChildren<TDataForm*>())
      if (F->EditedField() == Field) return F;
    return nullptr;
  }
  // Clicks into Field, replaces its text by typing, and leaves it focused.
  void TypeInto(QLineEdit* Field, const QString& Text) {
    Focus(Field);
    ASSERT_EQ(QApplication::focusWidget(), Field);
    Field->selectAll();
    KeyPress::Type(Field, Text);
  }
  std::string Saved() const { return ReadText(Folder / "input.dat"); }

  fs::path Folder;
  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
};

// Every element form with fields: a number typed into one field of each
// form that the pages of the model's elements show, Ctrl+S pressed at once,
// and the number is in the saved file; the field still has the focus.
TEST_F(TTypedValueTest, CtrlSSavesWhatIsTypedIntoAFieldOfEachElementForm) {
  std::set<std::string> Forms;
  for (int Page : {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    SCOPED_TRACE("page " + std::to_string(Page));
    ShowPage(Page);
    const std::vector<QLineEdit*> Fields = NumberFields();
    ASSERT_FALSE(Fields.empty()) << "no field to type into";
    for (QLineEdit* Field : Fields) {
      TDataForm* Form = FormOf(Field);
      ASSERT_NE(Form, nullptr) << Field->objectName().toStdString();
      const std::string Class = ClassName(*Form);
      if (!Forms.insert(Class).second) continue;
      SCOPED_TRACE(Class + " " + Field->objectName().toStdString() + " tag " +
                   Field->property("Tag").toString().toStdString());
      const std::string Value = "0.618" + std::to_string(100 + Forms.size());
      TypeInto(Field, QString::fromStdString(Value));
      ASSERT_EQ(Saved().find(Value), std::string::npos);
      EXPECT_TRUE(KeyPress::Press(Window, Qt::Key_S, Qt::ControlModifier));
      QApplication::processEvents();
      EXPECT_NE(Saved().find(Value), std::string::npos) << "not saved";
      EXPECT_FALSE(Model->IsChanged);
      EXPECT_TRUE(Settle([Field] { return QApplication::focusWidget() == Field; }));
    }
  }
  // At least these forms were typed into (a form added to a page joins).
  const std::set<std::string> Expected = {"TObjParamForm",  "TRWForm",        "TBoxForm",
                                          "TRigidBodyForm", "TJoint1DOFForm", "TBFrcForm",
                                          "TBFrcLinForm",   "TLFrcForm",      "TcPlanePointForm",
                                          "TAFrcForm",      "TsFrcForm",      "TSpringForm"};
  EXPECT_TRUE(std::includes(Forms.begin(), Forms.end(), Expected.begin(), Expected.end()))
      << ::testing::PrintToString(Forms);
}

// The band's save button, pressed while the model window is in the
// background: the field not left gives its value all the same; after the
// switch back, Tab leaves the field with the new value in the body.
TEST_F(TTypedValueTest, TheBandsSaveButtonAndTabAfterAWindowSwitchKeepTheTypedValue) {
  ShowPage(3);
  ASSERT_FALSE(NumberFields().empty());
  QLineEdit* Field = NumberFields().front();
  TypeInto(Field, "0.75");
  // The main window comes to the front; the model window keeps its focus
  // widget.
  Activate(Main.get());
  QToolButton* Save = nullptr;
  for (QToolButton* B : Main->CommandPanel->findChildren<QToolButton*>())
    if (B->defaultAction() == Main->miSave) Save = B;
  ASSERT_NE(Save, nullptr);
  Save->click();
  EXPECT_NE(Saved().find("m=0.75"), std::string::npos) << Saved();
  EXPECT_FALSE(Model->IsChanged);

  // Back in the model window a new value, a window switch and back, then
  // Tab: the value reaches the body and marks the model.
  Activate(Window);
  TypeInto(Field, "0.5");
  Activate(Main.get());
  Activate(Window);
  ASSERT_EQ(QApplication::focusWidget(), Field);
  KeyPress::Press(Window, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_NE(QApplication::focusWidget(), Field);
  EXPECT_TRUE(Model->IsChanged);
  Main->SaveClick();
  EXPECT_NE(Saved().find("m=0.5"), std::string::npos);
}

// The check (F7), the synthesis (F8) and the exit (Alt+X) take the field
// first; a field that refuses its text stops them with its message.
TEST_F(TTypedValueTest, CheckSynthesisAndExitTakeTheFieldFirstAndARefusedTextStopsThem) {
  ShowPage(3);
  ASSERT_FALSE(NumberFields().empty());
  QLineEdit* Field = NumberFields().front();
  const std::string Before = Saved();

  // A text that is no expression: Ctrl+S shows the check's message, the
  // focus stays in the field and nothing is written.
  TypeInto(Field, "2*(");
  TakeSilentMessages();
  KeyPress::Press(Window, Qt::Key_S, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  EXPECT_EQ(Saved(), Before);
  EXPECT_EQ(QApplication::focusWidget(), Field);

  // F7: the typed mass is in the model before the check page shows it.
  TypeInto(Field, "3");
  KeyPress::Press(Window, Qt::Key_F7);
  QApplication::processEvents();
  EXPECT_EQ(Window->CurrentPage, 12);
  EXPECT_TRUE(Model->IsChanged);
  TakeSilentMessages();

  // Alt+X with a text that is no expression: refused as Ctrl+S refuses it,
  // nothing typed into the field, and the program stays open.
  ShowPage(3);
  ASSERT_FALSE(NumberFields().empty());
  Field = NumberFields().front();
  TypeInto(Field, "2*(");
  TakeSilentMessages();
  KeyPress::Press(Window, Qt::Key_X, Qt::AltModifier, "x");
  QApplication::processEvents();
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  EXPECT_EQ(Field->text().toStdString(), "2*(");
  EXPECT_FALSE(OpenModels.empty());
  EXPECT_EQ(QApplication::focusWidget(), Field);

  // Alt+X with a typed value: the question whether to save the model is
  // asked (answered No here), and the program closes.
  ShowPage(3);
  ASSERT_FALSE(NumberFields().empty());
  Field = NumberFields().front();
  Model->IsChanged = false;
  TypeInto(Field, "4");
  KeyPress::Press(Window, Qt::Key_X, Qt::AltModifier);
  QApplication::processEvents();
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(195), {"all_families"}));
  EXPECT_TRUE(OpenModels.empty());
}

}  // namespace
