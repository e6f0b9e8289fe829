/*
 * Opens, saves and checks a project folder, and keeps its results in step with the condition
 * template. Opening reads the template and then multi.mvc, whose sections build families, levels
 * and parameters and switch nodes of the experiment trees. From these come the experiment tables
 * and result trees, and the progress is reloaded last because it needs them. Each family's
 * ConditionLinks run parallel to Template.Conditions, kept so by callbacks. ProjectFilesDamaged is
 * set while a project is being read and is cleared when all of it was read whole.
 */
#include "multivariant/MultiVariantProject.h"

#include <unistd.h>

#include <QLocalServer>
#include <QProcess>
#include <QTimer>

#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "foundation/LangTable.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// Compared with the results of BlockKeywordCode, so the numbers must agree with the ones it gives
// these section names.
constexpr int32_t bkMain = 18;
constexpr int32_t bkExpNodeMultiVariantProject = 40;
constexpr int32_t bkFamily = 41;
constexpr int32_t bkLevel = 42;
constexpr int32_t bkIdentifier = 43;

constexpr int32_t TextCheckFailed = 20001;
constexpr int32_t TextNoFamily = 20002;
constexpr int32_t TextNoLevel = 20003;
constexpr int32_t TextNoParameter = 20004;
constexpr int32_t TextNoValues = 20005;
constexpr int32_t TextUnboundCondition = 20006;
constexpr int32_t TextNothingComputed = 20008;
constexpr int32_t TextNoParameterFile = 20114;
constexpr int32_t TextCountsDiffer = 20115;
constexpr int32_t TextNoVariables = 20394;
constexpr int32_t TextTemplateChanged = 20396;
constexpr int32_t TextFolderProbe = 20398;
constexpr int32_t TextNoHierarchy = 20418;
constexpr int32_t TextOneLevelMultiVariantProject = 20435;
constexpr int32_t TextFolderRefused = 90561;
constexpr int32_t TextProgressNotRead = 91600;
constexpr int32_t TextUnrecordedRemoved = 91604;

// A missing or irregular file on either side counts as different, so ApplyTemplateChanges treats a
// project without multi.mvt as changed. The comparison is binary: line ends count.
bool SameFileContents(const fs::path& A, const fs::path& B) {
  std::error_code Ec;
  if (!fs::is_regular_file(A, Ec) || !fs::is_regular_file(B, Ec)) return false;
  std::ifstream FA(A, std::ios::binary), FB(B, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(FA), {}) ==
         std::string(std::istreambuf_iterator<char>(FB), {});
}

// Reads key statements up to the next block opening (left in S); false
// after an error (shown).
template <class F>
bool ReadKeys(TReadUtilRec& R, std::string& S, F&& Take) {
  for (;;) {
    ReadStatement(R, S);
    if (R.ErrorFlag != 0) return false;
    S = TrimText(S);
    // The opening is left unconsumed, so the caller's loop handles it without reading another
    // statement.
    if (S.starts_with("with ")) return true;
    R.LastStatement = S;
    std::string Key, Value;
    SplitStatement(S, Key, Value, R);
    if (R.ErrorFlag != 0) {
      ShowLineError(R);
      return false;
    }
    int32_t Code = 0;
    // Take answers 0 for an accepted key, else the code handed to StopAtStatement. The list
    // parsers throw on malformed text, which is turned into code 1 here so that it stops at the
    // statement like any other bad value.
    try {
      Code = Take(Key, Value);
    } catch (const std::exception&) {
      Code = 1;
    }
    if (Code != 0) {
      StopAtStatement(R, Code);
      return false;
    }
  }
}

}  // namespace

namespace {
TProjectHierarchyFactory& HierarchyFactory() {
  // Built at the first call, so a factory can be set even from the static initialisation of
  // another source file.
  static TProjectHierarchyFactory F;
  return F;
}
}  // namespace

