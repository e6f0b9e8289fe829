// The hierarchy file: its writers and its reader.
#include <algorithm>
#include <filesystem>

#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "foundation/LangTable.h"
#include "multivariant/ConditionList.h"
#include "multivariant/ModificationWays.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "platform/Text.h"
#include "sim/variables/VariableInfo.h"

namespace {

// A negative indent is raised to 0, as the cast to size_t would turn it into a huge length.
std::string Pad(int32_t Indent) { return std::string(size_t(std::max(Indent, 0)), ' '); }

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

// The reader's messages (language texts).
constexpr int32_t TextNoEnd = 20492;
constexpr int32_t TextWeightsMismatch = 20493;
constexpr int32_t TextNoIndex = 20494;
constexpr int32_t TextEstimationMode = 20495;
constexpr int32_t TextEstimationFunction = 20496;
constexpr int32_t TextBadList = 20497;
constexpr int32_t TextNoLevel = 20498;
constexpr int32_t TextLevelTooHigh = 20499;
constexpr int32_t TextNoRoot = 20500;
constexpr int32_t TextNotWritten = 20501;
constexpr int32_t TextNotRead = 20502;

std::string Says(int32_t Text, const std::vector<std::string>& Args) {
  return FormatText(LoadString(Text), Args);
}

// Returns at least one part: an empty text gives one empty part and "a,,b" gives three. Blanks
// around a comma stay in the parts.
std::vector<std::string> SplitCommas(const std::string& S) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (;;) {
    const size_t P = S.find(',', Start);
    Parts.push_back(S.substr(Start, P == std::string::npos ? std::string::npos : P - Start));
    if (P == std::string::npos) break;
    Start = P + 1;
  }
  return Parts;
}

// An inner quote is doubled, so it's becomes 'it''s'.
std::string SingleQuoted(const std::string& S) {
  std::string R = "'";
  for (char C : S) {
    R += C;
    if (C == '\'') R += '\'';
  }
  return R + "'";
}

}  // namespace

// ---------------------------------------------------------------------------
// Writers

void TnewCriterionVariableList::SaveToText(TStrings& Lines, int32_t Indent) const {
  for (const auto& [Group, Info] : FEntries) {
    Lines.push_back(Pad(Indent) + "with criterionvar;");
    // The family name has to precede the variable's text: ReadCriterionVar files the variable
    // under the group name it has read by the time the grvar block is done.
    Lines.push_back(Pad(Indent + 2) + "familyname=" + Group + ";");
    SaveVariableText(*Info, Lines, Indent + 2);
  }
}

// Nodes are written as a flat sequence of blocks. The tree survives only through the level number
// and the children's names, from which BuildLevels links the nodes again.
void TnewHierarchicalNode::SaveToText(TStrings& Lines, int32_t Indent) const {
  const std::string In = Pad(Indent + 2);
  Lines.push_back(Pad(Indent) + "with node;");
  Lines.push_back(In + "name=" + Quoted(FName) + "; level=" + std::to_string(LevelNumber()) + ";");
  if (!IsLeaf()) {
    std::string Names;
    // No blank follows the comma, because SplitCommas would keep it as part of the next child's
    // name.
    for (size_t i = 0; i < FChildren.size(); ++i) Names += (i ? "," : "") + FChildren[i]->Name();
    Lines.push_back(In + "children=" + Quoted(Names) + ";");
  }
  if (HasRestriction())
    Lines.push_back(In + "excindex=" + std::to_string(FExcIndex) +
                    "; excsubindex=" + std::to_string(FExcSubIndex) + ";");
  if (IsLeaf()) {
    Lines.push_back(
        In + "evaluativemode=" + (FEvaluativeMode == emAutomatic ? "automatic" : "manual") + ";");
    CriterionVariables.SaveToText(Lines, Indent + 2);
  }
}

