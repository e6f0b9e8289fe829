/*
 * Copies, compares, saves and reads descriptors of simulation variables, loads their stored curves
 * from binary result files, and evaluates them. The text writer and the reader mirror each other:
 * keys, type words and local-type words written by one must be understood by the other. An
 * expression variable is computed here through the operation list it owns; values of other kinds,
 * the check against the model and the correction dialog go through hooks kept in static storage.
 * Until a hook is installed, its callers get a neutral answer, so the services that know the model
 * must install theirs first.
 */
#include "sim/variables/VariableInfo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "elementbase/BasicElement.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "platform/Text.h"
#include "sim/variables/OprList.h"

// The descriptor is the sole owner of its operation list, which is why copying by constructor or
// assignment is disabled and AssignFrom clones instead. Deleting a null list is harmless.
TVariableInfo::~TVariableInfo() { delete OprList; }

// Self-assignment must leave early: with a file index it would otherwise cut the object's own file
// list to one entry and put the caption before the comment a second time.
void TVariableInfo::AssignFrom(const TVariableInfo& Source, int32_t FileIndex) {
  if (&Source == this) return;
  TVariableInfo& Src = const_cast<TVariableInfo&>(Source);
  // Usage is a cached value derived from other fields, so it is recomputed in the source before
  // being taken. That writes to Source, hence the cast away from const.
  Usage = Src.GetUsageFlags();
  Ignored = Source.Ignored;
  Kind = Source.Kind;
  Subs = Source.Subs;
  IElem = Source.IElem;
  Index = Source.Index;
  Bd2 = Source.Bd2;
  ISubs2 = Source.ISubs2;
  BdRef = Source.BdRef;
  SubRef = Source.SubRef;
  Component = Source.Component;
  Point1 = Source.Point1;
  Point2 = Source.Point2;
  LocType = Source.LocType;
  LocTypeAdv = Source.LocTypeAdv;
  Name = Source.Name;
  Comment = Source.Comment;
  Value = Source.Value;
  IsVector = Source.IsVector;
  FromFile = Source.FromFile;
  IntervalUsed = Source.IntervalUsed;
  IntervalMin = Source.IntervalMin;
  IntervalMax = Source.IntervalMax;
  Column = Source.Column;
  ColumnCount = Source.ColumnCount;
  AbscissaColumn = Source.AbscissaColumn;
  AbscissaName = Source.AbscissaName;
  ActsOn = Source.ActsOn;
  Conditions = Source.Conditions;
  BodySet = Source.BodySet;
  PathScale = Source.PathScale;
  ElementName = Source.ElementName;
  Body2Name = Source.Body2Name;
  BodyRefName = Source.BodyRefName;
  // The clone is made before the old list is deleted, so an exception thrown while cloning leaves
  // this descriptor with a valid list.
  TBasicOprList* NewList =
      Source.OprList ? Source.OprList->Clone(Source.OprList->Count()) : nullptr;
  delete OprList;
  OprList = NewList;
  if (FileIndex < 0) {
    FileNames = Source.FileNames;
  } else {
    // The index counts from 0. The name and the caption are bounded separately because the two
    // lists may differ in length. With caption "Run 2" and comment "Speed" the new comment is "Run
    // 2 Speed". The caption list itself is not copied.
    if (FileIndex < static_cast<int32_t>(Source.FileNames.size()))
      FileNames = {Source.FileNames[FileIndex]};
    if (FileIndex < static_cast<int32_t>(Source.FileCaptions.size()))
      Comment = Source.FileCaptions[FileIndex] + " " + Comment;
  }
}

// Derives Usage from the kind and, where one kind can give either shape, from the field that
// decides it: 17 for a vector, 22 for a scalar. Kinds without a case get 16. It has to run again
// after Kind, Component, LocType or IsVector changes.
void TVariableInfo::UpdateUsageFlags() {
  auto VectorOr = [&](bool Vector) { Usage = Vector ? 17 : 22; };
  switch (Kind) {
    case 0:
    case 4:
    case 12:
    case 14:
    case 22:
    case 1000:
      Usage = 22;
      break;
    case 5:
      // An expression has no component to judge by; its shape is that of its list's result, which
      // IsVector records.
      VectorOr(IsVector);
      break;
    case 2:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 15:
    case 17:
    case 21:
      // Component 4 is the one saved as "vector"; the other components are single numbers.
      VectorOr(Component == 4);
      break;
    case 16:
      // With LocType 0 this kind is a vector whatever Component holds, and ContactLines
      // accordingly writes no component for it.
      VectorOr(LocType == 0 || Component == 4);
      break;
    case 18:
    case 19:
      Usage = 17;
      break;
    case 1001:
      Usage = 18;
      break;
    default:
      Usage = 16;
  }
}

