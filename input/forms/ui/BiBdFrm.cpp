/*
 * Connects an element's two bodies, type and graphic object to the widgets that choose them. A
 * body arrives by one of two paths: the tree opened from a body field ends in SelectBody, and a
 * pick in the 3D view goes through ElementPicked and the popup menu to puPointClick. Both refuse a
 * body that JoinsItself reports, then write to the element, refresh the names and report the
 * change. The Loading flag keeps cDataModified quiet while SetCurrentData fills the widgets. The
 * view's pick handlers and the open chooser hold pointers to the form, so the destructor must
 * detach them.
 */
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/ViewPick.h"

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Null when there is no model view or it is not an animation window, so callers test the result.
TAnimationWindow* ModelView() { return dynamic_cast<TAnimationWindow*>(TDataForm::GetModelView()); }

}  // namespace

// Copies the tree by recursion, and the caller owns the result. Only a line with a sub-list loses
// one trailing '$', so "Arm$" becomes "Arm"; a leaf keeps its text as it is, including the '#' of
// "External#".
TStringList* ChooserListOf(const TPickerList& List) {
  auto* S = new TStringList;
  for (const TPickerLine& Line : List.Lines) {
    if (Line.Sub) {
      std::string T = Line.Text;
      if (!T.empty() && T.back() == '$') T.pop_back();
      S->AddBranch(T, ChooserListOf(*Line.Sub));
    } else {
      S->Add(Line.Text, Line.Object);
    }
  }
  return S;
}

TTwoBodyForm::TTwoBodyForm(QWidget* Owner) : TDataListForm(Owner) {
  auto* panel = new QWidget(PanelData);
  panel->setObjectName("PanelBodies");
  auto* F = new QFormLayout(panel);
  F->setContentsMargins(4, 2, 4, 2);
  cbElementType = new QComboBox(panel);
  cbElementType->setToolTip(QString::fromUtf8("Система координат, в которой задана сила"));
  cbElementGO = new QComboBox(panel);
  ceBody1 = new QLineEdit(panel);
  ceBody2 = new QLineEdit(panel);
  btnBody1 = new QToolButton(panel);
  btnBody2 = new QToolButton(panel);
  // Tags 0 and 1 tie each field and its button to body 1 and body 2; the same numbers go to
  // ceBody1ButtonClick and SelectBody.
  for (auto [Edit, Button, Tag] :
       {std::tuple{ceBody1, btnBody1, 0}, std::tuple{ceBody2, btnBody2, 1}}) {
    auto* Row = new QHBoxLayout;
    Row->setContentsMargins(0, 0, 0, 0);
    Row->setSpacing(1);
    Row->addWidget(Edit, 1);
    Row->addWidget(Button);
    F->addRow(Row);
    MakeBodyField(Edit, Button, Tag);
  }
  F->addRow(cbElementType);
  F->addRow(cbElementGO);
  // Places the panel after the first two items of the layout the base class built.
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout())) L->insertWidget(2, panel);
  puSelectBody = new QMenu(this);
  miBody1 = puSelectBody->addAction(QString());
  miBody2 = puSelectBody->addAction(QString());
  miPoint = puSelectBody->addAction(QString());
  miPoint->setVisible(false);
  connect(miBody1, &QAction::triggered, this, [this] { puPointClick(1); });
  connect(miBody2, &QAction::triggered, this, [this] { puPointClick(2); });
  connect(miPoint, &QAction::triggered, this, [this] { puPointClick(3); });
  // activated is raised by the user's choice only, so the setCurrentIndex calls in this class do
  // not come back as changes.
  connect(cbElementType, &QComboBox::activated, this, [this] { cbElementTypeChange(); });
  connect(cbElementGO, &QComboBox::activated, this, [this] { cDataModified(cbElementGO); });
  connect(btnAdd, &QToolButton::clicked, this, [this] { ShowDataControls(true); });
  ceBody1->setText(QString::fromStdString(FormatText(LoadString(334), {"1"})));
  ceBody2->setText(QString::fromStdString(FormatText(LoadString(334), {"2"})));
  FillGraphicObjects();
  cbElementGO->setPlaceholderText(QString::fromStdString(LoadString(724)));
  cbElementType->setPlaceholderText(QString::fromStdString(LoadString(723)));
  // A virtual call made during construction reaches this class's own OutsideBodyAllowed, not an
  // override. ceBody1ButtonClick builds the lists again before it shows them, and by then the
  // override counts.
  BuildBodyLists();
  ShowDataControls(false);
}