// Names and weights are two parallel lists matched by position: "A,B" with "0.25,0.75" gives A
// 0.25 and B 0.75. ParseTexts pairs them again.
void TnewBranchWeights::SaveToText(TStrings& Lines, int32_t Indent) const {
  const std::string In = Pad(Indent + 2);
  std::string Names, Weights;
  for (size_t i = 0; i < Entries.size(); ++i) {
    Names += (i ? "," : "") + Entries[i].Name;
    Weights += (i ? "," : "") + HierarchyNumberText(Entries[i].Weight);
  }
  Lines.push_back(Pad(Indent) + "with branch;");
  Lines.push_back(In + "name=" + Quoted(Name) + ";");
  Lines.push_back(In + "names=" + Quoted(Names) + ";");
  Lines.push_back(In + "weights=" + Quoted(Weights) + ";");
}

void TnewCustomScale::SaveToText(TStrings& Lines, int32_t Indent) const {
  const std::string In = Pad(Indent + 2);
  Lines.push_back(Pad(Indent) + "with singlescale;");
  Lines.push_back(In + "functionalname=" + FFunctionalName + ";");
  Lines.push_back(In + "estimationmode=" + std::to_string(FEstimationMode) + ";");
  // Only the settings of the chosen mode are written: a, b and the function for mode 1, the sign
  // change for mode 0 and only when it is set.
  if (FEstimationMode == 1) {
    Lines.push_back(In + "a=" + HierarchyNumberText(FA) + ";");
    Lines.push_back(In + "b=" + HierarchyNumberText(FB) + ";");
    if (FFunction) Lines.push_back(In + "efindex=" + std::to_string(FFunction->Kind) + ";");
  } else if (FEstimationMode == 0 && FChangeSign) {
    Lines.push_back(In + "changesign=true;");
  }
}

void TnewScaleList::SaveToText(TStrings& Lines, int32_t Indent) const {
  Lines.push_back(Pad(Indent) + "with scales;");
  Lines.push_back(Pad(Indent + 2) + "name=" + FName + ";");
  for (const auto& S : FScales) S->SaveToText(Lines, Indent + 2);
  // A single scale gets no branch block; after reading, its weights are those that RebuildWeights
  // made in ReadScale.
  if (FScales.size() > 1) Weights.SaveToText(Lines, Indent + 2);
}

void TnewExpertOpinionAboutCriterion::SaveToText(TStrings& Lines, int32_t Indent) const {
  const std::string In = Pad(Indent + 2);
  Lines.push_back(Pad(Indent) + "with standards;");
  Lines.push_back(In + "name=" + Quoted(CriterionName) + ";");
  // The lists are written only as a usable set, with one weight for each name; otherwise the block
  // holds the name alone. The indices are a list of their own and may differ in length.
  if (StandardNames.empty() || StandardWeights.empty() || StandardIndices.empty() ||
      StandardNames.size() != StandardWeights.size())
    return;
  std::string N, W, I;
  for (size_t i = 0; i < StandardNames.size(); ++i) {
    N += (i ? ", " : "") + SingleQuoted(StandardNames[i]);
    W += (i ? ", " : "") + HierarchyNumberText(StandardWeights[i]);
  }
  for (size_t i = 0; i < StandardIndices.size(); ++i)
    I += (i ? ", " : "") + std::to_string(StandardIndices[i]);
  Lines.push_back(In + "standardnames=[" + N + "];");
  Lines.push_back(In + "standardweights=[" + W + "];");
  Lines.push_back(In + "standardindicies=[" + I + "];");
}

void TnewExpertOpinion::SaveToText(TStrings& Lines, int32_t Indent) const {
  const std::string In = Pad(Indent + 2);
  Lines.push_back(Pad(Indent) + "with expert;");
  Lines.push_back(In + "name=" + Quoted(Name) + ";");
  if (!Position.empty()) Lines.push_back(In + "position=" + Quoted(Position) + ";");
  // Written as day, month and year with dots between them and no leading zeros, the order in which
  // ParseDate takes the text apart.
  Lines.push_back(In + "date=\"" + std::to_string(unsigned(Date.day())) + "." +
                  std::to_string(unsigned(Date.month())) + "." + std::to_string(int(Date.year())) +
                  "\";");
  // The expert's branches must be written before the scale lists: ReadScales takes a branch block
  // that follows its scales as the weights of that list.
  for (const auto& W : BranchWeights) W->SaveToText(Lines, Indent + 2);
  for (const auto& L : ScaleLists)
    if (L->Count() > 0) L->SaveToText(Lines, Indent + 2);
  for (const auto& O : CriterionOpinions)
    if (O->Standards) O->SaveToText(Lines, Indent + 2);
}

