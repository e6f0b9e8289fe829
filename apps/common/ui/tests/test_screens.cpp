// With VX_SCREENS_DIR set (scripts/screens.sh), the shared forms are saved
// as pictures: the open-object dialog over the examples, the window list,
// the element picker and the list selection form.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/ListForm.h"
#include "apps/common/ui/OpenFrm.h"
#include "apps/common/ui/WindowListForm.h"
#include "foundation/LangTable.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "platform/ui/tests/UiTestApp.h"

namespace {

TEST(SharedForms, WindowsRenderForTheScreenshots) {
  EnsureWidgetApp();
  // The table beside the programs, as they load it.
  LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  // The open dialog as VxInput uses it: model folders by their input.dat.
  TOpenForm open;
  open.FileMask = "input.dat";
  open.show();
  const QString examples = QString::fromStdString(
      (std::filesystem::path(VX_SOURCE_ROOT) / "examples").lexically_normal().string());
  open.SetFolder(examples);
  QTreeWidgetItem* root = open.tvObjects->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_GE(root->childCount(), 20);
  auto found = open.tvObjects->findItems("pendulum", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  open.tvObjects->setCurrentItem(found[0]);
  EXPECT_EQ(open.ceProjectPath->text(), examples + "/pendulum/");
  SaveScreen(open, "common_open_form.png");

  // The window list with three child windows.
  QWidget main;
  main.resize(600, 400);
  std::vector<std::unique_ptr<QWidget>> windows;
  TWindowList list;
  for (const char* t : {"График - phi(t)", "Анимационное окно - pendulum", "Параметры процесса"}) {
    windows.push_back(std::make_unique<QWidget>());
    windows.back()->setWindowTitle(t);
    list << windows.back().get();
  }
  auto* wl = new TWindowListForm(&main);
  wl->UpdateList(&list);
  wl->show();
  wl->ListView->setCurrentItem(wl->ListView->topLevelItem(1));
  SaveScreen(*wl, "common_window_list.png");
  delete wl;

  // The element picker with a branch open, and the list selection form.
  auto* bodies = new TStringList;
  for (const char* b : {"Base#", "Crank#", "Rod#", "Slider#"}) bodies->Add(b, bodies);
  auto* elems = new TStringList;
  elems->Add("slider_crank");
  elems->AddBranch("Тела", bodies);
  elems->Add("Гравитация#", elems);
  // The picker closes itself (and goes) when another window takes the
  // focus, as after a pick.
  QPointer<TElemListFrm> picker = new TElemListFrm;
  picker->SetList(elems);
  picker->TreeView1->expandAll();
  picker->show();
  SaveScreen(*picker, "common_elem_picker.png");
  delete picker.data();
  TListForm lf;
  lf.SetItems(new TStringList{{{"Base", nullptr}, {"Crank", nullptr}, {"Rod", nullptr}}});
  lf.SetChecked(1, true);
  lf.show();
  SaveScreen(lf, "common_list_form.png");
  delete lf.Items;
  FreeElemList(elems);
}

}  // namespace