TTwoBodyForm::~TTwoBodyForm() {
  // The view's pick handler goes with the form, unless another form took it.
  if (TAnimationWindow* V = ModelView()) V->ClearOnElementPick(this);
  ClearViewHandlers(this);
  if (Chooser != nullptr) {
    // Both callbacks capture the form. With OnPickerClose cleared, the list is freed here once,
    // even if deleting the chooser were to report a close.
    Chooser->OnPick = nullptr;
    Chooser->OnPickerClose = nullptr;
    FreeElemList(Chooser->ElemList);
    delete Chooser;
  }
}

// The tag is kept both as a property of the field and in FBodyFields, and eventFilter handles a
// field only when the two agree. A descendant's extra field therefore has to be registered here,
// with a tag of its own: BodyField returns the first match for a tag.
void TTwoBodyForm::MakeBodyField(QLineEdit* Edit, QToolButton* Button, int32_t Tag) {
  Edit->setReadOnly(true);
  Edit->setProperty("Tag", Tag);
  FBodyFields.emplace_back(Tag, Edit);
  Edit->installEventFilter(this);
  if (Button == nullptr) return;
  Button->setText(QString::fromUtf8("…"));
  // Clicking the button leaves the keyboard focus where it was.
  Button->setFocusPolicy(Qt::NoFocus);
  Button->setProperty("Tag", Tag);
  connect(Button, &QToolButton::clicked, this, [this, Tag] { ceBody1ButtonClick(Tag); });
}

QLineEdit* TTwoBodyForm::BodyField(int32_t Tag) const {
  for (const auto& [T, E] : FBodyFields)
    if (T == Tag) return E;
  return nullptr;
}

bool TTwoBodyForm::eventFilter(QObject* Watched, QEvent* Event) {
  auto* Edit = qobject_cast<QLineEdit*>(Watched);
  const QVariant Tag = Edit != nullptr ? Edit->property("Tag") : QVariant();
  if (Edit != nullptr && Tag.isValid() && BodyField(Tag.toInt()) == Edit) {
    // The button beside a field follows the field's state.
    if (Event->type() == QEvent::EnabledChange)
      for (QToolButton* B : {btnBody1, btnBody2})
        if (B != nullptr && B->property("Tag") == Tag) B->setEnabled(Edit->isEnabled());
    if (Event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton && Edit->isEnabled()) {
      // The press is consumed below, so the line edit never sees it and the focus has to be set by
      // hand.
      Edit->setFocus(Qt::MouseFocusReason);
      ceBody1ButtonClick(Tag.toInt());
      return true;
    }
    if (Event->type() == QEvent::KeyPress) {
      auto* K = static_cast<QKeyEvent*>(Event);
      // The answer is returned directly: true swallows the key, false hands it to the field
      // without asking the base class's filter.
      return ceBody1KeyDown(Tag.toInt(), K->key(), K->modifiers());
    }
  }
  return TDataListForm::eventFilter(Watched, Event);
}

// Returns true for a key that is taken. Plain Down opens the tree, while Shift+Down is swallowed
// and opens nothing.
bool TTwoBodyForm::ceBody1KeyDown(int32_t Tag, int Key, Qt::KeyboardModifiers Mods) {
  // The focus keys and the window's Ctrl+Alt chords pass.
  if (Key == Qt::Key_Tab || Key == Qt::Key_Backtab ||
      (Mods.testFlag(Qt::ControlModifier) && Mods.testFlag(Qt::AltModifier)))
    return false;
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Down) &&
      Mods == Qt::NoModifier)
    ceBody1ButtonClick(Tag);
  return true;
}

