#include "model/ModelFile.h"

#include <cerrno>
#include <charconv>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "elementbase/IdentifierFiles.h"
#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/BiLink.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/ForceLawLists.h"
#include "model/ForceLaws.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/Subsystems.h"
#include "platform/HeapReserve.h"
#include "platform/Paths.h"
#include "platform/SystemText.h"
#include "platform/Text.h"

namespace {

std::map<int32_t, TModelBlockReader>& BlockReaders() {
  static std::map<int32_t, TModelBlockReader> Readers;
  return Readers;
}

// Nested descriptions deeper than this are taken for a damaged file.
constexpr int32_t MaxNesting = 32;

// A body name that the sub-model of an element being read did not know.
struct TPendingBody {
  TVXSimpleObject* Model;
  std::string Name;
  std::function<void(TBody*)> Set;
};

// The state of one reading of a description text (nested descriptions of
// included subsystems share it; an external subsystem read on the way has a
// reading of its own).
struct TReadState {
  int32_t Depth = 0;         // nesting of the description being read
  int32_t Descriptions = 0;  // descriptions whose reading began
  bool Failed = false;       // an error was shown
  std::vector<TPendingBody> PendingBodies;
};
TReadState* State = nullptr;

// The body of the whole model that a pending name names (see ReadBodyName).
TBody* FindOuterBody(const TPendingBody& P) {
  const TBasicElement* Top = P.Model;
  while (Top->Owner != nullptr) Top = Top->Owner;
  const auto* Root = dynamic_cast<const TVXSimpleObject*>(Top);
  if (Root == nullptr || Root == P.Model) return nullptr;
  const std::string N = LowerText(P.Name);
  for (int32_t i = 0; i < Root->AllBodies.Count(); ++i) {
    auto* B = static_cast<TBody*>(static_cast<TBasicElement*>(Root->AllBodies.Get(i)));
    if (LowerText(P.Model->FullNameOrNone(B)) == N) return B;
  }
  // Written under the root's former name (which may hold points itself): the
  // rest after a point names the body from the root, the longest rest first.
  for (size_t Dot = P.Name.find('.'); Dot != std::string::npos; Dot = P.Name.find('.', Dot + 1)) {
    TBody* B = Root->FindBody(P.Name.substr(Dot + 1));
    if (B != nullptr && B != Base0 && B != External) return B;
  }
  return nullptr;
}

void ResolvePendingBodies(TReadState& S) {
  for (const TPendingBody& P : S.PendingBodies)
    if (TBody* B = FindOuterBody(P)) P.Set(B);
  S.PendingBodies.clear();
}

// The "with end" statements of the lines from Index on, written alone on a
// line as the writer puts them or after other statements.
int32_t CountEndStatements(const TStrings& Lines, size_t Index) {
  // Blanks do not count and case does not matter: each "w" of a line is
  // followed through "withend" over any blanks, and the statement counts when
  // ";" or the line's end comes next.
  static constexpr std::string_view Word = "withend";
  int32_t N = 0;
  for (size_t i = Index; i < Lines.size(); ++i) {
    const std::string& L = Lines[i];
    size_t First = 0;
    while (First < L.size() && static_cast<unsigned char>(L[First]) <= ' ') ++First;
    if (First < L.size() && L[First] == '$') continue;
    for (size_t W = First; W < L.size(); ++W) {
      if ((L[W] | 0x20) != 'w') continue;
      size_t P = W, K = 0;
      for (; P < L.size() && K < Word.size(); ++P) {
        const char C = L[P];
        if (C == ' ') continue;
        if (((C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C) != Word[K]) break;
        ++K;
      }
      if (K < Word.size()) continue;
      while (P < L.size() && L[P] == ' ') ++P;
      if (P == L.size() || L[P] == ';') ++N;
    }
  }
  return N;
}

// A statement without "=" or an unknown block keyword inside a block stops
// the block's reader without a message.
bool IsSilentStop(const TReadUtilRec& Rec) {
  const std::string T = TrimText(Rec.LastStatement);
  return Rec.ErrorCode == 3 &&
         (T.find('=') == std::string::npos || LowerText(T).starts_with("with "));
}

void MainBlockBeginRead(TVXSimpleObject* O) { O->Gravity = {"", "", ""}; }

void MainBlockEndRead(TVXSimpleObject* O) {
  if (O->Size == 0) O->SetSize(1.0);
}

// Three or nine reals separated by blanks (braces allowed); false unless
// exactly Count values.
bool ReadRealList(const std::string& Value, size_t Count, std::vector<double>& Out) {
  std::string S = Value;
  RemoveBraces(S);
  Out.clear();
  size_t P = 0;
  while (P < S.size()) {
    while (P < S.size() && (S[P] == ' ' || S[P] == ',' || S[P] == '\t')) ++P;
    if (P >= S.size()) break;
    size_t E = P;
    while (E < S.size() && S[E] != ' ' && S[E] != ',' && S[E] != '\t') ++E;
    int32_t Err = 0;
    double X = ReadFloat(S.substr(P, E - P), Err);
    if (Err != 0) return false;
    Out.push_back(X);
    P = E;
  }
  return Out.size() == Count;
}

int32_t ReadMainBlock(TVXSimpleObject* O, TReadUtilRec& Rec, std::string& Next) {
  MainBlockBeginRead(O);
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0 || Rec.ErrorCode != 0) {
      MainBlockEndRead(O);
      Next = S;
      return Code;
    }
    // The block's end rules hold also when an error stops it, so that what
    // was read is written as it will read back.
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) {
      MainBlockEndRead(O);
      return 0;
    }
    if (Key.size() == 8 && Key.starts_with("gravity") && Key[7] >= 'x' && Key[7] <= 'z') {
      // Read as in the gravity block, where the writer puts them.
      ReadExpressionText(Value, Rec, O, true, O->Gravity[size_t(Key[7] - 'x')]);
    } else if (!ReadMainKey(O, Key, Value, Rec.ErrorCode)) {
      MainBlockEndRead(O);
      ShowReadError(3, " " + Rec.LastStatement, 1);
      Rec.ErrorFlag = 1;
      return 0;
    }
    if (Rec.ErrorCode != 0) {
      MainBlockEndRead(O);
      return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
    }
  }
}

