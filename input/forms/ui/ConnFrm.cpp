/*
 * Lists the links inside sub-models that can be tied to the main model and connects them to points
 * of its bodies. Fill builds the rows and the candidate points; a point then reaches AssignPoint
 * either from the picker, through PointChosen, or from a pick in the view. AssignPoint records a
 * TConnection in the main model for the element at SelectedIndex. Listed runs parallel to the
 * list's rows, so one index serves both, and FFilling keeps changes made by code from being taken
 * for the user's. The event filter must come off the list before the list goes.
 */
#include "input/forms/ui/ConnFrm.h"
#include "platform/QtText.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/ProductSum.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/ViewPick.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/ModelEvaluator.h"
#include "model/Points.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {

TConnection* ConnectionAt(TVXSimpleObject* M, int32_t I) {
  return dynamic_cast<TConnection*>(M->Connections.Element(I));
}

// "(x,y,z)" with a blank expression shown as "0".
std::string CoordText(const TVX3DPoint& P) {
  // For example, the texts "a", "" and "2" give "(a,0,2)".
  std::string S = "(";
  for (int32_t k = 1; k <= 3; ++k) {
    const std::string& T = P.GetCoordText(k);
    S += (T.empty() ? std::string("0") : T) + (k < 3 ? "," : ")");
  }
  return S;
}

// The model object that holds Element itself (a sub-model for the elements
// of a sub-model).
TVXSimpleObject* DirectModel(TBasicElement* Element) {
  // The search starts at the owner, so a model object passed as Element yields the model around it
  // and not itself. A null Element gives null.
  for (TBasicElement* O = Element != nullptr ? Element->Owner : nullptr; O != nullptr; O = O->Owner)
    if (auto* M = dynamic_cast<TVXSimpleObject*>(O)) return M;
  return nullptr;
}

}  // namespace

int32_t ConnectionIndex(TVXSimpleObject* MainModel, const TBasicElement* Element) {
  if (MainModel == nullptr || Element == nullptr) return -1;
  // Elements are compared by address, and the first match wins. The index holds only until the
  // Connections list changes.
  for (int32_t i = 0; i < MainModel->Connections.Count(); ++i)
    if (TConnection* C = ConnectionAt(MainModel, i); C != nullptr && C->Element == Element)
      return i;
  return -1;
}

TConnectionForm::TConnectionForm(QWidget* Owner) : TDataForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(0, 0, 0, 0);
  ExtElementList = new QListWidget(PanelData);
  ExtElementList->setObjectName("ExtElementList");
  // Without tracking, mouse moves would arrive only while a button is held, and the hint in
  // eventFilter could not follow the mouse.
  ExtElementList->setMouseTracking(true);
  ExtListWatched = ExtElementList;
  ExtViewportWatched = ExtElementList->viewport();
  // Qt delivers mouse events to the viewport and keys to the list itself, so both need the filter.
  ExtViewportWatched->installEventFilter(this);
  ExtListWatched->installEventFilter(this);
  L->addWidget(ExtElementList, 1);
  puConnection = new QMenu(this);
  itAssignPoint = puConnection->addAction(QString::fromUtf8("Назначить точку"));
  connect(itAssignPoint, &QAction::triggered, this, [this] { itAssignPointClick(); });
  // This signal and itemChanged also come from changes made in code, so both handlers do nothing
  // while FFilling is set.
  connect(ExtElementList, &QListWidget::currentRowChanged, this, [this] {
    if (!FFilling) ExtElementListClick();
  });
  connect(ExtElementList, &QListWidget::itemChanged, this, [this](QListWidgetItem* I) {
    if (!FFilling) ExtElementListClickCheck(ExtElementList->row(I));
  });
  connect(ExtElementList, &QListWidget::itemDoubleClicked, this, [this] { itAssignPointClick(); });
  ViewMode = 5;
  // The view hands picked points (and picked elements) to the form.
  if (auto* V = dynamic_cast<TAnimationWindow*>(GetModelView()))
    V->SetOnElementPick([this](TBasicElement* E) { AssignPoint(E); }, this);
  // In the element view the view offers the outside-linked elements and
  // the points for picking.
  FollowViewConnectionMode(this);
  if (ModelWindow != nullptr) Model = ModelWindow->Model;
  CurrentData = Model;
  Fill();
}

TConnectionForm::~TConnectionForm() {
  // After FormClose the watched pointers and Picker are already null, so those steps do nothing
  // the second time.
  StopWatchingList();
  // An open picker shows the candidate list: it goes first.
  delete Picker;
  if (auto* V = dynamic_cast<TAnimationWindow*>(GetModelView())) V->ClearOnElementPick(this);
  ClearViewHandlers(this);
  FreeElemList(CandidatePoints);
}