void TTwoBodyForm::ceBody1ButtonClick(int32_t Tag) {
  TBiLinkElement* L = Link();
  QLineEdit* Edit = BodyField(Tag);
  if (L == nullptr || Edit == nullptr || !Edit->isEnabled()) return;
  // The tree shows the bodies the model has now.
  BuildBodyLists();
  // Only body 2 uses the list that may hold the External entry; a reference body is chosen from
  // the same list as body 1.
  const std::shared_ptr<TPickerList> List = Tag == 1 ? BodyList2 : BodyList;
  if (!List) return;
  // The old tree must close before Chooser is overwritten, because its close handler clears
  // Chooser only while it still points to that tree.
  if (Chooser != nullptr) Chooser->close();
  // Kept in a member because OnPick runs later, when the user chooses, and must know which field
  // asked.
  ChooserTag = Tag;
  Chooser = new TElemListFrm(this);
  Chooser->SetList(ChooserListOf(*List));
  TBody* Now = Tag == 0 ? L->Body1 : Tag == 1 ? L->GetBody2() : ReferenceBody();
  // The body is passed as a TObject pointer, the type as which OnPick reads the node data back.
  if (Now != nullptr) Chooser->SelectData(static_cast<TObject*>(Now));
  Chooser->OnPick = [this](QTreeWidget* Tree, bool& Close) {
    // A node that is not a body leaves the tree open.
    auto* B =
        dynamic_cast<TBody*>(static_cast<TObject*>(TElemListFrm::NodeData(Tree->currentItem())));
    if (B == nullptr) return;
    // The tree closes whatever SelectBody answers, so a refused body also ends the choice.
    SelectBody(ChooserTag, B);
    Close = true;
  };
  Chooser->OnPickerClose = [this](TElemListFrm* F) {
    FreeElemList(F->ElemList);
    // The comparison protects a newer tree from being forgotten when an older one closes.
    if (Chooser == F) Chooser = nullptr;
  };
  const QPoint P = Edit->mapToGlobal(QPoint(0, 0));
  // The tree overlaps the field by 2 pixels: a field at (50, 100) with height 22 gives (48, 120).
  Chooser->PlaceAt(P.x() - 2, P.y() + Edit->height() - 2);
  Chooser->show();
}

TBiLinkElement* TTwoBodyForm::Link() const { return dynamic_cast<TBiLinkElement*>(CurrentData); }

// The outside body gets its fixed name before the model is asked. Without a model the body's own
// name is used, or an empty string for null.
std::string TTwoBodyForm::NameOf(const TBody* Body) const {
  if (Body == External) return "External";
  return Model ? Model->FullNameOrNone(Body) : (Body ? Body->GetName() : std::string());
}

// Both lists are dropped first, so without a model they stay null and ceBody1ButtonClick opens
// nothing.
void TTwoBodyForm::BuildBodyLists() {
  BodyList.reset();
  BodyList2.reset();
  if (Model == nullptr) return;
  Model->UpdateLists(false);
  BodyList = Model->GetNameList(ElementKind::Bodies, false);
  // The second body may be the outside body: the entry after the title.
  BodyList2 = std::make_shared<TPickerList>(*BodyList);
  auto& Lines = BodyList2->Lines;
  if (OutsideBodyAllowed())
    Lines.insert(Lines.begin() + std::ptrdiff_t(std::min<size_t>(1, Lines.size())),
                 TPickerLine{"External#", External, nullptr});
}

void TTwoBodyForm::ShowDataControls(bool Show) {
  for (QWidget* w : std::initializer_list<QWidget*>{ceBody1, ceBody2, btnBody1, btnBody2,
                                                    cbElementType, cbElementGO})
    w->setVisible(Show);
}

