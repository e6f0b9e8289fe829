// Force laws: the parameters of a scalar force characteristic (a force as a
// function of a displacement x, a velocity v or the time t) kept as
// expression texts, with their text form, defaults and checks. A law belongs
// to the element that holds it (a bipolar force, an entry of a force-law
// list, an axle of a combined friction, a joint coordinate) and carries that
// element's name; the holder writes the law's lines after its own and routes
// the keys of its block that it does not know to ReadForceLawKey.
//
// The law kinds are one table shared by every holder of a force law.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "elementbase/BasicElement.h"
#include "model/ModelEvaluator.h"

// Law kinds.
namespace ForceLaw {
constexpr int32_t None = -1;
constexpr int32_t Linear = 0;
constexpr int32_t Friction = 1;
constexpr int32_t ElastFriction = 2;
constexpr int32_t ElastFriction2 = 3;
constexpr int32_t ElastPlast = 4;
constexpr int32_t Points = 5;
constexpr int32_t PointsSymb = 6;
constexpr int32_t Expression = 7;
constexpr int32_t External = 8;
constexpr int32_t List = 9;
constexpr int32_t AutoCoupler = 10;
constexpr int32_t Unnamed = 11;
constexpr int32_t WFrc = 12;
}  // namespace ForceLaw

// The names of the law kinds 0..12 as the description file writes them.
extern const std::array<const char*, 13> ForceLawNames;
// The name of a kind: "notype" outside 0..12.
std::string ForceLawName(int32_t Kind);
// The kind of a name, exact and case-sensitive ("common" and "ext" are the
// expression law, the empty name kind 11). Any other name gives -1 and sets
// the reader's error 10.
int32_t ForceLawKind(const std::string& Name, TReadUtilRec& Rec);

// Linear law: k·(argument − x0).
class TBFrcLinear : public TBasicElement {
 public:
  bool Argument = true;  // true: displacement x, false: velocity v
  std::string k = "1";
  std::string x0 = "0";

  explicit TBFrcLinear(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TBFrcLinear(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
};

// Friction: sliding force n, coefficients ffr and ffr0 (sliding, sticking),
// stiffness c and damping d of the sticking contact.
class TBFrcFriction : public TBasicElement {
 public:
  std::string n = "1000";
  std::string ffr = "1";
  std::string ffr0 = "1.2";
  std::string c = "1.0e6";
  std::string d = "1.0e4";

  explicit TBFrcFriction(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TBFrcFriction(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
};

class TBFrcElastFriction : public TBFrcFriction {
 public:
  bool AutoInitials = false;

  explicit TBFrcElastFriction(TBasicElement* AOwner) : TBFrcFriction(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TBFrcElastFriction(AOwner);
  }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
};

class TBFrcElastFriction2 : public TBFrcElastFriction {
 public:
  std::string l0 = "0";

  explicit TBFrcElastFriction2(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TBFrcElastFriction2(AOwner);
  }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
};

class TBElastPlast : public TBasicElement {
 public:
  std::string c = "1.0e6";
  std::string d = "1.0e4";
  std::string d2 = "0";
  std::string v1 = "0";

  explicit TBElastPlast(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TBElastPlast(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
};

// A force given by an expression in x, v and t over the model's identifiers.
class TBFrcExpression : public TBasicElement {
 public:
  std::string Expression;
  // The values the compiled expression reads for x and v; the caller stores
  // the current displacement and velocity here before evaluating.
  double x = 0;
  double v = 0;

  explicit TBFrcExpression(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TBFrcExpression(AOwner);
  }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  // The compiled expression; none before CompileForceExpression, and none
  // again once the expression or the model's identifiers have changed since
  // the compilation (the stale evaluator is dropped here).
  TModelEvaluator* GetEvaluator();
  // Sets x and v and answers the expression's value, compiling it first when
  // there is no current evaluator.
  double Evaluate(double X, double V);
  using TBasicElement::Evaluate;

 private:
  friend void CompileForceExpression(TBFrcExpression& Law);
  std::unique_ptr<TModelEvaluator> FEvaluator;
};

// Compiles the law's expression (an empty text counts as "0") with x and v
// bound to the law's fields, t to ModelTime and the identifiers of the law's
// model object.
void CompileForceExpression(TBFrcExpression& Law);

// A force that the model's user code computes under the name forcename.
class TBFrcExternal : public TBasicElement {
 public:
  std::string ForceName;

  explicit TBFrcExternal(TBasicElement* AOwner) : TBasicElement(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TBFrcExternal(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
};

// The absorber of an automatic coupler: sixteen expression parameters and
// the number of absorbers n.
class TBFrcAutoCoplung : public TBasicElement {
 public:
  static constexpr int32_t ParamCount = 16;
  // The keys of the parameters in their order.
  static const std::array<const char*, ParamCount> ParamKeys;
  std::array<std::string, ParamCount> Params;
  int32_t n = 1;

  explicit TBFrcAutoCoplung(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override {
    return new TBFrcAutoCoplung(AOwner);
  }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;

  // The parameter of a key; nullptr for another key.
  std::string* Param(const std::string& Key);
};

// Reading of an expression value: with a model (Model is the model object or
// an element of it), Value is tested over the model's identifiers
// (ReadCheckedText) and a failure leaves its code in the reader's ErrorCode.
// Dest receives Value in every case.
void ReadExpressionText(const std::string& Value, TReadUtilRec& Rec, TBasicElement* Model,
                        bool FullCheck, std::string& Dest);

// One key of a law of kind Kind held in Law. False when there is no law or
// the key is not one of the kind (the block reader then stops with error 3);
// a list law (kind 9) and kinds outside 0..12 accept and ignore every key.
// Model is the model object (or an element of it) that the law belongs to.
bool ReadForceLawKey(const std::string& Key, const std::string& Value, int32_t Kind,
                     TBasicElement* Model, TBasicElement*& Law, TReadUtilRec& Rec);

// The check of an expression law's text: its syntax, and a trial evaluation
// over the model's identifiers with x, v and t that creates nothing. False
// (with the translator's code in Code) for a syntax error or a name that is
// neither x, v, t nor an identifier of the model; the reader then stops with
// error 12 rather than keep a law that would evaluate an unknown name as 0.
bool CheckForceExpression(const std::string& Text, TBasicElement* Model, int32_t& Code);
