#pragma once
// What a graphic element needs of the model object that owns it: the model's
// characteristic size and the evaluation of expression texts over the model's
// identifiers. The model object implements it; an element without model uses
// the plain evaluator (numbers only, size 1).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Expression texts compiled once over named variables, evaluated many times.
class TElementFunction {
 public:
  virtual ~TElementFunction() = default;
  // Vars holds one value per variable name given to Compile; Out one value
  // per text. False when an evaluation failed.
  virtual bool Evaluate(const double* Vars, double* Out) = 0;
};

class TGraphicElementModel {
 public:
  virtual ~TGraphicElementModel() = default;
  virtual double CharacteristicSize() const = 0;
  // The value of a number or expression text; an empty text is 0.
  virtual long double EvaluateText(const std::string& Text) const = 0;
  // Compiles Texts (an empty text counts as "0") over the variables; nullptr
  // when a text does not compile.
  virtual std::unique_ptr<TElementFunction> Compile(
      const std::vector<std::string>& Texts, const std::vector<std::string>& VarNames) const = 0;
};

class TIdentifierList;

// Size 1; texts evaluated by the program's expression parser over the
// identifiers of List (none: only plain numbers have a value).
std::unique_ptr<TGraphicElementModel> MakeIdentifierElementModel(TIdentifierList* List);
// Size 1 and no identifiers.
const TGraphicElementModel& PlainElementModel();