TVXSimpleObject* TConnectionForm::MainModel() const {
  return ModelWindow != nullptr ? ModelWindow->Model : Model;
}

std::string TConnectionForm::ItemText(TBasicElement* Element, bool WithComment) const {
  TVXSimpleObject* M = MainModel();
  std::string S = M != nullptr ? M->FullName(Element, false) : Element->GetName();
  auto* Link = dynamic_cast<TBiLinkElement*>(Element);
  // An element without a connection point shows its name alone. A connected one reads like
  // "J1-->Body2(0,0,1)", or "J1-->Body2 tip(0,0,1)" with the comment.
  if (Link == nullptr || Link->ConnectionPoint == nullptr) return S;
  const TVX3DOrientedPoint& P = *Link->ConnectionPoint;
  const std::string Body = M != nullptr ? M->FullName(P.Owner, false) : std::string();
  S += "-->" + Body;
  if (WithComment) S += " " + P.PointName;
  return S + CoordText(P);
}

void TConnectionForm::SetItemQuietly(int32_t Item, bool Checked, const std::string& Text) {
  QListWidgetItem* I = ExtElementList->item(Item);
  if (I == nullptr) return;
  // Setting the tick or the text emits itemChanged, which would otherwise run
  // ExtElementListClickCheck and could remove the connection just made.
  const bool Was = FFilling;
  FFilling = true;
  I->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
  I->setText(Q(Text));
  FFilling = Was;
}

void TConnectionForm::Fill() {
  TVXSimpleObject* M = MainModel();
  // Raised before clear(), which can itself change the current row.
  FFilling = true;
  ExtElementList->clear();
  Listed.clear();
  SelectedIndex = -1;
  HintItem = -1;
  if (M != nullptr) {
    M->UpdateLists(false);
    const int32_t N = M->ElementCount(ElementKind::ExternalLinks, true);
    for (int32_t i = 0; i < N; ++i) {
      auto* E =
          dynamic_cast<TBasicElement*>(M->ElementByIndex(i, ElementKind::ExternalLinks, true));
      auto* Link = dynamic_cast<TBiLinkElement*>(E);
      // Links held directly by the main model are left out; the page is for those of its
      // sub-models.
      if (Link == nullptr || DirectModel(Link) == M) continue;
      // A link that is already complete is listed only if a connection of this model made it so.
      // It has to stay in the list so that its tick can be removed.
      if (Link->IsLinkComplete() && ConnectionIndex(M, Link) < 0) continue;
      // Each entry is pushed together with its item, which the constructor below adds to the list.
      // Skipping one of the two would shift every later row.
      Listed.push_back(Link);
      auto* I = new QListWidgetItem(ExtElementList);
      I->setFlags(I->flags() | Qt::ItemIsUserCheckable);
      I->setCheckState(Link->ConnectionPoint != nullptr ? Qt::Checked : Qt::Unchecked);
      I->setText(Q(ItemText(Link, false)));
    }
    // The candidate points: the points of the main model's own bodies.
    FreeElemList(CandidatePoints);
    CandidatePoints = new TStringList;
    // The first entry is the title of the top list.
    CandidatePoints->Add(LoadString(701));
    for (int32_t b = 0; b < M->Bodies.Count(); ++b) {
      auto* B = dynamic_cast<TBody*>(M->Bodies.Element(b));
      // Bodies without contact points get no branch.
      if (B == nullptr || B->ContactPoints.Count() == 0) continue;
      // A branch holds the body's points alone (a sub-list has no title).
      auto* Sub = new TStringList;
      for (int32_t p = 0; p < B->ContactPoints.Count(); ++p) {
        auto* P = static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(B->ContactPoints.Get(p)));
        // The point itself travels as the entry's data, from which PointChosen gets it back.
        Sub->Add(CoordText(*P) + " " + P->PointName + "#", P);
      }
      CandidatePoints->AddBranch(B->GetName(), Sub);
    }
  }
  FFilling = false;
}