void TnewAHPHierarchy::SaveToStrings(TStrings& Lines) const {
  Lines.push_back("with main;");
  for (TnewHierarchicalNode* C : Criteria()) C->SaveToText(Lines, 2);
  for (const auto& E : FExperts) E->SaveToText(Lines, 2);
  // The reader reports success only on reaching this end block, so a file without it counts as cut
  // short.
  Lines.push_back("with end;");
}

void TnewAHPHierarchy::SaveToFile(const std::string& FileName) const {
  TStrings Lines;
  SaveToStrings(Lines);
  if (!StoreLinesCrLf(Lines, FileName)) throw EHierarchyFileError(Says(TextNotWritten, {FileName}));
}

// ---------------------------------------------------------------------------
// Weights from the file's two lists

void TnewBranchWeights::ParseTexts() {
  // If either text is missing, the present Entries stay as they are.
  if (NamesText.empty() || WeightsText.empty()) return;
  const std::vector<std::string> Names = SplitCommas(NamesText);
  const std::vector<std::string> Weights = SplitCommas(WeightsText);
  std::vector<TWeightEntry> Parsed;
  for (size_t i = 0; i < Names.size(); ++i) {
    std::string W;
    // With names "A,B,C" and weights "0.5,0.5", C finds no weight, its text stays empty and the
    // mismatch is thrown. With names "A,B" and weights "0.5,0.3,0.2", B is handed the text
    // "0.3,0.2", so surplus weights are not dropped unnoticed.
    if (i + 1 < Names.size()) {
      if (i < Weights.size()) W = Weights[i];
    } else {
      // The last name takes the rest of the weights text.
      for (size_t k = i; k < Weights.size(); ++k) W += (k > i ? "," : "") + Weights[k];
    }
    int32_t Err = 0;
    const std::string T = TrimText(W);
    const double X = ReadFloat(T, Err);
    if (T.empty() || Err != 0)
      throw EHierarchyFileError(Says(TextWeightsMismatch, {WeightsText, NamesText}));
    Parsed.push_back({FirstCharacters(Names[i], 255), X});
  }
  // Entries are replaced only after every pair has been read, so a mismatch leaves the old ones
  // untouched.
  Entries = std::move(Parsed);
}

// ---------------------------------------------------------------------------
// Reader

namespace {

// Blocks have no closing statement of their own: each ends where a block begins that it cannot
// contain. A block reader therefore always reads one statement too far and must hand that
// statement's code on. ReadMain, ReadNode, ReadCriterionVar and ReadExpert return it; the readers
// nested in an expert return true and leave it in Pending.
class TAhpReader {
 public:
  TAhpReader(TnewAHPHierarchy& H, const std::string& FileName, TReadUtilRec& R,
             std::vector<TnewHierarchicalNode*>& Read)
      : H(H), FileName(FileName), R(R), Read(Read) {}

  // Reads the blocks; false after a statement error (shown).
  bool Run() {
    std::string K, V;
    int32_t Code = Next(K, V);
    if (Code == 0) return Stop(7);
    // Nothing is read in this loop itself, because each reader returns the code of the block that
    // ended it. A block that belongs inside another, such as a branch at this level, stops the
    // reading.
    while (Code > 0) {
      if (Code == bkMain)
        Code = ReadMain();
      else if (Code == bkNode)
        Code = ReadNode();
      else if (Code == bkExpert)
        Code = ReadExpert();
      else if (Code == bkEnd)
        return true;
      else
        return Stop(8);
    }
    return false;
  }

  // The file's name and line come from the reading's file scope.
  [[noreturn]] void Fail(const std::string& What) const {
    // The line must be set before AtReadPlace builds the text, as the message takes its place from
    // the scope.
    if (TReadFileScope* S = CurrentReadFileScope()) S->Line = R.LineIndex + 1;
    throw EHierarchyFileError(AtReadPlace(What + " (" + TrimText(R.CurrentLine) + ")"));
  }