void SetProjectHierarchyFactory(TProjectHierarchyFactory Factory) {
  HierarchyFactory() = std::move(Factory);
}

// Null when no factory is set, which is why the callers here test Hierarchy before using it.
std::unique_ptr<TProjectHierarchy> NewProjectHierarchy() {
  return HierarchyFactory() ? HierarchyFactory()() : nullptr;
}

// The callbacks capture this, so the object must keep its address for as long as Template can call
// them.
TMultiVariantCalculation::TMultiVariantCalculation() {
  Template.SetItemKind(0);
  Template.Conditions.OnAdd = [this](TCustomConditionItem*) { ConditionAdded(); };
  Template.Conditions.OnDelete = [this](int32_t I) { ConditionDeleted(I); };
  Hierarchy = NewProjectHierarchy();
  if (Hierarchy) Hierarchy->Attach(this);
}

// Names and sizes are parallel and in family order, so group i is family i. After a change to the
// families the groups have to be set again.
void TMultiVariantCalculation::SetupHierarchyGroups() {
  if (!Hierarchy) return;
  std::vector<std::string> Names;
  std::vector<int32_t> Sizes;
  for (const auto& F : FamilyList) {
    Names.push_back(F->Name);
    Sizes.push_back(F->ExperimentCount());
  }
  Hierarchy->SetGroups(Names, Sizes, &Template);
}

TMultiVariantCalculation::~TMultiVariantCalculation() {
  // A job of a project that goes has nobody to record it.
  if (ServerProcess && ServerProcess->state() != QProcess::NotRunning) {
    // Disconnected before the kill, since otherwise the end of the process could call back into an
    // object that is being destroyed. The wait lasts at most five seconds.
    QObject::disconnect(ServerProcess.get(), nullptr, nullptr, nullptr);
    ServerProcess->kill();
    ServerProcess->waitForFinished(5000);
  }
  if (Running) SetRunning(false);
  if (ActiveFinishConditions) ActiveFinishConditions = nullptr;
}

// The new entry goes to the end, which matches the condition indices as long as conditions are
// appended too.
void TMultiVariantCalculation::ConditionAdded() {
  for (auto& F : FamilyList) F->ConditionLinks.emplace_back();
}

void TMultiVariantCalculation::ConditionDeleted(int32_t Index) {
  // A family whose list is shorter than the template's is left alone instead of being erased past
  // its end.
  for (auto& F : FamilyList)
    if (Index >= 0 && size_t(Index) < F->ConditionLinks.size())
      F->ConditionLinks.erase(F->ConditionLinks.begin() + Index);
}

const TVariableList* TMultiVariantCalculation::GetFamilyVariables(int32_t I) const {
  return I >= 0 && I < FamilyCount() ? &Families(I).Variables : nullptr;
}

// Empty when the family index is out of range, the experiment has no result node or the node has
// no name. Whether the file exists is not checked.
std::string TMultiVariantCalculation::GetExperimentResultFile(int32_t I, int32_t J, int32_t K) {
  if (I < 0 || I >= FamilyCount()) return "";
  TResultNode* N = Families(I).ExperimentResultNode(J, K);
  if (!N || N->ResultName.empty()) return "";
  return (Families(I).FolderPath() / (N->ResultName + ".tgr")).string();
}

std::string TMultiVariantCalculation::GetExperimentCaption(int32_t I, int32_t J) const {
  return I >= 0 && I < FamilyCount() ? Families(I).ExperimentCaption(J) : "";
}

