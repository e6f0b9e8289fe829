/*
 * Converts a picker tree into nested string lists, shows them in a drop-down chooser and passes
 * the picked model object to the caller's callback. The list built for the chooser stays allocated
 * until the close handler frees it.
 */
#include "sim/shell/ui/SubsystemPicker.h"

#include <QTreeWidget>

#include "apps/common/ui/ElemListFrm.h"
#include "model/VXObject.h"

TStringList* ToElemList(const TPickerList& L) {
  auto* S = new TStringList;
  for (const TPickerLine& Line : L.Lines) {
    if (Line.Sub) {
      std::string T = Line.Text;
      // Drops one trailing marker only: "Pumps$" becomes "Pumps", and "$" alone becomes an empty
      // caption.
      if (!T.empty() && T.back() == '$') T.pop_back();
      S->AddBranch(T, ToElemList(*Line.Sub));
    } else {
      S->Add(Line.Text, Line.Object);
    }
  }
  return S;
}

TElemListFrm* DropSubsystemPicker(const TPickerList& Tree, QWidget* Edit, TVXSimpleObject* Shown,
                                  std::function<void(TVXSimpleObject*)> OnChosen,
                                  std::function<void()> OnClosed) {
  TStringList* List = ToElemList(Tree);
  auto* Picker = new TElemListFrm();
  Picker->OnPick = [Picker, OnChosen = std::move(OnChosen)](QTreeWidget*, bool& Close) {
    Close = true;
    QTreeWidgetItem* I = Picker->TreeView1->currentItem();
    // With no current item, or node data of another class, Obj is null: the chooser still closes
    // but OnChosen is not called.
    auto* Obj = dynamic_cast<TVXSimpleObject*>(
        static_cast<TObject*>(I ? TElemListFrm::NodeData(I) : nullptr));
    if (Obj && OnChosen) OnChosen(Obj);
  };
  Picker->OnPickerClose = [List, OnClosed = std::move(OnClosed)](TElemListFrm*) mutable {
    // The list goes before OnClosed runs, so that callback must not use it.
    FreeElemList(List);
    if (OnClosed) OnClosed();
  };
  Picker->SetList(List);
  Picker->SelectData(static_cast<TObject*>(Shown));
  Picker->DropDownUnder(Edit);
  Picker->show();
  return Picker;
}