 private:
  TnewAHPHierarchy& H;
  const std::string& FileName;
  TReadUtilRec& R;
  std::vector<TnewHierarchicalNode*>& Read;
  const int32_t bkMain = BlockKeywordCode("main"), bkNode = BlockKeywordCode("node"),
                bkExpert = BlockKeywordCode("expert"), bkBranch = BlockKeywordCode("branch"),
                bkScales = BlockKeywordCode("scales"),
                bkSingleScale = BlockKeywordCode("singlescale"),
                bkStandards = BlockKeywordCode("standards"),
                bkCriterionVar = BlockKeywordCode("criterionvar"),
                bkGrVar = BlockKeywordCode("grvar");

  // Returns false so that callers can pass the failure straight on, or follow it with -1 where a
  // code is due. Unlike Fail it ends only the reading: LoadFromFile still builds a hierarchy from
  // the nodes read so far.
  bool Stop(int32_t Code) {
    StopAtStatement(R, Code);
    return false;
  }
  // The next statement: its block code (> 0), 0 for a key statement (Key and
  // Value set), -1 when the reading stops.
  int32_t Next(std::string& Key, std::string& Value) {
    std::string S;
    ReadStatement(R, S);
    if (R.ErrorFlag != 0) return -1;
    S = TrimText(S);
    // The word "with" is matched exactly as written, while the keyword after it goes through
    // LowerNoBlanks before its code is looked up.
    if (S.starts_with("with ")) {
      R.LastStatement = S;
      std::string Keyword = S.substr(5);
      LowerNoBlanks(Keyword);
      const int32_t Code = BlockKeywordCode(Keyword);
      // An unknown keyword has code 0, which would pass for a key statement here, so it is turned
      // into a stop and -1.
      if (Code == 0) return Stop(8), -1;
      return Code;
    }
    SplitStatement(S, Key, Value, R);
    if (R.ErrorFlag != 0) return ShowLineError(R), -1;
    return 0;
  }
  static std::string Unq(const std::string& V) {
    std::string S;
    Unquote(V, S);
    return S;
  }
  // An integer or real value; a bad text stops the reading (code 1).
  bool Int(const std::string& V, int32_t& N) {
    int32_t Err = 0;
    N = ReadInt(V, Err);
    // Stop runs only when the text was bad, and its false then becomes the result. N has been
    // overwritten by then, so callers must not use it after a failure.
    return Err == 0 || Stop(1);
  }
  bool Real(const std::string& V, double& X) {
    int32_t Err = 0;
    X = ReadFloat(V, Err);
    return Err == 0 || Stop(1);
  }

  int32_t ReadMain() {
    std::string K, V;
    for (;;) {
      const int32_t Code = Next(K, V);
      if (Code != 0) return Code;
      if (K != "name") return Stop(7), -1;
      H.Name = Unq(V);
    }
  }

  int32_t ReadNode() {
    auto* Node = new TnewHierarchicalNode(&H, nullptr);
    // The node has no level yet and so no owner. Listing it at once lets the guard in LoadFromFile
    // delete it if the reading throws.
    Read.push_back(Node);
    std::string K, V;
    for (;;) {
      // ReadCriterionVar returns the code that ended it, which may be the next criterionvar block;
      // a node with three variables passes through the inner loop three times before its code is
      // looked at again.
      int32_t Code = Next(K, V);
      while (Code == bkCriterionVar) Code = ReadCriterionVar(*Node);
      if (Code != 0) return Code;
      int32_t N = 0;
      if (K == "name") {
        if (!Node->SetName(Unq(V))) return Stop(1), -1;
      } else if (K == "level") {
        if (!Int(V, N)) return -1;
        // The level is only noted here, like the children's names below, since a node may name
        // children that stand later in the file. BuildLevels resolves both once all nodes are
        // known.
        Node->ReadLevel = N;
      } else if (K == "children") {
        Node->ChildrenText = Unq(V);
      } else if (K == "evaluativemode") {
        // Any word other than "automatic" is read as manual.
        Node->SetEvaluativeMode(V == "automatic" ? emAutomatic : emManual);
      } else if (K == "excindex" || K == "excsubindex") {
        if (!Int(V, N)) return -1;
        // -1 marks no restriction; no other negative number is an index.
        if (N < -1) Fail(Says(TextNoIndex, {K, V}));
        if (K == "excindex")
          Node->SetExcIndex(N);
        else
          Node->SetExcSubIndex(N);
      } else {
        return Stop(7), -1;
      }
    }
  }

