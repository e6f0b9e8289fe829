// The hierarchy of criteria a multi-variant project owns, as the project
// sees it: its groups (one per family), its file multi.ahp, and the
// questions it asks the project back. The hierarchy's own target installs
// the factory (InstallProjectHierarchy); a program without it makes
// projects without a hierarchy, which neither read nor write multi.ahp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TExternalConditionsTemplate;
class TMultiVariantCalculation;

class TProjectHierarchy {
 public:
  virtual ~TProjectHierarchy() = default;
  // Answers the hierarchy's questions through the project's family
  // variables, result files and experiment captions, and marks the project
  // modified when the hierarchy changes.
  virtual void Attach(TMultiVariantCalculation* Project) = 0;
  // One group per family: its name and the rows of its experiment table;
  // criteria may be taken over the template's conditions.
  virtual void SetGroups(const std::vector<std::string>& Names, const std::vector<int32_t>& Sizes,
                         TExternalConditionsTemplate* Template) = 0;
  // Reads the file; false (with the reason shown) when it is damaged, the
  // hierarchy then as the file reader leaves it.
  virtual bool LoadFromFile(const std::string& FileName) = 0;
  // Writes the file; false (with the reason shown) when it cannot be written.
  virtual bool SaveToFile(const std::string& FileName) const = 0;
  // Back to an empty hierarchy.
  virtual void Clear() = 0;
  // Docks the hierarchy's editor into Page (a widget of the caller's
  // toolkit); ReleaseStructure takes it back.
  // Without an installed editor the page stays empty.
  virtual void ShowStructure(void* Page) = 0;
  virtual void ReleaseStructure() = 0;
  // The names of the criteria level by level, the root's level first;
  // empty while the hierarchy is not complete.
  virtual std::vector<std::vector<std::string>> CriterionLevels() const = 0;
  // Evaluates the hierarchy when it needs it: Progress once a step, of
  // EvaluationSteps in all.
  virtual int32_t EvaluationSteps() const = 0;
  virtual void EvaluateIfNeeded(const std::function<void()>& Progress) = 0;
  // The first expert's estimate for criterion Name of alternative
  // Alternative (the experiments of all families in order); none without
  // an expert, a record of the criterion or such an alternative.
  virtual std::optional<double> CriterionValue(const std::string& Name,
                                               int32_t Alternative) const = 0;
};

using TProjectHierarchyFactory = std::function<std::unique_ptr<TProjectHierarchy>()>;
// Installs (or, empty, removes) the factory every new project calls.
void SetProjectHierarchyFactory(TProjectHierarchyFactory Factory);
std::unique_ptr<TProjectHierarchy> NewProjectHierarchy();
