#include "sim/solvers/ParFile.h"
#include "sim/solvers/RunCodes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

#include "elementbase/BasicElement.h"
#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"

namespace {

std::string Lower(std::string S) {
  for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

constexpr int32_t TextIdentifierValue = 90986;
constexpr int32_t TextParameterLineUnread = 93502;

// A value text: 0 no number (the value is ignored), 1 a finite number in X,
// 2 a number that is not finite ("nan", "inf", beyond the range of a
// double), which no identifier takes.
int32_t ParseNumber(const std::string& Text, double& X) {
  const std::string t = TrimText(Text);
  if (t.empty()) return 0;
  const char* b = t.data() + (t[0] == '+' ? 1 : 0);
  const char* e = t.data() + t.size();
  const auto r = std::from_chars(b, e, X);
  if (r.ptr != e) return 0;
  if (r.ec == std::errc()) return std::isfinite(X) ? 1 : 2;
  if (r.ec != std::errc::result_out_of_range) return 0;
  // Out of range: above it unless the exponent is negative (a value too
  // small for a double, which stays ignored).
  const size_t p = t.find_first_of("eE");
  if (p != std::string::npos && p + 1 < t.size() && t[p + 1] == '-') return 0;
  X = t[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  return 2;
}

// Sets a numeric identifier from a file and notes where a value too large
// for the results of a run came from.
void SetFromFile(TIdentifier& Id, double X, const std::filesystem::path& Path,
                 const std::string& Full) {
  Id.SetValue(X);
  NoteRunInput(Path.string(), FormatText(LoadString(TextIdentifierValue), {Full}), X);
}

// The identifiers of every level with their full names relative to Model.
std::vector<std::pair<std::string, TIdentifier*>> AllIdentifiers(TVXSimpleObject& Model) {
  std::vector<std::pair<std::string, TIdentifier*>> R;
  const int32_t n = Model.ElementCount(ElementKind::Identifiers, true);
  for (int32_t i = 0; i < n; ++i) {
    auto* id = static_cast<TIdentifier*>(Model.ElementByIndex(i, ElementKind::Identifiers, true));
    if (id) R.emplace_back(Model.FullName(id, false), id);
  }
  return R;
}

// One line as the readers see it; false for a line without a usable "=".
struct TParLine {
  std::string Name, Path, Full, Value;
};

bool ParseLine(std::string Line, TParLine& L) {
  if (const size_t q = Line.find('"'); q != std::string::npos) Line.erase(q);
  const size_t eq = Line.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  L.Name = TrimText(std::string_view(Line).substr(0, eq));
  L.Value = TrimText(std::string_view(Line).substr(eq + 1));
  if (L.Name.empty()) return false;
  L.Full = L.Name;
  SplitSubsystemPrefix(L.Name, L.Path);
  return true;
}

// The model object a line addresses: Model itself, or the included
// subsystem of the path; null when there is none.
TVXSimpleObject* Target(TVXSimpleObject& Model, const std::string& Path) {
  if (Path.empty()) return &Model;
  auto* h = dynamic_cast<TSubsystem*>(Model.FindByFullName(ElementKind::Subsystems, Path, false));
  if (!h || (h->Kind != SubsystemKind::Included && h->Kind != SubsystemKind::Suspension))
    return nullptr;
  return h->ModelObject();
}

TIdentifier* FindIdentifier(TVXSimpleObject* T, const std::string& Name) {
  return T && T->Identifiers ? T->Identifiers->FindByName(Name) : nullptr;
}

// The first line of a file that would set a numeric identifier to a value
// that is not a finite number, as "path: name = value"; empty when none.
// Such a file is refused whole, before anything is set.
template <class TFind>
std::string FirstNotFinite(const std::filesystem::path& Path, const std::vector<std::string>& Lines,
                           const TFind& Find) {
  for (const std::string& line : Lines) {
    TParLine L;
    double x;
    if (!ParseLine(line, L) || ParseNumber(L.Value, x) != 2) continue;
    const TIdentifier* id = Find(L);
    if (id && id->IsNumber) return Path.string() + ": " + L.Full + " = " + L.Value;
  }
  return {};
}

// Reads the lines after the first; false with the code on a failure.
// Header gets the first line.
bool ReadLines(const std::filesystem::path& Path, std::vector<std::string>& Lines, int32_t& Code,
               std::string* Header = nullptr) {
  std::ifstream in(Path, std::ios::binary);
  if (!in.is_open()) {
    Code = RunCodeOpenError;
    return false;
  }
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!first)
      Lines.push_back(line);
    else if (Header)
      *Header = line;
    first = false;
  }
  if (in.bad()) {
    Code = RunCodeReadError;
    return false;
  }
  Code = 0;
  return true;
}

}  // namespace

