// The pickers of the study projects: the choosers of a multi-variant,
// optimisation or response-surface project folder and of a model for a
// task, and the pop-up list from which an identifier of the open model is
// picked.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

// Shows the folder chooser: caption, start folder, the marker file that
// makes a folder eligible and the comments file shown beside it; the
// chosen folder, empty when cancelled. Replaceable (tests, other front
// ends); the default is the platform's folder dialog.
using TObjectFolderChooser =
    std::function<std::string(const std::string& Caption, const std::string& Start,
                              const std::string& Marker, const std::string& Comments)>;
extern TObjectFolderChooser ChooseObjectFolder;
// Opens the model of a folder for a task; the default opens it as the
// open model of the program.
extern std::function<bool(const std::filesystem::path& Folder)> OpenModelOfTask;

// A project folder of the kind, or empty (cancelled, or refused with No
// after a folder of another kind).
std::string SelectMvcProjectFolder();
std::string SelectOptProjectFolder();
std::string SelectPrelimProjectFolder();
// A model folder whose model was opened, or empty. The next choice starts
// in the folder that holds the chosen one.
std::string SelectModelForTask();

// Receives the pick of an element list pop-up.
class TGetElemListName {
 public:
  std::string PickedName;
  void* PickedData = nullptr;
  QWidget* Form = nullptr;  // the pop-up, none once it has closed

  virtual ~TGetElemListName() = default;
  // The selected node's text and data become the pick; Close is set.
  virtual void OnPick(QTreeWidget* Tree, bool& Close);
  void PickerClosed() { Form = nullptr; }
};

// The pick of an identifier: its full name without the root model's name.
class TGetIdentifierName : public TGetElemListName {
 public:
  void OnPick(QTreeWidget* Tree, bool& Close) override;
};

// The identifier picked from the element picker over the open model's
// identifiers, at (X, Y) with Width when any is not 0, else at the mouse;
// empty when closed without a pick.
std::string PickIdentifierName(int32_t X, int32_t Y, int32_t Width);

class TStringList;
// The element list of the open model's identifiers (null without a model);
// the caller frees it with FreeElemList.
TStringList* OpenModelIdentifierList();
