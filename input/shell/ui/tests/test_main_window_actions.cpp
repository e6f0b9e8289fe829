// Every command of VxInput's main window, one row each: the real action of
// the built window (its menu place, key, command button and enabled state),
// triggered on an open copy of the pendulum, and what the user then sees or
// what is saved. Modal windows are answered through their handlers when
// they come up; the simulation program's start is recorded, not made.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QEvent>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/common/ui/About.h"
#include "apps/common/ui/Edit.h"
#include "apps/common/ui/OpenFrm.h"
#include "apps/common/ui/WindowListForm.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "input/codegen/ui/CompilForm.h"
#include "input/forms/ui/CoordTransf.h"
#include "input/forms/ui/FrcWizrd.h"
#include "input/forms/ui/tests/FormRoundTrip.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/ModelWindows.h"
#include "input/model_ext/ui/InpOptionsForm.h"
#include "input/shell/ui/GrCnvFrm_v2.h"
#include "input/shell/ui/HTMLFrm.h"
#include "input/shell/ui/SvAsDlg.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/tests/MainCommandsFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/Body.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/MenuClicks.h"

namespace fs = std::filesystem;

namespace {

// Runs the commands of a built main window through one parameterised test, fed by a table of rows.
// For each row the test opens a pendulum model if asked, runs the row's Prepare, looks up the
// action, compares its menu place, visibility, enabled state, shortcut and panel button with the
// row, fires it, drains events and runs Check. Prepare and Check are plain functions without
// captures, so they pass data to one another through fields of the fixture. A row whose command
// opens a modal window must arm its answer in Prepare, because the trigger does not return until
// that window is closed.
class TMainActionTest;

// One command: how to find its action in the built window, where the user
// meets it, what the row prepares before and checks after the trigger.
struct TActionRow {
  const char* Name;
  // Looked up only when the test runs, since the table is built without any main window. A row
  // built from menu entries can therefore name an entry that its own Prepare brings into being.
  QAction* (*Get)(TMainForm& M);
  const char* Key;  // its shortcut; empty for none
  bool OnPanel;     // a command button of the band
  bool Visible;     // shown in its menu
  bool Enabled;     // enabled (with a model open when WithModel); a hidden
                    // item is disabled, and only the program triggers it
  bool WithModel;   // a copy of the pendulum is open and current
  // Runs before Get and before the state checks, so it may change what the menus contain. Null
  // when the row needs nothing.
  void (*Prepare)(TMainActionTest& T);
  // Runs after the trigger and one pass of events; the test calls it without a null test, so a row
  // must supply it.
  void (*Check)(TMainActionTest& T);
  // Read back through GetParam by the lesson rows; the other rows leave it at 0.
  int Topic = 0;  // the lessons
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages; without it
// the struct would be dumped as raw bytes.
void PrintTo(const TActionRow& Row, std::ostream* Os) { *Os << Row.Name; }

// The action of the menu bar whose caption is Text (items without a field).
QAction* MainActionByText(TMainForm& M, const char* Text) {
  // A std::function rather than a plain lambda, because the search calls itself by name for each
  // submenu.
  std::function<QAction*(const QList<QAction*>&)> Find = [&](const QList<QAction*>& L) {
    for (QAction* A : L) {
      // The caption is compared before the submenu is entered, so the first match in depth-first
      // order wins, and the text must be equal in full.
      if (A->text() == QString::fromUtf8(Text)) return A;
      if (A->menu() != nullptr)
        if (QAction* S = Find(A->menu()->actions())) return S;
    }
    // The cast keeps both return types at QAction*; a bare nullptr would clash with the other
    // returns when the lambda's type is deduced.
    return static_cast<QAction*>(nullptr);
  };
  return Find(M.menuBar()->actions());
}

// Looks for the action itself, not its caption, at any depth. Visibility plays no part, so a
// hidden item such as the one of the CloseModel row still counts as being in the menus.
bool MainActionInMenus(TMainForm& M, const QAction* A) {
  std::function<bool(const QList<QAction*>&)> Has = [&](const QList<QAction*>& L) {
    for (QAction* X : L)
      if (X == A || (X->menu() != nullptr && Has(X->menu()->actions()))) return true;
    return false;
  };
  return Has(M.menuBar()->actions());
}

class TMainActionTest : public TMainCommandsTest, public ::testing::WithParamInterface<TActionRow> {
 public:
  static std::vector<TActionRow> Rows();

