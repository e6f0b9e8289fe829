/*
 * Lets the user pick an object folder, that is, a folder holding a file named exactly as FileMask,
 * from a tree built by scanning a chosen folder. A new folder leads to Scan, which collects the
 * files, after which Prune and BuildTree reduce them to the branches that lead to objects;
 * RefreshPreview then fills the path field and the preview from the current node. The scan runs in
 * the window's own thread and processes messages as it goes, so handlers can be entered in the
 * middle of it: FScanning turns them away and FCancel asks the scan to stop. A folder set while
 * the dialog is hidden waits in FPending until the dialog is shown. Acceptance goes through done,
 * which checks the path field and not the tree.
 */
#include "apps/common/ui/OpenFrm.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

// Cuts all trailing slashes but leaves the root alone: "/a/b//" becomes "/a/b", and "/" stays "/".
QString WithoutFinalSlash(QString F) {
  while (F.size() > 1 && F.endsWith('/')) F.chop(1);
  return F;
}

// A small folder picture: open or closed, with a blue mark for an object.
QIcon FolderIcon(bool Open, bool Object) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(140, 110, 20));
  p.setBrush(QColor(240, 200, 80));
  p.drawRect(1, 3, 6, 2);
  if (Open) {
    p.drawRect(1, 5, 12, 8);
    p.setBrush(QColor(255, 225, 130));
    p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(15, 8), QPoint(13, 13), QPoint(1, 13)}));
  } else {
    p.drawRect(1, 5, 13, 8);
  }
  if (Object) {
    p.setPen(QColor(20, 40, 140));
    p.setBrush(QColor(60, 110, 230));
    p.drawRect(8, 8, 6, 6);
  }
  return QIcon(pm);
}

// A folder of the scan that holds the marker file or leads to one.
struct TScanNode {
  QString Path;  // without a final "/"
  // True when the marker file lies directly in this folder, not merely somewhere below it.
  bool Object = false;
  std::vector<TScanNode> Children;
};

// Pruning, bottom-up: a marker file marks its folder, a sub-folder stays
// when it is an object folder or leads to one.
TScanNode Prune(const TFileList& L, size_t From, const QString& Path) {
  // For example, with a marker only in /m/a/b, the node b is an object, a stays because it has the
  // child b, and a sibling /m/c without a marker is dropped. The children are pruned first, since
  // whether a folder stays depends on what is left of them.
  TScanNode node;
  node.Path = Path;
  for (size_t i = From; i < L.Count(); ++i) {
    const TFileList::TLine& line = L.Lines[i];
    if (!line.Sub) {
      // A line without a sub-list is a file, and the filter in Scan accepts no file but the
      // marker, so its name needs no check here.
      node.Object = true;
      continue;
    }
    TScanNode child = Prune(*line.Sub, 0, WithoutFinalSlash(QString::fromStdString(line.Text)));
    if (child.Object || !child.Children.empty()) node.Children.push_back(std::move(child));
  }
  return node;
}

QString LastPart(const QString& Path) {
  const int slash = Path.lastIndexOf('/');
  return slash < 0 ? Path : Path.mid(slash + 1);
}

}  // namespace

