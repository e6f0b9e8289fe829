// The pop-up picker of one item of a hierarchical list: a borderless,
// stay-on-top window holding a tree view. The caller describes the choices
// as a hierarchical string list, places the picker under the edit that asked
// for it and hears the picked item through OnPick.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QFrame;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// A string list whose items carry an object pointer. As a hierarchical list
// the last character of an item's text gives its role: "$" a branch whose
// object is the TStringList of its children (owned by the list, freed by
// FreeElemList), "#" a data leaf, anything else a plain node; the first item
// of the outermost list is the title.
struct TStringList {
  struct TItem {
    std::string Text;
    void* Object = nullptr;
  };
  std::vector<TItem> Items;

  size_t Count() const { return Items.size(); }
  void Add(std::string Text, void* Object = nullptr) { Items.push_back({std::move(Text), Object}); }
  // A "$" item owning Sub.
  void AddBranch(const std::string& Text, TStringList* Sub) { Items.push_back({Text + "$", Sub}); }
};

// Frees List with all its sub-lists (the objects of "$" items) and sets it
// to null; nothing for null.
void FreeElemList(TStringList*& List);

class TElemListFrm : public QWidget {
  Q_OBJECT
 public:
  explicit TElemListFrm(QWidget* Owner = nullptr);
  ~TElemListFrm() override;

  QFrame* Panel1 = nullptr;
  QTreeWidget* TreeView1 = nullptr;
  QList<QIcon> ImageList;
  QMenu* PopupMenu1 = nullptr;
  QTimer* Timer = nullptr;

  // Called when a node without children is picked; setting Close closes
  // the picker.
  std::function<void(QTreeWidget* Sender, bool& Close)> OnPick;
  // OnPick hears a click or Enter on a node with children too (a picker
  // that closes whatever is picked); a click on its branch arrow only opens
  // or closes the branch.
  bool PickBranches = false;
  // Called when the picker closes and frees itself.
  std::function<void(TElemListFrm* Sender)> OnPickerClose;
  // The list last given to SetList (not owned).
  TStringList* ElemList = nullptr;
  // Closing frees the picker (and calls OnPickerClose); else only hides it.
  bool FreeOnClose = true;
  // Called on a double click after a pick.
  std::function<void(QTreeWidget* Sender)> OnPickDblClick;
  // Nodes with data can be dragged out of the tree.
  bool DragEnabled = false;

  // The role of a node's image index (-1: none) and of its data pointer.
  static constexpr int ImageRole = Qt::UserRole + 1;
  static constexpr int DataRole = Qt::UserRole;
  // The MIME type of a dragged node: its data pointer as raw bytes.
  static constexpr const char* DragMimeType = "application/x-tarnex-elem";

  // Rebuilds the tree from List (null: an empty tree) and keeps the
  // reference; the root is expanded when the tree has more than one node.
  void SetList(TStringList* List);
  // Moves the picker to the screen point, kept inside the screen.
  void PlaceAt(int32_t X, int32_t Y);
  // Places the picker under Edit, at least as wide as Edit.
  void DropDownUnder(QWidget* Edit);
  // Widens the picker to its widest entry, expanded or not (within the
  // screen it is on), and lets the tree scroll sideways rather than cut an
  // entry's text.
  void FitWidthToEntries();
  // Selects (quietly) the last node whose data is Data and expands the root.
  void SelectData(void* Data);
  // The texts from level 1 down to Node joined by Separator ("" for the root).
  static QString GetNodePath(QTreeWidgetItem* Node, const QString& Separator);
  // The index among its siblings of each of Node's ancestors from level 1
  // down, Node's own last; empty for the root.
  static std::vector<int32_t> GetNodeIndexPath(QTreeWidgetItem* Node);
  // The data pointer of a node (null for none).
  static void* NodeData(const QTreeWidgetItem* Node);

  // Handlers (callable without the mouse).
  void TreeView1Change(QTreeWidgetItem* Node);
  void TreeView1Click();
  void TreeView1DblClick();
  // A key reaching the tree: true when it was taken.
  bool TreeView1KeyDown(int Key);
  void TimerTimer();
  bool Picked() const { return FPicked; }
  bool Quiet() const { return FQuiet; }
  // Clicks do not pick while set.
  void SetClicksOff(bool Off) { FClicksOff = Off; }
  // Shown while a modal window is up that it does not belong to, a picker
  // that frees itself becomes that window's own, so that the modal window
  // does not block it.
  void setVisible(bool Visible) override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override;
  void closeEvent(QCloseEvent* E) override;
  void showEvent(QShowEvent* E) override;
  bool event(QEvent* E) override;

 private:
  void Pick(QTreeWidgetItem* Node);
  void StartDragging();
  bool FPicked = false;
  bool FQuiet = false;
  bool FExpanding = false;
  bool FClicksOff = false;
  bool FClosed = false;
  bool FInPick = false;
  bool FLostFocusInPick = false;
  bool FButtonDown = false;
  bool FPickedByPress = false;   // the current press has picked its node
  QObject* FViewport = nullptr;  // the tree's viewport, watched for presses
};

class QLineEdit;
// A click or double click on Edit (a read-only field with a picker button)
// opens its picker as the button does: Open runs once per press of the
// user, never again while it runs.
void OpenPickerOnClick(QLineEdit* Edit, std::function<void()> Open);
