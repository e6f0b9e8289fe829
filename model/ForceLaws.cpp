/*
 * Implements the force laws whose parameters are kept as text: writing them as keys, copying them,
 * reporting blank ones and renaming identifiers in them. On reading, a type word becomes a kind
 * number, the caller creates the law of that kind, and ReadForceLawKey fills it key by key; its
 * result says whether the law has the key, while a bad value is reported through the reader's
 * ErrorCode. The expression law is also evaluated here: its text is compiled at need through the
 * shared global parser, with variables bound to the law's own fields and to the model time.
 */
#include "model/ForceLaws.h"

#include "elementbase/ReaderChecks.h"
#include "foundation/ExprTransforms.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "model/ModelTime.h"
#include "model/PointForceLaws.h"

// The index is the kind number and the word is what model files contain, so the order must not
// change: frclist is 9 and wfrc 12. The bound 12 is repeated in ForceLawName, ForceLawKind and
// ReadForceLawKey and has to grow with the table.
const std::array<const char*, 13> ForceLawNames = {
    "linear",     "frict",    "efrict",  "efrict2", "eplast", "points", "points_s",
    "expression", "external", "frclist", "autocpl", "",       "wfrc"};

// A kind outside the table, such as -1, gives notype, which ForceLawKind turns back into None.
// Kind 11 is inside and gives an empty text.
std::string ForceLawName(int32_t Kind) {
  if (Kind < 0 || Kind > 12) return "notype";
  return ForceLawNames[size_t(Kind)];
}

// The comparison is exact, case included. The words common and ext are accepted on reading only:
// such a law is saved under the table's word for its kind.
int32_t ForceLawKind(const std::string& Name, TReadUtilRec& Rec) {
  if (Name == "common" || Name == "ext") return ForceLaw::Expression;
  if (Name == "notype") return ForceLaw::None;
  // The empty name is kind 11's, which the writers write for it: a written
  // force or entry of that kind reads back instead of stopping the reading.
  for (int32_t I = 0; I <= 12; ++I)
    if (Name == ForceLawNames[size_t(I)]) return I;
  // None is also the proper result for notype, so a caller can tell an unknown word only by the
  // error code.
  Rec.ErrorCode = 10;
  Rec.ErrorFlag = 1;
  return ForceLaw::None;
}

namespace {

// A line of a check in the form "<head>: <prefix> - <message>".
void AddLineForceLaws(TErrorLines& Errors, int32_t Head, const std::string& Prefix,
                      const std::string& Message, TBasicElement* Obj) {
  // Head is the number of a string still to be loaded, whereas Message arrives as finished text.
  // Obj goes along so that the line keeps its link to the element concerned.
  Errors.push_back({LoadString(Head) + ": " + Prefix + " - " + Message, Obj});
}

// A text of blanks alone counts as missing; "0" is a value and passes the checks.
bool LawBlank(const std::string& S) { return TrimText(S).empty(); }

// A new line of two blanks in the block.
void LawNewLine(TStrings& Lines) { Lines.emplace_back("  "); }

int32_t LawRename(std::initializer_list<std::string*> Texts, const std::string& OldName,
                  const std::string& NewName) {
  // The sum over all the texts is the result, so 0 tells the caller that the law does not use the
  // name.
  int32_t N = 0;
  for (std::string* T : Texts) N += ::ReplaceIdentifier(OldName, NewName, *T);
  return N;
}

}  // namespace

// ---------------------------------------------------------------------------
// linear

void TBFrcLinear::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  WriteTextKey(Lines, Argument ? "x" : "v", "argument");
  LawNewLine(Lines);
  WriteTextKeyKeepEmpty(Lines, k, "k");
  WriteTextKeyKeepEmpty(Lines, x0, "x0");
}

void TBFrcLinear::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TBFrcLinear*>(Source)) {
    Argument = S->Argument;
    k = S->k;
    x0 = S->x0;
  }
}

// Only k is required; a blank x0 gives no error line.
void TBFrcLinear::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (LawBlank(k)) AddLineForceLaws(Errors, 271, Prefix, LoadString(254), Obj);
}