 protected:
  // The root is remembered because the lesson rows redirect it. The window is shown for real since
  // a child widget reports isVisible only when its parents are shown too.
  void SetUp() override {
    TMainCommandsTest::SetUp();
    BuildRoot = InstallRoot;
    Main->show();
    QApplication::processEvents();
  }
  // Undoes whatever a row may have left behind, also when an ASSERT ended the test before Check
  // ran. The base fixture goes last, after the windows that were opened on top of it.
  void TearDown() override {
    // The timer's handler holds a pointer to this fixture, so it must not outlive it. Rows without
    // a modal window leave the pointer null, and deleting null does nothing.
    delete Answer;
    // The Open row turns silent boxes off in Prepare and back on in Check; this covers the case
    // where Check is never reached.
    SetSilentMessageBoxes(true);
    if (OptionsStarted) EndInputOptions();
    InstallRoot = BuildRoot;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (qobject_cast<TIdentifierForm*>(W) != nullptr || qobject_cast<TFrcWizardForm*>(W))
        W->close();
    if (GraphConverterForm != nullptr) GraphConverterForm->close();
    // Carries out pending deleteLater calls now, while the base fixture's objects still exist,
    // rather than in some later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TMainCommandsTest::TearDown();
  }
  // Answers the next modal window when it is up (an open form once its scan
  // has ended): Act on it, then closed unless Act closed it.
  void AnswerModal(std::function<void(QDialog*)> Act) {
    // Must be called before the action is fired: the modal window runs its own event loop, and
    // only a timer already started can act inside it.
    Answer = new QTimer;
    QObject::connect(Answer, &QTimer::timeout, [this, Act] {
      auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // No modal dialog yet, so the timer keeps polling and tries again at the next tick.
      if (D == nullptr) return;
      if (auto* O = qobject_cast<TOpenForm*>(D); O && (O->Scanning() || O->ScanPending())) return;
      // Stopped before Act, which may process events itself; a further tick would otherwise answer
      // the same window twice.
      Answer->stop();
      // Read before Act, since Act may close the window.
      ModalTitle = D->windowTitle().toStdString();
      Act(D);
      // Without this a window that Act left open would keep the trigger from returning and the
      // test would hang.
      if (D->isVisible()) D->reject();
    });
    Answer->start(5);
  }
  // The visible window of the application with the caption.
  static QWidget* ShownWindow(const char* Title) {
    // Hidden windows with the same caption are passed over, so a non-null result also proves that
    // the window is on screen.
    for (QWidget* W : QApplication::topLevelWidgets())
      if (W->isVisible() && W->windowTitle() == QString::fromUtf8(Title)) return W;
    return nullptr;
  }
  // Counts top-level windows only; the idle rows compare the number before and after the trigger.
  static int VisibleWindows() {
    int N = 0;
    for (QWidget* W : QApplication::topLevelWidgets()) N += W->isVisible() ? 1 : 0;
    return N;
  }
  std::string Caption() const { return Main->windowTitle().toStdString(); }