int32_t ReadGravityBlock(TVXSimpleObject* O, TReadUtilRec& Rec, std::string& Next) {
  O->Gravity = {"", "", ""};
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0 || Rec.ErrorCode != 0) {
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    if (Key.size() == 8 && Key.starts_with("gravity") && Key[7] >= 'x' && Key[7] <= 'z') {
      ReadExpressionText(Value, Rec, O, true, O->Gravity[size_t(Key[7] - 'x')]);
    } else {
      ShowReadError(3, " " + Key + "=" + Value, 1);
      Rec.ErrorFlag = 1;
      return 0;
    }
    if (Rec.ErrorCode != 0) {
      return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
    }
  }
}

// The force families name an unnamed force by its place when its block ends;
// a block that stopped on an error gets the same name, as it would when
// read again.
void NameByPlace(TElementList& List) {
  if (List.Count() == 0) return;
  TBasicElement* E = List.Element(List.Count() - 1);
  if (E->GetName().empty()) E->SetName(std::to_string(List.Count()));
}

// The dispatch over the blocks of one description, from the block code
// already read. True when the description's own "with end;" ended it.
bool ReadBlocks(TVXSimpleObject* O, TReadUtilRec& Rec, int32_t Code, std::string S) {
  ++State->Descriptions;
  bool Ended = false;
  while (Rec.ErrorFlag == 0) {
    std::string Next;
    switch (Code) {
      case ModelBlock::End:
        Ended = true;
        Rec.ErrorFlag = 1;
        continue;
      case ModelBlock::Main:
        Code = ReadMainBlock(O, Rec, Next);
        break;
      case ModelBlock::Const:
      case ModelBlock::Cexpr:
        Code = ReadConstSection(*O->Identifiers, Rec, Next);
        break;
      case ModelBlock::CnstPages:
        Code = ReadPagesSection(*O->Identifiers, Rec, Next);
        break;
      case ModelBlock::Images:
        if (!ReadImagesSection(O, Rec)) State->Failed = true;
        Code = ReadBlockKeyword(Rec, Next);
        break;
      case ModelBlock::EGravity:
        Code = ReadGravityBlock(O, Rec, Next);
        break;
      case ModelBlock::Body:
        Code = ReadBodyBlock(O, Rec, Next);
        break;
      case ModelBlock::Wfrc:
        Code = ReadWfrcBlock(O, Rec, Next);
        break;
      case ModelBlock::Bfrc:
        Code = ReadBfrcBlock(O, Rec, Next);
        break;
      case ModelBlock::Joint:
        Code = ReadJointBlock(Rec, O, Next);
        break;
      case ModelBlock::Lfrc:
        Code = ReadLfrcBlock(O, Rec, Next);
        NameByPlace(O->LFrcs);
        break;
      case ModelBlock::Afrc:
        Code = ReadAfrcBlock(O, Rec, Next);
        NameByPlace(O->AFrcs);
        break;
      case ModelBlock::Sfrc:
        Code = ReadSfrcBlock(O, Rec, Next);
        NameByPlace(O->SFrcs);
        break;
      case ModelBlock::Cfrc:
        Code = ReadCfrcBlock(O, Rec, Next);
        break;
      case ModelBlock::Collist:
        Code = ReadCollistBlock(O, Rec, Next);
        break;
      case ModelBlock::Subs:
        Code = ReadSubsBlock(O, Rec, Next);
        break;
      case ModelBlock::Conn:
        Code = ReadConnBlock(O, Rec, Next);
        break;
      default: {
        auto It = BlockReaders().find(Code);
        if (Code != 0 && It != BlockReaders().end() && It->second) {
          Code = It->second(O, Rec, Next);
          break;
        }
        // Another block keyword, an unknown one or a key statement outside a block.
        if (Rec.ErrorFlag == 0) ShowReadError(3, " " + S, 1);
        Rec.ErrorFlag = 1;
        continue;
      }
    }
    S = Next;
    if (Code == 0 && Rec.ErrorFlag == 0) {
      ShowReadError(3, " " + S, 1);
      Rec.ErrorFlag = 1;
    } else if (Code == 0 && IsSilentStop(Rec)) {
      // The block readers stop on a statement without "=" without a message.
      ShowReadError(3, " " + Rec.LastStatement, 1);
    }
  }
  if (!Ended) State->Failed = true;
  if (O->ObjectType == 1 && O->Identifiers)
    O->Identifiers->AddIdentifier("v0", false, 20, false, "");
  O->UpdateLists(false);
  if (O->Owner == nullptr) O->SetSize(O->Size);
  return Ended;
}

}  // namespace