void TConnectionForm::AssignPoint(TBasicElement* Element) {
  TVXSimpleObject* M = MainModel();
  // A listed element picked in the view selects its item.
  if (std::find(Listed.begin(), Listed.end(), Element) != Listed.end()) {
    SelectElement(Element);
    return;
  }
  auto* P = dynamic_cast<TVX3DPoint*>(Element);
  // A pick that is no point, or one made with no row selected, is ignored without a message.
  if (P == nullptr || M == nullptr || SelectedIndex < 0 || SelectedIndex >= int32_t(Listed.size()))
    return;
  TBasicElement* E = Listed[size_t(SelectedIndex)];
  // The point's texts are kept because evaluation may overwrite them for a while; they are put
  // back at the end.
  std::string Texts[3] = {P->GetCoordText(1), P->GetCoordText(2), P->GetCoordText(3)};
  bool Evaluated = false;
  const int32_t Kind = LinkKindOf(M, E);
  if (Kind == ElementKind::Joints || Kind == 7) {
    // Joints and generalized forces take constant coordinates only.
    auto* PointModel = dynamic_cast<TVXSimpleObject*>(OwningModelObject(P));
    std::string Failed;
    for (const std::string& T : Texts) {
      // The result lies in the shared ProductSumCheck, so it is read before the next text is
      // checked. Failing texts are joined with blanks, so the user gets one question for all three
      // coordinates.
      CheckProductSum(PointModel != nullptr ? PointModel->Identifiers.get() : nullptr, T);
      if (ProductSumCheck.Code != 0) Failed += (Failed.empty() ? "" : " ") + T;
    }
    if (!Failed.empty()) {
      if (ShowMessageBox(FormatText(LoadString(870), {Failed}), mtConfirmation,
                         TMsgDlgButtons{mbYes, mbCancel}) != mrYes)
        return;
      // After a Yes the numbers replace the point's own texts, so the copy below takes constants.
      // A refusal has returned before anything in the model changed.
      TVector3 V;
      P->Evaluate(V);
      for (int32_t k = 1; k <= 3; ++k) P->SetCoordText(k, FormatGeneral(V.Comp(k), 6));
      Evaluated = true;
    }
  }
  // An existing connection is reused, so assigning another point redirects the element instead of
  // adding a second connection.
  TConnection* C = nullptr;
  if (const int32_t I = ConnectionIndex(M, E); I >= 0) C = ConnectionAt(M, I);
  if (C == nullptr) {
    C = new TConnection;
    M->Connections.Add(C);
    C->SetElement(E, M);
  }
  // The connection keeps a copy of the point as an oriented point.
  TVX3DOrientedPoint Copy(P->Owner);
  for (int32_t k = 1; k <= 3; ++k) Copy.SetCoordText(k, P->GetCoordText(k));
  Copy.PointName = P->PointName;
  // A point that is already oriented passes on its further data through ElAssign; any other leaves
  // the copy with just coordinates and name.
  if (auto* O = dynamic_cast<TVX3DOrientedPoint*>(P)) Copy.ElAssign(O, false);
  C->SetPoint(&Copy);
  // The text is made after SetPoint, since ItemText reads the link's connection point.
  SetItemQuietly(SelectedIndex, true, ItemText(E, true));
  M->SetChanged(true);
  SetModified(true);
  // The main model's point gets its expressions back; only the connection keeps the numbers.
  if (Evaluated)
    for (int32_t k = 1; k <= 3; ++k) P->SetCoordText(k, Texts[k - 1]);
}

void TConnectionForm::ExtElementListClickCheck(int32_t Item) {
  TVXSimpleObject* M = MainModel();
  if (M == nullptr || Item < 0 || Item >= int32_t(Listed.size())) return;
  auto* Link = dynamic_cast<TBiLinkElement*>(Listed[size_t(Item)]);
  if (Link == nullptr) return;
  // The model decides here, not the new tick: a connected link loses its connection, and an
  // unconnected one has its tick taken off again.
  if (Link->ConnectionPoint != nullptr) {
    if (const int32_t I = ConnectionIndex(M, Link); I >= 0) M->Connections.Delete(I);
    Link->SetConnectionPoint(nullptr);
    SetItemQuietly(Item, false, ItemText(Link, false));
    M->SetChanged(true);
    SetModified(true);
  } else {
    // A connection is made only by assigning a point.
    SetItemQuietly(Item, false, ItemText(Link, false));
  }
}

void TConnectionForm::ExtElementListClick() {
  // While the picker is open the selection is frozen, so the chosen point goes to the element for
  // which the picker was opened.
  if (PickerOpen) return;
  const int32_t Row = ExtElementList->currentRow();
  if (Row < 0 || Row == SelectedIndex) return;
  SelectedIndex = Row;
  if (ModelWindow != nullptr) {
    ModelWindow->SetViewSelection(Listed[size_t(Row)]);
    ModelWindow->RepaintModelView();
  }
}

