/*
 * Keeps a protocol's lines in step between a list, a memo and a file. Add and the date and time
 * methods all end in AddLines, which appends to the three in that order. Clear, Reload and
 * SetFileName replace the whole list instead. After SetFileName an attached memo still shows the
 * old lines until Reload or SetMemo hands it the new list.
 */
#include "multivariant/Protocol.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string TimeText(const char* Format) {
  const std::time_t Now = std::time(nullptr);
  std::tm Tm{};
  localtime_r(&Now, &Tm);
  char Buf[64];
  std::strftime(Buf, sizeof Buf, Format, &Tm);
  return Buf;
}

TStrings ReadLines(const fs::path& Name) {
  TStrings L;
  std::ifstream In(Name, std::ios::binary);
  std::string S;
  while (std::getline(In, S)) {
    // The file is read in binary, so the CR of each CR LF is still there and is dropped here.
    if (!S.empty() && S.back() == '\r') S.pop_back();
    L.push_back(S);
  }
  return L;
}

}  // namespace

std::string ProtocolDateText() { return TimeText("%d.%m.%Y"); }
std::string ProtocolTimeText() { return TimeText("%H:%M:%S"); }

void TCustomProtocol::Add(const std::string& Line) { AddLines({Line}); }

void TCustomProtocol::AddLines(const TStrings& NewLines) {
  if (NewLines.empty()) return;
  std::string S;
  for (const std::string& Line : NewLines) {
    Lines.push_back(Line);
    if (Memo) Memo->AddLine(Line);
    // A line that itself holds CR LF is one entry in the list but comes back as several after
    // Reload.
    S += Line + "\r\n";
  }
  if (FileName.empty()) return;
  std::FILE* F = std::fopen(FileName.c_str(), "ab");
  if (!F) return;
  const bool Ok = std::fwrite(S.data(), 1, S.size(), F) == S.size();
  // Buffered bytes may reach the disk only at the close, so its result counts as well. By the time
  // of the throw the list and the memo already hold the lines.
  const bool Closed = std::fclose(F) == 0;
  if (!Ok || !Closed) throw std::system_error(errno, std::generic_category(), FileName.string());
}

void TCustomProtocol::AddDateTime() { Add(ProtocolDateText() + " - " + ProtocolTimeText()); }

void TCustomProtocol::AddTime() { Add(ProtocolTimeText()); }

void TCustomProtocol::Clear() {
  Lines.clear();
  std::error_code Ec;
  if (!FileName.empty() && fs::exists(FileName, Ec))
    std::ofstream(FileName, std::ios::binary | std::ios::trunc);
  if (Memo) Memo->SetLines(Lines);
}

void TCustomProtocol::Reload() {
  Lines.clear();
  std::error_code Ec;
  if (!FileName.empty() && fs::is_regular_file(FileName, Ec)) Lines = ReadLines(FileName);
  if (Memo) Memo->SetLines(Lines);
}

void TCustomProtocol::SetFileName(const fs::path& Name) {
  FileName = Name;
  Lines.clear();
  std::error_code Ec;
  if (!Name.empty() && fs::is_regular_file(Name, Ec)) Lines = ReadLines(Name);
}

void TCustomProtocol::SetMemo(TProtocolMemo* AMemo) {
  Memo = AMemo;
  if (Memo) Memo->SetLines(Lines);
}