void TMultiVariantCalculation::SetProjectFolder(const fs::path& Folder) {
  std::string S = TrimText(Folder.string());
  // The length test keeps the root folder "/" as it is.
  if (S.size() > 1 && S.back() == '/') S.pop_back();
  // The runs start in the family folders: a relative folder would name
  // another one there.
  std::error_code Ec;
  if (!S.empty() && fs::path(S).is_relative()) {
    const fs::path A = fs::absolute(S, Ec);
    if (!Ec) S = A.lexically_normal().string();
    // Normalising can bring a final slash back: "." in the folder /data becomes "/data/", which is
    // cut to "/data". If the absolute path cannot be formed, the relative one stays.
    if (S.size() > 1 && S.back() == '/') S.pop_back();
  }
  ProjectFolder = S;
  Protocol.SetFileName(ProjectFolder / "protocol.mvc");
  // Loaded as part of the folder change, so ProgressDamage, which OpenProject tests right
  // afterwards, belongs to the new folder.
  LoadProgress();
}

// The list owns the family. The returned pointer survives further additions, because the vector
// moves its unique_ptrs and not the families, and ends with DeleteFamily or ClearProject.
TFamily* TMultiVariantCalculation::AddFamily() {
  FamilyList.push_back(std::make_unique<TFamily>(this));
  // One list of bound identifiers per condition of the template.
  FamilyList.back()->ConditionLinks.resize(size_t(Template.Conditions.Count()));
  return FamilyList.back().get();
}

int32_t TMultiVariantCalculation::IndexOfFamily(const TFamily* F) const {
  for (size_t i = 0; i < FamilyList.size(); ++i)
    if (FamilyList[i].get() == F) return int32_t(i);
  return -1;
}

TFamily* TMultiVariantCalculation::FindFamilyByName(const std::string& Name) const {
  for (const auto& F : FamilyList)
    if (SameText(F->Name, Name)) return F.get();
  return nullptr;
}

void TMultiVariantCalculation::DeleteFamily(TFamily* F) {
  const int32_t I = IndexOfFamily(F);
  // A family that is not in this project, null included, changes nothing.
  if (I < 0) return;
  // Done while the family still exists, because its entries are found by its name.
  RemoveFamilyProgress(F->Name);
  // The current pointers are dropped before the erase destroys what they point to.
  if (CurrentFamily == F) {
    CurrentFamily = nullptr;
    CurrentExperiment = nullptr;
  }
  FamilyList.erase(FamilyList.begin() + I);
  SetModified(true);
}

void TMultiVariantCalculation::SetModified(bool Flag) {
  Modified = Flag;
  if (Observer) Observer->ModifiedChanged(Flag);
}

// The hierarchy is cleared first, as SetupHierarchyGroups hands it the address of Template.
// Folder, protocol and progress are not touched.
void TMultiVariantCalculation::ClearProject() {
  if (Hierarchy) Hierarchy->Clear();
  Template.Clear();
  FamilyList.clear();
  CurrentFamily = nullptr;
  CurrentExperiment = nullptr;
}

void TMultiVariantCalculation::WriteMainSection(TStrings& Lines) const {
  Lines.push_back("with main;");
  // Two statements on one line; the reader goes by statements and not by lines.
  Lines.push_back(std::string("  savexva=") + (SaveXva ? "true;" : "false;") +
                  " steadystart=" + (SteadyStart ? "true;" : "false;"));
  for (const auto& F : FamilyList) F->WriteTo(Lines, 0);
  Lines.push_back("with end;");
}

