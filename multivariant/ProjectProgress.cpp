// The progress document progress.xml of a multi-variant project: every
// computed experiment with its family, its result name and its values, read
// back by matching the values to the experiments of the result trees.
#include <dirent.h>
#include <sys/stat.h>
#include <QFile>

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/MultiVariantProject.h"
#include "platform/Paths.h"
#include "platform/QtText.h"
#include "platform/Text.h"

namespace {

constexpr int32_t TextProgressUnwritable = 90500;

}  // namespace

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextProgressKept = 90563;
constexpr int32_t TextProgressLine = 91601;
constexpr int32_t TextProgressNoRoot = 91602;
constexpr int32_t TextProgressNumber = 91603;
constexpr int32_t TextProgressResultName = 91620;
constexpr int32_t TextNotStored = 91622;
constexpr int32_t TextSetAside = 91623;
constexpr int32_t TextNotRenamed = 91624;

void AddText(QDomDocument& D, QDomElement& Parent, const char* Name, const std::string& Text) {
  QDomElement E = D.createElement(Name);
  E.appendChild(D.createTextNode(Q(Text)));
  Parent.appendChild(E);
}

bool SameNoCaseProjectProgress(const std::string& A, const std::string& B) {
  return SameText(A, B);
}

// The values of one "Experiment" element; Bad when a number of it does not
// read.
struct TEntryValues {
  std::vector<std::string> Names, CNames;
  std::vector<double> Values, CValues;
  double Duration = 0;
  bool Bad = false;
};

TEntryValues ReadEntryValues(const QDomElement& E) {
  TEntryValues R;
  bool Err = false;
  for (QDomElement P = E.firstChildElement("Parameters").firstChildElement("Parameter");
       !P.isNull(); P = P.nextSiblingElement("Parameter")) {
    const QDomElement N = P.firstChildElement("Name"), V = P.firstChildElement("Value");
    if (N.isNull() || V.isNull()) continue;
    R.Names.push_back(S(N.text()));
    R.Values.push_back(TextToReal(S(V.text()), Err));
    R.Bad = R.Bad || Err;
  }
  for (QDomElement C =
           E.firstChildElement("ExternalConditions").firstChildElement("ExternalConditionItem");
       !C.isNull(); C = C.nextSiblingElement("ExternalConditionItem")) {
    const QDomElement Id = C.firstChildElement("Identifier");
    if (Id.isNull()) continue;
    if (LowerText(S(Id.text())) == "true") {
      const QDomElement N = C.firstChildElement("Name"), V = C.firstChildElement("Value");
      if (N.isNull() || V.isNull()) continue;
      R.Names.push_back(S(N.text()));
      R.Values.push_back(TextToReal(S(V.text()), Err));
    } else {
      R.CNames.push_back(S(C.firstChildElement("Caption").text()));
      R.CValues.push_back(TextToReal(S(C.firstChildElement("CheckSum").text()), Err));
    }
    R.Bad = R.Bad || Err;
  }
  const QDomElement SizeE = E.firstChildElement("AllFilesSize");
  if (!SizeE.isNull()) {
    TextToReal(S(SizeE.text()), Err);
    R.Bad = R.Bad || Err;
  }
  const QDomElement DurE = E.firstChildElement("DurationTime");
  if (!DurE.isNull()) {
    R.Duration = TextToReal(S(DurE.text()), Err);
    R.Bad = R.Bad || Err;
  }
  return R;
}

}  // namespace

int64_t ResultFilesSize(const fs::path& Base) {
  const std::string Prefix = Base.filename().string() + ".";
  int64_t Sum = 0;
  bool Any = false;
  // Called for every experiment a run stores, in a folder that holds the
  // files of all of them: the names are compared as the folder gives them,
  // and only the experiment's own files are looked at.
  DIR* D = opendir(Base.parent_path().empty() ? "." : Base.parent_path().c_str());
  if (!D) return -1;
  const int Fd = dirfd(D);
  while (const dirent* E = readdir(D)) {
    if (std::strncmp(E->d_name, Prefix.c_str(), Prefix.size()) != 0) continue;
    // The size of a regular file, or of the one a link names.
    struct stat St {};
    if (fstatat(Fd, E->d_name, &St, 0) != 0 || !S_ISREG(St.st_mode)) continue;
    Sum += int64_t(St.st_size);
    Any = true;
  }
  closedir(D);
  return Any ? Sum : -1;
}