void SplitSubsystemPrefix(std::string& Name, std::string& Path) {
  const size_t p = Name.rfind('.');
  if (p == std::string::npos) {
    Path.clear();
    return;
  }
  Path = Name.substr(0, p);
  Name = Name.substr(p + 1);
}

int32_t SaveParameterFile(const std::filesystem::path& Path, TVXSimpleObject& Model, bool Report) {
  std::string text = "par\r\n";
  for (const auto& [full, id] : AllIdentifiers(Model))
    if (id->IsNumber) text += full + " = " + FormatG15(id->Value) + "\r\n";
  if (!KeepIncompleteAside(Path)) return RunCodeCreateError;
  if (AtomicWriteText(Path, text)) {
    MarkReadWhole(Path);
    return 0;
  }
  if (Report) ReportError(RunCodeCreateError, Path.string(), ErrorKind::Error);
  return RunCodeCreateError;
}

int32_t ReadParameterFile(const std::filesystem::path& Path, TVXSimpleObject& Model,
                          std::vector<std::string>* Accepted, std::vector<std::string>* NotFound,
                          const TParFilter* Filter, TParUnread* Unread) {
  std::vector<std::string> lines;
  int32_t code = 0;
  std::string header;
  if (!ReadLines(Path, lines, code, &header)) return code;
  if (Unread) *Unread = TParUnread{};
  auto skipped = [&](const TParLine& L) {
    if (!Filter) return false;
    const auto it = Filter->find(Lower(L.Full));
    return it != Filter->end() && !it->second;
  };
  if (const std::string bad = FirstNotFinite(Path, lines,
                                             [&](const TParLine& L) -> TIdentifier* {
                                               if (skipped(L)) return nullptr;
                                               return FindIdentifier(Target(Model, L.Path), L.Name);
                                             });
      !bad.empty()) {
    ReportError(RunCodeNotFinite, bad, ErrorKind::Error);
    MarkReadIncomplete(Path);
    return RunCodeNotFinite;
  }
  // A line that sets nothing of the model (no identifier of that name, no
  // number, no "name = value" at all) makes the file one that was not read
  // whole: the identifiers written back later would lose that line.
  bool whole = true;
  int32_t number = 1;
  // The first line that set nothing is the one the caller is told of.
  auto unread = [&](const std::string& line) {
    if (whole && Unread) *Unread = TParUnread{number, line};
    whole = false;
  };
  // A file without its header (another kind of file, other bytes, another
  // encoding) is no parameter file of this program's writing.
  if (LowerText(TrimText(header)) != "par") {
    number = 1;
    unread(header);
  }
  for (const std::string& line : lines) {
    ++number;
    TParLine L;
    if (!ParseLine(line, L)) {
      if (!TrimText(line).empty()) unread(line);
      continue;
    }
    TVXSimpleObject* target = Target(Model, L.Path);
    if (!target) {
      unread(line);
      continue;
    }
    if (skipped(L)) continue;
    TIdentifier* id = FindIdentifier(target, L.Name);
    if (L.Name.size() > 2 && Lower(L.Name.substr(0, 2)) == "go") {
      const bool set = target->SetBodyImageIndex(L.Name.substr(2), L.Value) != 0;
      if (!set && !id) {
        if (NotFound) NotFound->push_back(L.Full);
        unread(line);
        continue;
      }
    } else if (!id) {
      if (NotFound) NotFound->push_back(L.Full);
      unread(line);
      continue;
    }
    if (!id) continue;
    if (Accepted) Accepted->push_back(L.Full + " = " + L.Value);
    double x;
    if (id->IsNumber) {
      if (ParseNumber(L.Value, x) == 1)
        SetFromFile(*id, x, Path, L.Full);
      else
        unread(line);
    }
  }
  if (whole)
    MarkReadWhole(Path);
  else
    MarkReadIncomplete(Path);
  return 0;
}