void TConnectionForm::SelectElement(TBasicElement* Element) {
  const auto It = std::find(Listed.begin(), Listed.end(), Element);
  if (It == Listed.end()) return;
  const bool Was = FFilling;
  // The row is set with the signal muted and the click handler called directly, so it runs once
  // and also updates the view.
  FFilling = true;
  ExtElementList->setCurrentRow(int(It - Listed.begin()));
  FFilling = Was;
  ExtElementListClick();
}

void TConnectionForm::itAssignPointClick() {
  if (SelectedIndex < 0 || CandidatePoints == nullptr) return;
  Picker = new TElemListFrm(this);
  Picker->SetList(CandidatePoints);
  Picker->resize(ExtElementList->width() - 2, ExtElementList->height());
  const QPoint At = ExtElementList->mapToGlobal(QPoint(0, 0));
  Picker->PlaceAt(At.x(), At.y());
  Picker->OnPick = [this](QTreeWidget* Tree, bool& Close) {
    PointChosen(static_cast<TObject*>(TElemListFrm::NodeData(Tree->currentItem())));
    Close = true;
  };
  // The picker reports its end here, so the form does not keep a pointer to a closed window.
  Picker->OnPickerClose = [this](TElemListFrm*) { PickerClosed(); };
  PickerOpen = true;
  Picker->show();
}

void TConnectionForm::PointChosen(TObject* Chosen) {
  auto* P = dynamic_cast<TVX3DPoint*>(static_cast<TBasicElement*>(Chosen));
  // An entry that carries no point assigns nothing, though the picker still closes.
  if (P == nullptr) return;
  PickerOpen = false;
  // The picker closes itself after its answer.
  AssignPoint(P);
}

void TConnectionForm::PickerClosed() {
  // The picker is only forgotten, not deleted, because this call comes from its own closing.
  Picker = nullptr;
  PickerOpen = false;
}

bool TConnectionForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The list and its viewport are told apart by their addresses alone: the
  // filter also hears them while they are being destroyed, when no call on
  // them is allowed. Mouse and key events reach only a whole list.
  if (Watched == ExtViewportWatched) {
    // The menu acts on the selected row, not on the one under the mouse. Returning true keeps the
    // press from the list, so the selection stays; with no selection the list handles the press as
    // usual.
    if (Event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton && SelectedIndex >= 0) {
      puConnection->popup(QCursor::pos());
      return true;
    }
    if (Event->type() == QEvent::MouseMove) {
      // The hint of the list is the text of the item under the mouse.
      QListWidgetItem* I = ExtElementList->itemAt(static_cast<QMouseEvent*>(Event)->pos());
      const int32_t Row = I != nullptr ? ExtElementList->row(I) : -1;
      // The hint changes only when the mouse enters another row; over empty space Row is -1 and
      // the hint is cleared.
      if (Row != HintItem) {
        QToolTip::hideText();
        HintItem = Row;
        ExtElementList->setToolTip(I != nullptr ? I->text() : QString());
      }
    }
    return false;
  }
  if (Watched == ExtListWatched) {
    if (Event->type() == QEvent::KeyPress) {
      const int Key = static_cast<QKeyEvent*>(Event)->key();
      if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        itAssignPointClick();
        return true;
      }
    }
    return false;
  }
  return TDataForm::eventFilter(Watched, Event);
}

void TConnectionForm::StopWatchingList() {
  // The list lives while the data panel does (a panel docked elsewhere may
  // have gone with its new parent).
  if (PanelData && ExtListWatched != nullptr) {
    ExtViewportWatched->removeEventFilter(this);
    ExtListWatched->removeEventFilter(this);
  }
  // With both pointers null, eventFilter no longer takes any object for the list or its viewport.
  ExtListWatched = ExtViewportWatched = nullptr;
}

void TConnectionForm::FormClose() {
  // A closed page waits for its deletion; its list may go first.
  StopWatchingList();
  if (ModelWindow != nullptr) ModelWindow->SetViewSelection(nullptr);
  if (auto* V = dynamic_cast<TAnimationWindow*>(GetModelView())) V->ClearOnElementPick(this);
  ClearViewHandlers(this);
  // The picker goes before the candidate list it displays is freed.
  delete Picker;
  Picker = nullptr;
  PickerOpen = false;
  FreeElemList(CandidatePoints);
  // With Listed empty, the range checks in AssignPoint and ExtElementListClickCheck turn late
  // calls away, although SelectedIndex keeps its value.
  Listed.clear();
  TDataForm::FormClose();
}
