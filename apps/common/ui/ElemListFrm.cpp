#include "apps/common/ui/ElemListFrm.h"
#include "platform/ui/MessageBoxUi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

void FreeElemList(TStringList*& List) {
  if (!List) return;
  for (TStringList::TItem& item : List->Items)
    if (!item.Text.empty() && item.Text.back() == '$') {
      auto* sub = static_cast<TStringList*>(item.Object);
      FreeElemList(sub);
      item.Object = nullptr;
    }
  delete List;
  List = nullptr;
}

namespace {

std::string WithoutRole(const std::string& Text) {
  if (!Text.empty() && (Text.back() == '$' || Text.back() == '#'))
    return Text.substr(0, Text.size() - 1);
  return Text;
}

QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const std::string& Text, void* Data) {
  auto* node = new QTreeWidgetItem(Parent, QStringList{QString::fromStdString(Text)});
  node->setData(0, TElemListFrm::DataRole, QVariant::fromValue(reinterpret_cast<quintptr>(Data)));
  node->setData(0, TElemListFrm::ImageRole, -1);
  return node;
}

// The nodes of List under Parent, from item From on.
void AddElemListNodes(const TElemListFrm& Frm, const TStringList& List, QTreeWidgetItem* Parent,
                      size_t From) {
  for (size_t i = From; i < List.Count(); ++i) {
    const TStringList::TItem& item = List.Items[i];
    const char role = item.Text.empty() ? '\0' : item.Text.back();
    if (role == '$') {
      QTreeWidgetItem* node = AddNode(Parent, WithoutRole(item.Text), nullptr);
      if (item.Object)
        AddElemListNodes(Frm, *static_cast<const TStringList*>(item.Object), node, 0);
    } else if (role == '#') {
      QTreeWidgetItem* node = AddNode(Parent, WithoutRole(item.Text), item.Object);
      node->setData(0, TElemListFrm::ImageRole, 1);
      if (Frm.ImageList.size() > 1) node->setIcon(0, Frm.ImageList[1]);
    } else {
      AddNode(Parent, item.Text, item.Object);
    }
  }
}

}  // namespace

TElemListFrm::TElemListFrm(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  resize(186, 258);
  // It closes when it loses the focus: a box or dialog asked from it takes
  // a lasting owner.
  setProperty(kClosesOnDeactivate, true);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  Panel1 = new QFrame(this);
  Panel1->setFrameShape(QFrame::Box);
  Panel1->setLineWidth(1);
  lay->addWidget(Panel1);
  auto* panelLay = new QVBoxLayout(Panel1);
  panelLay->setContentsMargins(1, 1, 1, 1);
  TreeView1 = new QTreeWidget(Panel1);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setIndentation(19);
  TreeView1->setContextMenuPolicy(Qt::PreventContextMenu);
  panelLay->addWidget(TreeView1);
  ImageList = {style()->standardIcon(QStyle::SP_DirIcon),
               style()->standardIcon(QStyle::SP_FileIcon)};
  PopupMenu1 = new QMenu(this);
  Timer = new QTimer(this);
  Timer->setInterval(300);
  Timer->setSingleShot(true);

  connect(TreeView1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* Current, QTreeWidgetItem*) { TreeView1Change(Current); });
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
  // Only a mouse press expands "by a click"; the program's expansions and
  // the keys do not keep the next click from picking.
  connect(TreeView1, &QTreeWidget::itemExpanded, this, [this] { FExpanding = FButtonDown; });
  connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this] { FExpanding = FButtonDown; });
  connect(Timer, &QTimer::timeout, this, &TElemListFrm::TimerTimer);
  TreeView1->installEventFilter(this);
  FViewport = TreeView1->viewport();
  FViewport->installEventFilter(this);
}

TElemListFrm::~TElemListFrm() = default;

void TElemListFrm::SetList(TStringList* List) {
  ElemList = List;
  TreeView1->setUpdatesEnabled(false);
  const bool quiet = FQuiet;
  FQuiet = true;  // clearing the tree moves no pick
  TreeView1->clear();
  if (List && List->Count() > 0) {
    auto* root = new QTreeWidgetItem(
        TreeView1, QStringList{QString::fromStdString(WithoutRole(List->Items[0].Text))});
    root->setData(0, DataRole, QVariant::fromValue(quintptr(0)));
    root->setData(0, ImageRole, -1);
    AddElemListNodes(*this, *List, root, 1);
    if (root->childCount() > 0) root->setExpanded(true);
  }
  FQuiet = quiet;
  TreeView1->setUpdatesEnabled(true);
}