TOpenForm::TOpenForm(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Открыть объект");
  setMinimumSize(450, 326);
  setMaximumSize(1000, 1500);
  resize(560, 400);
  // The same constants index Images and are stored in a node's ImageRole, where ImageObject also
  // serves as the test for an object folder.
  Images[ImageOpen] = FolderIcon(true, false);
  Images[ImageObject] = FolderIcon(false, true);
  Images[ImageClosed] = FolderIcon(false, false);

  auto* main = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Сканировать папку:", this));
  DirectoryEdit = new QLineEdit(this);
  DirectoryEdit->setToolTip("Папка для сканирования");
  DirectoryBrowse = DirectoryEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                             QLineEdit::TrailingPosition);
  DirectoryBrowse->setToolTip(QString::fromStdString(LoadString(205)));
  left->addWidget(DirectoryEdit);
  tvObjects = new QTreeWidget(this);
  tvObjects->setObjectName("tvObjects");
  tvObjects->setHeaderHidden(true);
  tvObjects->setColumnCount(1);
  tvObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvObjects->setContextMenuPolicy(Qt::CustomContextMenu);
  left->addWidget(tvObjects, 1);
  PopupMenu = new QMenu(this);
  miRefresh = PopupMenu->addAction("Обновить   F5");
  PanelInfo = new QWidget(this);
  auto* info = new QHBoxLayout(PanelInfo);
  info->setContentsMargins(0, 0, 0, 0);
  info->addWidget(new QLabel("Просмотрено каталогов", PanelInfo));
  lbDirs = new QLabel("0", PanelInfo);
  info->addWidget(lbDirs);
  info->addSpacing(12);
  info->addWidget(new QLabel("Найдено файлов", PanelInfo));
  lbFiles = new QLabel("0", PanelInfo);
  info->addWidget(lbFiles);
  info->addStretch();
  PanelInfo->hide();
  left->addWidget(PanelInfo);
  ceProjectPath = new QLineEdit(this);
  ceProjectPathButton = ceProjectPath->addAction(style()->standardIcon(QStyle::SP_FileIcon),
                                                 QLineEdit::TrailingPosition);
  ceProjectPathButton->setToolTip("Найти объект");
  left->addWidget(ceProjectPath);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton("Принять", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Отменить", this);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  left->addLayout(buttons);
  main->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  Image = new QLabel("(Нет образа)", this);
  Image->setFixedSize(218, 263);
  Image->setAlignment(Qt::AlignCenter);
  Image->setFrameShape(QFrame::StyledPanel);
  right->addWidget(Image);
  PreviewMemo = new QPlainTextEdit(this);
  PreviewMemo->setReadOnly(true);
  PreviewMemo->setFixedWidth(220);
  PreviewMemo->hide();
  right->addWidget(PreviewMemo, 1);
  PanelSave = new QWidget(this);
  auto* save = new QVBoxLayout(PanelSave);
  save->setContentsMargins(0, 0, 0, 0);
  btnSave = new QPushButton("Сохранить в настройки", PanelSave);
  btnSave->setToolTip("Принять выбранный путь в качестве пути по умолчанию");
  save->addWidget(btnSave);
  PanelSave->hide();
  right->addWidget(PanelSave);
  right->addStretch();
  auto* rightBox = new QWidget(this);
  rightBox->setFixedWidth(220);
  rightBox->setLayout(right);
  right->setContentsMargins(0, 0, 0, 0);
  main->addWidget(rightBox);

  TimerRefresh = new QTimer(this);
  TimerRefresh->setSingleShot(true);
  TimerRefresh->setInterval(200);

  connect(DirectoryBrowse, &QAction::triggered, this, [this] {
    // The dialog gets the current folder as its starting value and writes the choice back into the
    // same string.
    std::string f = Folder.toStdString();
    if (ChooseFolderDialog(DirectoryEdit->toolTip().toStdString(), f))
      DirectoryEditAfterDialog(QString::fromStdString(f));
  });
  connect(DirectoryEdit, &QLineEdit::returnPressed, this, &TOpenForm::DirectoryEditEnter);
  connect(tvObjects, &QTreeWidget::currentItemChanged, this, [this] { RefreshPreview(); });
  connect(tvObjects, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* Node) { tvObjectsDblClick(Node); });
  connect(tvObjects, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* Node) {
    // An object folder keeps its picture when expanded or collapsed: replacing its ImageRole would
    // make RefreshPreview and tvObjectsDblClick take it for a plain folder.
    if (Node->data(0, ImageRole).toInt() != ImageObject) {
      Node->setData(0, ImageRole, ImageOpen);
      Node->setIcon(0, Images[ImageOpen]);
    }
  });
  connect(tvObjects, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* Node) {
    if (Node->data(0, ImageRole).toInt() != ImageObject) {
      Node->setData(0, ImageRole, ImageClosed);
      Node->setIcon(0, Images[ImageClosed]);
    }
  });
  connect(tvObjects, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenu->popup(tvObjects->viewport()->mapToGlobal(P)); });
  connect(miRefresh, &QAction::triggered, this, &TOpenForm::miRefreshClick);
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(f5, &QShortcut::activated, this, &TOpenForm::miRefreshClick);
  connect(btnOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btnCancel, &QPushButton::clicked, this, &TOpenForm::btnCancelClick);
  connect(btnSave, &QPushButton::clicked, this, &TOpenForm::btnSaveClick);
  connect(ceProjectPathButton, &QAction::triggered, this, &TOpenForm::ceProjectPathButtonClick);
  connect(TimerRefresh, &QTimer::timeout, this, &TOpenForm::TimerRefreshTimer);
}

