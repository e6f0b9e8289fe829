// The information page of a model window: a read-only tree of the model's
// sub-models, graphic objects, coordinates, bodies, joints, forces and
// identifiers, with a branch of the same content for every external
// sub-model.
#pragma once

#include "input/forms/ui/DataFrm.h"

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

class TCoordForm : public TDataForm {
 public:
  explicit TCoordForm(QWidget* Owner);

  QComboBox* cbInfo = nullptr;
  QTreeWidget* TreeView1 = nullptr;

  // Clears the tree and fills it from the model of the model window.
  void FillInfoTree();
  void FormClose() override;

 private:
  void FillModel(QTreeWidgetItem* Parent, TVXSimpleObject* M, TVXSimpleObject* Main);
};
