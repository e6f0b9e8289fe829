#include "sim/variables/ui/TreeNodes.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

int32_t Depth(const QTreeWidgetItem* Node) {
  int32_t D = 0;
  for (const QTreeWidgetItem* P = Node->parent(); P != nullptr; P = P->parent()) ++D;
  return D;
}

// Counts the nodes of depth Level below Item (Item at depth Here) in tree
// order until Node is met; true once it is.
bool CountUpTo(const QTreeWidgetItem* Item, int32_t Here, int32_t Level,
               const QTreeWidgetItem* Node, int32_t& Count) {
  if (Here == Level) {
    ++Count;
    return Item == Node;
  }
  for (int K = 0; K < Item->childCount(); ++K)
    if (CountUpTo(Item->child(K), Here + 1, Level, Node, Count)) return true;
  return false;
}

}  // namespace

int32_t TreeNodeSameLevelIndex(const QTreeWidgetItem* Node) {
  if (Node == nullptr) return 0;
  const int32_t Level = Depth(Node);
  int32_t Count = 0;
  if (QTreeWidget* Tree = Node->treeWidget()) {
    for (int K = 0; K < Tree->topLevelItemCount(); ++K)
      if (CountUpTo(Tree->topLevelItem(K), 0, Level, Node, Count)) return Count;
    return 0;
  }
  // A node outside a tree view: its own root's nodes.
  const QTreeWidgetItem* Root = Node;
  while (Root->parent() != nullptr) Root = Root->parent();
  return CountUpTo(Root, 0, Level, Node, Count) ? Count : 0;
}
