// Variable lists: named pages of graph variables that a run records into
// result files and that the result tables read afterwards. The list file
// (.var, or .tgr beside a recording) is a keyword text of page blocks with
// their "with grvar;" blocks; a recording writes one row of singles per
// output point to the .igr (time, then the n values) and turns it into the
// column file .sgr at its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "graphs/signal/SignalFilter.h"
#include "sim/variables/CustomVariable.h"

// The program's default filter settings, the filter of every new page.
extern TFilterParams DefaultFilter;

class TVarPageInfo {
 public:
  std::string Name;  // at most 255 characters
  std::string Functional = "RMS";
  int32_t Unit = 0;  // 0 one, 1 kilo, 2 mega, 3 milli, 4 micro
  bool UseFilter = false;
  TFilterParams Filter = DefaultFilter;
  std::vector<std::unique_ptr<TCustomVariable>> Variables;

  TVarPageInfo();
};

// What a list needs of the open model, installed by the simulation's
// variable services; an empty member answers "no model".
struct TVariableListHooks {
  // A model is open (variables are checked against it).
  std::function<bool()> ModelOpen;
  // The railway speed of the open model's vehicle; false without a vehicle.
  std::function<bool(double& Speed)> RailwaySpeed;
  // The list file of a recording without a file name: <models>/<N>/<N>.var.
  std::function<std::string()> DefaultListFile;
  // Gives a new graph variable the simulation's handlers (its name,
  // comment, usage and values come from its descriptor through them).
  std::function<void(TCustomVariable&)> AttachHandlers;
};
TVariableListHooks SetVariableListHooks(TVariableListHooks Hooks);

class TVarListForm;
class TVariableList;

// What a list's window does for the list, installed by the window unit; an
// empty member does nothing (no window can exist before it is installed).
struct TVariableListWindowHooks {
  // Rebuilds the window from the list.
  std::function<void(TVariableList&)> Refresh;
  // The list's ReadOnly or CompactView changed while it has a window.
  std::function<void(TVariableList&)> StateChanged;
  // The list is being destroyed while its window lives.
  std::function<void(TVariableList&)> ListDestroyed;
};
TVariableListWindowHooks SetVariableListWindowHooks(TVariableListWindowHooks Hooks);

// List kinds.
constexpr uint8_t lkRecording = 1;
constexpr uint8_t lkResult = 2;
constexpr uint8_t lkOther = 3;

// Language texts of the lists.
constexpr int32_t TextNewPage = 2;
constexpr int32_t TextResultsExist = 458;
constexpr int32_t TextRowsNotCreated = 459;
// The error code of a list file that cannot be read.
constexpr int32_t CodeListNotRead = 167;

class TVariableList {
 public:
  uint8_t ListKind = lkOther;
  bool RecordOk = true;
  bool ReadOnly = false;
  uint8_t CompactView = 0;
  bool IntervalUsed = false;
  float IntervalMin = 0;
  float IntervalMax = 0;
  int32_t AbscissaColumn = 0;
  bool SilentCheck = false;
  // The variables that the last LoadFromFile dropped because the model
  // check deleted them.
  int32_t DeletedOnLoad = 0;
  std::function<double()> OnGetSpeed;
  bool CheckOnLoad = true;
  std::string AbscissaName = "t";
  std::vector<std::unique_ptr<TVarPageInfo>> Pages;
  std::vector<std::string> FileNames;
  std::vector<std::string> FileCaptions;
  // The list's window (nil without one), the handlers a new window is given
  // at its creation and its closing, and whether the window alone holds the
  // list (a list opened by a window command): only then does closing the
  // window free it.
  TVarListForm* Form = nullptr;
  std::function<void(TVarListForm*)> OnFormCreate;
  std::function<void(TVarListForm*)> OnFormClose;
  bool HeldByForm = false;

  TVariableList();
  ~TVariableList();
  TVariableList(const TVariableList&) = delete;
  TVariableList& operator=(const TVariableList&) = delete;

