/*
 * Keeps macros, each a table of identifier values in several named value sets, and moves them
 * between memory and block text. Values is indexed by value set first and by identifier second:
 * ValueNames runs along the outer index, Identifiers and FurtherNames along the inner one. Loading
 * and writing use one "with macros;" block per macro and a closing "with end;". SetIdentifiers and
 * DeleteIdentifier change the columns of all these arrays together, and CheckMacroIdentifiers
 * relies on the latter to drop names the model does not have.
 */
#include "elementbase/IdentMacr.h"

#include <algorithm>

#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

constexpr int32_t bkMacros = 70;

std::string ValueText(double v) { return FormatFloat(v, 12); }

}  // namespace

// Starts with two value sets to match the two names; both rows are empty because there are no
// identifiers yet.
TIdentMacros::TIdentMacros()
    : Name(LoadString(821) + "1"),
      ValueNames{LoadString(335) + "1", LoadString(335) + "2"},
      Values(2) {}

void TIdentMacros::Assign(const TIdentMacros& Source) {
  Name = Source.Name;
  ValueNames = Source.ValueNames;
  Identifiers = Source.Identifiers;
  FurtherNames = Source.FurtherNames;
  Values = Source.Values;
}

// Returns the code of the opening that ended the block, with its text in Statement, so that the
// caller can go on from there. After an error the result is 0 and Rec.ErrorFlag is set.
int32_t TIdentMacros::ReadFromText(TReadUtilRec& Rec, std::string& Statement) {
  int32_t valueSets = 0;  // "value" statements met so far
  for (;;) {
    std::string s;
    const int32_t code = ReadBlockKeyword(Rec, s);
    // A "with " statement that has no block code also ends the macro; it must not be split as key
    // and value.
    if (code != 0 || s.starts_with("with ")) {
      Statement = s;
      // One value per identifier in every value set, whatever the text gave.
      Values.resize(ValueNames.size());
      for (std::vector<double>& set : Values) set.resize(Identifiers.size(), 0.0);
      return code;
    }
    std::string key, value;
    SplitStatement(s, key, value, Rec);
    if (Rec.ErrorFlag) {
      ShowReadError(Rec.ErrorCode ? Rec.ErrorCode : 3, s, 1);
      return 0;
    }
    if (key == "name") {
      Name = value;
    } else if (key == "ident") {
      TStrings items = ListTextToStrings(value);
      // An empty list still yields one empty identifier. This keeps FurtherNames parallel to
      // Identifiers and makes begin() + 1 below valid.
      if (items.empty()) items.push_back(std::string());
      Identifiers.push_back(items.front());
      FurtherNames.emplace_back(items.begin() + 1, items.end());
    } else if (key == "valuename") {
      ValueNames = ListTextToStrings(value);
    } else if (key == "value") {
      // The first value statement sizes the table from what has been read so far, so valuename and
      // ident have to come before it, as WriteToText writes them. Two value names and three
      // identifiers give two rows of three zeros.
      if (valueSets == 0)
        Values.assign(ValueNames.size(), std::vector<double>(Identifiers.size(), 0.0));
      // Value sets beyond the number of value names are skipped. Within a row, missing items stay
      // 0 and surplus ones are ignored: "1,2" for three identifiers gives 1, 2, 0.
      if (static_cast<size_t>(valueSets) < Values.size()) {
        const TStrings items = ListTextToStrings(value);
        std::vector<double>& row = Values[valueSets];
        for (size_t j = 0; j < items.size() && j < row.size(); ++j) {
          double v = 0;
          row[j] = ParseFloat(items[j], v) ? v : 0.0;  // a bad item counts as 0
        }
      }
      ++valueSets;
    } else {
      Rec.ErrorCode = 3;
    }
    if (Rec.ErrorCode != 0) {
      ShowReadError(Rec.ErrorCode, s, 1);
      Rec.ErrorFlag = 1;
      return 0;
    }
  }
}

void TIdentMacros::WriteToText(TStrings& Lines) const {
  Lines.push_back("  name=" + Name + ";");
  for (size_t i = 0; i < Identifiers.size(); ++i) {
    Lines.push_back("  ident={");
    Lines.push_back("    " + Identifiers[i] + ",");
    if (i < FurtherNames.size())
      for (const std::string& f : FurtherNames[i]) Lines.push_back("    " + f + ",");
    Lines.push_back("  };");
  }
  Lines.push_back("  valuename={");
  for (const std::string& v : ValueNames) Lines.push_back("    " + v + ",");
  Lines.push_back("  };");
  for (const std::vector<double>& set : Values) {
    Lines.push_back("  value={");
    std::string line = "    ";
    // The row is as wide as the identifier list, not as the stored set, so a short set is written
    // out with zeros.
    for (size_t i = 0; i < Identifiers.size(); ++i)
      line += ValueText(i < set.size() ? set[i] : 0.0) + ",";
    Lines.push_back(line);
    Lines.push_back("  };");
  }
}