void TTwoBodyForm::ShowBodies() {
  TBiLinkElement* L = Link();
  if (L == nullptr) return;
  // An end without a body shows text 334 with its number, the same text the constructor sets.
  const std::string n1 = L->Body1 ? NameOf(L->Body1) : FormatText(LoadString(334), {"1"});
  TBody* b2 = L->GetBody2();
  const std::string n2 = b2 ? NameOf(b2) : FormatText(LoadString(334), {"2"});
  ceBody1->setText(QString::fromStdString(n1));
  ceBody1->setToolTip(QString::fromStdString(LoadString(671) + "\n\r" + n1));
  ceBody2->setText(QString::fromStdString(n2));
  ceBody2->setToolTip(QString::fromStdString(LoadString(672) + "\n\r" + n2));
}

void TTwoBodyForm::FillGraphicObjects() {
  if (Model == nullptr) return;
  std::vector<std::string> names;
  // The names are collected in the model's order because the row chosen in the box is stored as
  // the element's GraphicIndex.
  for (int32_t i = 0; i < Model->GraphicObjects.Count(); ++i)
    names.push_back(Model->GraphicObjects.Object(i)->GetName());
  FillNameCombo(cbElementGO, names, {});
}

void TTwoBodyForm::SetCurrentData(TBasicElement* Element) {
  TDataListForm::SetCurrentData(Element);
  const bool any = Elements != nullptr && Elements->Count() > 0;
  // The controls also appear when the list has elements but none of this kind is current; they are
  // hidden only when the list is empty too.
  if (any) ShowDataControls(true);
  TBiLinkElement* L = Link();
  if (L == nullptr) {
    SetElementType(-1);
    if (!any) ShowDataControls(false);
    return;
  }
  // The earlier value is put back afterwards instead of false, so a load nested in another load
  // does not end the outer one's quiet state.
  const bool was = Loading;
  Loading = true;
  ShowBodies();
  // The model's graphic objects as they are now: a new element brings its
  // picture as a graphic object of its own.
  FillGraphicObjects();
  // An index past the end selects nothing: with 3 objects, index 3 gives -1. An index of -1 passes
  // through unchanged.
  cbElementGO->setCurrentIndex(L->GraphicIndex < cbElementGO->count() ? L->GraphicIndex : -1);
  Loading = was;
  // Both a picked element and a picked point offer themselves as a body.
  if (TAnimationWindow* V = ModelView())
    V->SetOnElementPick([this](TBasicElement* E) { ElementPicked(E); }, this);
  SetViewPickHandler([this](TBasicElement* E) { ElementPicked(E); }, this);
  SetElementType(L->Kind);
}

// ElementType keeps the index even when the box has no such row: 7 with 5 rows stores 7 and shows
// no selection.
void TTwoBodyForm::SetElementType(int32_t Index) {
  ElementType = Index;
  cbElementType->setCurrentIndex(Index < cbElementType->count() ? Index : -1);
}

void TTwoBodyForm::cbElementTypeChange() {
  TBiLinkElement* L = Link();
  const int32_t sel = cbElementType->currentIndex();
  if (L == nullptr || sel == L->Kind) return;
  // The first type of a new element needs no confirmation.
  if (L->Kind == -1) {
    SetModified(true);
    return;
  }
  if (ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) == mrYes) {
    SetElementType(sel);
    SetModified(true);
  } else {
    // A declined change returns the box to the element's kind; this raises no activated signal, so
    // the question is not asked twice.
    cbElementType->setCurrentIndex(L->Kind);
  }
}

// Sender is ignored here, but callers pass the widget that changed so that overrides can tell them
// apart. A call for a body field therefore only compares the graphic index.
void TTwoBodyForm::cDataModified(QObject* Sender) {
  (void)Sender;
  TBiLinkElement* L = Link();
  if (Loading || L == nullptr) return;
  const int32_t sel = cbElementGO->currentIndex();
  if (sel != L->GraphicIndex) {
    L->SetGraphicIndex(sel);
    SetModified(true);
  }
}

// Tags here are 1 and 2, one more than the field tags. With A as body 1 and B as body 2, (1, B)
// and (2, A) are true, while (1, A) is false because it changes nothing. Any other tag gives
// false.
bool TTwoBodyForm::JoinsItself(int32_t Tag, const TBody* Body) const {
  TBiLinkElement* L = Link();
  if (L == nullptr || Body == nullptr) return false;
  return Tag == 1 ? Body == L->GetBody2() : Tag == 2 && Body == L->Body1;
}