TOpenForm::~TOpenForm() = default;

bool TOpenForm::SameFolder(const QString& A, const QString& B) {
  // Two empty names are equal, and an empty name equals no folder. It is settled here, before an
  // empty path reaches the file system calls.
  if (A.isEmpty() || B.isEmpty()) return A.isEmpty() && B.isEmpty();
  std::error_code ea, eb;
  // The canonical form resolves links and dots, so "/a/../b/" and "/b" compare equal when /a is a
  // real folder; weakly_canonical also accepts a path whose last parts do not exist. If either
  // call fails, the plain texts are compared.
  const fs::path a = fs::weakly_canonical(WithoutFinalSlash(A).toStdString(), ea);
  const fs::path b = fs::weakly_canonical(WithoutFinalSlash(B).toStdString(), eb);
  if (ea || eb) return WithoutFinalSlash(A) == WithoutFinalSlash(B);
  return a == b;
}

void TOpenForm::SetPreviewFile(const QString& FileName) {
  PreviewFileName = FileName;
  Image->setVisible(FileName.isEmpty());
  PreviewMemo->setVisible(!FileName.isEmpty());
}

void TOpenForm::SetFolder(const QString& AFolder) {
  const QString f = WithoutFinalSlash(AFolder);
  // Ignored during a scan, because Scan would refuse to start and Folder would no longer match the
  // tree being built.
  if (f.isEmpty() || FScanning) return;
  // The same folder is scanned again only if the tree is still empty. FormActivate relies on this
  // when it passes Folder itself.
  if (SameFolder(f, Folder) && tvObjects->topLevelItemCount() > 0) return;
  Folder = f;
  if (isVisible()) {
    Scan();
  } else {
    // No scan runs for a hidden dialog; showEvent starts the timer that picks the request up.
    FPending = true;
  }
}

void TOpenForm::ClearTree() { tvObjects->clear(); }

bool TOpenForm::ScanCallback(bool IsFolder) {
  // The messages run at most every few milliseconds: often enough for the
  // window and the cancel buttons, rarely enough that asking the event loop
  // (a system call even when nothing waits) does not slow the scan down.
  if (!FSinceMessages.isValid() || FSinceMessages.hasExpired(5)) {
    // Button clicks and key presses are handled inside this call, so FCancel may change here and
    // is tested only afterwards.
    ProcessMessages();
    FSinceMessages.start();
  }
  // Esc collected while the messages ran ends the scan.
  for (auto k = TKeyBuffer::Instance().TakeKey(); k; k = TKeyBuffer::Instance().TakeKey())
    if (k->Kind == TInputKind::KeyDown && k->Key == VK_ESCAPE) FCancel = true;
  if (FCancel) return false;
  int32_t& count = IsFolder ? FDirs : FFiles;
  ++count;
  // The labels move in steps of ten to save repaints: after 27 folders the label reads 20.
  if (count % 10 == 0) (IsFolder ? lbDirs : lbFiles)->setText(QString::number(count));
  return true;
}

void TOpenForm::Scan() {
  if (FScanning || Folder.isEmpty()) return;
  FDirs = FFiles = 0;
  lbDirs->setText("0");
  lbFiles->setText("0");
  PanelInfo->show();
  DirectoryEdit->setText(Folder);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // This scan also serves a waiting request, so the timer and FPending are reset together;
  // otherwise the same folder would be scanned twice.
  TimerRefresh->stop();
  FPending = false;
  // A cancel left from the previous scan would end this one at its first callback.
  FCancel = false;
  FScanning = true;  // "Отменить" now only ends the scan
  // An invalid timer makes the first callback process messages at once, so the busy state is
  // painted early.
  FSinceMessages.invalidate();
  const QString folder = Folder;  // the tree's root, whatever happens meanwhile
  const std::string mask = FileMask.toStdString();
  // The root already ends with a slash: "/m" gives "/m/", while "/" must not become "//".
  const std::string root = Folder == "/" ? std::string("/") : Folder.toStdString() + "/";
  auto list =
      FindFiles(root + mask, ffTree, [this, &mask](const TSearchRec& Rec, bool& Accept, void*) {
        const bool folder = (Rec.Attr & faDirectory) != 0;
        // The marker's name is matched exactly: another case is another file.
        if (!folder && Rec.Name != mask) {
          // Refusing the file but returning true skips it and goes on with the scan. Such files do
          // not reach ScanCallback, so the file counter shows markers only, while the folder
          // counter includes folders that are pruned later.
          Accept = false;
          return true;
        }
        return ScanCallback(folder);
      });
  FScanning = false;
  // The tree is rebuilt after a cancelled scan too, from the list that FindFiles handed back.
  BuildTree(*list, folder);
  QApplication::restoreOverrideCursor();
  PanelInfo->hide();
}