  std::string BuildRoot;
  // The model's folder on disk, set by the test for rows with a model and by Prepare in the Open
  // row.
  fs::path Folder;
  // Null in rows without a model, as is Window. The Reopen row clears it after closing the model,
  // so that the pointer is not used again.
  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
  // A guarded pointer, which becomes null by itself if the timer is destroyed elsewhere.
  QPointer<QTimer> Answer;
  std::string ModalTitle;
  // Set only from inside the awaited window, so it stays false, and Check fails, when that window
  // never came up or was of another type.
  bool ModalOk = false;
  bool OptionsStarted = false;
  int Before = 0;
  std::string Text;
};

std::vector<TActionRow> TMainActionTest::Rows() {
  using T = TMainActionTest;
  std::vector<TActionRow> R = {
      {"New", [](TMainForm& M) { return M.miNew; }, "Ctrl+N", true, true, true, false, nullptr,
       [](T& t) {
         // ASSERT rather than EXPECT, because the next lines index the first element and would
         // read past an empty list.
         ASSERT_EQ(OpenModels.size(), 1u);
         const std::string Name = LoadString(730) + "0";
         EXPECT_EQ(OpenModels[0]->GetName(), Name);
         EXPECT_EQ(t.Main->GetCurrentModel(), OpenModels[0]);
         EXPECT_EQ(t.Caption(), "VX - описание моделей - " + Name);
         TVXWizardForm* W = t.Main->WindowOf(t.Main->GetCurrentModel());
         ASSERT_NE(W, nullptr);
         EXPECT_TRUE(W->isVisible());
         // With a model open Save becomes available; the CloseModel row checks the opposite.
         EXPECT_TRUE(t.Main->miSave->isEnabled());
       }},
      {"Open", [](TMainForm& M) { return M.miOpen; }, "Ctrl+O", true, true, true, false,
       [](T& t) {
         t.Folder = t.CopyExample("pendulum");
         StartInputOptions();
         // Tells TearDown to end the options; rows that did not start them must not end them.
         t.OptionsStarted = true;
         InputOptions->LastInpObjectPathes = (t.Dir / "models").string();
         // The open form is a real window: no silent stand-in answers it.
         SetSilentMessageBoxes(false);
         t.AnswerModal([&t](QDialog* D) {
           auto* O = qobject_cast<TOpenForm*>(D);
           if (O == nullptr) return;
           // Judged before the path is typed, so it reflects the folder and mask the form came up
           // with.
           t.ModalOk = O->FileMask == "input.dat" &&
                       TOpenForm::SameFolder(O->Folder,
                                             QString::fromStdString((t.Dir / "models").string()));
           // The answer goes the user's way: the project path is typed and OK is clicked, which
           // leaves the form to do the opening.
           O->ceProjectPath->setText(QString::fromStdString(t.Folder.string()));
           O->btnOK->click();
         });
       },
       [](T& t) {
         SetSilentMessageBoxes(true);
         EXPECT_EQ(t.ModalTitle, "Открыть объект");
         EXPECT_TRUE(t.ModalOk) << "the form scans the last model folder for input.dat";
         ASSERT_EQ(OpenModels.size(), 1u);
         EXPECT_EQ(OpenModels[0]->GetName(), "pendulum");
         EXPECT_EQ(t.Caption(), "VX - описание моделей - pendulum");
       }},
      {"Reopen", [](TMainForm& M) { return M.miReopen->actions().value(0); }, "", false, true, true,
       true,
       [](T& t) {
         // Closing is what puts the folder on the recent list, and so creates the menu entry that
         // this row's Get then fetches.
         t.Main->CloseModel(t.Model, true);
         t.Model = nullptr;
         QApplication::processEvents();
         EXPECT_EQ(t.Main->miReopen->actions().value(0)->text().toStdString(), t.Folder.string());
       },
       [](T& t) {
         ASSERT_EQ(OpenModels.size(), 1u);
         EXPECT_EQ(OpenModels[0]->GetName(), "pendulum");
         EXPECT_EQ(t.Caption(), "VX - описание моделей - pendulum");
         // Reopening takes the folder off the recent list again, and with no other entry there the
         // submenu is disabled.
         EXPECT_FALSE(t.Main->MRUManager.Contains(t.Folder.string()));
         EXPECT_FALSE(t.Main->miReopen->isEnabled());
       }},
      {"Save", [](TMainForm& M) { return M.miSave; }, "Ctrl+S", true, true, true, true,
       [](T& t) {
         // The new name makes the saved text differ from the copied example. The body was called
         // bob, and the hinge refers to it by name, so Check can see that the reference follows
         // the renaming.
         t.Model->Bodies.Element(0)->SetName("weight");
         t.Model->SetChanged(true);
         // Removed first, so that a readable picture afterwards must have been written by this
         // save.
         fs::remove(t.Folder / "object.bmp");
       },
       [](T& t) {
         EXPECT_FALSE(t.Model->IsChanged);
         const std::string S = ReadText(t.Folder / "input.dat");
         EXPECT_NE(S.find("with body1; name=\"weight\";"), std::string::npos) << S;
         EXPECT_NE(S.find("bd1=\"Base0\"; bd2=\"weight\";"), std::string::npos) << S;
         EXPECT_FALSE(QImage(QString::fromStdString((t.Folder / "object.bmp").string())).isNull())
             << "the preview of the open form";
       }},
      {"SaveAs", [](TMainForm& M) { return M.miSaveAs; }, "", true, true, true, true,
       [](T& t) {
         QueueSilentAnswer(mrYes);  // the new folder is made
         t.AnswerModal([&t](QDialog* D) {
           auto* S = dynamic_cast<TSaveAsForm*>(D);
           if (S == nullptr) return;
           t.ModalOk = true;
           // The folder does not exist yet, which is why a Yes was queued for the question about
           // making it.
           S->DirectoryEdit1->setText(QString::fromStdString((t.Dir / "models" / "copy").string()));
           S->Button1Click();
         });
       },
       [](T& t) {
         EXPECT_TRUE(t.ModalOk);
         EXPECT_EQ(t.ModalTitle, "Сохранить объект как...");
         EXPECT_TRUE(fs::is_regular_file(t.Dir / "models" / "copy" / "input.dat"));
         // The model takes the name of its new folder: saving to models/copy turns pendulum into
         // copy.
         EXPECT_EQ(t.Model->GetName(), "copy");
         EXPECT_EQ(t.Caption(), "VX - описание моделей - copy");
       }},
      {"CloseModel", [](TMainForm& M) { return M.miCloseModel; }, "", false, false, false, true,
       nullptr,
       [](T& t) {
         QApplication::processEvents();
         EXPECT_TRUE(OpenModels.empty());
         EXPECT_EQ(t.Main->GetCurrentModel(), nullptr);
         EXPECT_EQ(t.Caption(), "VX - описание моделей");
         // The same list that the Reopen row relies on.
         EXPECT_TRUE(t.Main->MRUManager.Contains(t.Folder.string()));
         EXPECT_FALSE(t.Main->miSave->isEnabled());
       }},
      {"Exit", [](TMainForm& M) { return M.miExit; }, "Alt+X", false, true, true, true,
       [](T& t) {
         // Marked as changed so that leaving has to ask; the file's text is kept to compare with.
         t.Model->SetChanged(true);
         t.Text = ReadText(t.Folder / "input.dat");
       },
       [](T& t) {
         // The changed model is asked for (No), every model closes and the
         // window with them.
         EXPECT_EQ(MessageTexts(),
                   std::vector<std::string>{FormatText(LoadString(195), {"pendulum"})});
         EXPECT_TRUE(OpenModels.empty());
         EXPECT_FALSE(t.Main->isVisible());
         // The file is the same as before, so the answer No really left the change unsaved.
         EXPECT_EQ(ReadText(t.Folder / "input.dat"), t.Text);
       }},
      {"CheckData", [](TMainForm& M) { return M.miCheckData; }, "F7", true, true, true, true,
       [](T& t) { t.Window->ShowKindPage(0); }, [](T& t) { EXPECT_EQ(t.Window->CurrentPage, 12); }},
      {"Synthesis", [](TMainForm& M) { return M.miSynthesis; }, "F8", true, true, true, true,
       [](T& t) {
         t.WhenDialogShown([&t](TCompilForm* F) {
           // Evaluated while the dialog is up; once the command has returned there is no active
           // modal window left to compare with.
           t.ModalOk = F->Model == t.Model && QApplication::activeModalWidget() == F;
         });
       },
       [](T& t) {
         EXPECT_TRUE(t.ModalOk) << "the synthesis dialog of the model, modal";
         // The main window keeps the form after it closes, so here it still exists but is hidden.
         ASSERT_NE(t.Main->CompilForm, nullptr);
         EXPECT_FALSE(t.Main->CompilForm->isVisible());
       }},
      {"Compile", [](TMainForm& M) { return M.miCompile; }, "Ctrl+F9", true, true, true, true,
       [](T& t) { t.Model->EqnOk = false; },
       [](T& t) {
         EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                       FormatText(LoadString(ReadErrorTextId(211)), {"pendulum"})});
         EXPECT_FALSE(fs::exists(t.Folder / "VxTask.so"));
       }},
      {"Modeling", [](TMainForm& M) { return M.miModeling; }, "F9", true, true, true, true,
       [](T& t) {
         // The flag and a library file in the folder together set up a model that is ready to run.
         t.Model->EqnOk = true;
         std::ofstream(t.Folder / "VxTask.so") << "stand-in";
       },
       [](T& t) {
         ASSERT_EQ(t.Starts.size(), 1u);
         // One start is expected, of vxsimul from the program folder, with the model's folder as
         // its single argument.
         EXPECT_EQ(t.Starts[0].Program, (t.Main->ProgramDir / "vxsimul").string());
         EXPECT_EQ(t.Starts[0].Args, std::vector<std::string>{t.Folder.string()});
       }},
      {"Editor", [](TMainForm& M) { return M.miEditor; }, "Ctrl+E", true, true, true, false,
       nullptr,
       [](T& t) {
         ASSERT_NE(t.Main->Editor, nullptr);
         EXPECT_TRUE(t.Main->Editor->isVisible());
         EXPECT_EQ(ShownWindow("Редактор"), t.Main->Editor);
         const auto& W = t.Data->Windows;
         // Being visible is not enough: the editor must also be entered in the shared list of
         // windows.
         EXPECT_NE(std::find(W.begin(), W.end(), t.Main->Editor), W.end());
       }},
      {"Calculator", [](TMainForm& M) { return M.miCalculator; }, "", true, true, true, false,
       nullptr,
       [](T& t) {
         TIdentifierForm* C = nullptr;
         // Found by type among the top-level windows; hidden forms are ignored.
         for (QWidget* W : QApplication::topLevelWidgets())
           if (auto* F = qobject_cast<TIdentifierForm*>(W); F != nullptr && F->isVisible()) C = F;
         ASSERT_NE(C, nullptr);
         EXPECT_EQ(C->Mode, 2);
         const auto& W = t.Data->Windows;
         EXPECT_NE(std::find(W.begin(), W.end(), C), W.end());
       }},
      {"ControlFile", [](TMainForm& M) { return M.miControlFile; }, "Alt+C", false, true, true,
       true, [](T& t) { t.Model->Language = 0; },
       [](T& t) {
         // No Pascal sources were written yet: the warning, no editor.
         EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadString(636)});
         EXPECT_EQ(t.Main->Editor, nullptr);
       }},
      {"ElementFile", [](TMainForm& M) { return M.miElementFile; }, "", false, true, true, true,
       nullptr,
       [](T& t) {
         // The file name is the letter n followed by the model's name, so pendulum gives
         // npendulum.txt.
         const fs::path File = t.Folder / "npendulum.txt";
         const std::string S = ReadText(File);
         // Lines end in CR LF, so cutting at the first CR yields the first line alone.
         EXPECT_EQ(S.substr(0, S.find('\r')), LoadString(260) + " : pendulum");
         EXPECT_NE(S.find("  hinge (Base0 - bob)\r\n"), std::string::npos) << S;
         ASSERT_NE(t.Main->Editor, nullptr);
         ASSERT_NE(t.Main->Editor->CurrentPage(), nullptr);
         // The command both writes the file and opens it, so the editor's current page must be on
         // that very path.
         EXPECT_EQ(t.Main->Editor->CurrentPage()->FileName, File.string());
       }},
      {"GraphicConverter", [](TMainForm& M) { return M.N7; }, "", false, true, true, false, nullptr,
       [](T&) {
         ASSERT_NE(GraphConverterForm, nullptr);
         EXPECT_EQ(ShownWindow("Графический конвертер"), GraphConverterForm);
       }},
      {"CoordTransform", [](TMainForm& M) { return M.miCoordTransf; }, "Alt+T", false, true, true,
       true, nullptr,
       [](T& t) {
         ASSERT_NE(t.Main->CoordTransfForm, nullptr);
         EXPECT_EQ(ShownWindow("Преобразование координат"), t.Main->CoordTransfForm);
         // The tool must be tied to the model that was current when the command ran.
         EXPECT_EQ(t.Main->CoordTransfForm->ToolModel, t.Model);
       }},
      {"Inspector", [](TMainForm& M) { return M.miInspector; }, "F12", false, true, true, true,
       [](T& t) { t.Window->Inspector->hide(); },
       [](T& t) { EXPECT_FALSE(t.Window->Inspector->isHidden()); }},
      {"Explorer", [](TMainForm& M) { return M.miExplorer; }, "F11", false, true, true, true,
       [](T& t) { t.Window->Explorer->hide(); },
       [](T& t) { EXPECT_FALSE(t.Window->Explorer->isHidden()); }},
      {"Identifiers", [](TMainForm& M) { return M.miIdentifiers; }, "Alt+I", false, true, true,
       true, [](T& t) { t.Window->IdentifierDock->hide(); },
       [](T& t) { EXPECT_FALSE(t.Window->IdentifierDock->isHidden()); }},
      {"WindowList", [](TMainForm& M) { return M.miWindowList; }, "Alt+0", false, true, true, true,
       nullptr,
       [](T& t) {
         TWindowListForm* L = t.Main->WindowListForm;
         ASSERT_NE(L, nullptr);
         EXPECT_EQ(ShownWindow("Список окон"), L);
         bool Listed = false;
         // The order of the list is not assumed; one item that leads to the model's window is
         // enough.
         for (int i = 0; i < L->ListView->topLevelItemCount(); ++i)
           Listed |= TWindowListForm::ItemWindow(L->ListView->topLevelItem(i)) == t.Window;
         EXPECT_TRUE(Listed) << "the model window is listed";
       }},
      {"ForceWizard", [](TMainForm& M) { return M.miFrcWizard; }, "", false, false, false, false,
       nullptr,
       [](T&) {
         auto* W = qobject_cast<TFrcWizardForm*>(ShownWindow("Мастер силовых элементов"));
         ASSERT_NE(W, nullptr);
         // No model is open in this row, so the wizard must come up without one.
         EXPECT_EQ(W->Model, nullptr);
       }},
      {"Options", [](TMainForm& M) { return M.miOptions; }, "F10", false, true, true, false,
       [](T& t) {
         // The cast gives null for any other dialog, which turns into false.
         t.AnswerModal([&t](QDialog* D) { t.ModalOk = dynamic_cast<TInpOptionsForm*>(D); });
       },
       [](T& t) {
         EXPECT_TRUE(t.ModalOk);
         EXPECT_EQ(t.ModalTitle, "Настройки");
       }},
      {"About", [](TMainForm& M) { return M.miAbout; }, "", false, true, true, false,
       [](T& t) {
         t.AnswerModal([&t](QDialog* D) {
           auto* A = dynamic_cast<TFormAbout*>(D);
           // The null test comes first, so a different dialog yields false instead of being read
           // through a null pointer.
           t.ModalOk = A != nullptr && A->Program == 0 && A->InputBuild;
         });
       },
       [](T& t) {
         EXPECT_TRUE(t.ModalOk) << "the input program's About box";
         EXPECT_EQ(t.ModalTitle, "О программе...");
         // The box was closed by the timer after the handler ran, and nothing modal may remain.
         EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
       }},
  };
  // The items that do nothing: the finite-element and electric models are
  // not offered, the reference books are not part of the program.
  const auto Nothing = [](T& t) {
    EXPECT_TRUE(OpenModels.empty());
    EXPECT_EQ(VisibleWindows(), t.Before);
  };
  // Taken in Prepare, when the main window is already shown, so that window is part of both
  // counts.
  const auto Count = [](T& t) { t.Before = VisibleWindows(); };
  // Fills in what the idle rows share: no shortcut, no panel button, no model, and the pair Count
  // and Nothing as Prepare and Check. Both are captureless, which lets them convert to the row's
  // function pointers.
  const auto Idle = [&](const char* Name, QAction* (*Get)(TMainForm&), bool Visible, bool Enabled) {
    return TActionRow{Name, Get, "", false, Visible, Enabled, false, Count, Nothing};
  };
  R.push_back(Idle(
      "FENew", [](TMainForm& M) { return M.miFENew; }, true, false));
  R.push_back(Idle(
      "FEOpen", [](TMainForm& M) { return M.miFEOpen; }, true, false));
  R.push_back(Idle(
      "FEImport", [](TMainForm& M) { return M.miFEImport; }, true, false));
  R.push_back(Idle(
      "ESNew", [](TMainForm& M) { return MainActionByText(M, "Новый объект ЭС"); }, true, false));
  R.push_back(Idle(
      "ESOpen", [](TMainForm& M) { return MainActionByText(M, "Открыть объект ЭС"); }, true,
      false));
  R.push_back(Idle(
      "Materials", [](TMainForm& M) { return MainActionByText(M, "Справочник материалов..."); },
      false, false));
  R.push_back(Idle(
      "Sections", [](TMainForm& M) { return MainActionByText(M, "Справочник сечений..."); }, false,
      false));
  // The five lessons, each its own page of the installed help.
  for (int Topic = 1; Topic <= 5; ++Topic) {
    // The name and the getter are filled in below, as they differ from lesson to lesson.
    TActionRow Row{"Lesson",
                   nullptr,
                   "",
                   false,
                   true,
                   true,
                   false,
                   [](T& t) {
                     // Points the program at a help folder inside the test's own directory;
                     // TearDown restores the root saved in SetUp.
                     InstallRoot = (t.Dir / "install").string();
                     fs::create_directories(t.Dir / "install" / "help");
                     // All five pages are written in every lesson row, each with its own number,
                     // so opening the wrong one shows up as a different text.
                     for (int k = 1; k <= 5; ++k)
                       std::ofstream(THTMLForm::LessonPage(k))
                           << "<html><body><h2>Lesson " << k << "</h2></body></html>";
                   },
                   [](T& t) {
                     // The loop's Topic cannot be captured in a plain function, so the number
                     // comes from the running row.
                     const int k = t.GetParam().Topic;
                     ASSERT_NE(t.Main->HTMLForm, nullptr);
                     EXPECT_TRUE(t.Main->HTMLForm->isVisible());
                     EXPECT_EQ(t.Main->HTMLForm->Address, THTMLForm::LessonPage(k));
                     // Compared without markup: page 3 holds a heading that reads as Lesson 3.
                     EXPECT_EQ(t.Main->HTMLForm->WebBrowser->toPlainText().toStdString(),
                               "Lesson " + std::to_string(k));
                     EXPECT_TRUE(MessageTexts().empty());
                   },
                   Topic};
    static const char* const Names[] = {"Lesson1", "Lesson2", "Lesson3", "Lesson4", "Lesson5"};
    // Test names within a suite must be unique, so each lesson needs its own. Topics count from 1
    // and the array from 0: topic 3 takes Names[2], Lesson3.
    Row.Name = Names[Topic - 1];
    // Written out case by case because a lambda capturing Topic would not convert to the function
    // pointer in Get. Topic 1 takes menu entry 0, and topic 5, through default, entry 4.
    switch (Topic) {
      case 1:
        Row.Get = [](TMainForm& M) { return M.miLessons->actions().value(0); };
        break;
      case 2:
        Row.Get = [](TMainForm& M) { return M.miLessons->actions().value(1); };
        break;
      case 3:
        Row.Get = [](TMainForm& M) { return M.miLessons->actions().value(2); };
        break;
      case 4:
        Row.Get = [](TMainForm& M) { return M.miLessons->actions().value(3); };
        break;
      default:
        Row.Get = [](TMainForm& M) { return M.miLessons->actions().value(4); };
        break;
    }
    R.push_back(Row);
  }
  return R;
}

