// The open-object dialog: scans a folder and all folders below it for the
// folders holding a marker file (a model's library, a project's file),
// shows them as a tree, previews the selected object and gives back the
// chosen folder.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
struct TFileList;

class TOpenForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOpenForm(QWidget* Owner = nullptr);
  ~TOpenForm() override;

  QLineEdit* DirectoryEdit = nullptr;
  QAction* DirectoryBrowse = nullptr;
  QTreeWidget* tvObjects = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* miRefresh = nullptr;
  QWidget* PanelInfo = nullptr;
  QLabel* lbDirs = nullptr;
  QLabel* lbFiles = nullptr;
  QLineEdit* ceProjectPath = nullptr;
  QAction* ceProjectPathButton = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* Image = nullptr;
  QPlainTextEdit* PreviewMemo = nullptr;
  QWidget* PanelSave = nullptr;
  QPushButton* btnSave = nullptr;
  QTimer* TimerRefresh = nullptr;

  // The scanned folder (empty before the first scan), without a final "/".
  QString Folder;
  // The name of the marker file that makes a folder an object folder.
  QString FileMask;
  // Empty: the picture preview (object.bmp); else the text file previewed.
  QString PreviewFileName;
  // The bytes of the previewed text file shown at most.
  static constexpr qint64 PreviewLimit = 64 * 1024;
  // Shows the open dialog of model libraries starting in the given folder
  // and gives the chosen file (empty: none); unset, the path field has no
  // button.
  std::function<QString(const QString& StartFolder)> FindObjectDialog;
  // The scanned folder the user chose to keep as the default.
  QString SavedFolder;

  // The tree images: open folder, object folder, closed folder.
  static constexpr int ImageOpen = 0, ImageObject = 1, ImageClosed = 2;
  static constexpr int PathRole = Qt::UserRole, ImageRole = Qt::UserRole + 1;
  QIcon Images[3];

  void SetPreviewFile(const QString& FileName);
  // A folder other than the scanned one (or an empty tree) becomes Folder;
  // scanned at once when the form is visible, else 200 ms after showing.
  // While a scan runs, this and the folder commands do nothing.
  void SetFolder(const QString& AFolder);
  // Scans Folder and rebuilds the tree (the scan of the Part's algorithm).
  void Scan();
  // Empties the tree (a later request with another folder).
  void ClearTree();
  // The preview and the path field for the selected node.
  void RefreshPreview();

  // Handlers (callable without the mouse and the platform's dialogs).
  void DirectoryEditAfterDialog(const QString& Chosen);
  void DirectoryEditEnter();
  void miRefreshClick();
  void btnSaveClick();
  void btnCancelClick();
  void ceProjectPathButtonClick();
  void TimerRefreshTimer();
  void FormActivate();
  void tvObjectsDblClick(QTreeWidgetItem* Node);

  bool Scanning() const { return FScanning; }
  bool ScanPending() const { return FPending; }
  int32_t DirCount() const { return FDirs; }
  int32_t FileCount() const { return FFiles; }
  // Whether two folder texts name the same folder (canonical paths, exact).
  static bool SameFolder(const QString& A, const QString& B);

  void done(int R) override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* E) override;
  bool event(QEvent* E) override;

 private:
  bool ScanCallback(bool IsFolder);
  void BuildTree(const TFileList& List, const QString& RootFolder);
  bool FScanning = false;
  bool FPending = false;
  bool FCancel = false;
  int32_t FDirs = 0;
  int32_t FFiles = 0;
  QElapsedTimer FSinceMessages;
};