double TextToReal(const std::string& Text, bool& Error) {
  const std::string T = TrimText(Text);
  double V = 0;
  const char* B = T.data();
  const char* E = B + T.size();
  if (B != E && *B == '+') ++B;
  const auto R = std::from_chars(B, E, V);
  // The writer stores finite numbers only: "inf" or "nan" is damage, and
  // would match no experiment.
  Error = T.empty() || R.ec != std::errc() || R.ptr != E || !std::isfinite(V);
  return Error ? 0 : V;
}

void TMultiVariantCalculation::LoadProgress() {
  ReportedProgressEntries.clear();
  ProgressDamage.clear();
  Progress = QDomDocument();
  ProgressRoot = QDomElement();
  const fs::path File = ProjectFolder / "progress.xml";
  std::error_code Ec;
  ProgressFound = fs::exists(File, Ec);
  if (ProgressFound) {
    QFile F(Q(File.string()));
    QString Error;
    int Line = 0, Column = 0;
    // The reader's own sentence goes into the message without its full
    // stop: the message goes on after it.
    auto Reason = [](const QString& T) {
      std::string R = TrimText(S(T));
      while (!R.empty() && R.back() == '.') R.pop_back();
      return R;
    };
    if (!F.open(QIODevice::ReadOnly)) {
      ProgressDamage = Reason(F.errorString());
    } else if (!Progress.setContent(&F, &Error, &Line, &Column)) {
      ProgressDamage = FormatText(LoadString(TextProgressLine),
                                  {std::to_string(Line), std::to_string(Column), Reason(Error)});
    } else {
      QDomElement D = Progress.documentElement();
      if (D.tagName().compare(Q(RootElementName), Qt::CaseInsensitive) == 0)
        ProgressRoot = D;
      else
        ProgressRoot = D.firstChildElement(Q(RootElementName));
      if (ProgressRoot.isNull())
        ProgressDamage = FormatText(LoadString(TextProgressNoRoot), {RootElementName});
    }
    // An entry whose numbers do not read matches nothing: it would be taken
    // for an experiment that no longer exists. A result name is joined to
    // the family folder for the files to keep or delete: anything but an
    // experiment number would name other files, or files outside it.
    for (QDomElement E = ProgressRoot.firstChildElement("Experiment");
         ProgressDamage.empty() && !E.isNull(); E = E.nextSiblingElement("Experiment")) {
      const std::string Family = S(E.firstChildElement("FamilyName").text());
      const std::string Name = S(E.firstChildElement("FileName").text());
      if (ReadEntryValues(E).Bad)
        ProgressDamage = FormatText(LoadString(TextProgressNumber), {Family, Name});
      else if (!E.firstChildElement("FileName").isNull() && !Name.empty() && !IsResultNumber(Name))
        ProgressDamage = FormatText(LoadString(TextProgressResultName), {Family, Name});
    }
    if (!ProgressDamage.empty()) {
      // The file may be the only record of the computed experiments: it is
      // left as it is, and nothing of the project is written over it.
      Progress = QDomDocument();
      ProgressRoot = QDomElement();
    }
  }
  if (ProgressRoot.isNull()) {
    ProgressRoot = Progress.createElement(Q(RootElementName));
    Progress.appendChild(ProgressRoot);
  }
}

bool TMultiVariantCalculation::SaveProgress(bool Flush) {
  ProgressWriteError.clear();
  // A file that did not read is never replaced by what little was read.
  if (!ProgressDamage.empty()) ProgressWriteError = ProgressDamage;
  if (ProjectFolder.empty() || !ProgressDamage.empty()) return false;
  const fs::path File = ProjectFolder / "progress.xml";
  const QByteArray B = Progress.toByteArray(1);
  if (AtomicWriteFile(File, std::string_view(B.constData(), size_t(B.size())), &ProgressWriteError,
                      Flush))
    return true;
  AddLogLine(FormatText(LoadString(TextProgressUnwritable), {File.string()}) + ": " +
             ProgressWriteError);
  return false;
}

bool TMultiVariantCalculation::WriteProgressEntry(TFamily& F, TResultNode& Leaf) {
  const QDomElement E = AppendProgressEntry(F, Leaf);
  if (SaveProgress()) {
    Leaf.ProgressElement = E;
    return true;
  }
  ProgressEntryNotStored(F, Leaf, E);
  return false;
}

