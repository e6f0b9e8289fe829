/*
 * Adapts a TnewAHPHierarchy to the interface through which a multi-variant project uses its
 * hierarchy. The installed factory makes the adapter, Attach gives it the project, and Connect
 * points the hierarchy's callbacks at that project's variables, result files and captions.
 * Evaluation and queries are then forwarded to the hierarchy. The callbacks hold a plain project
 * pointer, so the project must outlive their use.
 */
#include "optimisation/hierarchy/ProjectHierarchy.h"

#include <memory>

#include "elementbase/MessageLog.h"
#include "multivariant/MultiVariantProject.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "platform/Messages.h"

namespace {

class TProjectAHPHierarchy : public TProjectHierarchy {
 public:
  // Clear replaces this object, so a pointer taken earlier from ProjectHierarchyOf must not be
  // used afterwards.
  std::unique_ptr<TnewAHPHierarchy> H = std::make_unique<TnewAHPHierarchy>();

  void Attach(TMultiVariantCalculation* Project) override {
    FProject = Project;
    Connect();
  }
  void SetGroups(const std::vector<std::string>& Names, const std::vector<int32_t>& Sizes,
                 TExternalConditionsTemplate* Template) override {
    // The count is set first because the loop below addresses the groups by index.
    H->SetGroupCount(int32_t(Sizes.size()));
    H->GroupNames = Names;
    for (size_t i = 0; i < Sizes.size(); ++i) H->SetGroupSize(int32_t(i), Sizes[i]);
    H->Template = Template;
  }
  bool LoadFromFile(const std::string& FileName) override {
    try {
      return H->LoadFromFile(FileName);
    } catch (const EHierarchyFileError& E) {
      // A hierarchy file error becomes a message and a false result; other exceptions pass to the
      // caller.
      LoggedMessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
      return false;
    }
  }
  bool SaveToFile(const std::string& FileName) const override {
    try {
      H->SaveToFile(FileName);
      return true;
    } catch (const EHierarchyFileError& E) {
      LoggedMessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
      return false;
    }
  }
  void Clear() override {
    H = std::make_unique<TnewAHPHierarchy>();
    // The new hierarchy starts without callbacks. Group names, sizes and the template are not
    // carried over either, so SetGroups has to supply them again.
    Connect();
  }
  void ShowStructure(void* Page) override { H->ShowStructure(Page); }
  void ReleaseStructure() override { H->ReleaseStructure(); }
  std::vector<std::vector<std::string>> CriterionLevels() const override {
    std::vector<std::vector<std::string>> L;
    if (!H->IsComplete()) return L;
    for (int32_t i = 0; i < H->LevelCount(); ++i) {
      L.emplace_back();
      for (int32_t k = 0; k < H->Levels(i)->Count(); ++k)
        L.back().push_back(H->Levels(i)->Items(k)->Name());
    }
    return L;
  }
  int32_t EvaluationSteps() const override {
    return H->ExpertCount() * (H->Root() ? H->Root()->DescendantCount() : 0) + 1;
  }
  void EvaluateIfNeeded(const std::function<void()>& Progress) override {
    if (H->IsComplete() && H->NeedsEvaluation()) H->Evaluate(Progress);
  }
  std::optional<double> CriterionValue(const std::string& Name,
                                       int32_t Alternative) const override {
    // Reads the first expert's opinion only. Alternatives are numbered through the groups in
    // order: with group sizes 2 and 1, the second group's single alternative is 2.
    if (H->ExpertCount() == 0) return std::nullopt;
    const TnewExpertOpinionAboutCriterion* O = H->Experts(0)->FindCriterionOpinion(Name);
    if (!O || Alternative < 0 || Alternative >= O->AlternativeCount()) return std::nullopt;
    return O->Estimates[size_t(Alternative)];
  }

 private:
  void Connect() {
    // The callbacks capture this local copy, not the adapter, so they keep the project that was
    // attached when Connect ran.
    TMultiVariantCalculation* P = FProject;
    if (!P) return;
    H->VariablesFromGroupLists = true;
    // The hierarchy reads the family lists; it never changes them.
    H->OnGetGroupVariables = [P](int32_t i) {
      return const_cast<TVariableList*>(P->GetFamilyVariables(i));
    };
    H->OnGetResultFile = [P](int32_t i, int32_t j, int32_t k) {
      return P->GetExperimentResultFile(i, j, k);
    };
    H->OnGetAlternativeCaption = [P](int32_t i, int32_t j) {
      return P->GetExperimentCaption(i, j);
    };
    H->OnModified = [P](TnewAHPHierarchy*) { P->SetModified(true); };
  }
  TMultiVariantCalculation* FProject = nullptr;
};

}  // namespace

void InstallProjectHierarchy() {
  SetProjectHierarchyFactory([] { return std::make_unique<TProjectAHPHierarchy>(); });
}

TnewAHPHierarchy* ProjectHierarchyOf(const TMultiVariantCalculation& Project) {
  // The cast gives null both for no hierarchy and for one of another class. The adapter keeps
  // ownership of the returned object.
  auto* A = dynamic_cast<TProjectAHPHierarchy*>(Project.Hierarchy.get());
  return A ? A->H.get() : nullptr;
}
