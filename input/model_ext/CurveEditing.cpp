/*
 * Passes a curve list to a modal editor window through a temporary file and reads it back only if
 * the window saved something. Whether it did is judged by comparing file times, so the time of the
 * written file is taken before the window opens.
 */
#include "input/model_ext/CurveEditing.h"

#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphs/curves/Continuum.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

std::optional<fs::file_time_type> FileTime(const std::string& File) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(File, ec);
  if (ec) return std::nullopt;
  return t;
}

void ShowFileError(int32_t Text, const std::string& File) {
  ShowMessageBox(FormatText(LoadString(Text), {File}), mtError, {mbOK});
}

// Deletes the temporary file however the editing ends.
struct TTempFile {
  std::string Name;
  ~TTempFile() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!Name.empty()) fs::remove(Name, ec);
  }
};

}  // namespace

bool EditInWindow(TContinuumList& List, const TCurveEditorFactory& WindowClass,
                  const TCurveEditorPrepare& OnPrepare, QObject* Form) {
  TTempFile temp{TempFileName("VX_")};
  if (temp.Name.empty()) {
    std::error_code ec;
    ShowFileError(274, (fs::temp_directory_path(ec) / "VX_").string());
    return false;
  }
  if (!List.SaveToFile(temp.Name)) {
    ShowFileError(274, temp.Name);
    return false;
  }
  const std::optional<fs::file_time_type> written = FileTime(temp.Name);
  if (!WindowClass || !written) return false;

  std::unique_ptr<TCurveEditorWindow> window = WindowClass();
  if (!window) return false;
  if (!window->LoadToEdit(temp.Name, 0)) {
    ShowFileError(521, temp.Name);
    return false;
  }
  if (OnPrepare) OnPrepare(Form, window.get());
  window->ShowModal();

  // The name is taken while the window still exists; the window is then destroyed before the file
  // is read.
  const std::string saved = window->SaveFileName();
  window.reset();
  const std::optional<fs::file_time_type> savedTime =
      saved.empty() ? std::nullopt : FileTime(saved);
  // An equal time counts as not saved, and the list stays untouched.
  if (!savedTime || *savedTime <= *written) return false;

  // Read into the list; a file that does not read leaves the list as it was.
  std::stringstream before;
  // A failed load may already have changed the list, so its contents are kept in memory to be read
  // back.
  List.WriteToStream(before, 0);
  if (List.LoadFromFile(saved)) return true;
  before.seekg(0);
  List.ReadFromStream(before, true);
  ShowFileError(521, saved);
  return false;
}