  int32_t ReadCriterionVar(TnewHierarchicalNode& Node) {
    std::string Group, K, V;
    for (;;) {
      const int32_t Code = Next(K, V);
      if (Code < 0) return Code;
      if (Code == 0) {
        if (K != "familyname") return Stop(7), -1;
        Group = V;
      } else if (Code == bkGrVar) {
        TVariableInfo Info;
        std::string Statement;
        const int32_t After = Info.ReadFromText(Statement, R);
        // The error flag is tested before the variable is stored, so one that was read only in
        // part does not reach the node.
        if (R.ErrorFlag != 0) return ShowLineError(R), -1;
        Node.CriterionVariables.SetVariable(Group, Info);
        return After;
      } else if (Code == bkEnd) {
        // An end block before any variable is passed up unchanged, and the node gets no entry for
        // this group.
        return bkEnd;
      } else {
        return Stop(8), -1;
      }
    }
  }

  int32_t ReadExpert() {
    TnewExpertOpinion& E = *H.Experts(0);
    std::string K, V;
    int32_t Code = Next(K, V);
    for (;;) {
      if (Code < 0) return Code;
      if (Code == bkBranch) {
        E.BranchWeights.push_back(std::make_unique<TnewBranchWeights>(&E));
        if (!ReadBranch(*E.BranchWeights.back(), K, V)) return -1;
        // The nested reader has already read the statement that ended it, so the code comes from
        // Pending. Calling Next here would skip that block.
        Code = TakePending();
        continue;
      }
      if (Code == bkScales) {
        E.ScaleLists.push_back(std::make_unique<TnewScaleList>(&E));
        if (!ReadScales(*E.ScaleLists.back(), K, V)) return -1;
        Code = TakePending();
        continue;
      }
      if (Code == bkStandards) {
        // The opinion is added under an empty name and gets its real one from the block's name
        // statement.
        if (!ReadStandards(*E.AddCriterionOpinion(""), K, V)) return -1;
        Code = TakePending();
        continue;
      }
      if (Code > 0) return Code;
      if (K == "name")
        E.Name = Unq(V);
      else if (K == "position")
        E.Position = Unq(V);
      else if (K == "date")
        E.Date = ParseDate(Unq(V));
      else
        return Stop(7), -1;
      Code = Next(K, V);
    }
  }

  // The nested readers leave the statement that ended them in Pending.
  int32_t Pending = 0;

  // Serves both an expert's branches and the weights of a scale list. The two texts are kept raw
  // until the block ends, so names and weights may come in either order.
  bool ReadBranch(TnewBranchWeights& W, std::string& K, std::string& V) {
    for (;;) {
      const int32_t Code = Next(K, V);
      if (Code < 0) return false;
      if (Code > 0) {
        try {
          W.ParseTexts();
        } catch (const EHierarchyFileError& X) {
          // ParseTexts knows only the two texts; Fail throws its message again with the file and
          // line added.
          Fail(X.what());
        }
        return Resume(Code);
      }
      if (K == "name")
        W.Name = Unq(V);
      else if (K == "names")
        W.NamesText = Unq(V);
      else if (K == "weights")
        W.WeightsText = Unq(V);
      else
        return Stop(7);
    }
  }

  bool ReadScales(TnewScaleList& L, std::string& K, std::string& V) {
    for (;;) {
      int32_t Code = Next(K, V);
      // Takes a run of nested blocks without reading in between: two scales and a branch make
      // three turns. Key statements of the scales block must stand before its first nested block,
      // as later ones would be read as that block's own.
      for (;;) {
        if (Code == bkSingleScale) {
          if (!ReadScale(L, K, V)) return false;
        } else if (Code == bkBranch) {
          if (!ReadBranch(L.Weights, K, V)) return false;
        } else {
          break;
        }
        Code = TakePending();
      }
      if (Code < 0) return false;
      if (Code > 0) return Resume(Code);
      if (K != "name") return Stop(7);
      // The name is taken without unquoting, just as the writer puts it out without quotes.
      L.SetName(V);
    }
  }