int32_t TBFrcLinear::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return LawRename({&k, &x0}, OldName, NewName);
}

// ---------------------------------------------------------------------------
// frict, efrict, efrict2

void TBFrcFriction::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  LawNewLine(Lines);
  WriteTextKeyKeepEmpty(Lines, n, "n");
  WriteTextKeyKeepEmpty(Lines, ffr, "ffr");
  WriteTextKeyKeepEmpty(Lines, ffr0, "ffr0");
  WriteTextKeyKeepEmpty(Lines, c, "c");
  WriteTextKeyKeepEmpty(Lines, d, "d");
}

void TBFrcFriction::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TBFrcFriction*>(Source)) {
    n = S->n;
    ffr = S->ffr;
    ffr0 = S->ffr0;
    c = S->c;
    d = S->d;
  }
}

// A blank ffr0 is let through, while c and d are required for plain frict too. Both use the same
// message, so a law lacking both gets two equal lines.
void TBFrcFriction::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (LawBlank(n)) AddLineForceLaws(Errors, 271, Prefix, LoadString(255), Obj);
  if (LawBlank(ffr)) AddLineForceLaws(Errors, 271, Prefix, LoadString(256), Obj);
  if (LawBlank(c)) AddLineForceLaws(Errors, 271, Prefix, LoadString(254), Obj);
  if (LawBlank(d)) AddLineForceLaws(Errors, 271, Prefix, LoadString(254), Obj);
}

int32_t TBFrcFriction::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return LawRename({&n, &ffr, &ffr0, &c, &d}, OldName, NewName);
}

void TBFrcElastFriction::Save(TStrings& Lines) {
  TBFrcFriction::Save(Lines);
  // Written only when set; without the key a law that is read keeps the value it was constructed
  // with.
  if (AutoInitials) Lines.emplace_back("  autoinitials = true;");
}

// A source of the plain frict class still hands over its five texts through the base call; the
// cast then fails and AutoInitials stays as it was. TBFrcElastFriction2 treats l0 in the same way.
void TBFrcElastFriction::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBFrcFriction::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TBFrcElastFriction*>(Source)) AutoInitials = S->AutoInitials;
}

// These values replace what the base constructors set. Save writes the keys even when the texts
// are empty, since a key left out would come back as the default, for example ffr as 0.25.
TBFrcElastFriction2::TBFrcElastFriction2(TBasicElement* AOwner) : TBFrcElastFriction(AOwner) {
  ffr = "0.25";
  ffr0 = "0.3";
  d = "1.0e5";
}

void TBFrcElastFriction2::Save(TStrings& Lines) {
  TBFrcElastFriction::Save(Lines);
  WriteTextKeyKeepEmpty(Lines, l0, "l0");
}

void TBFrcElastFriction2::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBFrcElastFriction::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TBFrcElastFriction2*>(Source)) l0 = S->l0;
}

int32_t TBFrcElastFriction2::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  // The base call covers the five friction texts, l0 is added here: one replacement in c and one
  // in l0 give 2.
  return TBFrcElastFriction::ReplaceIdent(OldName, NewName) + LawRename({&l0}, OldName, NewName);
}

// ---------------------------------------------------------------------------
// eplast

void TBElastPlast::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  LawNewLine(Lines);
  WriteTextKeyKeepEmpty(Lines, c, "c");
  WriteTextKeyKeepEmpty(Lines, d, "d");
  WriteTextKeyKeepEmpty(Lines, d2, "d2");
  WriteTextKeyKeepEmpty(Lines, v1, "v1");
}

void TBElastPlast::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TBElastPlast*>(Source)) {
    c = S->c;
    d = S->d;
    d2 = S->d2;
    v1 = S->v1;
  }
}

void TBElastPlast::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  if (LawBlank(c)) AddLineForceLaws(Errors, 271, Prefix, LoadString(254), Obj);
  // One of the two is enough: with d2 given a blank d is accepted, and the reverse.
  if (LawBlank(d) && LawBlank(d2)) AddLineForceLaws(Errors, 271, Prefix, LoadString(254), Obj);
}

int32_t TBElastPlast::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return LawRename({&c, &d, &d2, &v1}, OldName, NewName);
}

