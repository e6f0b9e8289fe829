/*
 * Rebuilds a tree widget that describes a model as text: one root node per entry of Branches, then
 * a branch for each external sub-model. FillInfoTree picks the model, has it refresh its lists and
 * hands the invisible root to FillModel, which calls itself for external sub-models. The nodes
 * hold text and no pointers to model objects, so the tree has to be filled again after the model
 * changes. The order of Branches is the order of both the root nodes and the entries of cbInfo.
 */
#include "input/forms/ui/CoordInfoFrm.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "input/forms/ui/InpWizrd.h"
#include "model/Joints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"

namespace {

// Constructing the item with its parent appends it as the last child, so the order of calls is the
// order on screen.
QTreeWidgetItem* Node(QTreeWidgetItem* Parent, const std::string& Text) {
  auto* I = new QTreeWidgetItem(Parent);
  I->setText(0, Q(Text));
  return I;
}

// The root nodes: language text and element kind (-1 the coordinates).
constexpr std::pair<int32_t, int32_t> Branches[] = {{699, 3}, {700, 11}, {660, -1}, {701, 1},
                                                    {702, 2}, {703, 4},  {706, 7},  {704, 5},
                                                    {705, 6}, {707, 8},  {697, 12}};

bool Incomplete(const TJoint* J) { return J->IsExternalLink() && !J->IsLinkComplete(); }

}  // namespace

TCoordForm::TCoordForm(QWidget* Owner) : TDataForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(0, 0, 0, 0);
  cbInfo = new QComboBox(PanelData);
  for (const auto& [Text, Kind] : Branches) cbInfo->addItem(Q(LoadString(Text)));
  L->addWidget(cbInfo);
  TreeView1 = new QTreeWidget(PanelData);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  L->addWidget(TreeView1, 1);
  ViewMode = 5;
}

void TCoordForm::FillInfoTree() {
  // The window's model comes first; the form's own Model is used just when there is no window.
  // With neither, the tree stays empty.
  TVXSimpleObject* M = ModelWindow != nullptr ? ModelWindow->Model : Model;
  TreeView1->setUpdatesEnabled(false);
  TreeView1->clear();
  if (M != nullptr) {
    // The lists are refreshed before FillModel counts and indexes elements in them.
    M->UpdateLists(false);
    FillModel(TreeView1->invisibleRootItem(), M, M);
  }
  TreeView1->setUpdatesEnabled(true);
}

// M is the model being listed, while Main stays the outermost model through the recursion, so
// names inside a sub-model are still built by the top one.
void TCoordForm::FillModel(QTreeWidgetItem* Parent, TVXSimpleObject* M, TVXSimpleObject* Main) {
  for (const auto& [Text, Kind] : Branches) {
    QTreeWidgetItem* Root = Node(Parent, LoadString(Text));
    if (Kind == -1) {
      // One node per coordinate of every uncut joint, in the model's joint
      // order, then the coordinates of the cut joints that are not free.
      std::vector<TJoint*> Joints;
      const int32_t N = M->ElementCount(ElementKind::Joints, false);
      for (int32_t i = 0; i < N; ++i)
        if (auto* J = dynamic_cast<TJoint*>(
                static_cast<TBasicElement*>(M->ElementByIndex(i, ElementKind::Joints, false))))
          Joints.push_back(J);
      // JointSeq holds joint numbers and is used only if it yields as many joints as the model
      // has. With joints 1, 2, 3 and the sequence 3, 1, 2 the order becomes 3, 1, 2; with the
      // sequence 3, 1 just two are found and the element order stays.
      if (!M->JointSeq.empty()) {
        std::vector<TJoint*> Ordered;
        for (int32_t Number : M->JointSeq)
          for (TJoint* J : Joints)
            if (J->Number == Number) Ordered.push_back(J);
        if (Ordered.size() == Joints.size()) Joints = Ordered;
      }
      // The number runs on through both loops: two uncut joints with 1 and 3 coordinates take 1 to
      // 4, and the first listed cut joint starts at 5.
      int32_t Running = 0;
      for (TJoint* J : Joints) {
        if (J->Cut || Incomplete(J)) continue;
        for (int32_t k = 1; k <= J->CoordinateCount(false); ++k)
          Node(Root, std::to_string(++Running) + ": " + Main->FullName(J, false) + "(" +
                         std::to_string(k) + ")");
      }
      for (TJoint* J : Joints) {
        if (!J->Cut || J->IsFreeCut()) continue;
        for (int32_t k = 1; k <= J->CoordinateCount(true); ++k)
          Node(Root, std::to_string(++Running) + ": " + Main->FullName(J, false) + "(" +
                         std::to_string(k) + "), " + LoadString(711));
      }
      continue;
    }
    const int32_t N = M->ElementCount(Kind, false);
    int32_t Shown = 0;
    for (int32_t i = 0; i < N; ++i) {
      TObject* O = M->ElementByIndex(i, Kind, false);
      if (O == nullptr) continue;
      auto* E = dynamic_cast<TBasicElement*>(O);
      // External sub-models have branches of their own.
      if (Kind == ElementKind::Subsystems) {
        if (auto* H = dynamic_cast<TSubsystem*>(E);
            H != nullptr && H->Kind == SubsystemKind::External)
          continue;
      }
      // An object for which Main gives no full name falls back to its own name.
      std::string Name = Main->FullName(O, false);
      if (Name.empty() && E != nullptr) Name = E->GetName();
      if (auto* J = dynamic_cast<TJoint*>(E)) {
        // A free cut joint is listed without a number and leaves Shown alone, so the numbers of
        // the other joints have no gaps.
        if (J->Cut && J->IsFreeCut()) {
          Node(Root, Name + " : " + LoadString(712));
          continue;
        }
        if (J->Number < 0) Name += "[-1]";
        if (Incomplete(J))
          Name += " " + LoadString(713);
        else if (J->Cut)
          Name += " " + LoadString(711);
      }
      Node(Root, std::to_string(++Shown) + ": " + Name);
    }
  }
  // Every external sub-model: a branch with the same content.
  int32_t External = 0;
  for (auto& [Obj, HKind] : M->SubsystemObjects()) {
    if (HKind != SubsystemKind::External) continue;
    QTreeWidgetItem* B =
        Node(Parent, Main->GetObjectPrefix(Obj, false) + "(" + std::to_string(++External) + ")");
    FillModel(B, Obj, Main);
  }
}

void TCoordForm::FormClose() {
  TDataForm::FormClose();
  TreeView1->clear();
}
