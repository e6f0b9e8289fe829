// Identifier macros: named tables of values for some identifiers of a model.
// The rows are identifiers (by name, qualified by the subsystem for included
// subsystems), the columns named value sets. A model keeps its macros in the
// file "macros" of its folder, in the keyword text format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "foundation/OwningLists.h"

class TIdentifier;

// A name with its identifier attached (the host's list of the model's
// identifiers that are plain numbers).
struct TNamedIdentifier {
  std::string Name;
  TIdentifier* Ident = nullptr;
};
using TNamedIdentifiers = std::vector<TNamedIdentifier>;

class TIdentMacros : public TObject {
 public:
  // Named with language text 821 and "1"; two value sets named with
  // language text 335 and "1", "2"; no identifiers.
  TIdentMacros();

  std::string Name;
  TStrings ValueNames;
  TStrings Identifiers;
  // The further names given with each identifier (same index; usually
  // empty). They are only carried along.
  std::vector<TStrings> FurtherNames;
  // Values[k][i]: the value of identifier i in value set k.
  std::vector<std::vector<double>> Values;

  // Deep copy.
  void Assign(const TIdentMacros& Source);
  // Reads the statements of a "with macros;" block up to the next block
  // statement, whose text goes to Statement and whose code is returned.
  // A key it does not know gives reader error 3 and stops the reading
  // (Rec.ErrorFlag set, result 0).
  int32_t ReadFromText(TReadUtilRec& Rec, std::string& Statement);
  // The block's statements, one item a line, every item followed by a comma.
  void WriteToText(TStrings& Lines) const;
  // New rows after the identifiers were chosen anew: a name the macro had
  // keeps its values and further names; a new one takes the current value
  // of its identifier in AllIdentifiers, or 0.
  void SetIdentifiers(const TStrings& Names, const TNamedIdentifiers& AllIdentifiers);
  // Removes row I from the identifiers and every value set.
  void DeleteIdentifier(int32_t I);

  int32_t IdentifierCount() const { return static_cast<int32_t>(Identifiers.size()); }
  int32_t ValueCount() const { return static_cast<int32_t>(ValueNames.size()); }
};

// Empties List and reads the macros file into it (a missing file leaves it
// empty). Reading stops at the first error, shown as a reader error; the
// macros read before stay.
void LoadIdentMacros(const std::filesystem::path& FileName, TOOList& List);
// Writes the macros file (replacing the old one as a whole). False when it
// could not be written.
bool SaveIdentMacros(const std::filesystem::path& FileName, const TOOList& List);
// The lines of the macros file.
TStrings IdentMacrosText(const TOOList& List);

// Compares the macro's identifiers, without regard to case, with the full
// names of the model's identifiers (those of the model and of its included
// subsystems at all levels, relative to the model). When some are missing
// the user is asked (language text 824): Yes removes them with their values
// and answers true; Ignore keeps them and answers false. False when none
// is missing.
bool CheckMacroIdentifiers(TIdentMacros& Macro, const TStrings& ModelIdentifierNames);

// Name := the first of Prefix + "1", Prefix + "2", ... that Names does not
// hold (trimmed, compared without regard to case).
void UniqueName(const TStrings& Names, const std::string& Prefix, std::string& Name);