// ---------------------------------------------------------------------------
// expression

void TBFrcExpression::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  // An empty expression leaves no key at all, so the law reads back with the text its constructor
  // gives it.
  if (Expression.empty()) return;
  LawNewLine(Lines);
  WriteTextKey(Lines, Expression, "expression");
}

void TBFrcExpression::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  // The compiled evaluator is not copied: it reads x and v at the addresses of the source law's
  // fields, so the copy has to compile its own.
  if (auto* S = dynamic_cast<const TBFrcExpression*>(Source)) {
    Expression = S->Expression;
    x = S->x;
    v = S->v;
  }
}

void TBFrcExpression::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (LawBlank(Expression)) AddLineForceLaws(Errors, 271, Prefix, LoadString(226), Obj);
}

int32_t TBFrcExpression::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return LawRename({&Expression}, OldName, NewName);
}

// Hands over the present text with the cached evaluator, whose Sources record the text it was
// compiled from. A null result makes Evaluate compile again.
TModelEvaluator* TBFrcExpression::GetEvaluator() {
  return CurrentEvaluator(FEvaluator, {Expression}, this);
}

// The compiled expression takes no arguments but reads the fields x and v, so they are set before
// the evaluator runs: for "2*x+v", X = 3 and V = 1 give 7. The time comes from ModelTime, which
// the caller must have set. As the arguments pass through the law object, one law cannot serve two
// evaluations at once.
double TBFrcExpression::Evaluate(double X, double V) {
  if (GetEvaluator() == nullptr) CompileForceExpression(*this);
  x = X;
  v = V;
  return FEvaluator->Evaluate(0);
}

// Binds the variables by address, so the law must not move or be destroyed while its evaluator is
// in use.
void CompileForceExpression(TBFrcExpression& Law) {
  TParser& P = *GlobalParser;
  // The parser is shared by the program; names left from another compilation could otherwise be
  // taken for variables of this expression.
  P.ClearVariables();
  P.AddVariable("x", &Law.x);
  P.AddVariable("v", &Law.v);
  P.AddVariable("t", &ModelTime);
  auto E = std::make_unique<TModelEvaluator>(OwningIdentifiers(&Law));
  E->Sources = {Law.Expression};
  try {
    E->Add(Law.Expression);
  } catch (const EConvertError&) {
    // A malformed number: the law cannot be evaluated; NaN stops the run
    // instead of a silent force of 0.
    E = std::make_unique<TModelEvaluator>(nullptr);
    // Sources keeps the law's own text and not the substitute, so the evaluator is still recorded
    // as belonging to the present expression, as after a successful compilation.
    E->Sources = {Law.Expression};
    E->Add("0/0");
  }
  // Removes the addresses of this law's fields from the shared parser, which may outlive the law.
  P.ClearVariables();
  Law.FEvaluator = std::move(E);
}

// ---------------------------------------------------------------------------
// external

void TBFrcExternal::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  Lines.push_back("  forcename=" + ForceName + ";");
}

void TBFrcExternal::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TBFrcExternal*>(Source)) ForceName = S->ForceName;
}

void TBFrcExternal::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (LawBlank(ForceName)) AddLineForceLaws(Errors, 272, Prefix, LoadString(227), Obj);
}

// ---------------------------------------------------------------------------
// autocpl

const std::array<const char*, TBFrcAutoCoplung::ParamCount> TBFrcAutoCoplung::ParamKeys = {
    "clearance", "maxstroke",      "preinterference", "cbody",    "crelaxfr", "cstiff",
    "cdisswork", "cdissclearance", "l1stage",         "ffrbasic", "ffraux",   "alpha",
    "beta",      "gamma",          "theta",           "length"};

// The values stand in the order of ParamKeys and are tied to them by index alone: "0.03" is
// clearance, "60" theta and the last "0.625" length. A new key needs its default at the same place
// and a larger ParamCount.
TBFrcAutoCoplung::TBFrcAutoCoplung(TBasicElement* AOwner)
    : TBasicElement(AOwner), Params{"0.03",  "0.625", "0.0367", "1.0e9", "0.1", "1.34e6",
                                    "5.0e5", "1.0e5", "1",      "0.4",   "0.2", "48",
                                    "7",     "1.833", "60",     "0.625"} {}