// Recomputes on every call, so a caller cannot see a value left over from before a field was
// changed.
uint8_t TVariableInfo::GetUsageFlags() {
  UpdateUsageFlags();
  return Usage;
}

std::string TVariableInfo::GetFileName() const {
  // A new descriptor holds one empty name, so an empty result means "no file" both for that state
  // and for an empty list.
  return FileNames.empty() ? std::string() : FileNames.front();
}

// Replaces the whole list, so names of further result files are dropped; captions stay as they
// were.
void TVariableInfo::SetFileName(const std::string& FileName) { FileNames = {FileName}; }

double TVariableInfo::ReadSpeedFromList() const {
  std::string File = GetFileName();
  if (File.empty()) return 1.0;
  std::filesystem::path P(File);
  P.replace_extension(".tgr");
  std::vector<std::string> Lines;
  // Four characters are the least that can hold the prefix "var" and one digit. For "var25" the
  // prefix is cut off and 25 is returned; a line without the prefix is parsed whole.
  if (!ReadTextLines(P, Lines) || Lines.empty() || Lines[0].size() < 4) return 1.0;
  std::string S = Lines[0];
  if (AsciiLower(S.substr(0, 3)) == "var") S.erase(0, 3);
  double V = 1.0;
  if (!ParseFloat(TrimControl(S), V)) return 1.0;
  return V;
}

namespace {

// Exact comparison without a tolerance: points that differ only by rounding count as different.
bool SamePoint(const TVector3& A, const TVector3& B) {
  return A[0] == B[0] && A[1] == B[1] && A[2] == B[2];
}

// Element names written in either case (Latin or Cyrillic) are the same.
bool SameElementName(const std::string& A, const std::string& B) {
  return FoldCase(TrimText(A)) == FoldCase(TrimText(B));
}

}  // namespace

// Since the comment takes part, a copy made by AssignFrom with a file caption in front no longer
// equals its source.
bool SameVariable(const TVariableInfo& A, const TVariableInfo& B) {
  return A.Kind == B.Kind && A.Subs == B.Subs && A.IElem == B.IElem && A.Bd2 == B.Bd2 &&
         A.ISubs2 == B.ISubs2 && A.BdRef == B.BdRef && A.SubRef == B.SubRef &&
         A.Component == B.Component && SamePoint(A.Point1, B.Point1) &&
         SamePoint(A.Point2, B.Point2) && A.LocType == B.LocType && A.LocTypeAdv == B.LocTypeAdv &&
         A.Name == B.Name && A.Comment == B.Comment && A.Value == B.Value &&
         A.IsVector == B.IsVector && SameElementName(A.ElementName, B.ElementName) &&
         SameElementName(A.Body2Name, B.Body2Name) &&
         SameElementName(A.BodyRefName, B.BodyRefName) && A.ActsOn == B.ActsOn &&
         A.Conditions == B.Conditions && A.BodySet == B.BodySet;
}