void TOpenForm::BuildTree(const TFileList& List, const QString& RootFolder) {
  TScanNode top = Prune(List, 1, RootFolder);
  tvObjects->setUpdatesEnabled(false);
  {
    // Clearing changes the current item, which would run RefreshPreview on a tree being torn down.
    // Handlers such as miRefreshClick call it once the new tree stands.
    const QSignalBlocker block(tvObjects);
    tvObjects->clear();
  }
  auto make = [this](QTreeWidgetItem* Node, const TScanNode& S, const QString& Text) {
    Node->setText(0, Text);
    Node->setData(0, PathRole, S.Path);
    const int image = S.Object ? ImageObject : ImageClosed;
    Node->setData(0, ImageRole, image);
    Node->setIcon(0, Images[image]);
  };
  // A std::function held by name, because the lambda calls itself for each level of children.
  std::function<void(QTreeWidgetItem*, std::vector<TScanNode>&)> add =
      [&](QTreeWidgetItem* Parent, std::vector<TScanNode>& Children) {
        // Folders leading further first, then the others, each group in
        // case-insensitive name order.
        std::stable_sort(
            Children.begin(), Children.end(), [](const TScanNode& a, const TScanNode& b) {
              const bool fa = !a.Children.empty(), fb = !b.Children.empty();
              if (fa != fb) return fa;
              const int c =
                  QString::compare(LastPart(a.Path), LastPart(b.Path), Qt::CaseInsensitive);
              if (c != 0) return c < 0;
              // Names that differ only in case tie above, and this comparison gives them a fixed
              // order. With "b" leading further and "a" and "A" not, the result is b, A, a.
              return LastPart(a.Path) < LastPart(b.Path);
            });
        for (TScanNode& c : Children) {
          auto* node = new QTreeWidgetItem(Parent);
          make(node, c, LastPart(c.Path));
          add(node, c.Children);
        }
      };
  auto* root = new QTreeWidgetItem(tvObjects);
  // The root shows its full path, the nodes below it only the last part of theirs.
  make(root, top, RootFolder);
  add(root, top.Children);
  root->setExpanded(true);
  tvObjects->setUpdatesEnabled(true);
}