void TElemListFrm::PlaceAt(int32_t X, int32_t Y) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(X, Y));
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect s = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
  const QSize size = frameGeometry().size();
  int32_t x = X, y = Y;
  if (x + size.width() > s.right() + 1) x = s.right() + 1 - size.width();
  if (y + size.height() > s.bottom() + 1) y = s.bottom() + 1 - size.height();
  move(std::max(x, 0), std::max(y, 0));
}

void TElemListFrm::DropDownUnder(QWidget* Edit) {
  if (!Edit) return;
  // Widened first, so that the placing keeps the wider picker on the screen.
  if (width() < Edit->width()) resize(Edit->width(), height());
  const QPoint p = Edit->mapToGlobal(QPoint(0, 0));
  PlaceAt(p.x() - 2, p.y() + Edit->height() - 2);
}

void TElemListFrm::FitWidthToEntries() {
  QTreeWidget* T = TreeView1;
  T->header()->setStretchLastSection(false);
  T->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  T->setTextElideMode(Qt::ElideNone);
  const QFontMetrics M(T->font());
  const int Icon = T->iconSize().isValid()
                       ? T->iconSize().width()
                       : T->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, T);
  // The item's margins and the focus frame on both sides of its text.
  const int Margins = 4 * (T->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, T) + 1);
  int Need = 0;
  for (QTreeWidgetItemIterator It(T); *It; ++It) {
    int Depth = T->rootIsDecorated() ? 1 : 0;
    for (const QTreeWidgetItem* P = (*It)->parent(); P; P = P->parent()) ++Depth;
    const int Picture = (*It)->icon(0).isNull() ? 0 : Icon + 4;
    Need = std::max(
        Need, Depth * T->indentation() + Picture + M.horizontalAdvance((*It)->text(0)) + Margins);
  }
  // The tree's frame, its vertical scroll bar and the panel around it.
  Need += 2 * T->frameWidth() + T->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, T) +
          (width() - T->width());
  QScreen* S = screen() ? screen() : QGuiApplication::primaryScreen();
  const int Room = S ? S->availableGeometry().width() : Need;
  if (width() < Need) resize(std::min(Need, Room), height());
}

void TElemListFrm::SelectData(void* Data) {
  if (!Data) return;
  QTreeWidgetItem* found = nullptr;
  for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
    if (NodeData(*it) == Data) found = *it;
  const bool quiet = FQuiet;
  FQuiet = true;
  if (found) TreeView1->setCurrentItem(found);
  if (TreeView1->topLevelItemCount() > 0) TreeView1->topLevelItem(0)->setExpanded(true);
  FQuiet = quiet;
}

QString TElemListFrm::GetNodePath(QTreeWidgetItem* Node, const QString& Separator) {
  QStringList parts;
  for (QTreeWidgetItem* n = Node; n && n->parent(); n = n->parent()) parts.prepend(n->text(0));
  return parts.join(Separator);
}

std::vector<int32_t> TElemListFrm::GetNodeIndexPath(QTreeWidgetItem* Node) {
  std::vector<int32_t> path;
  for (QTreeWidgetItem* n = Node; n && n->parent(); n = n->parent())
    path.insert(path.begin(), n->parent()->indexOfChild(n));
  return path;
}

void* TElemListFrm::NodeData(const QTreeWidgetItem* Node) {
  if (!Node) return nullptr;
  return reinterpret_cast<void*>(Node->data(0, DataRole).value<quintptr>());
}

void TElemListFrm::Pick(QTreeWidgetItem* Node) {
  if (FClosed || !Node) return;
  if ((Node->childCount() == 0 || PickBranches) && OnPick) {
    FPicked = true;
    bool close = false;
    // A question asked while the pick is handled takes the focus: the
    // picker stays until the handler is done, then closes as asked, or
    // because it lost the focus meanwhile.
    FInPick = true;
    FLostFocusInPick = false;
    OnPick(TreeView1, close);
    FInPick = false;
    if (close || (FLostFocusInPick && !isActiveWindow())) this->close();
  } else {
    FPicked = false;
  }
}

void TElemListFrm::TreeView1Change(QTreeWidgetItem* Node) {
  if (FQuiet) return;
  // The click that ends this press picks nothing more: a picker that stays
  // open would take the same identifier twice.
  // A branch is picked by a click or Enter, never by becoming current (the
  // focus, the arrow keys, a press that the click then ends).
  if (PickBranches && Node != nullptr && Node->childCount() > 0) {
    FPickedByPress = false;
    return;
  }
  FPickedByPress = FButtonDown;
  Pick(Node);
}