// S runs one statement ahead: it holds the opening of the section to handle, and ReadKeys leaves
// the next opening in it. Fam, Lev and Par are the latest of their kind, and a section attaches to
// them, so the order in the file decides what belongs where. After an error nothing is rolled
// back: the families read so far stay.
bool TMultiVariantCalculation::ReadProjectFile(const fs::path& File) {
  TStrings Lines;
  if (!LoadTextFile(File, &Lines)) {
    AddLogLine(FileReadProblem(File));
    return false;
  }
  if (!CheckTextBytes(File)) return false;
  const TReadFileScope Reading(File);
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  // The families whose experiment tree already exists, so that it is built once per family.
  std::set<TFamily*> Built;
  TDistinctSections Sections;
  TFamily* Fam = nullptr;
  TFamilyLevel* Lev = nullptr;
  TVariableParameter* Par = nullptr;
  TmvcCustomNode* Node = nullptr;
  bool Ok = true;
  std::string S;
  ReadStatement(R, S);
  S = TrimText(S);
  for (;;) {
    if (R.ErrorFlag != 0) {
      Ok = false;
      break;
    }
    R.LastStatement = S;
    if (!S.starts_with("with ")) {
      // In this function 8 stands for a section that is unknown or out of place, 7 for an unknown
      // key and 1 for a value that cannot be taken.
      StopAtStatement(R, 8);
      Ok = false;
      break;
    }
    std::string Keyword = S.substr(5);
    LowerNoBlanks(Keyword);
    const int32_t Code = BlockKeywordCode(Keyword);
    if (Code == bkEnd) break;
    // Line and opening are noted now because ReadKeys moves on to the next section, and a refused
    // claim has to point at this one.
    const int32_t Line = ReadLineNow();
    const std::string Opening = S;
    // What the section stands for (its identity, and its key as quoted),
    // claimed once it is read: a second section of one thing is refused.
    std::vector<std::pair<std::string, std::string>> Claims;
    bool Read = true;
    switch (Code) {
      case bkMain:
        Read = ReadKeys(R, S, [&](const std::string& K, const std::string& V) {
          // Any value other than "true" switches the flag off. The key useahp is accepted without
          // effect.
          if (K == "savexva")
            SaveXva = V == "true";
          else if (K == "steadystart")
            SteadyStart = V == "true";
          else if (K != "useahp")
            return 7;
          return 0;
        });
        Claims.push_back({"main", Opening});
        break;
      case bkFamily:
        Fam = AddFamily();
        // Without the reset, an identifier placed before the new family's first level would be
        // added to a level of the family before it.
        Lev = nullptr;
        Read = ReadKeys(R, S, [&](const std::string& K, const std::string& V) {
          if (K == "name") {
            Fam->Name = UnquotedValue(V);
          } else if (K == "vxtask") {
            if (!Fam->SetFolder(UnquotedValue(V))) {
              LoggedMessageDlg(FormatText(LoadString(TextFolderRefused), {UnquotedValue(V)}),
                               mtError, TMsgDlgButtons{mbOK});
              return 1;
            }
          } else if (K == "postedfile") {
            Fam->PostedFiles.push_back(TrimText(V));
          } else if (K == "names") {
            Fam->ParseNames(V);
          } else {
            return 7;
          }
          return 0;
        });
        // Two families of one name or of one folder would share their
        // results and their entries of progress.xml.
        Claims.push_back(
            {"family name " + FoldCase(Fam->Name), Opening + " name=\"" + Fam->Name + "\";"});
        if (!Fam->FolderName.empty())
          Claims.push_back({"family folder " + Fam->FolderName,
                            Opening + " vxtask=\"" + Fam->FolderName + "\";"});
        break;
      case bkLevel:
        // A level needs a family before it, and an AddLevel that gives none is reported in the
        // same way.
        if (!Fam || !(Lev = Fam->AddLevel())) {
          StopAtStatement(R, 8);
          Read = false;
          break;
        }
        Read = ReadKeys(R, S, [&](const std::string& K, const std::string& V) {
          if (K != "name") return 7;
          Lev->Name = UnquotedValue(V);
          return 0;
        });
        // The number of families so far is part of the identity, so two families may use the same
        // level name, but one family may not use it twice.
        Claims.push_back({"level " + std::to_string(FamilyList.size()) + " " + FoldCase(Lev->Name),
                          Opening + " name=\"" + Lev->Name + "\";"});
        break;
      case bkIdentifier:
        if (!Lev) {
          StopAtStatement(R, 8);
          Read = false;
          break;
        }
        Par = Lev->AddParameter();
        Read = ReadKeys(R, S, [&](const std::string& K, const std::string& V) {
          if (K == "idenname") {
            Par->Name = UnquotedValue(V);
          } else if (K == "additional") {
            Par->Additional.push_back(UnquotedValue(V));
          } else if (K == "listitems") {
            // A list that ends at a word or at the end of a cut text is
            // damage: read short, it would drop computed experiments.
            Par->Kind = 0;
            if (!Par->ValueList.ParseValues(V)) return 1;
          } else if (K == "loopitems") {
            // Kind follows the last of listitems and loopitems in the section, since each of them
            // sets it.
            Par->Kind = 1;
            if (!Par->Loop.ParseLoop(V)) return 1;
          } else {
            return 7;
          }
          return 0;
        });
        // Family and level numbers are both part of the identity: one identifier name may appear
        // in several levels, but once within a level.
        Claims.push_back({"identifier " + std::to_string(FamilyList.size()) + " " +
                              std::to_string(Fam->LevelCount()) + " " + FoldCase(Par->Name),
                          Opening + " idenname=\"" + Par->Name + "\";"});
        break;
      case bkExpNodeMultiVariantProject:
        if (!Fam) {
          StopAtStatement(R, 8);
          Read = false;
          break;
        }
        // The tree is built at the family's first node section from the levels read until then, so
        // levels and identifiers must come before the nodes. The cascade stays off while the rows
        // are read; OpenProject turns it on again.
        if (!Built.count(Fam)) {
          Fam->RebuildTree();
          Fam->ExperimentRoot.SetCascade(false);
          Built.insert(Fam);
        }
        Node = nullptr;
        {
          std::string Variant;
          Read = ReadKeys(R, S, [&](const std::string& K, const std::string& V) {
            if (K == "variant") {
              Variant = TrimText(V);
              Node = Fam->ExperimentRoot.FindByVariant(V);
              // A row that leads outside the tree does not fit the levels.
              if (!Node) return 1;
            } else if (K == "enabled") {
              // Applies to the node that variant has found, so variant has to come first in the
              // section; without a node the key has no effect.
              if (Node) Node->SetEnabled(V == "true");
            } else {
              return 7;
            }
            return 0;
          });
          // The identity is the node's address, so two variant texts that lead to the same node
          // are refused as a repetition.
          if (Node)
            Claims.push_back({"node " + std::to_string(FamilyList.size()) + " " +
                                  std::to_string(reinterpret_cast<uintptr_t>(Node)),
                              Opening + " variant=" + Variant + ";"});
        }
        break;
      default:
        StopAtStatement(R, 8);
        Read = false;
        break;
    }
    if (Read)
      for (const auto& [Id, Shown] : Claims)
        if (!(Read = Sections.Claim(R, Id, Line, Shown))) break;
    if (!Read) {
      Ok = false;
      break;
    }
  }
  // Families without a node section get their tree here, also after an error that stopped the
  // loop.
  for (auto& F : FamilyList)
    if (!Built.count(F.get())) {
      F->RebuildTree();
      Built.insert(F.get());
    }
  // The writer ends the file with "with end;": an empty or cut-off file
  // lacks it.
  return Ok && CheckEndStatement(Lines, File);
}