void SetModelBlockReader(int32_t Code, TModelBlockReader Reader) {
  BlockReaders()[Code] = std::move(Reader);
}

bool HasModelBlockReader(int32_t Code) {
  switch (Code) {
    case ModelBlock::Body:
    case ModelBlock::Const:
    case ModelBlock::Cexpr:
    case ModelBlock::Conn:
    case ModelBlock::End:
    case ModelBlock::Main:
    case ModelBlock::CnstPages:
    case ModelBlock::Images:
    case ModelBlock::Subs:
    case ModelBlock::EGravity:
    case ModelBlock::Wfrc:
    case ModelBlock::Collist:
    case ModelBlock::Bfrc:
    case ModelBlock::Joint:
    case ModelBlock::Lfrc:
    case ModelBlock::Afrc:
    case ModelBlock::Sfrc:
    case ModelBlock::Cfrc:
      return true;
    default: {
      auto It = BlockReaders().find(Code);
      return It != BlockReaders().end() && It->second;
    }
  }
}

bool ReadModel(TVXSimpleObject* Object, TReadUtilRec& Rec) {
  // Body joints ("jointbody") and the topology of a read model need the joint
  // family wired into bodies and the model, whoever calls the reader.
  if (!ModelServices.AnalyzeTopology || !BodyJointServices.Create) InstallJointServices();
  TReadState Own;
  TReadState* Saved = State;
  State = &Own;
  const size_t From = Rec.LineIndex >= 0 ? size_t(Rec.LineIndex) : 0;
  if (!Rec.Lines.empty() && From < Rec.Lines.size()) {
    Rec.Text = Rec.Lines[From];
    MarkTextLine(Rec, int32_t(From));
    Rec.CurrentLine = Rec.Text.Str();
  }
  Rec.ErrorCode = 0;
  Rec.ErrorFlag = 0;
  const int32_t Ends = CountEndStatements(Rec.Lines, From);
  std::string S;
  int32_t Code = ReadBlockKeyword(Rec, S);
  bool Ok = ReadBlocks(Object, Rec, Code, S) && !Own.Failed;
  ResolvePendingBodies(Own);
  // A text cut short reads as if it ended (the scanner answers "with end" when
  // the lines run out): each description must have its own end statement.
  if (Ok && Ends < Own.Descriptions) {
    // Lines that ran out before the end were said by the scanner, with the
    // file and its last line.
    const TReadFileScope* Scope = CurrentReadFileScope();
    if (!Rec.EndSupplied || Scope == nullptr || Scope->NoEndStatement)
      LoggedMessageDlg(AtReadFile(FormatText(LoadString(90050), {CurrentModelName})), mtError,
                       TMsgDlgButtons{mbOK});
    Ok = false;
  }
  State = Saved;
  return Ok;
}