std::string UnreadParameterLineText(const std::filesystem::path& Path, const TParUnread& Unread) {
  std::string Text = Unread.Text;
  const bool Utf8 = IsValidUtf8(Text);
  for (char& C : Text)
    if (static_cast<unsigned char>(C) < 32 || (!Utf8 && static_cast<unsigned char>(C) >= 128))
      C = '?';
  return FormatText(LoadString(TextParameterLineUnread),
                    {Path.string(), std::to_string(Unread.Line), CutQuotedText(Text, 80)});
}

bool ReadParameterFileSaying(const std::filesystem::path& Path, TVXSimpleObject& Model) {
  TParUnread Unread;
  const int32_t Code = ReadParameterFile(Path, Model, nullptr, nullptr, nullptr, &Unread);
  // A value that is not a finite number was said by the reader with its line.
  if (Code != 0 && Code != RunCodeNotFinite) ReportError(Code, Path.string(), ErrorKind::Error);
  if (Code != 0) return false;
  if (Unread.Line > 0)
    LoggedMessageDlg(UnreadParameterLineText(Path, Unread), mtWarning, TMsgDlgButtons{mbOK});
  return true;
}

int32_t ReadParameterFileInto(TVXSimpleObject& Model, const std::filesystem::path& Path,
                              const TParFilter* Filter) {
  std::vector<std::string> lines;
  int32_t code = 0;
  if (!ReadLines(Path, lines, code)) return code;
  auto taken = [&](const TParLine& L) {
    if (!Filter) return true;
    const auto it = Filter->find(Lower(L.Full));
    return it != Filter->end() && it->second;
  };
  if (const std::string bad = FirstNotFinite(Path, lines,
                                             [&](const TParLine& L) -> TIdentifier* {
                                               if (!taken(L)) return nullptr;
                                               return FindIdentifier(Target(Model, L.Path), L.Name);
                                             });
      !bad.empty()) {
    ReportError(RunCodeNotFinite, bad, ErrorKind::Error);
    return RunCodeNotFinite;
  }
  for (const std::string& line : lines) {
    TParLine L;
    if (!ParseLine(line, L) || !taken(L)) continue;
    TIdentifier* id = FindIdentifier(Target(Model, L.Path), L.Name);
    double x;
    if (id && id->IsNumber && ParseNumber(L.Value, x) == 1) SetFromFile(*id, x, Path, L.Full);
  }
  return 0;
}

int32_t CompareParameterFile(const std::filesystem::path& Path, TVXSimpleObject& Model,
                             std::vector<std::string>* Differences,
                             std::vector<std::string>* NotFound) {
  std::vector<std::string> lines;
  int32_t code = 0;
  if (!ReadLines(Path, lines, code)) return code;
  for (const std::string& line : lines) {
    TParLine L;
    if (!ParseLine(line, L)) continue;
    TIdentifier* id = FindIdentifier(Target(Model, L.Path), L.Name);
    if (!id) {
      if (NotFound) NotFound->push_back(L.Full);
      continue;
    }
    double x;
    if (id->IsNumber && ParseNumber(L.Value, x) != 0 && x != id->Value && Differences)
      Differences->push_back(L.Full + " = " + L.Value + " (" + FormatG15(id->Value) + ")");
  }
  return 0;
}

bool WriteIdentifierListing(const std::filesystem::path& Path, TVXSimpleObject& Model) {
  std::string text;
  for (const auto& [full, id] : AllIdentifiers(Model)) {
    if (id->IsNumber)
      text += full + " = " + FormatG15(id->Value) + "  " + id->Comment + "\r\n";
    else
      text += full + " = " + id->Expression + " (" + FormatG15(id->GetValue()) + ") " +
              id->Comment + "\r\n";
  }
  return AtomicWriteText(Path, text);
}