// When Folder is no project folder, the project in memory is kept, its tables and trees are built
// anew from it, and the result is false.
bool TMultiVariantCalculation::OpenProject(const fs::path& Folder) {
  bool Ok = true;
  const bool Read = IsMvcProjectFolder(Folder);
  if (Read) {
    ClearProject();
    // Nothing is pruned or written before every file has been read.
    ProjectFilesDamaged = true;
    SetProjectFolder(Folder);
    LoadProjectComments(ProjectFolder / "comments.mvc", Comments, CommentsRead);
    if (!ProgressDamage.empty()) {
      LoggedMessageDlg(FormatText(LoadString(TextProgressNotRead),
                                  {(ProjectFolder / "progress.xml").string(), ProgressDamage}),
                       mtError, TMsgDlgButtons{mbOK});
      Ok = false;
    }
    // Every file is read, each reporting its own fault: a template or a
    // project file read short would drop computed experiments, whose
    // progress entries and result files would then go as unmatched.
    Ok = Template.LoadFromFile(ProjectFolder / "multi.mvt") && Ok;
    const bool MvcWhole = ReadProjectFile(ProjectFolder / "multi.mvc");
    // What the project writes later must not replace what it did not read.
    if (MvcWhole)
      MarkReadWhole(ProjectFolder / "multi.mvc");
    else
      MarkReadIncomplete(ProjectFolder / "multi.mvc");
    Ok = MvcWhole && Ok;
  } else {
    Ok = false;
  }
  Template.CollectExperiments();
  for (auto& F : FamilyList) {
    // A tree built by ReadProjectFile already carries the switches of its nodes and is not built a
    // second time.
    if (F->ExperimentRoot.Children.empty() && F->LevelCount() > 0) F->RebuildTree();
    F->SyncConditionLinks(Template.Conditions);
    F->ExperimentRoot.SetCascade(true);
    F->TreeCurrent = true;
    F->BuildExperimentTable();
    // The call stands to the left of "&& Ok", so the variables of each family are loaded even
    // after an earlier failure.
    Ok = F->LoadVariables() && Ok;
    F->BuildResultDimensions();
  }
  SetupHierarchyGroups();
  std::error_code Ec;
  // A missing hierarchy file brings a warning but leaves Ok as it is, so such a project can still
  // open.
  if (!ProjectFolder.empty() && !fs::exists(ProjectFolder / "multi.ahp", Ec))
    LoggedMessageDlg(
        FormatText(LoadString(TextNoHierarchy), {(ProjectFolder / "multi.ahp").string()}),
        mtWarning, TMsgDlgButtons{mbOK});
  else if (Hierarchy && !ProjectFolder.empty())
    // A hierarchy that does not read whole is reported by its reader (the
    // file and the line) and keeps the project closed: its criteria would
    // be saved back from less than the file holds.
    Ok = Hierarchy->LoadFromFile((ProjectFolder / "multi.ahp").string()) && Ok;
  // Cleared only when all parts were read whole. If no project was read, the flag keeps its value.
  if (Read) ProjectFilesDamaged = !Ok;
  // The result trees reload the progress once the whole project is known.
  for (auto& F : FamilyList) F->RebuildResultTree();
  ReloadProgress(nullptr);
  // Deleting needs a complete picture: with a file read short or no progress found, good results
  // would look unrecorded.
  if (Read && Ok && ProgressFound) RemoveUnrecordedFiles();
  // Comes last, so that whatever the steps above marked as modified does not make a freshly opened
  // project look changed.
  SetModified(false);
  return Ok;
}