QDomElement TMultiVariantCalculation::AppendProgressEntry(TFamily& F, const TResultNode& Leaf) {
  QDomElement E = Progress.createElement("Experiment");
  AddText(Progress, E, "FamilyName", F.Name);
  const fs::path Base = F.FolderPath() / Leaf.ResultName;
  // A recording of a family without variables is a result too: its name is
  // stored so that the experiment finds it again.
  if (!Leaf.ResultName.empty() && ResultFilesExist(Base.string())) {
    AddText(Progress, E, "FileName", Leaf.ResultName);
    AddText(Progress, E, "AllFilesSize", std::to_string(ResultFilesSize(Base)));
  }
  AddText(Progress, E, "DurationTime", GeneralFloatText(Leaf.Duration));
  QDomElement Params = Progress.createElement("Parameters");
  const size_t L = size_t(F.LevelCount());
  for (size_t i = 0; i < L && i < Leaf.Row.size(); ++i)
    for (const auto& P : F.Levels(int32_t(i)).Params) {
      QDomElement PE = Progress.createElement("Parameter");
      AddText(Progress, PE, "Name", P->Name);
      AddText(Progress, PE, "Value", GeneralFloatText(P->Values(Leaf.Row[i])));
      Params.appendChild(PE);
    }
  E.appendChild(Params);
  const TConditionList& C = Template.Conditions;
  if (C.Count() > 0) {
    QDomElement Conds = Progress.createElement("ExternalConditions");
    for (int32_t i = 0; i < C.Count() && L + size_t(i) < Leaf.Row.size(); ++i) {
      const TCustomConditionItem& It = C.Items(i);
      const int32_t V = Leaf.Row[L + size_t(i)];
      QDomElement CE = Progress.createElement("ExternalConditionItem");
      AddText(Progress, CE, "Identifier", It.IsIdentifierCondition ? "true" : "false");
      if (It.IsIdentifierCondition) {
        if (size_t(i) < F.ConditionLinks.size())
          for (const std::string& Id : F.ConditionLinks[size_t(i)]) {
            AddText(Progress, CE, "Name", Id);
            AddText(Progress, CE, "Value", GeneralFloatText(It.Values(V)));
          }
      } else {
        AddText(Progress, CE, "Caption", It.GetName());
        AddText(Progress, CE, "CheckSum", std::to_string(ValueChecksumOf(It, V)));
      }
      Conds.appendChild(CE);
    }
    E.appendChild(Conds);
  }
  ProgressRoot.appendChild(E);
  return E;
}

void TMultiVariantCalculation::ProgressEntryNotStored(TFamily& F, TResultNode& Leaf,
                                                      QDomElement E) {
  // Not stored: the next open would take its files for a broken-off run's
  // and remove them. They go where no clean-up looks, and it is said.
  ProgressRoot.removeChild(E);
  const std::string Number = Leaf.ResultName;
  Leaf.SetComputed(false);
  Leaf.Assigned = false;
  Leaf.ResultsFlag = false;
  Leaf.RecordingFlag = false;
  Leaf.ResultName.clear();
  const std::string Aside = F.SetResultsAside(Number);
  std::string Text =
      FormatText(LoadString(TextNotStored),
                 {(ProjectFolder / "progress.xml").string(), ProgressWriteError, Number, F.Name});
  if (!Aside.empty())
    Text += " " + FormatText(LoadString(TextSetAside), {(F.FolderPath() / Aside).string()});
  Protocol.Add(Text);
  if (Running)
    StoreFailures += (StoreFailures.empty() ? "" : "\r\n") + Text;
  else
    LoggedMessageDlg(Text, mtError, TMsgDlgButtons{mbOK});
}

void TMultiVariantCalculation::ReloadProgress(TFamily* Only) {
  if (!ProgressRoot.isNull() && ProgressRoot.hasChildNodes()) {
    for (auto& F : FamilyList) F->BuildResultLookup();
    QDomElement E = ProgressRoot.firstChildElement();
    while (!E.isNull()) {
      QDomElement Next = E.nextSiblingElement();
      if (Only) {
        const std::string Fam = S(E.firstChildElement("FamilyName").text());
        if (SameNoCaseProjectProgress(Fam, Only->Name))
          ReadProgressEntry(E);
        else if (!FindFamilyByName(Fam) && !ProjectFilesDamaged)
          ProgressRoot.removeChild(E);
      } else {
        ReadProgressEntry(E);
      }
      E = Next;
    }
    if (!ProjectFilesDamaged) SaveProgress();
    for (auto& F : FamilyList) F->ClearResultLookup();
  }
}

