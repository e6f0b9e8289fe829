// Positions of the nodes of a tree view.
#pragma once

#include <cstdint>

class QTreeWidgetItem;

// The 1-based position of Node among all nodes of its level (depth), counted
// in tree order (each node before its children, children in order) up to
// and including Node; 0 for no node.
int32_t TreeNodeSameLevelIndex(const QTreeWidgetItem* Node);