  bool ReadScale(TnewScaleList& L, std::string& K, std::string& V) {
    TnewCustomScale* S = L.AddNamedScale("");
    for (;;) {
      const int32_t Code = Next(K, V);
      if (Code < 0) return false;
      if (Code > 0) return Resume(Code);
      int32_t N = 0;
      double X = 0;
      if (K == "functionalname") {
        S->SetFunctionalName(V);
        // The scale was added under an empty name, so the weights are rebuilt once it has its
        // functional name. A branch block after the scales then replaces these entries with the
        // file's weights.
        L.RebuildWeights();
      } else if (K == "estimationmode") {
        if (!Int(V, N)) return false;
        // The range is tested before the cast to uint8_t, which would turn 256 into 0 and let it
        // pass as a valid mode.
        if (N != 0 && N != 1) Fail(Says(TextEstimationMode, {V}));
        S->SetEstimationMode(uint8_t(N));
      } else if (K == "changesign") {
        S->SetChangeSign(V == "true");
      } else if (K == "a" || K == "b") {
        if (!Real(V, X)) return false;
        if (K == "a")
          S->SetA(X);
        else
          S->SetB(X);
      } else if (K == "efindex") {
        int32_t Err = 0;
        N = ReadInt(V, Err);
        // The number must lie in 1 to 9 before it reaches CreateEstimationFunction. An empty text
        // is tested for separately and refused as well.
        if (Err != 0 || TrimText(V).empty() || N < 1 || N > 9)
          Fail(Says(TextEstimationFunction, {V}));
        S->SetEstimationFunction(CreateEstimationFunction(N));
      } else {
        return Stop(7);
      }
    }
  }

  // A bracketed list of strings, numbers or integers.
  template <typename F>
  void ReadList(const std::string& Text, F&& Item) {
    try {
      TListTokens T(Text);
      T.Expect('[');
      T.Next();
      // Item returns false on a token of the wrong kind; that ends the list quietly and keeps the
      // items before it. A comma right before the closing bracket is accepted, so "[1, 2,]" gives
      // two items.
      while (!T.IsSymbol(']') && T.Current().Kind != TListToken::tkEnd) {
        if (!Item(T)) break;
        T.Next();
        if (T.IsSymbol(']')) break;
        T.Expect(',');
        T.Next();
      }
    } catch (const std::exception& X) {
      Fail(Says(TextBadList, {Text, X.what()}));
    }
  }

  bool ReadStandards(TnewExpertOpinionAboutCriterion& O, std::string& K, std::string& V) {
    for (;;) {
      const int32_t Code = Next(K, V);
      if (Code < 0) return false;
      if (Code > 0) {
        // The standards are applied only when the block ends, because the three lists may come in
        // any order and have to be complete.
        O.ApplyStandards();
        return Resume(Code);
      }
      if (K == "name") {
        O.CriterionName = Unq(V);
      } else if (K == "standardnames") {
        // Each list is emptied first, so a key that comes twice replaces the earlier list instead
        // of extending it.
        O.StandardNames.clear();
        ReadList(V, [&](TListTokens& T) {
          if (T.Current().Kind != TListToken::tkString) return false;
          O.StandardNames.push_back(T.Current().Text);
          return true;
        });
      } else if (K == "standardweights") {
        O.StandardWeights.clear();
        ReadList(V, [&](TListTokens& T) {
          if (!T.IsNumber()) return false;
          O.StandardWeights.push_back(float(T.AsNumber()));
          return true;
        });
      } else if (K == "standardindicies") {
        O.StandardIndices.clear();
        ReadList(V, [&](TListTokens& T) {
          if (T.Current().Kind != TListToken::tkInteger) return false;
          O.StandardIndices.push_back(T.AsInteger());
          return true;
        });
      } else {
        return Stop(7);
      }
    }
  }

  // Leaves the code of the block that ended a nested reader for its caller; true means that the
  // block was read to its end without an error.
  bool Resume(int32_t Code) {
    Pending = Code;
    return true;
  }
  int32_t TakePending() {
    const int32_t C = Pending;
    // Reset so that a code is handed on only once.
    Pending = 0;
    return C;
  }