void TOpenForm::RefreshPreview() {
  QTreeWidgetItem* node = tvObjects->currentItem();
  const bool object = node && node->data(0, ImageRole).toInt() == ImageObject;
  if (!object) {
    // An empty path field makes done refuse to accept, so a plain folder cannot be confirmed.
    ceProjectPath->clear();
    Image->setPixmap(QPixmap());
    Image->setText("(Нет образа)");
    PreviewMemo->clear();
    return;
  }
  const QString path = node->data(0, PathRole).toString();
  // The path "/" already ends with a slash; other node paths are stored without one.
  const QString dir = path.endsWith('/') ? path : path + "/";
  ceProjectPath->setText(dir);
  if (PreviewFileName.isEmpty()) {
    QPixmap pm;
    if (QFileInfo::exists(dir + "object.bmp") && pm.load(dir + "object.bmp")) {
      // The picture is fitted inside the label with its proportions kept: 436 by 200 becomes 218
      // by 100 in the 218 by 263 label.
      Image->setPixmap(pm.scaled(Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
      Image->setPixmap(QPixmap());
      Image->setText("(Нет образа)");
    }
  } else {
    QFile f(dir + PreviewFileName);
    // The beginning of the file: a preview of megabytes in one line would
    // hold the window.
    if (f.open(QIODevice::ReadOnly))
      PreviewMemo->setPlainText(QString::fromUtf8(f.read(PreviewLimit)));
    else
      PreviewMemo->clear();
  }
}

void TOpenForm::DirectoryEditAfterDialog(const QString& Chosen) {
  if (FScanning || Chosen.isEmpty() || SameFolder(Chosen, Folder)) return;
  // The field is locked because the user could otherwise type into it while the scan processes
  // messages.
  DirectoryEdit->setEnabled(false);
  // Folder is set directly, not through SetFolder, so that the scan runs now and RefreshPreview
  // below sees the new tree.
  Folder = WithoutFinalSlash(Chosen);
  Scan();
  RefreshPreview();
  DirectoryEdit->setEnabled(true);
  PanelSave->show();
}

void TOpenForm::DirectoryEditEnter() {
  const QString typed = WithoutFinalSlash(DirectoryEdit->text().trimmed());
  if (FScanning || typed.isEmpty() || !QFileInfo(typed).isDir()) return;
  DirectoryEdit->setEnabled(false);
  // Compared before Folder is overwritten below; afterwards the two would always match and the
  // save button would not appear.
  if (!SameFolder(typed, Folder)) PanelSave->show();
  Folder = typed;
  Scan();  // the same folder is scanned again as well
  RefreshPreview();
  DirectoryEdit->setEnabled(true);
}

void TOpenForm::miRefreshClick() {
  if (FScanning) return;
  Scan();
  RefreshPreview();
}

void TOpenForm::btnSaveClick() {
  SavedFolder = Folder;
  // The panel is the timer's context object, so the delayed hide is dropped if the dialog is
  // destroyed within the 300 ms.
  QTimer::singleShot(300, PanelSave, &QWidget::hide);
}

void TOpenForm::btnCancelClick() { reject(); }

void TOpenForm::ceProjectPathButtonClick() {
  if (!FindObjectDialog) return;
  const QString file = FindObjectDialog(QString::fromStdString(ModelsFolder));
  if (file.isEmpty()) return;
  QString dir = QFileInfo(file).absolutePath();
  if (!dir.endsWith('/')) dir += '/';
  // Only the path field changes; the tree keeps its current node, and done still checks that the
  // marker file is there.
  ceProjectPath->setText(dir);
}

void TOpenForm::TimerRefreshTimer() {
  TimerRefresh->stop();
  // Scan clears FPending, so a request already served by another scan is not repeated.
  if (!FPending) return;
  Scan();
  RefreshPreview();
}

void TOpenForm::FormActivate() {
  if (FScanning) return;
  DirectoryEdit->setEnabled(false);
  // Scans only when a folder is set and the tree has no nodes yet; otherwise SetFolder returns
  // without doing anything.
  SetFolder(Folder);
  DirectoryEdit->setEnabled(true);
}

void TOpenForm::tvObjectsDblClick(QTreeWidgetItem* Node) {
  if (Node && Node->data(0, ImageRole).toInt() == ImageObject) done(QDialog::Accepted);
}

void TOpenForm::done(int R) {
  // Each return in this branch leaves the dialog open. An accepted path ends with a slash:
  // "/m/pump" is stored as "/m/pump/" once the marker is found in it. Other results pass straight
  // through.
  if (R == QDialog::Accepted) {
    if (FScanning) return;
    QString path = ceProjectPath->text().trimmed();
    if (path.isEmpty()) return;
    if (!path.endsWith('/')) path += '/';
    if (!QFileInfo(path + FileMask).isFile()) return;  // stays open
    ceProjectPath->setText(path);
  }
  QDialog::done(R);
}

void TOpenForm::reject() {
  // During a scan, "Отменить", Esc and the close box only end the scan.
  if (FScanning) {
    // ScanCallback sees the flag at its next call and returns false. The dialog stays open, and a
    // second cancel after the scan closes it.
    FCancel = true;
    return;
  }
  QDialog::reject();
}

void TOpenForm::showEvent(QShowEvent* E) {
  QDialog::showEvent(E);
  // The button depends on whether the callback is set at this moment, so FindObjectDialog has to
  // be assigned before the dialog is shown.
  ceProjectPathButton->setVisible(static_cast<bool>(FindObjectDialog));
  // The waiting scan starts from the timer 200 ms later and not from here, which lets the window
  // appear before the scan occupies it.
  if (FPending) TimerRefresh->start();
  RefreshPreview();
  // A folder saved during an earlier showing must not be read as a choice made in this one.
  SavedFolder.clear();
  PanelSave->hide();
}

bool TOpenForm::event(QEvent* E) {
  // While a request is pending the timer will serve it; activating the form here as well would
  // start the scan before the window has had time to paint.
  if (E->type() == QEvent::WindowActivate && !FPending) FormActivate();
  return QDialog::event(E);
}