void TMultiVariantCalculation::RemoveUnrecordedFiles() {
  // The result names progress.xml gives each family.
  std::map<TFamily*, std::set<std::string>> Stored;
  // An entry whose family name is unknown to the project is passed over.
  for (QDomElement E = ProgressRoot.firstChildElement("Experiment"); !E.isNull();
       E = E.nextSiblingElement("Experiment"))
    if (TFamily* F = FindFamilyByName(E.firstChildElement("FamilyName").text().toStdString()))
      Stored[F].insert(TrimText(E.firstChildElement("FileName").text().toStdString()));
  // For a family without entries the lookup creates an empty set, so none of its result files
  // counts as recorded. The protocol gets a line only when files were removed.
  for (auto& F : FamilyList)
    if (const int32_t N = F->RemoveUnrecordedFiles(Stored[F.get()]))
      Protocol.Add(FormatText(LoadString(TextUnrecordedRemoved), {F->Name, std::to_string(N)}));
}

// Each file is tried even when an earlier one failed, because the calls stand to the left of "&&
// Ok". The project counts as unmodified only when Ok held to the end.
bool TMultiVariantCalculation::SaveProject() {
  bool Ok = SaveProjectComments(Comments, ProjectFolder / "comments.mvc", CommentsRead);
  Ok = Template.SaveToFile(ProjectFolder / "multi.mvt") && Ok;
  TStrings Lines;
  WriteMainSection(Lines);
  for (auto& F : FamilyList) F->SaveVariablesAndSession(false);
  Ok = StoreLinesCrLf(Lines, ProjectFolder / "multi.mvc") && Ok;
  if (Hierarchy) Ok = Hierarchy->SaveToFile((ProjectFolder / "multi.ahp").string()) && Ok;
  if (Ok) SetModified(false);
  return Ok;
}

