// The data module of VxInput: the list of open windows that the window
// list shows, the identifier change callback and the open-model dialog.
#pragma once

#include <QCursor>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TOpenForm;
class TIdentifierList;

// Replaces the open-model form (tests, scripted runs): runs on Folder and
// the file kind ("input.dat") and gives the chosen folder back; true when
// confirmed. Empty: the open-object form TOpenForm asks.
using TOpenModelDialogHook = std::function<bool(std::string& Folder, const std::string& FileKind)>;
extern TOpenModelDialogHook OpenModelDialogHook;

// The window list form: refreshes its list or captions. Installed by the
// window list; empty until then.
struct TWindowListHooks {
  std::function<void()> UpdateList;
  std::function<void()> RefreshCaptions;
};
extern TWindowListHooks WindowListHooks;

class TdmInputForm : public QObject {
  Q_OBJECT
 public:
  explicit TdmInputForm(QObject* Owner = nullptr);
  ~TdmInputForm() override;

  std::vector<QWidget*> Windows;
  // The program's cursors by table index (1000 CURBody, 1003 CURLFrc,
  // 1004 CURBFrc, 1005 CURSubs, 1006..1008 CURAxX..CURAxZ, 1009 CURMOVE,
  // 1010 CURROTATE, 1011 CURZOOM, 1012 CURZOOMP).
  std::map<int32_t, QCursor> Cursors;
  // The cursor of a table index; the arrow for an index without one.
  QCursor Cursor(int32_t Index) const;

  void RegisterWindow(QWidget* Form);
  void UnregisterWindow(QWidget* Form);
  void WindowCaptionChanged(QWidget* Form);
  void ModelChanged(TIdentifierList* List);
  bool OpenModelDialog(std::string& Folder, const std::string& FileKind);

  // The open-object form, made on first use and kept for the next call.
  std::unique_ptr<TOpenForm> OpenForm;
};

extern TdmInputForm* dmInputForm;