// Works in three stages: check the descriptor, read both columns completely into local arrays,
// then filter them into X and Y. The outputs are filled only after a full read, so a failure part
// way cannot leave half a curve. It also changes the descriptor: AbscissaColumn may be reset, and
// PathScale is refreshed when the column file is used.
void TVariableInfo::ReadResultValues(std::vector<float>& X, std::vector<float>& Y) {
  X.clear();
  Y.clear();
  auto Report = [&](int32_t Text) {
    LoggedMessageDlg(FormatText(LoadString(Text), {GetFileName()}), mtError, TMsgDlgButtons{mbOK});
  };
  const int32_t n = ColumnCount;
  // Without a column of its own in files of n variables there is nothing to
  // read: a record length of 0 or a record beyond the file.
  if (n < 1 || Column < 1 || Column > n || GetFileName().empty()) {
    Report(TextResultFileUnreadable);
    return;
  }
  // Column 0 is the time that precedes the n variables, and it replaces an abscissa column outside
  // 0..n. This keeps the later indexing of a record within its n + 1 values.
  if (AbscissaColumn > n || AbscissaColumn < 0) AbscissaColumn = 0;
  // Bytes of one record: the time plus n variables as 4-byte singles. For n = 3 that is 16 bytes,
  // so a file of 160 bytes holds m = 10 records.
  const uint64_t Row = static_cast<uint64_t>(n + 1) * sizeof(float);
  std::filesystem::path Sgr(GetFileName()), Igr(GetFileName());
  Sgr.replace_extension(".sgr");
  Igr.replace_extension(".igr");
  std::error_code Ec;
  const bool Columns = std::filesystem::is_regular_file(Sgr, Ec);
  if (Columns) PathScale = ReadSpeedFromList();
  const std::filesystem::path& File = Columns ? Sgr : Igr;
  std::ifstream In(File, std::ios::binary);
  const uint64_t Size = In ? std::filesystem::file_size(File, Ec) : 0;
  // Integer division ignores an incomplete record at the end of the file. A successful size query
  // clears Ec, so an error left from probing for the column file does not count here.
  const uint64_t m = Ec ? 0 : Size / Row;
  if (!In || m == 0) {
    Report(TextResultFileUnreadable);
    return;
  }
  std::vector<float> A(m), V(m);
  bool Ok = true;
  if (Columns) {
    // Column c is the block of m singles at c × m × 4.
    auto Block = [&](int32_t C, std::vector<float>& Out) {
      // The column number is widened before multiplying, so offsets in large files do not overflow
      // 32 bits. With m = 10, column 2 starts at byte 2 × 10 × 4 = 80.
      In.seekg(static_cast<std::streamoff>(static_cast<uint64_t>(C) * m * sizeof(float)));
      In.read(reinterpret_cast<char*>(Out.data()), static_cast<std::streamsize>(m * sizeof(float)));
      return static_cast<bool>(In);
    };
    Ok = Block(AbscissaColumn, A) && Block(Column, V);
  } else {
    // The row file interleaves all columns, so each record is read whole and two of its values are
    // kept. The loop stops at the first short read.
    std::vector<float> Rec(static_cast<size_t>(n) + 1);
    for (uint64_t K = 0; K < m && Ok; ++K) {
      Ok = static_cast<bool>(
          In.read(reinterpret_cast<char*>(Rec.data()), static_cast<std::streamsize>(Row)));
      A[K] = Rec[AbscissaColumn];
      V[K] = Rec[Column];
    }
  }
  if (!Ok) {
    Report(TextResultFileReadError);
    return;
  }
  for (uint64_t K = 0; K < m; ++K) {
    // Both ends of the interval are included. The negated form also drops an abscissa that is not
    // a number, since every comparison with it is false.
    if (IntervalUsed && !(A[K] >= IntervalMin && A[K] <= IntervalMax)) continue;
    X.push_back(A[K]);
    Y.push_back(V[K]);
  }
}

int32_t AbscissaKind(const TVariableInfo& Info) {
  // Lower-casing here affects ASCII letters only, so "T" and "PATH" match directly while the
  // Cyrillic spellings have to be listed one by one.
  std::string A = AsciiLower(TrimControl(Info.AbscissaName));
  if (A == "t") return akTime;
  // "путь" in either case of its first letter; the rest is lower case here.
  if (A == "path" || A == "путь" || A == "Путь" || A == "ПУТЬ") return akPath;
  return akUnknown;
}

// ---------------------------------------------------------------------------
// Text form

