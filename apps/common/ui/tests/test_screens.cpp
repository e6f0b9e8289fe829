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
#include "platform/ui/tests/UiTestApp.h"

namespace {

void Save(QWidget& W, const char* Name) {
  QApplication::processEvents();
  const QPixmap pm = W.grab();
  ASSERT_FALSE(pm.isNull());
  if (const char* dir = std::getenv("VX_SCREENS_DIR")) {
    EXPECT_TRUE(pm.save(QString::fromStdString((std::filesystem::path(dir) / Name).string())));
  }
}

TEST(SharedForms, WindowsRenderForTheScreenshots) {
  EnsureWidgetApp();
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
  Save(open, "common_open_form.png");

  // The window list with three child windows.
  QWidget main;
  main.resize(600, 400);
  std::vector<std::unique_ptr<QWidget>> windows;
  TWindowList list;
  for (const char* t : {"Graph 1 - phi(t)", "Animation - pendulum", "Process table"}) {
    windows.push_back(std::make_unique<QWidget>());
    windows.back()->setWindowTitle(t);
    list << windows.back().get();
  }
  auto* wl = new TWindowListForm(&main);
  wl->UpdateList(&list);
  wl->show();
  wl->ListView->setCurrentItem(wl->ListView->topLevelItem(1));
  Save(*wl, "common_window_list.png");
  delete wl;

  // The element picker with a branch open, and the list selection form.
  auto* bodies = new TStringList;
  for (const char* b : {"Base#", "Crank#", "Rod#", "Slider#"}) bodies->Add(b, bodies);
  auto* elems = new TStringList;
  elems->Add("slider_crank");
  elems->AddBranch("Bodies", bodies);
  elems->Add("Gravity#", elems);
  TElemListFrm picker;
  picker.SetList(elems);
  picker.TreeView1->expandAll();
  picker.show();
  Save(picker, "common_elem_picker.png");
  TListForm lf;
  lf.SetItems(new TStringList{{{"Base", nullptr}, {"Crank", nullptr}, {"Rod", nullptr}}});
  lf.SetChecked(1, true);
  lf.show();
  Save(lf, "common_list_form.png");
  delete lf.Items;
  FreeElemList(elems);
}

}  // namespace