// Returns a pointer to the stored text, so ReadForceLawKey can write through it. A null result for
// an unknown key makes that reader refuse it.
std::string* TBFrcAutoCoplung::Param(const std::string& Key) {
  for (int32_t I = 0; I < ParamCount; ++I)
    if (Key == ParamKeys[size_t(I)]) return &Params[size_t(I)];
  return nullptr;
}

void TBFrcAutoCoplung::Save(TStrings& Lines) {
  LawNewLine(Lines);
  WriteIntKey(Lines, n, "n");
  // Every parameter has a default: an emptied one is written as such.
  for (int32_t I = 0; I < 9; ++I)
    WriteTextKeyKeepEmpty(Lines, Params[size_t(I)], ParamKeys[size_t(I)]);
  LawNewLine(Lines);
  // The split at 9 only spreads the keys over two lines, the second beginning with ffrbasic; keys
  // are read by name, so it does not matter to the reader.
  for (int32_t I = 9; I < ParamCount; ++I)
    WriteTextKeyKeepEmpty(Lines, Params[size_t(I)], ParamKeys[size_t(I)]);
}

void TBFrcAutoCoplung::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TBFrcAutoCoplung*>(Source)) {
    Params = S->Params;
    n = S->n;
  }
}

// Covers the text parameters; n is an integer and can hold no identifier.
int32_t TBFrcAutoCoplung::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (std::string& P : Params) N += ::ReplaceIdentifier(OldName, NewName, P);
  return N;
}

// ---------------------------------------------------------------------------
// Reading

void ReadExpressionText(const std::string& Value, TReadUtilRec& Rec, TBasicElement* Model,
                        bool FullCheck, std::string& Dest) {
  // Model may be an element inside a model, hence the step to the model object that owns it. The
  // outcome is left in Rec.ErrorCode.
  ReadCheckedText(OwningModelObject(Model), Value, Rec.ErrorCode, Dest, FullCheck);
}

// Checks in two steps, first the syntax, then a trial translation that finds what the syntax
// cannot show, such as names the model does not know. The translation is thrown away; only its
// error counts.
bool CheckForceExpression(const std::string& Text, TBasicElement* Model, int32_t& Code) {
  Code = 0;
  std::string S = TrimText(Text);
  // An empty text passes: a missing expression is left to TBFrcExpression::Verify to report.
  if (S.empty()) return true;
  TExprError Err;
  if (!CheckExpressionSyntax(S, Err)) {
    // The fallback 11 keeps the promise that a false result comes with a code other than 0.
    Code = Err.Code != 0 ? Err.Code : 11;
    return false;
  }
  // Makes t, v and x known to the translation. Each local points to the next, so the chain is
  // built from its end and entered at X; without it these names would be looked up among the
  // model's identifiers.
  TTranslatorLocal T{"t", 9.87654321e-10};
  TTranslatorLocal V{"v", 9.87654321e-10, false, &T};
  TTranslatorLocal X{"x", 1.23456789e-10, false, &V};
  Err = {};
  try {
    // An exception does not leave the check; the verdict then rests on what Err holds at that
    // point.
    TranslateExpression(OwningIdentifiers(Model), S, &X, Err, false);
  } catch (...) {
  }
  // Code -1 is not treated as an error here, so such a text is accepted.
  if (Err.Code != 0 && Err.Code != -1) {
    Code = Err.Code;
    return false;
  }
  return true;
}

namespace {

// The result is true even for a bad value: it says that the key belongs to the law, and the error
// travels in Rec.ErrorCode. Returning false would make the caller report an unknown key instead.
bool ReadExpr(const std::string& Value, TReadUtilRec& Rec, TBasicElement* Model,
              std::string& Dest) {
  ReadExpressionText(Value, Rec, Model, true, Dest);
  return true;
}

}  // namespace