namespace {

std::string Int(int64_t N) { return std::to_string(N); }

// " 5.00000000000000E-0001": sign or blank, 15 significant digits, a
// four-digit exponent.
std::string PointNumber(double X) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.14E", X);
  std::string S = Buf;
  size_t E = S.find('E');
  if (E == std::string::npos) return S;  // inf or nan as C writes them
  // For 0.5 the buffer holds "5.00000000000000E-01". It is split into mantissa, exponent sign and
  // digits "01"; the digits are padded to "0001" and a blank takes the place of the missing minus.
  std::string Mant = S.substr(0, E);
  char Sign = S[E + 1];
  std::string Digits = S.substr(E + 2);
  while (Digits.size() < 4) Digits.insert(Digits.begin(), '0');
  if (Mant[0] != '-') Mant.insert(Mant.begin(), ' ');
  return Mant + "E" + Sign + Digits;
}

// Writes only the nonzero coordinates, relying on the points of a new descriptor starting at zero.
// The point (0, 0.5, 0) with suffix "2" gives the single key "y2". A point at the origin gives an
// empty string, which callers test so as not to add a blank line.
std::string PointLine(const std::string& I, const TVector3& P, const char* Suffix) {
  static const char* Axes[3] = {"x", "y", "z"};
  std::string L;
  for (int K = 0; K < 3; ++K)
    if (P[K] != 0) L += std::string(Axes[K]) + Suffix + "=" + PointNumber(P[K]) + "; ";
  return L.empty() ? L : I + L;
}

// The words are indexed by the component code and are read back by the "component" key. A code
// outside 0..6 leaves the key without a word.
std::string Comp(int32_t C) {
  static const char* Words[7] = {"x; ", "y; ", "z; ", "module; ", "vector; ", "dratio; ", "6; "};
  return std::string("component=") + (C >= 0 && C <= 6 ? Words[C] : "");
}

std::string Ref(const TVariableInfo& V) {
  return "bdref=" + Int(V.BdRef) + "; " + "subref=" + Int(V.SubRef) + "; ";
}

// Shared by kinds 16 and 17. Kind 17 always writes its reference, component and point; kind 16
// does so only when LocType is above 0.
void ContactLines(const TVariableInfo& V, const std::string& I, TStrings& L) {
  L.push_back(I + "  loctype=" + Int(V.LocType) + "; " + "loctypeadv=" + Int(V.LocTypeAdv) + " ;");
  if (V.LocType > 0 || V.Kind == 17) {
    L.push_back(I + Ref(V) + Comp(V.Component));
    std::string P = PointLine(I, V.Point1, "");
    if (!P.empty()) L.push_back(P);
  }
}

// Guards the word tables against a local type outside their range; the result is then empty, not a
// read past the array.
const char* WordOf(const char* const* Words, int32_t Count, int32_t N) {
  return N >= 0 && N < Count ? Words[N] : "";
}

}  // namespace