TEST_P(TMainActionTest, TheActionRunsItsCommand) {
  const TActionRow& Row = GetParam();
  if (Row.WithModel) {
    Folder = Dir / "models" / "pendulum";
    Model = OpenPendulum("pendulum");
    ASSERT_NE(Model, nullptr);
    Window = Main->WindowOf(Model);
    ASSERT_NE(Window, nullptr);
    // Drops the messages that opening the model may have left, so that Check sees only those of
    // the command.
    TakeSilentMessages();
  }
  // Has to come before Get: in the Reopen row the menu entry exists only after Prepare has closed
  // the model.
  if (Row.Prepare != nullptr) Row.Prepare(*this);
  QAction* A = Row.Get(*Main);
  ASSERT_NE(A, nullptr);
  // Where the user meets it.
  EXPECT_TRUE(MainActionInMenus(*Main, A));
  EXPECT_EQ(A->isVisible(), Row.Visible);
  EXPECT_EQ(A->isEnabled(), Row.Enabled);
  // An empty Key makes an empty sequence, which equals the shortcut of an action that has none; a
  // stray shortcut thus fails as well.
  EXPECT_EQ(A->shortcut(), QKeySequence(QString::fromUtf8(Row.Key)));
  // Null when the action is not on the panel, so the comparison below catches both a missing and
  // an unwanted button.
  QWidget* Button = Main->CommandPanel->widgetForAction(A);
  EXPECT_EQ(Button != nullptr, Row.OnPanel);
  // A command button is clicked; the others are chosen in the menus with
  // the mouse (a hidden or disabled item only as the program runs it).
  if (auto* B = qobject_cast<QToolButton*>(Button); B != nullptr && Row.OnPanel) {
    EXPECT_TRUE(B->isVisible());
    QTest::mouseClick(B, Qt::LeftButton);
  } else if (Row.Visible && Row.Enabled) {
    EXPECT_TRUE(ChooseInMenus(*Main, A));
  } else {
    // Hidden or disabled items cannot be reached with the mouse, so the action is fired directly.
    A->trigger();
  }
  // Lets work that the command posted to the event queue finish before the result is judged.
  QApplication::processEvents();
  Row.Check(*this);
}

INSTANTIATE_TEST_SUITE_P(Commands, TMainActionTest, ::testing::ValuesIn(TMainActionTest::Rows()),
                         [](const ::testing::TestParamInfo<TActionRow>& I) {
                           // The row's name becomes the last part of the test's name, as in
                           // TheActionRunsItsCommand/Save, so it may hold only letters, digits and
                           // underscores, and one command can be run alone with a filter.
                           return std::string(I.param.Name);
                         });

}  // namespace