// Rebuilds the table for a new identifier list, carrying over the columns of names that stay. With
// identifiers a, b and a set {1, 2}, the new list b, c gives {2, current value of c}. Old names
// are matched without regard to case, while the current value is looked up by exact name and is 0
// if not found.
void TIdentMacros::SetIdentifiers(const TStrings& Names, const TNamedIdentifiers& AllIdentifiers) {
  auto oldIndex = [this](const std::string& name) -> int32_t {
    const std::string n = LowerText(name);
    for (size_t i = 0; i < Identifiers.size(); ++i)
      if (LowerText(Identifiers[i]) == n) return static_cast<int32_t>(i);
    return -1;
  };
  auto currentValue = [&AllIdentifiers](const std::string& name) {
    for (const TNamedIdentifier& a : AllIdentifiers)
      if (a.Name == name && a.Ident) return a.Ident->GetValue();
    return 0.0;
  };
  std::vector<std::vector<double>> values(Values.size());
  std::vector<TStrings> further;
  for (const std::string& name : Names) {
    const int32_t old = oldIndex(name);
    // A new identifier starts with the same value in every value set.
    const double fresh = old < 0 ? currentValue(name) : 0.0;
    for (size_t k = 0; k < Values.size(); ++k)
      values[k].push_back(old >= 0 && static_cast<size_t>(old) < Values[k].size() ? Values[k][old]
                                                                                  : fresh);
    further.push_back(old >= 0 && static_cast<size_t>(old) < FurtherNames.size() ? FurtherNames[old]
                                                                                 : TStrings());
  }
  // The members are replaced only after the loop, because oldIndex and the copying above still
  // read the old lists.
  Identifiers = Names;
  FurtherNames = std::move(further);
  Values = std::move(values);
}

void TIdentMacros::DeleteIdentifier(int32_t I) {
  if (I < 0 || I >= IdentifierCount()) return;
  Identifiers.erase(Identifiers.begin() + I);
  if (static_cast<size_t>(I) < FurtherNames.size()) FurtherNames.erase(FurtherNames.begin() + I);
  for (std::vector<double>& set : Values)
    if (static_cast<size_t>(I) < set.size()) set.erase(set.begin() + I);
}

// The list is emptied first, so a file that cannot be loaded leaves it empty. Macros read before
// an error stay in the list, including the one in which the error occurred.
void LoadIdentMacros(const std::filesystem::path& FileName, TOOList& List) {
  List.Clear();
  TStrings lines;
  if (!LoadTextFile(FileName, &lines)) return;
  TReadUtilRec rec;
  LoadReadUtilRec(rec, std::move(lines));
  std::string statement;
  int32_t code = ReadBlockKeyword(rec, statement);
  while (!rec.ErrorFlag) {
    if (code == bkMacros) {
      auto* macro = new TIdentMacros;
      // ReadFromText has already consumed the next block's opening; its code steers the next turn
      // of the loop, and no further keyword may be read here.
      code = macro->ReadFromText(rec, statement);
      List.Add(macro);
    } else if (code == bkEnd) {
      break;
    } else {
      ShowReadError(3, statement, 1);
      break;
    }
  }
}

TStrings IdentMacrosText(const TOOList& List) {
  TStrings lines;
  for (int32_t i = 0; i < List.Count(); ++i) {
    lines.push_back("with macros; ");
    static_cast<const TIdentMacros*>(List.Get(i))->WriteToText(lines);
  }
  lines.push_back("with end;");
  return lines;
}

bool SaveIdentMacros(const std::filesystem::path& FileName, const TOOList& List) {
  std::string text;
  for (const std::string& l : IdentMacrosText(List)) text += l + "\r\n";
  return AtomicWriteText(FileName, text);
}

// True means that identifiers were removed and the macro has changed. It is false both when
// nothing is missing and when the user does not answer Yes.
bool CheckMacroIdentifiers(TIdentMacros& Macro, const TStrings& ModelIdentifierNames) {
  std::vector<std::string> known;
  known.reserve(ModelIdentifierNames.size());
  for (const std::string& n : ModelIdentifierNames) known.push_back(LowerText(n));
  std::vector<int32_t> missing;
  std::string names;
  for (int32_t i = 0; i < Macro.IdentifierCount(); ++i) {
    const std::string n = LowerText(Macro.Identifiers[i]);
    if (std::find(known.begin(), known.end(), n) == known.end()) {
      missing.push_back(i);
      names += "  " + Macro.Identifiers[i] + "\n";
    }
  }
  if (missing.empty()) return false;
  const int32_t answer = LoggedMessageDlg(FormatText(LoadString(824), {Macro.Name, names}),
                                          mtConfirmation, TMsgDlgButtons{mbYes, mbIgnore});
  if (answer != mrYes) return false;
  // Deletes from the back, since each deletion shifts the later indices down. With 1 and 3
  // missing, deleting 1 first would move the other one to 2.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) Macro.DeleteIdentifier(*it);
  return true;
}

// Takes the lowest free number from 1 up, comparing without case and outer blanks: with "m1" and
// "M2 " taken, prefix "m" gives "m3". The search ends because Names can block only as many numbers
// as it has entries.
void UniqueName(const TStrings& Names, const std::string& Prefix, std::string& Name) {
  std::vector<std::string> taken;
  for (const std::string& n : Names) taken.push_back(FoldCase(TrimText(n)));
  for (int32_t k = 1;; ++k) {
    Name = Prefix + std::to_string(k);
    if (std::find(taken.begin(), taken.end(), FoldCase(TrimText(Name))) == taken.end()) return;
  }
}
