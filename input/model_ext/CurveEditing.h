// Editing a list of curves in the plot window: the list goes to the window
// through a temporary file and comes back when the window saved it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;
class TContinuumList;

// What the curve editor needs of a plot window; the plot window of the graph
// windows implements it.
class TCurveEditorWindow {
 public:
  virtual ~TCurveEditorWindow() = default;
  // Loads the curves of FileName for editing; the window's save then writes
  // to that file unless the user chooses another. False when it cannot.
  virtual bool LoadToEdit(const std::string& FileName, int32_t Mode) = 0;
  // Shows the window modally and returns when it is closed.
  virtual void ShowModal() = 0;
  // The file the window's save dialog names (SaveDialog1), after closing.
  virtual std::string SaveFileName() const = 0;
};

// Makes a window of the editor's class, without an owner.
using TCurveEditorFactory = std::function<std::unique_ptr<TCurveEditorWindow>()>;
// Lets the caller restrict the editor before it is shown.
using TCurveEditorPrepare = std::function<void(QObject* Form, TCurveEditorWindow* Window)>;

// Writes List to a new temporary file, lets a window made by WindowClass
// edit it, and reads the list back from the file the window saved to when
// that file is newer than the one written. True when the list was taken
// back. A temporary file that cannot be written, or a saved file that does
// not read, is reported (language texts 274 and 521) and gives false with
// the list as it was; the temporary file is always deleted.
bool EditInWindow(TContinuumList& List, const TCurveEditorFactory& WindowClass,
                  const TCurveEditorPrepare& OnPrepare, QObject* Form);
