// The parameter file (.par): the numeric identifiers of a model object and
// of its included subsystems, one "name = value" line each after the line
// "par" (CR LF line ends); an identifier of an included subsystem carries
// the subsystem's dotted path. Also the identifier listing, which lists the
// expressions too.
//
// A line is read as: everything from the first double quote on is a
// comment; the name is the trimmed text before the first "=" (which must not
// be the first character), the value the trimmed text after it; a name with
// a "." is split at its last "." into a subsystem path and the name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class TVXSimpleObject;

// Full names (lower case) chosen by the host: true where the value is to be
// taken.
using TParFilter = std::map<std::string, bool>;

// Writes the file atomically: 0, or 48 when it cannot be written (reported
// with the path when Report is set; the old file stays).
int32_t SaveParameterFile(const std::filesystem::path& Path, TVXSimpleObject& Model, bool Report);
// The first line of a parameter file that set nothing of the model: its
// number (from 1, the header line counted) and its text; Line 0 when every
// line was read.
struct TParUnread {
  int32_t Line = 0;
  std::string Text;
};

// Reads into the identifiers of Model (and of its included subsystems):
// 0, 40 when the file cannot be opened, 39 on a read error. Accepted gets
// "full name = value" of every identifier found; NotFound the names the
// model lacks. With a Filter, a name in it whose entry is false is skipped.
// A file whose header is not "par" or that holds a line that sets nothing
// (no identifier of that name, no number, no "name = value") is one that
// was not read whole: Unread gets its first such line.
int32_t ReadParameterFile(const std::filesystem::path& Path, TVXSimpleObject& Model,
                          std::vector<std::string>* Accepted = nullptr,
                          std::vector<std::string>* NotFound = nullptr,
                          const TParFilter* Filter = nullptr, TParUnread* Unread = nullptr);
// Text 93502 for the line that set nothing: the file, the line's number and
// its text (control bytes and bytes of another encoding shown as "?", cut
// to the length a quoted text is shown at).
std::string UnreadParameterLineText(const std::filesystem::path& Path, const TParUnread& Unread);
// A parameter file read into Model in a window (a file the user chose, a
// named configuration's): a file that could not be read is said with its
// code's text and changes nothing; a line that set nothing is said as a
// warning (text 93502), the other lines taken. True when the file was read.
bool ReadParameterFileSaying(const std::filesystem::path& Path, TVXSimpleObject& Model);
// The same without lists and graphic objects; with a Filter only names in it
// whose entry is true are taken.
int32_t ReadParameterFileInto(TVXSimpleObject& Model, const std::filesystem::path& Path,
                              const TParFilter* Filter = nullptr);
// Lists "full name = file value (current value)" for every numeric
// identifier whose value differs, and the names the model lacks; changes
// nothing.
int32_t CompareParameterFile(const std::filesystem::path& Path, TVXSimpleObject& Model,
                             std::vector<std::string>* Differences,
                             std::vector<std::string>* NotFound);
// Splits at the last ".": Name keeps the part after it, Path the part before
// (empty when there is no ".").
void SplitSubsystemPrefix(std::string& Name, std::string& Path);
// Every identifier: numbers as "name = value  comment", expressions as
// "name = expression (value) comment". A file that cannot be written is
// skipped; false then.
bool WriteIdentifierListing(const std::filesystem::path& Path, TVXSimpleObject& Model);