  void Clear();
  bool IsEmpty() const;
  int32_t Count() const;
  int32_t TotalCount() const { return Count(); }
  // The descriptor at position Index (from 0) over all pages; nil past the end.
  TVariableInfo* GetVariable(int32_t Index) const;
  // Position (from 1) of the first variable defining the same quantity; -1.
  int32_t IndexOfVariable(const TVariableInfo& Info) const;
  // Position (from 1) of the first variable of that name, ASCII letters
  // without regard to case; -1.
  int32_t IndexOfName(const std::string& Name) const;
  // A variable of a kind that reads joint reactions is in the list.
  bool NeedsReactions() const;
  // A hierarchical list for the element picker: with WithNone a first
  // entry "none", then the pages ("name$") holding their variables
  // ("name#", the descriptor as object).
  struct TTreeEntry {
    std::string Text;
    TVariableInfo* Info = nullptr;
    std::vector<TTreeEntry> Children;
  };
  std::vector<TTreeEntry> GetTreeList(bool WithNone) const;
  // Copies a setting of page FromPage to every page: 0 the filter, 1 the
  // unit, 2 the functional.
  void CopyPageSetting(int32_t Which, int32_t FromPage);

  // Replaces the contents by the list of the file; true on success.
  bool LoadFromFile(const std::string& FileName);
  // Writes the list file through a temporary file; false when it cannot be
  // written (the old file stays).
  // Why, when given, receives the reason a write failed.
  bool SaveToFile(const std::string& FileName, std::string* Why = nullptr) const;
  // Appends the page blocks with their variables.
  void SaveToStrings(TStrings& Strings) const;

  std::string GetFileName() const { return FileNames.empty() ? std::string() : FileNames[0]; }
  void SetFileName(const std::string& Name);
  void SetListKind(uint8_t Kind) { ListKind = Kind; }
  // Also the window's tools when the list has one.
  void SetReadOnly(bool On);
  void SetCompactView(uint8_t Mode);
  // Rebuilds the window when the list has one.
  void RefreshForm();

  void NumberVariables(bool FromFile);
  void SetAbscissa(int32_t Column);
  void SetIntervalUsed(bool On);
  void SetIntervalMin(float Value);
  void SetIntervalMax(float Value);
  void UpdateSpeed();

  // Recording: false when the run must not start.
  bool BeginRecording(bool Ask);
  // Appends one row; a failed write raises EInOutError. A row with a value
  // that is not a finite number as a single is not written: the result then
  // names the first such variable and its value ("name = value"), and is
  // empty when the row was written.
  std::string WriteRecord(double Time);
  // Closes the rows and makes the columns; a failed close raises EInOutError.
  void EndRecording();
  // Writes the rows recorded so far to the row file (a paused run).
  void FlushRecording();
  void CheckAll();

  // Every descriptor over all pages, in column order.
  template <typename F>
  void ForEachInfo(F&& Fn) const {
    for (const auto& P : Pages)
      for (const auto& V : P->Variables)
        if (V->Info() != nullptr) Fn(*V->Info());
  }

 private:
  std::FILE* ResultFile = nullptr;
  std::string ResultName;
  std::vector<float> Row;
};

// Appends a page block; the variables' blocks only when WithVariables.
void SaveVarPageText(const TVarPageInfo& Page, TStrings& Strings, bool WithVariables);
// Applies one page key; false for an unknown key.
bool ReadVarPageKey(TVarPageInfo& Page, const std::string& Key, const std::string& Value,
                    int32_t& Err);
// The whole list file text: header, page blocks, "with end;".
void WriteVariableListText(const TVariableList& List, TStrings& Lines);
// A new variable over Info (owned by it) at the end of Page.
TCustomVariable* AddVariableToPage(TVarPageInfo& Page, TVariableInfo* Info);
// Flushes <name>.tgr and <name>.igr to disk when they exist.
void FlushResultFiles(const std::string& FileName);
// Name up to its first "."; Name when it has none.
std::string FileNameToFirstDot(const std::string& Name);