void TMultiVariantCalculation::ReadProgressEntry(QDomElement E) {
  const TEntryValues V = ReadEntryValues(E);
  const std::string FileName = S(E.firstChildElement("FileName").text());
  const std::string FamilyName = S(E.firstChildElement("FamilyName").text());
  if (V.Bad) {
    // Kept with its files: a damaged entry is reported, never taken for
    // one that matches nothing. Each entry once, not at every reload.
    if (ReportedProgressEntries.insert(FamilyName + "\n" + FileName).second)
      Protocol.Add(FormatText(LoadString(TextProgressKept), {FamilyName, FileName}));
    return;
  }
  TFamily* F = FindFamilyByName(FamilyName);
  TResultNode* Leaf = F ? F->TakeResultLeaf(V.Names, V.Values, V.CValues, V.CNames) : nullptr;
  if (!Leaf) {
    // The families of a project file that failed to read are not all
    // there: an element that matches nothing may be a computed experiment.
    if (ProjectFilesDamaged) return;
    // Switching an experiment off is undone by switching it on: its
    // results stay, element and files, and are found again then.
    if (F && F->IsSwitchedOffExperiment(V.Names, V.Values, V.CValues, V.CNames)) return;
    E.parentNode().removeChild(E);
    if (F && IsResultNumber(FileName)) {
      std::error_code Ec;
      for (const char* X : ResultExtensions) fs::remove(F->FolderPath() / (FileName + X), Ec);
    }
    return;
  }
  const fs::path D = F->FolderPath();
  std::error_code Ec;
  if (F->Variables.Count() == 0) {
    Leaf->SetComputed(true);
    Leaf->ResultsFlag = false;
    Leaf->ResultName = FileName;
  } else if (!FileName.empty() && fs::exists(D / (FileName + ".sgr"), Ec) &&
             fs::exists(D / (FileName + ".tgr"), Ec)) {
    Leaf->SetComputed(true);
    Leaf->ResultsFlag = true;
    Leaf->ResultName = FileName;
  } else {
    Leaf->SetComputed(false);
    Leaf->ResultsFlag = false;
    Leaf->ResultName.clear();
  }
  Leaf->ProgressElement = E;
  Leaf->Duration = V.Duration;
  Leaf->RecordingFlag = !FileName.empty() && fs::exists(D / (FileName + ".xva"), Ec) &&
                        fs::exists(D / (FileName + ".xvp"), Ec);
}

void TMultiVariantCalculation::RemoveFamilyProgress(const std::string& Name) {
  if (ProgressRoot.isNull() || !ProgressRoot.hasChildNodes() || Name.empty()) return;
  for (QDomElement E = ProgressRoot.firstChildElement(); !E.isNull();) {
    QDomElement Next = E.nextSiblingElement();
    if (SameNoCaseProjectProgress(S(E.firstChildElement("FamilyName").text()), Name))
      ProgressRoot.removeChild(E);
    E = Next;
  }
  SaveProgress();
}

bool TMultiVariantCalculation::RenameFamilyProgress(const std::string& OldName,
                                                    const std::string& NewName) {
  if (ProgressRoot.isNull() || !ProgressRoot.hasChildNodes() || OldName.empty() || NewName.empty())
    return true;
  auto Rename = [this](QDomElement N, const std::string& To) {
    while (N.hasChildNodes()) N.removeChild(N.firstChild());
    N.appendChild(Progress.createTextNode(Q(To)));
  };
  std::vector<std::pair<QDomElement, std::string>> Renamed;
  for (QDomElement E = ProgressRoot.firstChildElement(); !E.isNull(); E = E.nextSiblingElement()) {
    QDomElement N = E.firstChildElement("FamilyName");
    if (!N.isNull() && SameNoCaseProjectProgress(S(N.text()), OldName)) {
      Renamed.emplace_back(N, S(N.text()));
      Rename(N, NewName);
    }
  }
  if (Renamed.empty() || SaveProgress()) return true;
  for (auto& [N, Was] : Renamed) Rename(N, Was);
  LoggedMessageDlg(
      FormatText(LoadString(TextNotRenamed),
                 {(ProjectFolder / "progress.xml").string(), ProgressWriteError, OldName}),
      mtError, TMsgDlgButtons{mbOK});
  return false;
}