bool ReadForceLawKey(const std::string& Key, const std::string& Value, int32_t Kind,
                     TBasicElement* Model, TBasicElement*& Law, TReadUtilRec& Rec) {
  if (Law == nullptr) return false;
  // These kinds have no keys to read here, so a key is passed over without an error. The null test
  // comes first, so an entry of kind None, which has no law, still has its keys refused.
  if (Kind == ForceLaw::List || Kind < 0 || Kind > 12) return true;
  switch (Kind) {
    case ForceLaw::Linear: {
      auto* L = dynamic_cast<TBFrcLinear*>(Law);
      if (L == nullptr) return false;
      if (Key == "k") return ReadExpr(Value, Rec, Model, L->k);
      if (Key == "x0") return ReadExpr(Value, Rec, Model, L->x0);
      if (Key == "argument" || Key == "var") {
        // Upper case is accepted, and every value other than x selects v.
        L->Argument = LowerText(Value) == "x";
        return true;
      }
      return false;
    }
    // The three kinds share the five friction keys and then add their own: efrict also takes
    // autoinitials, efrict2 both autoinitials and l0, while frict refuses the two.
    case ForceLaw::Friction:
    case ForceLaw::ElastFriction:
    case ForceLaw::ElastFriction2: {
      auto* L = dynamic_cast<TBFrcFriction*>(Law);
      if (L == nullptr) return false;
      if (Key == "n") return ReadExpr(Value, Rec, Model, L->n);
      if (Key == "ffr") return ReadExpr(Value, Rec, Model, L->ffr);
      if (Key == "ffr0") return ReadExpr(Value, Rec, Model, L->ffr0);
      if (Key == "c") return ReadExpr(Value, Rec, Model, L->c);
      if (Key == "d") return ReadExpr(Value, Rec, Model, L->d);
      if (Kind != ForceLaw::Friction) {
        auto* E = dynamic_cast<TBFrcElastFriction*>(Law);
        if (E != nullptr && Key == "autoinitials") {
          E->AutoInitials = Value == "true";
          return true;
        }
      }
      if (Kind == ForceLaw::ElastFriction2) {
        auto* E = dynamic_cast<TBFrcElastFriction2*>(Law);
        if (E != nullptr && Key == "l0") {
          E->l0 = Value;
          return true;
        }
      }
      return false;
    }
    case ForceLaw::ElastPlast: {
      auto* L = dynamic_cast<TBElastPlast*>(Law);
      if (L == nullptr) return false;
      if (Key == "c") return ReadExpr(Value, Rec, Model, L->c);
      if (Key == "d") return ReadExpr(Value, Rec, Model, L->d);
      if (Key == "d2") return ReadExpr(Value, Rec, Model, L->d2);
      if (Key == "v1") return ReadExpr(Value, Rec, Model, L->v1);
      return false;
    }
    case ForceLaw::Expression: {
      auto* L = dynamic_cast<TBFrcExpression*>(Law);
      if (L == nullptr) return false;
      if (Key != "expression" && Key != "f" && Key != "f1") return false;
      // The text is stored before the check, so the law keeps it even when it is faulty. The
      // detailed code of the check is replaced by 12.
      L->Expression = Value;
      int32_t Code = 0;
      if (!CheckForceExpression(Value, Model, Code)) Rec.ErrorCode = 12;
      return true;
    }
    case ForceLaw::External: {
      auto* L = dynamic_cast<TBFrcExternal*>(Law);
      if (L == nullptr || Key != "forcename") return false;
      ReadIdentifierName(Value, Rec, L->ForceName);
      return true;
    }
    case ForceLaw::AutoCoupler: {
      auto* L = dynamic_cast<TBFrcAutoCoplung*>(Law);
      if (L == nullptr) return false;
      if (Key == "n") {
        int32_t N = ReadInt(Value, Rec.ErrorCode);
        // The sign is dropped, so -3 is read as 3 and saved as 3.
        L->n = N < 0 ? -N : N;
        return true;
      }
      if (std::string* P = L->Param(Key)) return ReadExpr(Value, Rec, Model, *P);
      return false;
    }
    default:
      // Reached by both point laws, by kind 11 and by wfrc; the kinds above return within their
      // own cases.
      return ReadPointForceLawKey(Key, Value, Kind, Model, Law, Rec);
  }
}
