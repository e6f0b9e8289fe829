// The text blocks of an identifier list: "with const;" (one "cnst" entry per
// identifier) and "with cnstpages;" (one "page" entry per page). The model
// description embeds them; an identifier file (.clc) is the two blocks
// followed by "with end;".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"

// Appends the two blocks (each only when it has entries, each followed by an
// empty line).
void WriteToStrings(const TIdentifierList& List, TStrings& Lines);
// Writes the blocks and "with end;" to FileName, replacing it as a whole;
// false when the file cannot be written.
bool SaveToFile(const TIdentifierList& List, const std::filesystem::path& FileName);

// One "cnst"/"cexpr" value: "(name, expression[, "comment"])". The identifier
// of that name is updated (it keeps its place) or appended. False for a
// malformed entry; the list is then as before.
bool ReadConstEntry(TIdentifierList& List, const std::string& Value);
// One "page" value: "("page name", name, name, ...)". A new page is added
// with the named identifiers that exist; unknown names are skipped.
bool ReadPagesEntry(TIdentifierList& List, const std::string& Value);

// Read the block after its "with" statement. The result is the code of the
// block opening that ended the block (its statement in Next), or 0 when
// reading stopped on an error (the scanner's ErrorFlag is then set).
int32_t ReadConstSection(TIdentifierList& List, TReadUtilRec& Rec, std::string& Next);
int32_t ReadPagesSection(TIdentifierList& List, TReadUtilRec& Rec, std::string& Next);

// Reads an identifier file into the list without clearing it: identifiers of
// the file update those of the same name, others are appended, pages are
// added. False when the file cannot be read or holds an error.
bool LoadFromFile(TIdentifierList& List, const std::filesystem::path& FileName);
