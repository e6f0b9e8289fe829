// Expressions of a model compiled for repeated evaluation.
//
// The tree parser folds the values of a model's identifiers into a compiled
// tree as constants. A compiled evaluator therefore remembers every name that
// its compilation looked up, with the answer it got, and the texts it was
// compiled from. When an identifier has since been changed, added or removed
// (identifier window, macros, the variants of a multi-variant calculation)
// or a text has been edited, the evaluator no longer describes the model and
// is dropped and compiled again instead of evaluating stale constants.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Parser.h"

class TBasicElement;
class TIdentifierList;

// The nearest model object at or above Element (its own object, also inside
// an included sub-model), or nullptr.
TBasicElement* OwningModelObject(TBasicElement* Element);
// The identifier list of that model object, or nullptr.
TIdentifierList* OwningIdentifiers(TBasicElement* Element);

class TModelEvaluator {
 public:
  struct TUsedName {
    std::string Name;
    int32_t Found;  // the lookup's answer: >= 0 found, < 0 not found
    double Value;
  };

  explicit TModelEvaluator(TIdentifierList* Identifiers) : Identifiers(Identifiers) {}

  // The compiled trees; entry I is the value of source text I.
  TEvaluatorList List;
  // The identifier list the names were looked up in (none: no lookup).
  TIdentifierList* Identifiers = nullptr;
  // Every lookup of the compilation, in order.
  std::vector<TUsedName> UsedNames;
  // The defining texts the evaluator was compiled from (set by the compiling
  // routine: a law's expression, a time function's expression).
  std::vector<std::string> Sources;

  // Compiles Text with GlobalParser as its variables stand, recording the
  // identifier lookups; the parser's lookup is set to Identifiers for the
  // time of the compilation and removed afterwards.
  void Add(const std::string& Text);
  double Evaluate(int32_t Index) const { return List.Evaluate(Index); }
  int32_t Count() const { return List.Count(); }
  // True when every recorded name looks up to the same answer and value now.
  bool IdentifiersUnchanged() const;
  // True when the sources are Texts, the identifier list is Current (the
  // list of the user's model object now; a list of another object is never
  // read) and its identifiers are unchanged.
  bool IsCurrent(const std::vector<std::string>& Texts, const TIdentifierList* Current) const;
};

// Drops the evaluator in Slot when it is not current for Texts and the
// identifiers of User's model object; the answer is the evaluator that
// remains (nullptr when none).
TModelEvaluator* CurrentEvaluator(std::unique_ptr<TModelEvaluator>& Slot,
                                  const std::vector<std::string>& Texts, TBasicElement* User);