// Errors make the check fail, warnings do not. The texts are left in CheckMessages, which is
// replaced at each call.
bool TMultiVariantCalculation::CheckProject() {
  TStrings Errors, Warnings;
  auto Error = [&](const std::string& Text, bool Blank) {
    if (Blank) Errors.push_back("");
    Errors.push_back(Text);
  };
  if (FamilyList.empty()) Error(LoadString(TextNoFamily), false);
  for (const auto& F : FamilyList) {
    if (F->LevelCount() == 0) {
      Error(FormatText(LoadString(TextNoLevel), {F->Name}), true);
      // A family without levels gets this one error, as the tests below would have nothing to look
      // at.
      continue;
    }
    // More than one level is an error as well, so a family passes with exactly one.
    if (F->LevelCount() > 1) Error(LoadString(TextOneLevelMultiVariantProject), true);
    for (const auto& L : F->LevelList) {
      if (L->IsEmpty()) {
        Error(FormatText(LoadString(TextNoParameter), {F->Name, L->Name}), true);
        continue;
      }
      for (const auto& P : L->Params)
        if (P->Count() == 0)
          Error(FormatText(LoadString(TextNoValues), {F->Name, L->Name, P->Name}), true);
    }
  }
  std::error_code Ec;
  for (const auto& F : FamilyList) {
    if (!fs::exists(F->FamilyFile(".par"), Ec))
      Warnings.push_back(FormatText(LoadString(TextNoParameterFile), {F->Name}));
    if (F->Variables.Count() == 0)
      Warnings.push_back(FormatText(LoadString(TextNoVariables), {F->Name}));
    for (const auto& L : F->LevelList)
      for (const auto& P : L->Params)
        if (P->Count() != L->Params[0]->Count()) {
          Warnings.push_back(FormatText(LoadString(TextCountsDiffer), {L->Name, F->Name}));
          // Leaves the parameters of this level only, so counts of 5, 3 and 2 give one warning for
          // the level and not two.
          break;
        }
    // A condition that takes its value from an identifier needs at least one bound in each family;
    // a list too short to have an entry counts as unbound.
    for (int32_t i = 0; i < Template.Conditions.Count(); ++i)
      if (Template.Conditions.Items(i).IsIdentifierCondition &&
          (size_t(i) >= F->ConditionLinks.size() || F->ConditionLinks[size_t(i)].empty()))
        Error(FormatText(LoadString(TextUnboundCondition), {F->Name}), true);
  }
  // The folder probe under a name of its own: a file of the user is never
  // touched.
  {
    std::string Probe = (ProjectFolder / "probe.XXXXXX").string();
    // mkstemp replaces the six X in the string itself and creates a file that did not exist, so
    // Probe then holds the real name for unlink.
    const int Fd = mkstemp(Probe.data());
    bool ProbeOk = Fd >= 0;
    if (ProbeOk) {
      const char Line[] = "test data\r\n";
      // The size without the closing zero: 11 bytes. A shorter write, as on a full disk, fails the
      // probe.
      ProbeOk = write(Fd, Line, sizeof Line - 1) == ssize_t(sizeof Line - 1);
      // close and unlink stand to the left of "&&", so they run even after a failed write and
      // leave neither an open descriptor nor the file behind.
      ProbeOk = close(Fd) == 0 && ProbeOk;
      ProbeOk = ::unlink(Probe.c_str()) == 0 && ProbeOk;
    }
    if (!ProbeOk) Error(FormatText(LoadString(TextFolderProbe), {ProjectFolder.string()}), true);
  }
  CheckMessages.clear();
  if (!Errors.empty()) {
    CheckMessages.push_back(LoadString(TextCheckFailed));
    CheckMessages.insert(CheckMessages.end(), Errors.begin(), Errors.end());
    CheckMessages.insert(CheckMessages.end(), Warnings.begin(), Warnings.end());
    return false;
  }
  // Warnings of a passed check are shown while nothing has been computed; once an experiment is
  // done, CheckMessages stays empty.
  if (DoneExperimentCount() == 0) {
    CheckMessages.push_back(LoadString(TextNothingComputed));
    CheckMessages.insert(CheckMessages.end(), Warnings.begin(), Warnings.end());
  }
  return true;
}

