#include <gtest/gtest.h>

#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <map>

#include "platform/ui/tests/UiTestApp.h"
#include "sim/variables/ui/TreeNodes.h"

namespace {

// Each node's position among the nodes of its level, in tree order across
// the parents: a (1) with children a1 (1), a2 (2); b (2) without; c (3)
// with c1 (3) and its child c1x (1).
TEST(TreeNodes, SameLevelIndexCountsAcrossParents) {
  EnsureWidgetApp();
  QTreeWidget Tree;
  std::map<std::string, QTreeWidgetItem*> N;
  auto Add = [&](const std::string& Name, QTreeWidgetItem* Parent) {
    auto* I = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(&Tree);
    I->setText(0, QString::fromStdString(Name));
    N[Name] = I;
  };
  Add("a", nullptr);
  Add("a1", N["a"]);
  Add("a2", N["a"]);
  Add("b", nullptr);
  Add("c", nullptr);
  Add("c1", N["c"]);
  Add("c1x", N["c1"]);
  const std::pair<const char*, int32_t> Want[] = {{"a", 1}, {"a1", 1}, {"a2", 2}, {"b", 2},
                                                  {"c", 3}, {"c1", 3}, {"c1x", 1}};
  for (const auto& [Name, Index] : Want) EXPECT_EQ(TreeNodeSameLevelIndex(N[Name]), Index) << Name;
  EXPECT_EQ(TreeNodeSameLevelIndex(nullptr), 0);
  // A node not yet in a view counts within its own root.
  QTreeWidgetItem Loose;
  auto* L1 = new QTreeWidgetItem(&Loose);
  auto* L2 = new QTreeWidgetItem(&Loose);
  new QTreeWidgetItem(L1);
  auto* L2x = new QTreeWidgetItem(L2);
  EXPECT_EQ(TreeNodeSameLevelIndex(L2), 2);
  EXPECT_EQ(TreeNodeSameLevelIndex(L2x), 2);
}

}  // namespace
