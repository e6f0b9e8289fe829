// The pickers of the study projects, offscreen: the project-folder chooser
// that asks again after a folder of another kind, the copy of the open
// model into a task folder, and the pop-up list of the open model's
// identifiers.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/OpenFrm.h"
#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "multivariant/ConditionItems.h"
#include "multivariant/TaskFolders.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "multivariant/ui/ConditionForms.h"
#include "multivariant/ui/ProjectPickers.h"
#include "platform/Messages.h"
#include "platform/tests/support/FileText.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/SimulatorOptions.h"

namespace fs = std::filesystem;

namespace {

class PickerTest : public TFolderBatchTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    TFolderBatchTest::SetUp();
    // Boxes go to the silent answers (queued by the tests), not the log.
    BatchMode = 0;
    TakeSilentMessages();
    FSavedChooser = ChooseObjectFolder;
  }
  void TearDown() override {
    ChooseObjectFolder = FSavedChooser;
    MainObject.CloseModel();
    SetSilentAnswer(mrNo);
    TFolderBatchTest::TearDown();
  }
  // The chooser answers the folders in turn and records its calls.
  void ChooserAnswers(std::vector<std::string> Folders) {
    Answers = std::move(Folders);
    ChooseObjectFolder = [this](const std::string& Caption, const std::string& Start,
                                const std::string& Marker, const std::string&) {
      Calls.push_back(Caption + "|" + Start + "|" + Marker);
      if (Answers.empty()) return std::string();
      const std::string F = Answers.front();
      Answers.erase(Answers.begin());
      return F;
    };
  }
  // The pendulum example opened with its built-in objects.
  void OpenPendulum() {
    fs::create_directories(Root / "pendulum");
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                  Root / "pendulum" / "input.dat");
    ASSERT_TRUE(MainObject.OpenModelFolder(Root / "pendulum"));
  }
  std::vector<std::string> Answers, Calls;
  TObjectFolderChooser FSavedChooser;
};

TEST_F(PickerTest, TheProjectChooserAsksAgainAfterAFolderOfAnotherKind) {
  fs::create_directories(Root / "half");
  std::ofstream(Root / "half" / "multi.mvc") << "with end;";  // multi.mvt missing
  fs::create_directories(Root / "projects" / "scan");
  std::ofstream(Root / "projects" / "scan" / "multi.mvc") << "with end;";
  std::ofstream(Root / "projects" / "scan" / "multi.mvt") << "with end;";

  ChooserAnswers({(Root / "half").string(), (Root / "projects" / "scan/").string()});
  QueueSilentAnswer(mrYes);
  EXPECT_EQ(SelectMvcProjectFolder(), (Root / "projects" / "scan").string());
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].substr(Calls[0].size() - 10), "|multi.mvc");
  EXPECT_EQ(Calls[1], LoadString(20406) + "|" + Root.string() + "|multi.mvc");
  EXPECT_EQ(SimulatorOptions().LastMVCPathes, (Root / "projects").string());
  const std::vector<TMessageBoxRequest> Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(20100));

  // No ends the choice; a cancel too.
  ChooserAnswers({(Root / "half").string(), (Root / "projects" / "scan").string()});
  EXPECT_EQ(SelectMvcProjectFolder(), "");
  ChooserAnswers({});
  EXPECT_EQ(SelectOptProjectFolder(), "");
  std::ofstream(Root / "half" / "prelim.opt") << "";
  ChooserAnswers({(Root / "half").string()});
  EXPECT_EQ(SelectPrelimProjectFolder(), (Root / "half").string());
}

// The chooser of the program: the open-object dialog with the kind's
// caption and marker file; its chosen folder is the answer.
TEST_F(PickerTest, TheOpenObjectDialogChoosesTheProjectFolder) {
  ASSERT_TRUE(FSavedChooser);
  fs::create_directories(Root / "scan");
  std::ofstream(Root / "scan" / "multi.mvc") << "with end;";
  std::ofstream(Root / "scan" / "multi.mvt") << "with end;";
  SimulatorOptions().LastMVCPathes = Root.string();
  QString Title, Mask;
  QTimer::singleShot(0, [&] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* F = dynamic_cast<TOpenForm*>(W); F && F->isVisible()) {
        Title = F->windowTitle();
        Mask = F->FileMask;
        F->ceProjectPath->setText(QString::fromStdString((Root / "scan").string()));
        F->done(QDialog::Accepted);
      }
  });
  EXPECT_EQ(SelectMvcProjectFolder(), (Root / "scan").string());
  EXPECT_EQ(Title.toStdString(), LoadString(20406));
  EXPECT_EQ(Mask, "multi.mvc");
}