namespace {
// A template file's lines without the sections of its switched-off nodes:
// the external conditions themselves.
bool ConditionLines(const fs::path& File, TStrings& Out) {
  TStrings Lines;
  if (!LoadTextFile(File, &Lines)) return false;
  bool InNode = false;
  for (const std::string& L : Lines) {
    const std::string T = TrimText(L);
    // Each "with" line decides anew: after "with expnode;" lines are dropped until another section
    // opens. Lines are trimmed, so a changed indent makes no difference.
    if (T.starts_with("with ")) InNode = LowerText(T) == "with expnode;";
    if (!InNode) Out.push_back(T);
  }
  return true;
}
}  // namespace

// The template in memory is written to multi.bak and compared with multi.mvt byte by byte; equal
// files mean there is nothing to apply.
void TMultiVariantCalculation::ApplyTemplateChanges() {
  const fs::path Bak = ProjectFolder / "multi.bak", Mvt = ProjectFolder / "multi.mvt";
  Template.SaveToFile(Bak);
  if (!SameFileContents(Bak, Mvt)) {
    // Combinations switched off or on change no condition: the results stay,
    // those of the combinations switched off kept for when they are back.
    TStrings Was, Now;
    // If either file cannot be read, the change counts as one of conditions, which is the case
    // that asks before it discards results.
    const bool OnlySwitched = ConditionLines(Mvt, Was) && ConditionLines(Bak, Now) && Was == Now;
    const bool Computed = DoneExperimentCount() > 0;
    // The question comes only when computed results would be lost. On any answer but yes,
    // multi.mvt and the results stay as they are.
    const bool Accept = OnlySwitched || !Computed ||
                        LoggedMessageDlg(LoadString(TextTemplateChanged), mtWarning,
                                         TMsgDlgButtons{mbYes, mbNo}) == mrYes;
    if (Accept) {
      Template.SaveToFile(Mvt);
      SetModified(true);
      if (Computed) Template.CollectExperiments();
      if (!Template.TreeUpToDate) {
        Template.RebuildTree();
        Template.CollectExperiments();
      }
      Template.CollectExperiments();
      for (auto& F : FamilyList) {
        if (F->ExperimentRoot.Children.empty()) {
          F->RebuildTree();
          F->BuildExperimentTable();
        }
        // The old results go before dimensions and result trees are rebuilt, and the progress is
        // reloaded once this is done for all families.
        if (!OnlySwitched) F->DeleteAllResults();
        F->BuildResultDimensions();
        F->RebuildResultTree();
      }
      ReloadProgress(nullptr);
    }
  }
  std::error_code Ec;
  // The copy serves the comparison only and is removed whatever was decided; a failure to remove
  // it is ignored.
  fs::remove(Bak, Ec);
}
