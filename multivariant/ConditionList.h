// The ordered, owning list of external conditions: default names, unique
// names, change events, the texts of a combination of values and the
// condition-list file (.lec) of numeric and radio-group conditions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "multivariant/ConditionItems.h"

using TConditionItemClass = std::unique_ptr<TCustomConditionItem> (*)(TConditionList* Owner);

template <class T>
std::unique_ptr<TCustomConditionItem> MakeConditionItem(TConditionList* Owner) {
  return std::make_unique<T>(Owner);
}

// The sections of one reading that each stand for one thing (a family of a
// name, a folder, a condition of a name, a node of an experiment tree): a
// second section of a thing already read is refused, naming the file, its
// line and the line of the first, and the reading stops. A file with such a
// section was not written by the program, and reading either section alone
// would give the results of one thing to another.
class TDistinctSections {
 public:
  // Claims Id for the section that opened at Line (Shown: its opening and
  // the key that names it, as the message quotes them); false after the
  // error is shown, R stopped.
  bool Claim(TReadUtilRec& R, const std::string& Id, int32_t Line, const std::string& Shown);
  void Clear() { FLines.clear(); }

 private:
  std::map<std::string, int32_t> FLines;
};

// The line of the current reading that the scanner took last (0 outside a
// reading of a named file): the line of a section's opening just read.
int32_t ReadLineNow();

class TConditionList {
 public:
  std::function<void(TConditionList* Sender)> OnChange;
  uint8_t ItemKind = 0;
  std::function<void(TCustomConditionItem* Item)> OnAdd;
  std::function<void(int32_t Index)> OnDelete;
  int32_t NameCounter = 0;
  bool Modified = false;

  int32_t Count() const { return int32_t(FItems.size()); }
  TCustomConditionItem& Items(int32_t I) const { return *FItems.at(size_t(I)); }

  TCustomConditionItem* AddItem(TConditionItemClass Class);
  template <class T>
  T* Add() {
    return static_cast<T*>(AddItem(&MakeConditionItem<T>));
  }
  void Remove(TCustomConditionItem* Item);
  void Clear();
  void Move(int32_t From, int32_t To);
  void SetModified(bool Flag);
  std::string NewItemName();
  bool IsNameUnique(const std::string& Name, const TCustomConditionItem* Ignore) const;
  std::string ValueText(int32_t I, int32_t J) const;
  std::string ExperimentText(const std::vector<int32_t>& Row) const;
  // One entry per item: its name with the texts of its values.
  std::vector<std::pair<std::string, std::vector<std::string>>> GetValueLists() const;

  void WriteTo(TStrings* Lines, bool WithEnd) const;
  // Writes the .lec file through a temporary name; false, with a logged
  // message naming the path, when it cannot be written.
  bool SaveToFile(const std::filesystem::path& FileName) const;
  // Reads a .lec file after clearing; false when the file is missing or
  // its text has an error (one error box, what was read stays).
  bool LoadFromFile(const std::filesystem::path& FileName);

  // The section whose opener S (block code Code) was read, when it is a
  // condition's section ("with number;", "with radio;", "with rwprofiles;",
  // "with rwtrackprofiles;" or "with rwtracktypes;", the railway ones only
  // WithRailway, as the template holds them): a new item takes its keys and
  // S receives the statement that ended it. Answers 1 for a section read,
  // 0 for another block (nothing read), -1 after an error (shown). A
  // condition of a name read before in the same reading (since Clear) is
  // refused.
  int32_t ReadConditionSection(TReadUtilRec& R, int32_t Code, std::string& S,
                               bool WithRailway = false);

 private:
  std::vector<std::unique_ptr<TCustomConditionItem>> FItems;
  TDistinctSections FReadSections;
};

// Writes Lines to FileName with CR LF line ends through a temporary name;
// false, with a logged message naming the path, on failure. Flush false for
// a file that is made again when lost (not forced to disk). RunInput for a
// run's input file that the program never reads back (an experiment's
// parameters): never kept aside, and its folder's stale temporary files
// left to the run, which removes them once.
bool StoreLinesCrLf(const TStrings& Lines, const std::filesystem::path& FileName, bool Flush = true,
                    bool RunInput = false);
// Shows the reader error of the statement being read and stops the reading.
void StopAtStatement(TReadUtilRec& R, int32_t Code);
// The last statement of the lines is "with end;", as every writer of the
// project files ends them: an empty or cut-off file lacks it (the scanner
// would take the end of the lines for it). Otherwise error 90950 naming
// File is shown and the answer is false.
bool CheckEndStatement(const TStrings& Lines, const std::filesystem::path& File);
// A reading of Lines that stopped at "with end;" stopped at the file's own
// last statement: true when the last line that is not blank is "with end;"
// and the reading had reached it (not at an end the scanner made up when the
// lines ran out, nor at one with more text after it).
bool ReadStoppedAtLastEnd(const TStrings& Lines, const TReadUtilRec& R);
// True when File holds text only: no control byte but tab, line feed and
// carriage return. Otherwise error 91621 naming the file, the byte and its
// line: the text reader would take a NUL for a blank, and a name such as
// "pe<NUL>nd" would be read as another one.
bool CheckTextBytes(const std::filesystem::path& File);