// Writes the keys common to all kinds first, then those the kind needs. A kind without a case gets
// the common lines alone. A negative indent counts as 0.
void SaveVariableText(const TVariableInfo& V, TStrings& L, int32_t Indent) {
  const std::string I(Indent > 0 ? Indent : 0, ' ');
  L.push_back(I + "with grvar;");
  L.push_back(I + "  name=" + V.Name + ";");
  L.push_back(I + "  comment=\"" + V.Comment + "\";");
  if (!V.ElementName.empty()) L.push_back(I + "  elementname=" + V.ElementName + ";");
  if (!V.Body2Name.empty()) L.push_back(I + "  body2name=" + V.Body2Name + ";");
  if (!V.BodyRefName.empty()) L.push_back(I + "  bodyrefname=" + V.BodyRefName + ";");
  L.push_back(I + "  subs=" + Int(V.Subs) + "; ielem=" + Int(V.IElem) + ";");
  static const char* CoorWords[3] = {"coor; ", "vel; ", "acc; "};
  static const char* AngWords[3] = {"r_ang; ", "r_om; ", "r_e; "};
  static const char* LinWords[6] = {"r_r; ", "r_v; ", "r_a; ", "r_r12; ", "r_v12; ", "r_a12; "};
  switch (V.Kind) {
    case 0:
      L.push_back(I + "type=coor; loctype=" + WordOf(CoorWords, 3, V.LocType));
      break;
    case 2:
    case 7:
    case 9:
    case 15:
    case 21: {
      // These five kinds share one layout and differ only in the type word.
      const char* T = V.Kind == 2    ? "  type=react; "
                      : V.Kind == 7  ? "  type=afrc; "
                      : V.Kind == 9  ? "  type=lfrc; "
                      : V.Kind == 15 ? "  type=sfrc; "
                                     : "  type=jfrc; ";
      L.push_back(I + T + "actson=" + Int(V.ActsOn) + "; " + "loctype=" + Int(V.LocType) + ";" +
                  Ref(V) + Comp(V.Component));
      break;
    }
    case 8:
      L.push_back(I + "  type=bfrc; " + "actson=" + Int(V.ActsOn) + "; " + Ref(V) +
                  Comp(V.Component));
      break;
    case 4:
      L.push_back(I + "  type=calc;");
      break;
    case 5:
      if (V.OprList) {
        L.push_back(I + "  type=expression;");
        // The list must come after the variable's own keys, because the reader takes the next
        // "with" statement as the end of the block.
        V.OprList->WriteToText(L, Indent);
      }
      break;
    case 10:
      L.push_back(I + "  type=relang;");
      L.push_back(I + "    loctype=" + WordOf(AngWords, 3, V.LocType) +
                  "loctypeadv=" + Int(V.LocTypeAdv) + " ;" + "bd2=" + Int(V.Bd2) + "; " +
                  "isubs2=" + Int(V.ISubs2) + "; " + Ref(V) + Comp(V.Component));
      break;
    case 11:
    case 22: {
      L.push_back(I + (V.Kind == 11 ? " type=rellin;" : " type=totrack;"));
      L.push_back(I + "    loctype=" + WordOf(LinWords, 6, V.LocType) +
                  "loctypeadv=" + Int(V.LocTypeAdv) + " ;");
      std::string Mid;
      // Kind 22 shares the layout of kind 11 but writes neither the second body nor the reference.
      if (V.Kind == 11)
        Mid = " bd2=" + Int(V.Bd2) + "; " + "isubs2=" + Int(V.ISubs2) + "; " + Ref(V);
      L.push_back(I + Mid + Comp(V.Component));
      for (const std::string& P : {PointLine(I, V.Point1, ""), PointLine(I, V.Point2, "2")})
        if (!P.empty()) L.push_back(P);
      break;
    }
    case 12:
      L.push_back(I + "  type=loco;");
      // "wset" repeats the element number already written as "ielem"; the reader stores both in
      // IElem. The wheel side is kept in Component, 0 for left and 1 for right.
      L.push_back(I + "    wset=" + Int(V.IElem) + "; ltype=" + Int(V.LocType) + "; ");
      if (V.Component == 0) L.push_back(I + "    wheel=left;");
      if (V.Component == 1) L.push_back(I + "    wheel=right;");
      break;
    case 14:
      L.push_back(I + "  type=ident;");
      break;
    case 16:
      L.push_back(I + "  type=cfrc;");
      ContactLines(V, I, L);
      break;
    case 17:
      L.push_back(I + "  type=csinglefrc; " + "index=" + Int(V.Index) + ";");
      ContactLines(V, I, L);
      break;
    case 18:
      L.push_back(I + " type=uservector; ");
      break;
    case 19: {
      // Joins numbers with single blanks, as in "3 5 8", the form IntList splits again.
      auto Join = [](const std::vector<int32_t>& A) {
        std::string S;
        for (size_t K = 0; K < A.size(); ++K) {
          if (K) S += ' ';
          S += Int(A[K]);
        }
        return S;
      };
      L.push_back(I + "  type=bdvectors;");
      L.push_back(I + "    bdset=" + Join(V.BodySet) + ";");
      L.push_back(I + "    conditions=" + Join(V.Conditions) + ";");
      break;
    }
    case 1000:
      L.push_back(I + "  type=ballast;");
      break;
    default:
      break;
  }
}