  // Bad input does not stop the reading: a text that is not three numbers with dots between them,
  // or that names no real day, such as day 31 of month 2, gives today's date.
  static std::chrono::year_month_day ParseDate(const std::string& Text) {
    const std::string S = TrimText(Text);
    const size_t P1 = S.find('.');
    // Without a first dot the second search is left out, as P1 + 1 would wrap round to 0 and
    // search from the start.
    const size_t P2 = P1 == std::string::npos ? P1 : S.find('.', P1 + 1);
    const auto Now = std::chrono::year_month_day(
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    if (P2 == std::string::npos) return Now;
    int32_t D = 0, M = 0, Y = 0;
    auto Num = [](const std::string& T, int32_t& N) {
      // Digits only and at most eight of them, so std::stoi can neither throw nor overflow. A
      // third dot falls into the year's part and makes it fail here.
      return !T.empty() &&
             std::all_of(T.begin(), T.end(), [](char C) { return C >= '0' && C <= '9'; }) &&
             T.size() < 9 && (N = std::stoi(T), true);
    };
    if (!Num(S.substr(0, P1), D) || !Num(S.substr(P1 + 1, P2 - P1 - 1), M) ||
        !Num(S.substr(P2 + 1), Y))
      return Now;
    const std::chrono::year_month_day Date{std::chrono::year(Y), std::chrono::month(unsigned(M)),
                                           std::chrono::day(unsigned(D))};
    return Date.ok() ? Date : Now;
  }
};

}  // namespace

// Turns the flat list of nodes into the tree in a fixed order: check all levels, create them,
// place the nodes, link children by name, take the root. Linking must follow placing, because the
// name map is built from the criteria in the levels.
void TnewAHPHierarchy::BuildLevels(std::vector<TnewHierarchicalNode*>& Read) {
  int32_t Highest = 0;
  for (const TnewHierarchicalNode* C : Read) {
    // A negative level means that none was read. The test must come before the cast to size_t
    // below, which would make it a huge number. With three criteria read, level 3 still passes and
    // level 4 throws.
    if (C->ReadLevel < 0) throw EHierarchyFileError(Says(TextNoLevel, {C->Name()}));
    // Every level is created up to the highest one: a file cannot ask for
    // more levels below the goal than it has criteria.
    if (size_t(C->ReadLevel) > Read.size())
      throw EHierarchyFileError(Says(TextLevelTooHigh, {std::to_string(C->ReadLevel), C->Name(),
                                                        std::to_string(Read.size())}));
    Highest = std::max(Highest, C->ReadLevel);
  }
  while (LevelCount() <= Highest) AddLevel();
  // From here on the nodes belong to their levels, and the guard in LoadFromFile, which deletes
  // only nodes without a level, leaves them alone.
  for (TnewHierarchicalNode* C : Read) C->SetLevel(Levels(C->ReadLevel));
  // Children by name, looked up once per name in a map that holds the first
  // criterion of each name, level by level (as FindCriterion finds it).
  const auto ByName = CriteriaByName();
  for (const auto& L : FLevels)
    for (TnewHierarchicalNode* C : L->FCriteria) {
      if (C->ChildrenText.empty()) continue;
      // A name that matches no criterion is passed over without a message. Both sides are compared
      // through FoldCase.
      for (const std::string& N : SplitCommas(C->ChildrenText))
        if (const auto It = ByName.find(FoldCase(N)); It != ByName.end()) C->Link(It->second);
      C->ChildrenText.clear();
    }
  if (FLevels[0]->Count() == 0) throw EHierarchyFileError(LoadString(TextNoRoot));
  // The first criterion on level 0 becomes the root, the node from which the evaluation starts.
  FRoot = FLevels[0]->Items(0);
}

void TnewAHPHierarchy::AfterLoad(std::vector<TnewHierarchicalNode*>& Read) {
  BuildLevels(Read);
  // The opinions are matched to the criteria only now, when the tree is built and linked.
  SyncExpertOpinions();
  Read.clear();
}

// Swaps instead of copying, so the old contents end up in Other and go when it is destroyed. The
// groups and the template are not swapped, since LoadFromFile copied them from this hierarchy.
void TnewAHPHierarchy::TakeContents(TnewAHPHierarchy& Other) {
  std::swap(FLevels, Other.FLevels);
  std::swap(FExperts, Other.FExperts);
  std::swap(FRoot, Other.FRoot);
  std::swap(Name, Other.Name);
  std::swap(NextCriterionNumber, Other.NextCriterionNumber);
  // Every part knows its hierarchy: point both sets at their new owner.
  for (TnewAHPHierarchy* H : {this, &Other}) {
    for (auto& L : H->FLevels) {
      L->FHierarchy = H;
      // The callback holds a pointer to its hierarchy and must be made anew; the swapped one would
      // still call the temporary hierarchy after its end.
      L->OnChange = [H] { H->LevelChanged(); };
      for (TnewHierarchicalNode* C : L->FCriteria) C->FHierarchy = H;
    }
    for (auto& E : H->FExperts) {
      E->FHierarchy = H;
      for (auto& O : E->CriterionOpinions) O->FHierarchy = H;
    }
  }
}

// Returns true only for a file read to its proper end. On false the hierarchy has still been
// replaced by the part that could be read; when an exception is thrown before TakeContents, it is
// unchanged.
bool TnewAHPHierarchy::LoadFromFile(const std::string& FileName) {
  TStrings Lines;
  if (!LoadTextFile(FileName, &Lines)) {
    const std::string Why = FileReadProblem(FileName);
    throw EHierarchyFileError(Says(92024, {FileName, Why.empty() ? LoadString(TextNotRead) : Why}));
  }
  // The file is read into a hierarchy of its own with this one's groups, and
  // taken over only when its structure could be built.
  TnewAHPHierarchy Loaded;
  Loaded.GroupNames = GroupNames;
  Loaded.FGroupSizes = FGroupSizes;
  Loaded.Template = Template;
  Loaded.ClearLevels();
  std::vector<TnewHierarchicalNode*> Read;
  // Deletes nodes that never got a level, on any way out. It is declared after Loaded and Read and
  // so is destroyed before them, while the list and the placed nodes still exist.
  struct TDropUnplaced {
    std::vector<TnewHierarchicalNode*>& Nodes;
    ~TDropUnplaced() {
      for (TnewHierarchicalNode* C : Nodes)
        if (C->Level() == nullptr) delete C;
    }
  } Guard{Read};
  // The messages of the reading name the file and the line.
  TReadFileScope Scope(FileName);
  TReadUtilRec R;
  TAhpReader Reader(Loaded, FileName, R, Read);
  bool Whole = false;
  if (!Lines.empty()) {
    LoadReadUtilRec(R, Lines);
    Whole = Reader.Run();
  }
  // A file cut short (or empty) ends at the end the scanner makes up when
  // its lines run out: not read whole, though every statement was good.
  if (Whole && !ReadStoppedAtLastEnd(Lines, R)) Whole = false;
  // An error flag means that a message about the statement was already shown; only a reading that
  // ended without one needs this message, placed at the last line.
  if (!Whole && R.ErrorFlag == 0) {
    Scope.Line = int32_t(Lines.size());
    LoggedMessageDlg(AtReadPlace(LoadString(TextNoEnd)), mtError, TMsgDlgButtons{mbOK});
  }
  if (!Whole) {
    // A criterion whose block was cut off before its level was read is
    // dropped with the rest of the file.
    std::erase_if(Read, [](TnewHierarchicalNode* C) {
      // This applies to a file cut short only: in a whole file, a criterion without a level makes
      // BuildLevels throw. A deleted node leaves the list in the same step, so the guard cannot
      // delete it again.
      if (C->ReadLevel >= 0) return false;
      delete C;
      return true;
    });
  }
  try {
    Loaded.AfterLoad(Read);
  } catch (const EHierarchyFileError& X) {
    throw EHierarchyFileError(Says(92024, {FileName, X.what()}));
  }
  // The first change to this hierarchy. Everything that can refuse the file's structure has to run
  // before it.
  TakeContents(Loaded);
  FNeedsEvaluation = true;
  // Cleared after the takeover, as the contents now come from the file; the results still have to
  // be evaluated, hence the flag above.
  SetModified(false);
  // A hierarchy cut short is kept aside before it is written again.
  if (Whole)
    MarkReadWhole(FileName);
  else
    MarkReadIncomplete(FileName);
  return Whole;
}