void TElemListFrm::TreeView1Click() {
  if (FClicksOff) return;
  if (FPickedByPress) {
    FPickedByPress = false;
    return;
  }
  if (FExpanding) {
    FExpanding = false;
    return;
  }
  FQuiet = false;
  Pick(TreeView1->currentItem());
}

void TElemListFrm::TreeView1DblClick() {
  if (FPicked && OnPickDblClick && !FClosed) OnPickDblClick(TreeView1);
}

bool TElemListFrm::TreeView1KeyDown(int Key) {
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      QTreeWidgetItem* node = TreeView1->currentItem();
      if (!node || (node->childCount() > 0 && !NodeData(node) && !PickBranches)) return true;
      FQuiet = false;
      Pick(node);
      return true;
    }
    case Qt::Key_Escape:
      if (isVisible()) close();
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      FQuiet = true;
      return false;
    default:
      return false;
  }
}

void TElemListFrm::TimerTimer() {
  Timer->stop();
  if (FButtonDown && DragEnabled && NodeData(TreeView1->currentItem())) StartDragging();
}

void TElemListFrm::StartDragging() {
  FButtonDown = false;
  void* data = NodeData(TreeView1->currentItem());
  auto* mime = new QMimeData;
  QByteArray bytes(sizeof(data), '\0');
  std::memcpy(bytes.data(), &data, sizeof(data));
  mime->setData(DragMimeType, bytes);
  mime->setText(TreeView1->currentItem()->text(0));
  auto* drag = new QDrag(TreeView1);
  drag->setMimeData(mime);
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

bool TElemListFrm::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == TreeView1 && E->type() == QEvent::KeyPress)
    return TreeView1KeyDown(static_cast<QKeyEvent*>(E)->key());
  // The viewport is compared by the pointer kept at creation: while the tree
  // is destroyed its viewport still sends events, and the half-destroyed
  // tree can no longer be asked for it.
  if (Watched == FViewport) {
    if (E->type() == QEvent::MouseButtonPress) {
      // A press that expands or collapses a node marks it after this.
      FExpanding = false;
      FPickedByPress = false;
      if (static_cast<QMouseEvent*>(E)->button() == Qt::LeftButton) {
        FButtonDown = true;
        if (DragEnabled) Timer->start();
      }
    } else if (E->type() == QEvent::MouseButtonRelease) {
      FButtonDown = false;
      Timer->stop();
    }
  }
  return QWidget::eventFilter(Watched, E);
}

void TElemListFrm::setVisible(bool Visible) {
  // Only a picker that frees itself: one its owner keeps must stay the
  // owner's.
  if (Visible && !isVisible() && FreeOnClose)
    if (QWidget* Modal = QApplication::activeModalWidget(); Modal != nullptr && Modal != this) {
      bool Under = false;
      for (QWidget* W = parentWidget(); W != nullptr && !Under; W = W->parentWidget())
        Under = W == Modal;
      if (!Under) {
        const QRect Place = geometry();
        setParent(Modal, windowFlags());
        setGeometry(Place);
      }
    }
  QWidget::setVisible(Visible);
}

void TElemListFrm::showEvent(QShowEvent* E) {
  QWidget::showEvent(E);
  // Shown, the picker takes the keys, so that a click elsewhere closes it.
  activateWindow();
  TreeView1->setFocus();
}

bool TElemListFrm::event(QEvent* E) {
  // A click elsewhere closes the picker.
  if (E->type() == QEvent::WindowDeactivate && isVisible() && !FClosed) {
    if (FInPick)
      FLostFocusInPick = true;
    else
      close();
  }
  return QWidget::event(E);
}

void TElemListFrm::closeEvent(QCloseEvent* E) {
  QWidget::closeEvent(E);
  if (!FreeOnClose) return;
  FClosed = true;
  setAttribute(Qt::WA_DeleteOnClose, true);
  if (OnPickerClose) OnPickerClose(this);
}

namespace {

// Watches its field's mouse: a release of the left button (the end of a
// click) and a double click open the picker.
class TPickerClick : public QObject {
 public:
  TPickerClick(QLineEdit* Edit, std::function<void()> Open)
      : QObject(Edit), FOpen(std::move(Open)) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type T = Event->type();
    if ((T == QEvent::MouseButtonRelease || T == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton && !FOpening) {
      FOpening = true;
      QPointer<QObject> Alive(this);
      FOpen();
      if (Alive) FOpening = false;
      return true;
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void()> FOpen;
  bool FOpening = false;
};

}  // namespace

void OpenPickerOnClick(QLineEdit* Edit, std::function<void()> Open) {
  Edit->installEventFilter(new TPickerClick(Edit, std::move(Open)));
}