TEST_F(PickerTest, AModelForATaskIsOpenedAndCopiedIntoTheTaskFolder) {
  fs::create_directories(Root / "pendulum");
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                Root / "pendulum" / "input.dat");
  ChooserAnswers({(Root / "pendulum").string()});
  ASSERT_EQ(SelectModelForTask(), (Root / "pendulum").string());
  ASSERT_NE(MainObject.Model(), nullptr);
  EXPECT_EQ(Calls[0].substr(Calls[0].size() - 10), "|VxTask.so");

  // The task folder: the model files and the open model's state.
  EXPECT_FALSE(CopyModelToTask(Root / "pendulum", Root / "task"));  // no library
  EXPECT_FALSE(fs::exists(Root / "task"));
  std::ofstream(Root / "pendulum" / "VxTask.so") << "lib";
  fs::create_directories(Root / "task");
  std::ofstream(Root / "task" / "input.dat") << "old";
  ASSERT_TRUE(CopyModelToTask(Root / "pendulum/", Root / "task"));
  EXPECT_EQ(ReadAll(Root / "task" / "input.dat"), ReadAll(Root / "pendulum" / "input.dat"));
  EXPECT_EQ(ReadAll(Root / "task" / "VxTask.so"), "lib");
  EXPECT_EQ(ReadAll(Root / "task" / "task.par"), "par\r\nl = 1\r\nm = 2\r\n");
  EXPECT_EQ(fs::file_size(Root / "task" / "task.xv"), 3u + 16u);
}

TEST_F(PickerTest, AnIdentifierIsPickedFromThePopUpList) {
  OpenPendulum();
  // Once the picker shows: its picture, then a pick of the first node
  // beginning with Prefix (the selection picks), or, with none, a close.
  auto PickLater = [](const QString& Prefix) {
    QTimer::singleShot(0, [Prefix] {
      for (QWidget* W : QApplication::topLevelWidgets()) {
        auto* P = dynamic_cast<TElemListFrm*>(W);
        if (!P || !P->isVisible()) continue;
        if (const char* Out = std::getenv("VX_SCREENS_DIR"); Out && Prefix == "m=")
          SaveScreen(*P, "mv_identifier_picker.png");
        QTreeWidget* T = P->TreeView1;
        const auto Found = T->findItems(Prefix, Qt::MatchStartsWith | Qt::MatchRecursive);
        if (Prefix.isEmpty() || Found.isEmpty())
          P->close();
        else
          T->setCurrentItem(Found.front());
      }
    });
  };
  PickLater("m=");
  EXPECT_EQ(PickIdentifierName(100, 120, 300), "m");
  PickLater("l=");
  EXPECT_EQ(PickIdentifierName(0, 0, 0), "l");
  // Closed without a pick: the answer is empty.
  PickLater("");
  EXPECT_EQ(PickIdentifierName(0, 0, 0), "");
}

}  // namespace

namespace {

// The number and radio condition editors of an optimisation template, modal
// dialogs, open the identifier picker by their "..." button: a click on an
// identifier through the picker's window, as the window system sends it,
// reaches the picker over the dialog and names the identifier in the editor.
TEST_F(PickerTest, TheConditionEditorsPickerOverTheModalDialogTakesAClick) {
  OpenPendulum();
  TConditionList List;
  auto* Number = List.Add<TNumberConditionItem>();
  Number->Name = "load";
  Number->ItemKind = 1;
  auto* Radio = List.Add<TRadioGroupConditionItem>();
  Radio->Name = "road";
  Radio->ItemKind = 1;
  for (TCustomConditionItem* Item :
       {static_cast<TCustomConditionItem*>(Number), static_cast<TCustomConditionItem*>(Radio)}) {
    SCOPED_TRACE(Item->Name);
    std::unique_ptr<TFormCustomConditionItem> F = MakeConditionItemEditor(*Item);
    auto* E = dynamic_cast<TFormIdenConditionItem*>(F.get());
    ASSERT_NE(E, nullptr);
    std::string Named;
    bool Picked = false;
    QTimer::singleShot(0, E, [&] {
      ASSERT_TRUE(E->edIdenButton->isVisible());
      // Once the picker shows: "m" clicked through its window.
      QTimer::singleShot(0, [&] {
        for (QWidget* W : QApplication::allWidgets()) {
          auto* P = dynamic_cast<TElemListFrm*>(W);
          if (P == nullptr || !P->isVisible()) continue;
          QPointer<TElemListFrm> Alive(P);
          QTreeWidget* T = P->TreeView1;
          const auto Found = T->findItems("m=", Qt::MatchStartsWith | Qt::MatchRecursive);
          if (!Found.isEmpty()) {
            T->scrollToItem(Found.front());
            QWindow* Win = P->windowHandle();
            const QPoint At = T->viewport()->mapToGlobal(T->visualItemRect(Found.front()).center());
            if (Win != nullptr) QTest::mouseClick(Win, Qt::LeftButton, {}, Win->mapFromGlobal(At));
            QApplication::processEvents();
          }
          Picked = Alive.isNull() || !Alive->isVisible();
          if (!Picked) Alive->close();
          return;
        }
      });
      QTest::mouseClick(E->edIdenButton, Qt::LeftButton);
      Named = E->edIden->text().toStdString();
      E->reject();
    });
    F->exec();
    EXPECT_TRUE(Picked);
    EXPECT_EQ(Named, "m");
  }
}

}  // namespace
