#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include "platform/ui/tests/UiTestApp.h"
#include "sim/variables/ui/VXListView.h"

namespace {

// A variable that reports Usage.
std::unique_ptr<TCustomVariable> Var(const std::string& Name, uint8_t Usage) {
  auto V = std::make_unique<TCustomVariable>();
  V->Name = Name;
  V->OnGetUsage = [Usage](TVariableInfo*, uint8_t& U) { U = Usage; };
  return V;
}

TEST(VXListView, DragCarriesTheSelectedVariablesInItemOrder) {
  EnsureWidgetApp();
  TVXListView L, Other;
  std::vector<std::unique_ptr<TCustomVariable>> Vars;
  const uint8_t Usages[] = {2, 1, 2, 4};
  for (int i = 0; i < 4; ++i) {
    Vars.push_back(Var("v" + std::to_string(i), Usages[i]));
    auto* Item = new QTreeWidgetItem(&L, QStringList{QString::number(i)});
    TVXListView::SetVariable(Item, Vars.back().get());
  }
  // Nothing selected: an empty drag that no target takes.
  TVXCustomDragObject* D = L.DoStartDrag();
  EXPECT_TRUE(D->Items.empty());
  EXPECT_EQ(D->Sender, &L);
  EXPECT_FALSE(D->Accepts(&Other, 2));
  // Selected in the order 3, 0, 1: dragged in the order of the list.
  for (int i : {3, 0, 1}) L.topLevelItem(i)->setSelected(true);
  D = L.DoStartDrag();
  EXPECT_EQ(L.CurrentDragObject(), D);
  ASSERT_EQ(D->Items.size(), 3u);
  EXPECT_EQ(D->Items[0], Vars[0].get());
  EXPECT_EQ(D->Items[1], Vars[1].get());
  EXPECT_EQ(D->Items[2], Vars[3].get());
  EXPECT_FALSE(D->OnDrop);
  // Targets: never the list it came from; a graph window (usage 2) takes
  // it, an animation window (1) too, a variable list (4) as well; a drag of
  // only the vector variable is refused by graph windows.
  EXPECT_FALSE(D->Accepts(&L, 2));
  EXPECT_TRUE(D->Accepts(&Other, 2));
  EXPECT_TRUE(D->Accepts(&Other, 1));
  EXPECT_TRUE(D->Accepts(&Other, 4));
  L.topLevelItem(0)->setSelected(false);
  L.topLevelItem(3)->setSelected(false);
  D = L.DoStartDrag();
  ASSERT_EQ(D->Items.size(), 1u);
  EXPECT_FALSE(D->Accepts(&Other, 2));
  EXPECT_TRUE(D->Accepts(&Other, 1));
  // The drop handler hears the target.
  const void* Heard = nullptr;
  D->OnDrop = [&](TVXCustomDragObject& Object, const void* Target) {
    EXPECT_EQ(&Object, D);
    Heard = Target;
  };
  D->OnDrop(*D, &Other);
  EXPECT_EQ(Heard, &Other);
  // The drag object is known by its address while it lives.
  EXPECT_EQ(TVXCustomDragObject::Find(reinterpret_cast<uintptr_t>(D)), D);
}

}  // namespace