namespace {

// Expects a lower-case word and leaves Kind alone when none matches. Some kinds have two words,
// such as "symbol" and "expression" for 5; the writer uses just one of them.
bool KindOfWord(const std::string& W, int32_t& Kind) {
  static const std::pair<const char*, int32_t> Words[] = {
      {"ident", 14},  {"coor", 0},        {"body", 1},        {"react", 2},    {"jfrc", 21},
      {"frict", 3},   {"calc", 4},        {"ballast", 1000},  {"symbol", 5},   {"expression", 5},
      {"loco", 12},   {"lfrc", 9},        {"bfrc", 8},        {"gearing", 15}, {"sfrc", 15},
      {"afrc", 7},    {"cfrc", 16},       {"csinglefrc", 17}, {"rellin", 11},  {"totrack", 22},
      {"relang", 10}, {"uservector", 18}, {"bdvectors", 19}};
  for (const auto& [Word, K] : Words)
    if (W == Word) {
      Kind = K;
      return true;
    }
  return false;
}

// Words of different kinds share numbers: "vel", "torque", "r_om" and "r_v" all give 1. The number
// has a meaning only together with Kind, but the lookup does not need it, so "type" and "loctype"
// may come in either order.
bool LocTypeOfWord(const std::string& W, int32_t& Loc) {
  static const std::pair<const char*, int32_t> Words[] = {
      {"coor", 0},   {"r", 0},   {"vel", 1},   {"v", 1},     {"acc", 2},  {"a", 2},   {"force", 0},
      {"torque", 1}, {"w", 3},   {"e", 4},     {"r_ang", 0}, {"r_om", 1}, {"r_e", 2}, {"r_r", 0},
      {"r_r12", 3},  {"r_v", 1}, {"r_v12", 4}, {"r_a", 2},   {"r_a12", 5}};
  for (const auto& [Word, K] : Words)
    if (W == Word) {
      Loc = K;
      return true;
    }
  return false;
}

// Takes its argument by value because the braces are removed in place. A piece that does not parse
// as an integer is skipped without an error.
std::vector<int32_t> IntList(std::string S) {
  RemoveBraces(S);
  std::vector<int32_t> R;
  size_t P = 0;
  while (P < S.size()) {
    while (P < S.size() && S[P] == ' ') ++P;
    size_t E = S.find(' ', P);
    if (E == std::string::npos) E = S.size();
    int32_t N = 0;
    if (E > P && ParseInt(std::string_view(S).substr(P, E - P), N)) R.push_back(N);
    P = E;
  }
  return R;
}

}  // namespace