// The result tells whether a body was given for a shown element, not whether it was set: a refused
// body, the body already set and an unhandled tag all return true.
bool TTwoBodyForm::SelectBody(int32_t Tag, TBody* Body) {
  TBiLinkElement* L = Link();
  if (Body == nullptr || L == nullptr) return false;
  // The other end's body is refused: the element would join it to itself.
  if ((Tag == 0 || Tag == 1) && JoinsItself(Tag + 1, Body)) {
    ShowMessageBox(LoadString(244), mtError, TMsgDlgButtons{mbOK});
    return true;
  }
  if (Tag == 0 && Body != L->Body1) {
    L->SetBody1(Body);
    ShowBodies();
    SetModified(true);
    cDataModified(ceBody1);
  } else if (Tag == 1 && Body != L->GetBody2()) {
    L->SetBody2(Body);
    ShowBodies();
    cDataModified(ceBody2);
    SetModified(true);
  }
  return true;
}

void TTwoBodyForm::ElementPicked(TBasicElement* Element) {
  if (Link() == nullptr) return;
  // Cleared first so that a pick of something else leaves no body from the pick before.
  PickedPoint = nullptr;
  PickedBody = nullptr;
  if (auto* P = dynamic_cast<TVX3DPoint*>(Element)) {
    PickedPoint = P;
    // A point stands for the body that owns it; if its owner is not a body, no menu is offered.
    PickedBody = dynamic_cast<TBody*>(P->Owner);
  } else if (auto* B = dynamic_cast<TBody*>(Element)) {
    PickedBody = B;
  }
  if (PickedBody == nullptr) return;
  PreparePickMenu();
  // A menu without an item to take does not open.
  bool Any = false;
  for (QAction* A : puSelectBody->actions()) Any = Any || A->isVisible();
  // With PopupPickMenu off the items are still prepared, and the menu just does not open.
  if (PopupPickMenu && Any) puSelectBody->popup(QCursor::pos());
}

void TTwoBodyForm::PreparePickMenu() {
  TBiLinkElement* L = Link();
  if (L == nullptr || PickedBody == nullptr) return;
  const std::string N = NameOf(PickedBody);
  // With A as body 1 and B as body 2, picking A hides both body items, since A is already one end
  // and is barred from the other, and leaves the point item if a point was picked. Picking a third
  // body C shows both body items and hides the point item.
  const bool is1 = PickedBody == L->Body1, is2 = PickedBody == L->GetBody2();
  // A body of one end is not offered for the other: it would be joined to
  // itself.
  miBody1->setVisible(!is1 && !JoinsItself(1, PickedBody));
  miBody1->setText(QString::fromStdString(FormatText(LoadString(693), {N})));
  miBody2->setVisible(!is2 && !JoinsItself(2, PickedBody));
  miBody2->setText(QString::fromStdString(FormatText(LoadString(694), {N})));
  miPoint->setVisible(PickedPoint != nullptr && (is1 || is2));
  miPoint->setText(QString::fromStdString(FormatText(LoadString(695), {N})));
}

// Tags are those of the menu: 1 and 2 for the bodies, 3 for the point. The check is repeated
// because the method can be called without the menu having been prepared, and the element's bodies
// may have changed since.
void TTwoBodyForm::puPointClick(int32_t Tag) {
  TBiLinkElement* L = Link();
  if (L == nullptr || PickedBody == nullptr) return;
  if ((Tag == 1 || Tag == 2) && JoinsItself(Tag, PickedBody)) {
    ShowMessageBox(LoadString(244), mtError, TMsgDlgButtons{mbOK});
    return;
  }
  if (Tag == 1) {
    L->SetBody1(PickedBody);
  } else if (Tag == 2) {
    L->SetBody2(PickedBody);
  } else {
    return;  // the point is the descendants' business
  }
  ShowBodies();
  SetModified(true);
  // The captions that name the bodies follow, as after a choice from the tree.
  cDataModified(Tag == 1 ? ceBody1 : ceBody2);
}
