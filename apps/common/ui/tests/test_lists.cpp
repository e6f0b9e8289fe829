/*
 * Checks two small forms: a list of entries with check marks, and a list of open windows that
 * shows or activates the one clicked. The first group hands string lists to the form and watches
 * entries, checked indices and callbacks, with care for who frees each list. The second group
 * shares a fixture holding the windows, the list passed to UpdateList and a guarded pointer to a
 * form that deletes itself after closing. Events are sent or posted deletions flushed by hand, as
 * no event loop runs in these tests.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <memory>

#include "apps/common/ui/ListForm.h"
#include "apps/common/ui/WindowListForm.h"
#include "platform/ui/tests/UiTestApp.h"

namespace {

// The numbers travel in the object pointer of each entry and are not addresses, so they must not
// be dereferenced. The returned list belongs to the caller until something else takes it over.
TStringList* Numbered(std::initializer_list<std::pair<const char*, intptr_t>> Items) {
  auto* list = new TStringList;
  for (const auto& [text, n] : Items) list->Add(text, reinterpret_cast<void*>(n));
  return list;
}

QStringList Entries(const QListWidget* L) {
  QStringList out;
  for (int i = 0; i < L->count(); ++i) out << L->item(i)->text();
  return out;
}

TEST(TListFormTest, EntriesShowTextsOrTextsWithTheirNumbers) {
  EnsureWidgetApp();
  struct TCase {
    bool Plain;
    QStringList Expected;
  };
  // Without PlainNames an entry is its text followed by its number in brackets: "a" with 5 becomes
  // "a(5)".
  for (const TCase& c : {TCase{true, {"a", "b", "c"}}, TCase{false, {"a(5)", "b(7)", "c(9)"}}}) {
    TListForm f;
    EXPECT_EQ(f.windowTitle(), "Выбор элементов из списка");
    f.PlainNames = c.Plain;
    f.SetItems(Numbered({{"a", 5}, {"b", 7}, {"c", 9}}));
    EXPECT_EQ(Entries(f.CheckListBox1), c.Expected);
    // A second list is added after the first (which the form frees); no
    // list leaves the entries.
    f.SetItems(Numbered({{"d", 11}}));
    // Three entries from the first list and one from the second make four, although Items now
    // refers to the second list alone.
    EXPECT_EQ(f.CheckListBox1->count(), 4);
    EXPECT_EQ(f.Items->Items[0].Text, "d");
    f.SetItems(nullptr);
    EXPECT_EQ(f.CheckListBox1->count(), 4);
    // The test deletes the list the form still refers to; should that be null, the delete does
    // nothing.
    delete f.Items;
  }
}

TEST(TListFormTest, CheckedIndicesAndOneOnCheckPerCommand) {
  EnsureWidgetApp();
  TListForm f;
  std::unique_ptr<TStringList> items(Numbered({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}}));
  f.SetItems(items.get());
  int checks = 0;
  f.OnCheck = [&](QListWidget* Sender) {
    EXPECT_EQ(Sender, f.CheckListBox1);
    ++checks;
  };
  // SetChecked counts from 0 but GetCheckedIndices from 1, so setting 1 and 3 reads back as 2 and
  // 4. Setting marks this way does not call OnCheck.
  f.SetChecked(1, true);
  f.SetChecked(3, true);
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(f.GetCheckedIndices(), (std::vector<int32_t>{2, 4}));
  // Three entries change from unchecked to checked, yet OnCheck runs once for the whole command.
  f.N1->trigger();
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(f.GetCheckedIndices(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  int exits = 0;
  f.OnCheckListExit = [&](QListWidget*) {
    EXPECT_EQ(checks, 1);  // before OnCheck
    ++exits;
  };
  // The exit callback still sees one check, and the counter reaches 2 only afterwards, which fixes
  // the order of the two callbacks.
  f.N2->trigger();
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(f.GetCheckedIndices().empty());
  // The user's check mark calls OnCheck.
  f.CheckListBox1->item(4)->setCheckState(Qt::Checked);
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(f.GetCheckedIndices(), (std::vector<int32_t>{5}));
  // The list is declared after the form and so is destroyed before it; clearing the pointer keeps
  // the form from referring to freed memory.
  f.Items = nullptr;  // the caller's list
}

// Owned keeps the windows alive, while Windows is the list the form is given, so a test can drop a
// window from one and delete it through the other. Form is a QPointer because the form may delete
// itself: it then turns null, and the delete in TearDown has no effect.
class TWindowListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    for (const char* t : {"Graph 1", "Animation", "Table"}) {
      auto* w = new QWidget;
      w->setWindowTitle(t);
      Owned.emplace_back(w);
      Windows << w;
    }
    Main = std::make_unique<QWidget>();
    Form = new TWindowListForm(Main.get());
    Form->OnDestroyed = [this](TWindowListForm* Sender) {
      EXPECT_EQ(Sender, Form.data());
      ++Destroyed;
    };
  }
  void TearDown() override { delete Form.data(); }
  QStringList Texts() const {
    QStringList out;
    for (int i = 0; i < Form->ListView->topLevelItemCount(); ++i)
      out << Form->ListView->topLevelItem(i)->text(0);
    return out;
  }

  std::unique_ptr<QWidget> Main;
  std::vector<std::unique_ptr<QWidget>> Owned;
  TWindowList Windows;
  QPointer<TWindowListForm> Form;
  int Destroyed = 0;
};

TEST_F(TWindowListTest, FollowsTheRegisteredWindows) {
  EXPECT_EQ(Form->windowTitle(), "Список окон");
  Form->UpdateList(&Windows);
  EXPECT_EQ(Texts(), (QStringList{"Graph 1", "Animation", "Table"}));
  // A closed window goes at the next update, a new one comes at the end.
  Windows.removeAt(1);
  // The window is deleted while the form still has an item for it, so UpdateList must cope with
  // items whose window is gone. The emptied slot stays in Owned, and from here its indices differ
  // from those of Windows.
  Owned[1].reset();
  auto* w = new QWidget;
  w->setWindowTitle("Graph 2");
  Owned.emplace_back(w);
  Windows << w;
  Form->UpdateList(&Windows);
  EXPECT_EQ(Texts(), (QStringList{"Graph 1", "Table", "Graph 2"}));
  EXPECT_EQ(TWindowListForm::ItemWindow(Form->ListView->topLevelItem(2)), w);
  // A changed caption shows at once (a statistics window that shows
  // another page, a graph that names its variable).
  Windows[0]->setWindowTitle("Graph 1 - x(t)");
  // No UpdateList comes between the new title and this check, so the form has to follow title
  // changes itself. Index 2 below repeats this for a window added by a later update.
  EXPECT_EQ(Texts(), (QStringList{"Graph 1 - x(t)", "Table", "Graph 2"}));
  Windows[2]->setWindowTitle("Graph 2 - y(t)");
  EXPECT_EQ(Texts(), (QStringList{"Graph 1 - x(t)", "Table", "Graph 2 - y(t)"}));
  Form->UpdateList(nullptr);
  EXPECT_TRUE(Texts().isEmpty());
}

TEST_F(TWindowListTest, ClickShowsTheWindowAndClosingFreesTheForm) {
  Form->UpdateList(&Windows);
  Form->show();
  ASSERT_FALSE(Windows[2]->isVisible());
  Form->ListViewClick(Form->ListView->topLevelItem(2));
  EXPECT_TRUE(Windows[2]->isVisible());
  // Enter on the selected item shows its window as well.
  Form->ListView->setCurrentItem(Form->ListView->topLevelItem(0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Form->ListView, &enter);
  EXPECT_TRUE(Windows[0]->isVisible());
  // While closing, clicks do nothing; closing frees the form.
  Form->close();
  // The form can still be read here because closing only schedules its deletion.
  EXPECT_TRUE(Form->Closing);
  Form->ListViewClick(Form->ListView->topLevelItem(1));
  EXPECT_FALSE(Windows[1]->isVisible());
  // Carries out the pending deletion explicitly; without this call the form would still exist at
  // the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Form.isNull());
  EXPECT_EQ(Destroyed, 1);
}

TEST_F(TWindowListTest, ClickActivatesAnMdiChild) {
  QMdiArea area;
  TWindowList children;
  for (const char* t : {"First", "Second"}) {
    auto* content = new QWidget;
    content->setWindowTitle(t);
    // addSubWindow wraps the content in a QMdiSubWindow, which becomes its parent. The area thus
    // owns both, and the checks below look at parentWidget() for visibility and activation.
    area.addSubWindow(content)->show();
    children << content;
  }
  area.show();
  area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(children[1]->parentWidget()));
  // With Second activated and the frame of First hidden, the click must both show First and make
  // it active.
  children[0]->parentWidget()->hide();
  Form->UpdateList(&children);
  EXPECT_EQ(Texts(), (QStringList{"First", "Second"}));
  Form->ListViewClick(Form->ListView->topLevelItem(0));
  EXPECT_TRUE(children[0]->parentWidget()->isVisible());
  EXPECT_EQ(area.activeSubWindow(), children[0]->parentWidget());
}

}  // namespace