// Reads statements until a "with" statement or a fault. Each value is stored as soon as it is
// read, so after a fault the descriptor keeps the keys already taken. Keys absent from the block
// leave their fields unchanged, so defaults hold only for a new descriptor.
int32_t TVariableInfo::ReadFromText(std::string& Statement, TReadUtilRec& Reader) {
  auto Fail = [&](int32_t Code) {
    // The first error code is kept, so a more precise one set by a nested read is not overwritten
    // by the general code 3.
    if (Reader.ErrorCode == 0) Reader.ErrorCode = Code;
    Reader.ErrorFlag = 1;
    return 0;
  };
  for (;;) {
    std::string S;
    ReadStatement(Reader, S);
    S = TrimText(S);
    if (S.starts_with("with ")) {
      Statement = S;
      Reader.LastStatement = S;
      std::string Keyword = S.substr(5);
      RemoveBlanks(Keyword);
      int32_t Code = BlockKeywordCode(LowerText(Keyword));
      if (Code == 0) return Fail(3);
      if (Code != 28) return Code;
      // The program of an expression variable. A list that does not read is
      // discarded whole: the variable is left without one.
      TBasicOprList* List = OprListFactory();
      // Reading goes into a separate list, and ownership passes to the variable only on success.
      // The list's reader has already consumed the statement after it, so its block code is passed
      // on.
      int32_t Next = List->ReadFromText(Reader);
      if (Reader.ErrorFlag != 0 || Reader.ErrorCode != 0) {
        delete List;
        return Fail(3);
      }
      delete OprList;
      OprList = List;
      return Next;
    }
    if (S.find('=') == std::string::npos) return Fail(3);
    std::string Key, Val;
    SplitStatement(S, Key, Val, Reader);
    // A reference to the reader's own code, so a failing number conversion and the assignments
    // below are both seen by the check at the end of the loop.
    int32_t& Err = Reader.ErrorCode;
    if (Key == "subs" || Key == "ielem" || Key == "bd2" || Key == "isubs2" || Key == "bdref" ||
        Key == "cs" || Key == "subref") {
      int32_t N = ReadInt(Val, Err);
      // Stored as absolute values; the one integer without one is a bad number.
      if (N == INT32_MIN) Err = 1;
      // The sign is dropped, so "subs=-3" stores 3. The keys "cs" and "bdref" both end in BdRef
      // through the last branch.
      N = Err == 0 ? std::abs(N) : 0;
      if (Key == "subs")
        Subs = N;
      else if (Key == "ielem")
        IElem = N;
      else if (Key == "bd2")
        Bd2 = N;
      else if (Key == "isubs2")
        ISubs2 = N;
      else if (Key == "subref")
        SubRef = N;
      else
        BdRef = N;
    } else if (Key == "name") {
      Name = Val;
    } else if (Key == "elementname") {
      ElementName = Val;
    } else if (Key == "body2name") {
      Body2Name = Val;
    } else if (Key == "bodyrefname") {
      BodyRefName = Val;
    } else if (Key == "comment") {
      std::string C = TrimText(Val);
      // At most one quote is removed from each end, so quotes inside the comment survive.
      if (!C.empty() && C.front() == '"') C.erase(0, 1);
      if (!C.empty() && C.back() == '"') C.pop_back();
      Comment = C;
    } else if (Key == "type") {
      if (!KindOfWord(LowerText(Val), Kind)) Err = 4;
    } else if (Key == "actson") {
      ActsOn = ReadInt(Val, Err);
    } else if (Key == "ltype") {
      LocType = ReadInt(Val, Err);
    } else if (Key == "wset") {
      IElem = ReadInt(Val, Err);
    } else if (Key == "bdset") {
      BodySet = IntList(Val);
    } else if (Key == "conditions") {
      Conditions = IntList(Val);
    } else if (Key == "wheel") {
      const std::string W = LowerText(TrimText(Val));
      if (W != "left" && W != "right") Err = 4;
      Component = W == "left" ? 0 : 1;
    } else if (Key == "loctypeadv") {
      LocTypeAdv = ReadInt(Val, Err);
    } else if (Key == "index") {
      Index = ReadInt(Val, Err);
    } else if (Key == "loctype") {
      std::string W = LowerText(Val);
      // Some kinds save this key as a number and others as a word. A first character from 0 to 8
      // selects the number; anything else must be a known word.
      if (!W.empty() && W[0] >= '0' && W[0] <= '8')
        LocType = ReadInt(W, Err);
      else if (!LocTypeOfWord(W, LocType))
        Err = 4;
    } else if (Key == "component") {
      static const std::pair<const char*, int32_t> Comps[] = {
          {"6", 6},      {"x", 0},     {"y", 1},      {"z", 2},
          {"module", 3}, {"modul", 3}, {"vector", 4}, {"dratio", 5}};
      static const char* Forces[6] = {"fx", "fy", "fz", "tx", "ty", "tz"};
      std::string W = LowerText(Val);
      for (const auto& [Word, C] : Comps)
        if (W == Word) {
          Component = C;
          if (C == 4) IsVector = true;
        }
      // A force word selects the local type and leaves Component alone: "tx" sets LocType to 3. A
      // word found in neither table changes nothing and raises no error.
      for (int32_t K = 0; K < 6; ++K)
        if (W == Forces[K]) LocType = K;
    } else if (Key == "x" || Key == "y" || Key == "z" || Key == "x2" || Key == "y2" ||
               Key == "z2") {
      // The two-character keys belong to the second point. The letter's distance from 'x' is the
      // axis, so "z2" sets Point2[2].
      TVector3& P = Key.size() == 2 ? Point2 : Point1;
      P[Key[0] - 'x'] = ReadFloat(Val, Err);
    } else if (Key == "svar") {
    } else {
      Err = 7;
    }
    // The flag is tested first because it may be set without a code; Fail then supplies 3.
    if (Reader.ErrorFlag != 0) return Fail(3);
    if (Err != 0) return Fail(Err);
  }
}

// ---------------------------------------------------------------------------
// Values

