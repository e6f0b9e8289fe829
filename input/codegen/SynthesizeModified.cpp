#include "input/codegen/SynthesizeModified.h"

#include <filesystem>
#include <vector>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "input/codegen/BuildDriver.h"
#include "input/model_ext/DevEnvironments.h"
#include "input/model_ext/SynthesisQueries.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

TSynthesizeEquationsProc SynthesizeEquationsHook;
bool SynthesisOutputWritten = true;
std::function<bool(int32_t Language)> CheckCompilerQuery;

const char* const SynthesisNotAvailableText = "Equation synthesis not available";

bool SynthesizeEquations(TSyntParam& Param, TVXSimpleObject& Model, TStrings& Protocol) {
  if (SynthesizeEquationsHook) return SynthesizeEquationsHook(Param, Model, Protocol);
  Protocol.push_back(std::string(SynthesisNotAvailableText) + ": " + Model.GetName());
  LoggedMessageDlg(SynthesisNotAvailableText, mtError, TMsgDlgButtons{mbOK});
  return false;
}

bool CheckCompiler(int32_t Language) {
  if (!FindBuildCompiler(Language).empty()) return true;
  if (!InBatchMode() && CheckCompilerQuery) return CheckCompilerQuery(Language);
  LoggedMessageDlg(FormatText(LoadString(633), {BuildCompilerName(Language)}), mtError,
                   TMsgDlgButtons{mbOK});
  return false;
}

namespace {

// The external sub-model elements of a model (nested ones included) with
// their model objects, in element order.
struct TSubEntry {
  TSubsystem* Holder;
  TMBSSubsystem* Model;
};

std::vector<TSubEntry> SubsystemEntries(TVXSimpleObject& Model) {
  std::vector<TSubEntry> Out;
  const int32_t Count = Model.ElementCount(3, true);
  for (int32_t i = 0; i < Count; ++i) {
    auto* H = dynamic_cast<TSubsystem*>(Model.ElementByIndex(i, 3, true));
    if (H == nullptr) continue;
    if (TMBSSubsystem* M = H->ModelObject()) Out.push_back({H, M});
  }
  return Out;
}

std::string FolderNameOf(const TMBSSubsystem& M) {
  return M.FolderName.empty() ? M.GetName() : M.FolderName;
}

}  // namespace

bool SynthesizeModified(TVXSimpleObject& Model, TStrings& Protocol, bool Automatic, bool Compile,
                        bool All) {
  // The names of the model in work are put back whatever happens.
  struct TNamesBack {
    std::string Name = ModelName, Dir = ModelParentDir;
    ~TNamesBack() {
      ModelName = Name;
      ModelParentDir = Dir;
    }
  } NamesBack;

  ModelName = Model.GetName();
  ModelParentDir = Model.Dir;
  SyntParam.ModelName = ModelName;
  SyntParam.ModelParentDir = ModelParentDir;
  Protocol.push_back(LoadString(655) + ": " + ModelParentDir + "-->" + ModelName);

  if (Automatic) {
    Model.Generation = RecommendedMethod(&Model);
    SyntParam.Method = Model.Generation;
  } else {
    Model.Generation = SyntParam.Method;
  }
  SynthesisOutputWritten = true;
  bool Ok = SynthesizeEquations(SyntParam, Model, Protocol);
  // A run refused or failed for the model itself before its source was
  // written leaves the description as it was (the old library and its
  // sources stay valid together).
  const bool KeepDescription = !Ok && !SynthesisOutputWritten;
  Model.Language = SyntParam.OutputLanguage;
  ProcessMessages();

  const std::vector<TSubEntry> Subs = SubsystemEntries(Model);
  // Marking: every external sub-model when all are asked for, a linear one
  // always, and any sub-model by separate bodies.
  for (const TSubEntry& E : Subs) {
    const bool External = E.Holder->Kind == SubsystemKind::External;
    if (!((External && (All || E.Model->EqType == 1)) || E.Model->Generation == 1)) continue;
    E.Model->EqnOk = false;
    if (E.Model->EqType == 1) {
      Protocol.push_back(FormatText(LoadString(656), {E.Model->GetName()}));
      E.Model->EqType = 0;
    }
    E.Model->Generation = Automatic ? RecommendedMethod(E.Model) : SyntParam.Method;
    E.Model->Language = SyntParam.OutputLanguage;
  }

  for (const TSubEntry& E : Subs) {
    if (E.Holder->Kind != SubsystemKind::External || E.Model->EqnOk) continue;
    TMBSSubsystem& S = *E.Model;
    const std::string Parent = GetSubsystemDir(&S);
    const std::string Name = FolderNameOf(S);
    Protocol.push_back(LoadString(655) + ": " + Parent + "-->" + Name);
    ProcessMessages();
    ModelName = Name;
    ModelParentDir = Parent;
    SyntParam.ModelName = Name;
    SyntParam.ModelParentDir = Parent;
    SyntParam.Method = S.Generation;
    {
      // The sub-model is synthesised as a model of its own: no owner for the
      // run, and its owner back whatever happens.
      struct TOwnerBack {
        TMBSSubsystem& Sub;
        TBasicElement* Owner = Sub.Owner;
        ~TOwnerBack() { Sub.Owner = Owner; }
      } OwnerBack{S};
      S.Owner = nullptr;
      S.EqnOk = SynthesizeEquations(SyntParam, S, Protocol);
    }
    S.Language = SyntParam.OutputLanguage;
    Ok = Ok && S.EqnOk;
    SaveExternalSubsystem(&S);
    // A sub-model used several times is synthesised once: the other uses of
    // the same folder take its result.
    const std::filesystem::path Folder = ModelBuildFolder(S);
    for (const TSubEntry& Other : Subs)
      if (Other.Model != &S && Other.Holder->Kind == SubsystemKind::External &&
          ModelBuildFolder(*Other.Model) == Folder)
        Other.Model->EqnOk = S.EqnOk;
  }

  Model.EqnOk = Ok;
  ModelName = Model.GetName();
  ModelParentDir = Model.Dir;
  if (!KeepDescription) Model.SaveModel();

  if (!Ok) {
    ShowReadError(214, "", 1);
    return false;
  }
  if (!Compile) {
    ShowReadError(213, "", 2);
    return true;
  }
  if (!CheckCompiler(SyntParam.OutputLanguage)) {
    ShowReadError(213, "", 2);
    return false;
  }
  return CompileSubsystemTree(Model, SyntParam.OutputLanguage, &Protocol);
}