bool ReadNestedModel(TVXSimpleObject* Object, TReadUtilRec& Rec) {
  if (State == nullptr) {
    // Outside a reading of a whole description: read as one.
    TReadState Own;
    State = &Own;
    bool Ok = ReadBlocks(Object, Rec, ModelBlock::Main, Rec.LastStatement) && !Own.Failed;
    ResolvePendingBodies(Own);
    State = nullptr;
    return Ok;
  }
  if (State->Depth >= MaxNesting) {
    ShowReadError(3, " " + Rec.LastStatement, 1);
    Rec.ErrorFlag = 1;
    State->Failed = true;
    return false;
  }
  ++State->Depth;
  bool Ok = ReadBlocks(Object, Rec, ModelBlock::Main, Rec.LastStatement);
  --State->Depth;
  return Ok && !State->Failed;
}

void ReadBodyName(TVXSimpleObject* Model, const std::string& Name,
                  std::function<void(TBody*)> Set) {
  TBody* B = Model->FindBody(Name);
  Set(B);
  if (B == nullptr && State != nullptr && Model->Owner != nullptr &&
      LowerText(TrimText(Name)) != "none" && !TrimText(Name).empty())
    State->PendingBodies.push_back({Model, Name, std::move(Set)});
}

bool ReadMainKey(TVXSimpleObject* O, const std::string& Key, const std::string& Value,
                 int32_t& Err) {
  const std::string L = LowerText(Value);
  if (Key == "version") {
    int32_t E = 0;
    int32_t N = ReadInt(Value, E);
    ModelFileVersion = (E != 0 || TrimText(Value).empty()) ? CurrentModelFileVersion : N;
    if (ModelFileVersion > CurrentModelFileVersion)
      LoggedMessageDlg(FormatText(LoadString(793), {CurrentModelName,
                                                    std::to_string(ModelFileVersion / 10) + "." +
                                                        std::to_string(ModelFileVersion % 10),
                                                    "3.0"}),
                       mtWarning, TMsgDlgButtons{mbOK});
  } else if (Key == "type") {
    if (L == "railvehcl") O->SetType(1);
  } else if (Key == "go0" || Key == "scene") {
    int32_t N = ReadInt(Value, Err);
    if (N == INT32_MIN) N = INT32_MAX;
    O->SceneIndex = (N < 0 ? -N : N) - 1;
  } else if (Key == "size") {
    double X = ReadFloat(Value, Err);
    O->SetSize(X < 0 ? -X : X);
  } else if (Key == "ident") {
    O->SetDirName(Value);
  } else if (Key == "bkgcolor") {
    O->SetBkgColor(ReadInt(Value, Err));
  } else if (Key == "gridcolor") {
    O->SetGridColor(ReadInt(Value, Err));
  } else if (Key == "axessaturation") {
    O->SetAxesSaturation(float(ReadFloat(Value, Err)));
  } else if (Key == "gridstep") {
    O->SetGridStep(ReadFloat(Value, Err));
  } else if (Key == "axelengthx" || Key == "axelengthy" || Key == "axelengthz") {
    O->SetAxeLength(Key.back() - 'x' + 1, ReadFloat(Value, Err));
  } else if (Key == "selectionstyle") {
    if (L == "gabarites") O->SetSelectionStyle(0);
  } else if (Key == "gravityx" || Key == "gravityy" || Key == "gravityz") {
    O->Gravity[size_t(Key.back() - 'x')] = Value;
  } else if (Key == "a") {
    O->ViewSettingsRead = true;
    std::vector<double> V;
    if (ReadRealList(Value, 9, V))
      for (size_t i = 0; i < 9; ++i) O->CameraRotation[i] = V[i];
  } else if (Key == "target") {
    O->ViewSettingsRead = true;
    std::vector<double> V;
    if (ReadRealList(Value, 3, V)) O->CameraTarget = TVector3{V[0], V[1], V[2]};
  } else if (Key == "distance") {
    O->CameraDistance = ReadFloat(Value, Err);
  } else if (Key == "eqtype") {
    // "linear" reads as linear equations, so a linear model keeps its kind.
    O->EqType = L == "linear" ? 1 : 0;
  } else if (Key == "autogravity") {
    O->AutoGravity = L == "true";
  } else if (Key == "nbodies" || Key == "njoints") {
  } else if (Key == "eqn_ok") {
    O->EqnOk = L == "true";
    O->Language = 0;
  } else if (Key == "language") {
    if (L == "delphi" || L == "pascal")
      O->Language = 0;
    else if (L == "visualc" || L == "cplusplus")
      O->Language = 1;
  } else if (Key == "generation") {
    if (L == "direct")
      O->Generation = 0;
    else if (L == "articulated")
      O->Generation = 1;
    else if (L == "composite")
      O->Generation = 2;
  } else if (Key == "jointseq") {
    std::string S = Value;
    RemoveBraces(S);
    O->JointSeq.clear();
    size_t P = 0;
    while (P <= S.size()) {
      size_t E = S.find(',', P);
      if (E == std::string::npos) E = S.size();
      std::string Item = TrimText(S.substr(P, E - P));
      if (!Item.empty() || E < S.size()) {
        int32_t ItemErr = 0;
        int32_t N = ReadInt(Item, ItemErr);
        if (ItemErr != 0 || Item.empty()) {
          O->JointSeq.clear();
          break;
        }
        O->JointSeq.push_back(N);
      }
      P = E + 1;
    }
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writer

namespace {

void WriteMainBlock(TVXSimpleObject* O, TStrings& Lines) {
  Lines.push_back(O->Owner == nullptr
                      ? "with main; version=" + std::to_string(CurrentModelFileVersion) + " ;"
                      : "with main;");
  std::string L = "  type=";
  if (O->ObjectType == 0)
    L += "mbs; ";
  else if (O->ObjectType == 1)
    L += "railvehcl; ";
  if (O->EqType == 0)
    L += "eqtype = nonlinear; ";
  else if (O->EqType == 1)
    L += "eqtype = linear; ";
  // Written in both states: a model without the key gets automatic gravity.
  L += O->AutoGravity ? " autogravity=true; " : " autogravity=false; ";
  if (O->EqnOk) {
    static const char* const Gen[] = {"direct; ", "articulated; ", "composite; "};
    L += " eqn_ok=true; generation = ";
    L += (O->Generation >= 0 && O->Generation <= 2) ? Gen[O->Generation] : "direct; ";
  }
  if (O->Language >= 0)
    L += "language=" + std::string(O->Language == 0   ? "pascal; "
                                   : O->Language == 1 ? "cplusplus; "
                                                      : "none; ");
  L += "size=" + FormatGeneral(O->Size, 15) + "; scene=" + std::to_string(O->SceneIndex + 1) + "; ";
  Lines.push_back(L);
  if (!O->JointSeq.empty()) {
    std::string J = "  jointseq=";
    for (size_t i = 0; i < O->JointSeq.size(); ++i) {
      if (i != 0) J += ',';
      J += std::to_string(O->JointSeq[i]);
    }
    Lines.push_back(J + ";");
  }
  Lines.emplace_back("  ");
  WriteIntKey(Lines, O->BkgColor, "bkgcolor");
  WriteIntKey(Lines, O->GridColor, "gridcolor");
  // Written also when 0: a missing key reads as the default, not as 0.
  WriteFloatKey(Lines, "axessaturation", true, O->AxesSaturation);
  Lines.emplace_back("  ");
  WriteFloatKey(Lines, "gridstep", true, O->GridStep);
  WriteFloatKey(Lines, "axelengthx", true, O->AxisLength[0]);
  WriteFloatKey(Lines, "axelengthy", true, O->AxisLength[1]);
  WriteFloatKey(Lines, "axelengthz", true, O->AxisLength[2]);
  if (O->SelectionStyle != 1) Lines.emplace_back("  selectionstyle = gabarites;");
  // The view lines come from the window that shows the model; without one
  // the view read in is written back as it was.
  if (O->OnSave)
    O->OnSave(Lines);
  else if (O->ViewSettingsRead)
    WriteViewLines(Lines, O->CameraRotation, O->CameraTarget, O->CameraDistance);
}

void WriteList(const TElementList& List, TStrings& Lines) {
  for (int32_t i = 0; i < List.Count(); ++i) List.Element(i)->Save(Lines);
}

void WriteHeadedList(const TElementList& List, int32_t Heading, TStrings& Lines) {
  if (List.Count() == 0) return;
  Lines.emplace_back();
  if (Heading != 0) Lines.push_back(CommentLine(LoadString(Heading)));
  WriteList(List, Lines);
}

}  // namespace

std::string ShortestNumber(double X) {
  if (X == 0) return "0";
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, X);
  return std::string(Buf, R.ptr);
}

void WriteViewLines(TStrings& Lines, const TMatrix3& Rotation, const TVector3& Target,
                    double Distance) {
  std::string A = "  a={";
  for (int i = 0; i < 9; ++i) {
    if (i != 0) A += ' ';
    A += ShortestNumber(Rotation[i]);
  }
  Lines.push_back(A + "};");
  Lines.push_back("  target={" + ShortestNumber(Target.x) + " " + ShortestNumber(Target.y) + " " +
                  ShortestNumber(Target.z) + "};");
  Lines.push_back("  distance=" + ShortestNumber(Distance) + ";");
}

void SaveDescription(TVXSimpleObject* O, TStrings& Lines) {
  WriteMainBlock(O, Lines);
  if (O->ObjectType == 1 && O->Identifiers)
    O->Identifiers->AddIdentifier("v0", false, 20, false, "");
  if (O->Identifiers) WriteToStrings(*O->Identifiers, Lines);
  Lines.emplace_back("  with egravity; ");
  static const char* const GKeys[] = {"gravityx=", "gravityy=", "gravityz="};
  for (size_t k = 0; k < 3; ++k)
    if (!O->Gravity[k].empty()) Lines.back() += GKeys[k] + O->Gravity[k] + "; ";
  WriteImagesSection(O, Lines);
  // A holder without a model object writes nothing: no blank line, and no
  // heading when no subsystem is written.
  TStrings Subs;
  for (int32_t i = 0; i < O->Subsystems.Count(); ++i) {
    const size_t Before = Subs.size();
    O->Subsystems.Element(i)->Save(Subs);
    if (Subs.size() != Before) Subs.emplace_back();
  }
  if (!Subs.empty()) {
    Lines.push_back(CommentLine(LoadString(315)));
    const size_t From = Lines.size();
    Lines.insert(Lines.end(), Subs.begin(), Subs.end());
    PrefixLines(Lines, "  ", From);
  }
  Lines.push_back(CommentLine(LoadString(309)));
  WriteList(O->Bodies, Lines);
  Lines.emplace_back();
  Lines.push_back(CommentLine(LoadString(310)));
  WriteList(O->Joints, Lines);
  WriteHeadedList(O->WFrcs, 0, Lines);
  WriteHeadedList(O->BFrcs, 311, Lines);
  WriteHeadedList(O->LFrcs, 312, Lines);
  WriteHeadedList(O->CFrcs, 313, Lines);
  WriteHeadedList(O->AFrcs, 314, Lines);
  WriteHeadedList(O->SFrcs, 0, Lines);
  WriteHeadedList(O->CollisionHandlers, 90002, Lines);
  for (int32_t i = 0; i < O->Connections.Count(); ++i)
    if (auto* C = dynamic_cast<TConnection*>(O->Connections.Element(i)))
      WriteConnBlock(O, *C, Lines);
  Lines.emplace_back("with end;");
}

std::string DescriptionText(TVXSimpleObject* Object) {
  TStrings Lines;
  SaveDescription(Object, Lines);
  std::string Text;
  for (const std::string& L : Lines) Text += L + "\r\n";
  return Text;
}

// ---------------------------------------------------------------------------
// Loading and saving

// Connections whose element or body is gone are deleted; the others give
// their element's connection point up (it is set again when read).
void RemoveStaleLinks(TVXSimpleObject* O) {
  for (int32_t i = O->Connections.Count() - 1; i >= 0; --i) {
    auto* C = dynamic_cast<TConnection*>(O->Connections.Element(i));
    if (C == nullptr) continue;
    const bool ElementExists = C->Element != nullptr && LinkKindOf(O, C->Element) != 0;
    TBasicElement* Body = C->Point ? C->Point->Owner : nullptr;
    const bool BodyExists = Body != nullptr && O->IndexOf(ElementKind::Bodies, Body, true) >= 0;
    if (ElementExists)
      if (auto* Link = dynamic_cast<TBiLinkElement*>(C->Element)) Link->SetConnectionPoint(nullptr);
    if (!ElementExists || !BodyExists) O->Connections.Delete(i);
  }
}

std::filesystem::path ModelFilePath(const TVXSimpleObject* Object) {
  return std::filesystem::path(Object->Dir) / Object->GetName() /
         (Object->FileName + "." + Object->FileExt);
}

bool LoadModel(TVXSimpleObject* O, const std::filesystem::path& Path) {
  std::filesystem::path File;
  std::string Parent, Name;
  // A folder is a model folder whatever its name (m.v2, chain.v1.old); a
  // path with an extension that is no folder names the description itself.
  std::error_code DirEc;
  const bool Direct = Path.has_extension() && !Path.filename().string().ends_with(".") &&
                      !std::filesystem::is_directory(Path, DirEc);
  if (Direct) {
    File = Path;
  } else {
    std::string P = Path.string();
    while (P.size() > 1 && (P.back() == '/' || P.back() == '\\')) P.pop_back();
    std::filesystem::path Folder(P);
    Name = Folder.filename().string();
    Parent = Folder.parent_path().string();
    CurrentModelName = Name;
    ModelsFolder = Parent;
    File = Folder / "input.dat";
    if (O->Dir == Parent && O->GetName() == Name && !Name.empty()) {
      if (LoggedMessageDlg(FormatText(LoadString(308), {Name}), mtConfirmation,
                           TMsgDlgButtons{mbYes, mbNo}) != mrYes)
        return false;
    }
  }
  // A large description becomes up to twelve times its size in objects:
  // room for them is made at once (see THeapReserve).
  std::error_code SizeEc;
  const uintmax_t FileSize = std::filesystem::file_size(File, SizeEc);
  THeapReserve Reserve(!SizeEc && FileSize >= (uintmax_t(4) << 20) ? size_t(FileSize) * 12 : 0);
  TStrings Lines;
  if (!LoadTextFile(File, &Lines)) {
    // A missing file is "not found"; one that exists says why it cannot be read.
    bool NotFound = false;
    std::string Why = FileReadProblem(File, &NotFound);
    if (NotFound) {
      ShowReadError(207, File.string(), 1);
    } else {
      if (Why.empty()) Why = SystemErrorText(EIO);
      LoggedMessageDlg(FormatText(LoadString(90421), {File.string(), Why}), mtError,
                       TMsgDlgButtons{mbOK});
    }
    return false;
  }
  if (!Direct) {
    O->Clear();
    O->SetChanged(false);
    O->Dir = Parent;
    if (!TrimText(Name).empty()) {
      if (O->Owner == nullptr)
        O->SetName(Name);
      else
        O->Name = Name;
    }
    if (auto* M = dynamic_cast<TMBSSubsystem*>(O)) M->FolderName = Name;
  }
  // Every message of the reading names this file and the line it stopped at.
  const TReadFileScope Reading(File);
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  // Whole also as the scope saw it (a byte that is no text, a cut).
  bool Ok = ReadModel(O, Rec) && Reading.Whole();
  if (!Direct) {
    if (O->Owner == nullptr) {
      O->LinearIncrement = O->Size / 20;
      O->AngleIncrement = 5.0;
    }
    std::filesystem::path Graph = File.parent_path() / "inpgraph.dat";
    std::error_code Ec;
    if (O->GraphicObjects.Count() == 0 && std::filesystem::is_regular_file(Graph, Ec)) {
      TStrings GLines;
      if (LoadTextFile(Graph, &GLines)) {
        const TReadFileScope GraphReading(Graph);
        int32_t Index = 0;
        TGraphicReadResult R = ReadGraphicObjects(O, O->GraphicObjects, GLines, Index, false);
        for (int32_t i = 0; i < O->GraphicObjects.Count(); ++i)
          O->GraphicObjects.Object(i)->UpdateGeometry();
        ReportGraphicReadError(R);
        if (R.Code != 0 || !GraphReading.Whole()) Ok = false;
      }
    }
  }
  // Description files read incompletely: SaveModel does not write an
  // unchanged model over them.
  if (Ok)
    MarkReadWhole(File);
  else
    MarkReadIncomplete(File);
  return Ok;
}

bool SaveModel(TVXSimpleObject* O) {
  if (O->Owner == nullptr) RemoveStaleLinks(O);
  ModelsFolder = O->Dir;
  CurrentModelName = O->GetName();
  const std::string Name = O->GetName();
  std::optional<std::filesystem::path> Folder = SafeJoin(O->Dir, Name);
  std::filesystem::path File =
      Folder ? *Folder / (O->FileName + "." + O->FileExt) : ModelFilePath(O);
  if (!Folder) {
    ShowReadError(209, File.string(), 1);
    return false;
  }
  if (WasReadIncomplete(File)) {
    // The model was read incompletely from this file: an unchanged model is
    // not written over it, and a changed one keeps the old file beside it.
    if (!O->IsChanged) {
      LoggedMessageDlg(FormatText(LoadString(90423), {File.string()}), mtError,
                       TMsgDlgButtons{mbOK});
      return false;
    }
    std::string Why;
    if (!KeepBackup(File, Why)) {
      LoggedMessageDlg(FormatText(LoadString(90424), {File.string(), File.string() + ".bak", Why}),
                       mtError, TMsgDlgButtons{mbOK});
      return false;
    }
    // The user is told which copy holds the text that was not read.
    LoggedMessageDlg(FormatText(LoadString(90436), {File.string(), File.string() + ".bak"}),
                     mtWarning, TMsgDlgButtons{mbOK});
  } else if (!KeepIncompleteAside(File)) {
    // Read whole, but with bytes that were no text: the file as it was goes
    // beside it before the model's text replaces it.
    return false;
  }
  std::error_code Ec;
  std::filesystem::create_directories(File.parent_path(), Ec);
  std::string Error;
  if (!AtomicWriteText(File, DescriptionText(O), &Error)) {
    if (Error.empty()) Error = SystemErrorText(EIO);
    LoggedMessageDlg(FormatText(LoadString(90422), {File.string(), Error}), mtError,
                     TMsgDlgButtons{mbOK});
    return false;
  }
  MarkReadWhole(File);
  if (O->IsChanged) {
    O->DeleteModelLibrary();
    O->SetChanged(false);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The model object's own operations on its description

void TVXSimpleObject::Save(TStrings& Lines) { SaveDescription(this, Lines); }

bool TVXSimpleObject::Load(const std::filesystem::path& Path) { return LoadModel(this, Path); }

bool TVXSimpleObject::SaveModel() { return ::SaveModel(this); }

// A whole model is copied through its text.
std::vector<std::pair<std::string, TBasicElement*>> TVXSimpleObject::GetLawHolders() const {
  TLawNameList List;
  for (int32_t Kind : {ElementKind::BipolarForces, ElementKind::SpecialForces}) {
    const int32_t Count = ElementCount(Kind, false);
    for (int32_t i = 0; i < Count; ++i)
      if (auto* L = dynamic_cast<TBiLinkElement*>(ElementByIndex(i, Kind, false)))
        L->AddForceLaws(List);
  }
  // A joint's laws are those of its coordinate transformations.
  const int32_t Count = ElementCount(ElementKind::Joints, false);
  for (int32_t i = 0; i < Count; ++i)
    if (auto* J = dynamic_cast<TJoint*>(ElementByIndex(i, ElementKind::Joints, false)))
      J->AddJointForceLaws(List);
  return List;
}

void TVXSimpleObject::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  auto* M = dynamic_cast<const TVXSimpleObject*>(Source);
  if (Source == nullptr || Source == this) return;
  TBasicElement::ElAssign(Source, CopyNumber);
  SetChanged(false);
  if (M == nullptr) return;
  TStrings Lines;
  SaveDescription(const_cast<TVXSimpleObject*>(M), Lines);
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  Clear();
  ReadModel(this, Rec);
  if (CopyNumber) {
    for (int32_t Kind : {1, 2, 14, 4, 5, 7, 6, 8}) {
      const int32_t Count = ElementCount(Kind, true);
      for (int32_t i = 0; i < Count; ++i) {
        auto* D = dynamic_cast<TBasicElement*>(ElementByIndex(i, Kind, true));
        auto* From = dynamic_cast<TBasicElement*>(M->ElementByIndex(i, Kind, true));
        if (D == nullptr || From == nullptr) continue;
        D->Number = From->Number;
        auto* DL = dynamic_cast<TBiLinkElement*>(D);
        auto* FL = dynamic_cast<TBiLinkElement*>(From);
        if (DL != nullptr && FL != nullptr) {
          DL->Body1Code = FL->Body1Code;
          DL->Body2Code = FL->Body2Code;
        }
        auto* DA = dynamic_cast<TAFrc*>(D);
        auto* FA = dynamic_cast<TAFrc*>(From);
        if (DA != nullptr && FA != nullptr) DA->RefBodyCode = FA->RefBodyCode;
      }
    }
    for (int32_t i = 0; i < Connections.Count() && i < M->Connections.Count(); ++i) {
      auto* D = dynamic_cast<TConnection*>(Connections.Element(i));
      auto* From = dynamic_cast<const TConnection*>(M->Connections.Element(i));
      if (D == nullptr || From == nullptr) continue;
      D->BodyNumber = From->BodyNumber;
      D->ElementNumber = From->ElementNumber;
    }
    // The force laws, paired by position.
    const auto Laws = GetLawHolders();
    const auto SourceLaws = M->GetLawHolders();
    for (size_t i = 0; i < Laws.size() && i < SourceLaws.size(); ++i)
      if (Laws[i].second != nullptr && SourceLaws[i].second != nullptr)
        Laws[i].second->Number = SourceLaws[i].second->Number;
  }
  Shift1Text = M->Shift1Text;
  Shift2Text = M->Shift2Text;
  Rotation = M->Rotation;
  PlaceAxis = M->PlaceAxis;
  PlaceAngle = M->PlaceAngle;
  UpdateLists(true);
}