namespace {
// The hook is a static inside a function, so it is constructed on first use and can be installed
// even while other units are still initialising.
TVariableValueHook& ValueHook() {
  static TVariableValueHook H;
  return H;
}
TVariableVectorHook& VectorHook() {
  static TVariableVectorHook H;
  return H;
}
}  // namespace

// Returning the previous hook lets a caller put in a temporary one and restore the old one
// afterwards.
TVariableValueHook SetVariableValueHook(TVariableValueHook Hook) {
  return std::exchange(ValueHook(), std::move(Hook));
}

TVariableVectorHook SetVariableVectorHook(TVariableVectorHook Hook) {
  return std::exchange(VectorHook(), std::move(Hook));
}

double GetVariableValue(TVariableInfo& Variable) {
  if (Variable.Kind == vkExpression) {
    // The calculation belongs to the concrete list class, not to the abstract base, so a cast is
    // needed. It also yields null for a missing list, and the value is then 0.
    auto* List = dynamic_cast<TOprList*>(Variable.OprList);
    if (!List) return 0;
    double Scalar = 0;
    TVector3 Vector{};
    List->Calculate(0, 0, Scalar, Vector);
    return Scalar;
  }
  return ValueHook() ? ValueHook()(Variable) : 0.0;
}

double GetVariableVector(TVariableInfo& Variable, TVector3& Vector, TVector3& Point) {
  // The point is cleared first on every path, so an expression reports the origin. Vector is not
  // cleared before the hook is called, so an installed hook has to fill it.
  Point = {0, 0, 0};
  if (Variable.Kind == vkExpression) {
    Vector = {0, 0, 0};
    auto* List = dynamic_cast<TOprList*>(Variable.OprList);
    if (!List) return 0;
    double Scalar = 0;
    List->Calculate(0, 0, Scalar, Vector);
    return Scalar;
  }
  if (VectorHook()) return VectorHook()(Variable, Vector, Point);
  Vector = {0, 0, 0};
  return 0;
}

// ---------------------------------------------------------------------------
// Check against the model

bool ReadsJointReactions(int32_t Kind) {
  return Kind == 2 || Kind == 5 || Kind == 19 || Kind == 20;
}

// The two contact kinds differ here: 16 is tied to a body, 17 to a contact force element. Kind 19
// answers -1 although it names bodies, since it keeps a set of them and not one element.
int32_t VariableElementKind(int32_t Kind) {
  switch (Kind) {
    case 2:
    case 21:
      return ElementKind::Joints;
    case 7:
      return ElementKind::GeneralizedForces;
    case 8:
      return ElementKind::BipolarForces;
    case 9:
      return ElementKind::LinearForces;
    case 10:
    case 11:
    case 16:
    case 22:
      return ElementKind::Bodies;
    case 14:
      return ElementKind::Identifiers;
    case 15:
      return ElementKind::SpecialForces;
    case 17:
      return ElementKind::ContactForces;
    default:
      return -1;
  }
}

namespace {
TVariableCheckHooks& CheckHooks() {
  static TVariableCheckHooks H;
  return H;
}
TVarCorrectDialogHook& DialogHook() {
  static TVarCorrectDialogHook H;
  return H;
}
}  // namespace

// Replaces both check functions together. Each is tested separately before use, so a structure
// with only one filled in is allowed.
TVariableCheckHooks SetVariableCheckHooks(TVariableCheckHooks Hooks) {
  return std::exchange(CheckHooks(), std::move(Hooks));
}

TVarCorrectDialogHook SetVarCorrectDialogHook(TVarCorrectDialogHook Hook) {
  return std::exchange(DialogHook(), std::move(Hook));
}

// Returns a reference to the stored hook, not a copy: a reference kept by a caller shows whatever
// is installed later.
const TVarCorrectDialogHook& VarCorrectDialog() { return DialogHook(); }

int32_t TVariableInfo::CheckElements(bool Silent) {
  // The hook receives this descriptor by reference and may change its numbers and names while
  // checking.
  if (CheckHooks().CheckElements) return CheckHooks().CheckElements(*this, Silent);
  return vcNotRebound;
}

void TVariableInfo::UpdateElementNames() {
  if (CheckHooks().UpdateElementNames) CheckHooks().UpdateElementNames(*this);
}
