/*
 * Evaluates a small program of named lines, edited in a grid or read from text, at a given time
 * and path. Operands of a line refer to constants, input variables, other lines, sampled curves,
 * time or path. Calculate refreshes the inputs, then goes through the lines in order, walking
 * conditional blocks with RunBlock and RunPart, and returns the last line's value. Lines of one
 * name share the storage of the first of them, the Holder, which Relink must set again after lines
 * are added or removed. Operands own their curves but merely point at inputs and lines.
 */
#include "sim/variables/OprList.h"

#include <algorithm>
#include <cmath>

#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Rotations.h"
#include "model/ModelTime.h"
#include "model/PathCoordinate.h"
#include "platform/Messages.h"
#include "platform/Text.h"

TOprListFactory OprListFactory = [] { return static_cast<TBasicOprList*>(new TOprList); };

namespace {

constexpr size_t MaxShortString = 255;

std::string Short(const std::string& S, size_t N = MaxShortString) {
  return S.size() <= N ? S : S.substr(0, N);
}

void ErrorBox(int32_t Id) { ShowMessageBox(LoadString(Id), mtError, TMsgDlgButtons{mbOK}); }

bool AskYes(int32_t Id, TMsgDlgType Type) {
  return ShowMessageBox(LoadString(Id), Type, TMsgDlgButtons{mbYes, mbNo}) == mrYes;
}

// A number as typed: decimal point, exponent allowed, nothing else.
bool ReadNumber(const std::string& Text, double& X) {
  std::string S = TrimControl(Text);
  return IsNumberText(S) && S.find(' ') == std::string::npos && ParseFloat(S, X);
}

// Groups of codes between which the palette only changes a line's code.
int32_t CodeGroup(int32_t Code) {
  // Codes in one group take the same operand columns, so a line can change from code 0 to 3 and
  // keep what was filled in. 0 means no group.
  switch (Code) {
    case 0:
    case 1:
    case 3:
      return 1;
    case 5:
    case 6:
    case 7:
    case 12:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
      return 2;
    case 4:
    case 9:
    case 10:
    case 11:
      return 3;
    case 8:
      return 4;
    case 13:
    case 14:
      return 5;
    case 17:
      return 6;
    case 2:
      return 7;
    default:
      return 0;
  }
}

bool IsUnCode(int32_t C) {
  return (C >= 4 && C <= 7) || (C >= 9 && C <= 12) || C == 17 || (C >= 20 && C <= 25);
}
bool IsBiCode(int32_t C) { return (C >= 0 && C <= 3) || C == 8 || C == 26; }

}  // namespace

// ReadOperation relies on this to refuse codes for which NewOperation would return null.
bool IsOperationCode(int32_t Code) {
  return IsUnCode(Code) || IsBiCode(Code) || IsBlockCode(Code) || Code == ocEmpty;
}

// ---------------------------------------------------------------------------
// Operands

TOperand::~TOperand() {
  if (Kind == okCurve) delete Source;
}

void TOperand::Clear() {
  Name = "...";
  // Kind tells whether Source is owned, so it has to be read before it is reset. Callers likewise
  // clear an operand before giving it a new source, or a curve would be lost. Scalar and Vector
  // keep their last values.
  if (Kind == okCurve) delete Source;
  Kind = okUndefined;
  Shape = shUndefined;
  Source = nullptr;
}

TVariableInfo* TOperand::Variable() const {
  return Kind == okVariable ? static_cast<TVariableInfo*>(Source) : nullptr;
}
TOperation* TOperand::Line() const {
  return Kind == okResult ? static_cast<TOperation*>(Source) : nullptr;
}
TVarArray* TOperand::Curve() const {
  return Kind == okCurve ? static_cast<TVarArray*>(Source) : nullptr;
}

void TOperand::Evaluate(double T, double S, bool Given) {
  switch (Kind) {
    case okConstant:
      break;
    case okVariable:
      if (TVariableInfo* V = Variable()) {
        // A scalar variable was read into Value by Calculate, once for the run; a vector is
        // fetched anew here.
        if (V->IsVector) {
          TVector3 Point;
          GetVariableVector(*V, Vector, Point);
        } else {
          Scalar = V->Value;
        }
      } else {
        Scalar = 0;
      }
      break;
    case okResult:
      if (TOperation* L = Line()) {
        // The value comes from the Holder because a later line of the same name may have
        // overwritten it: after a:=1 and a:=a+1, a reference to either line reads 2.
        Scalar = L->Holder->Scalar;
        Vector = L->Holder->Vector;
      }
      break;
    case okCurve: {
      Scalar = 0;
      // A curve operand read from a text or cloned has no samples: it reads 0.
      const TVarArray* C = Curve();
      if (!C) break;
      size_t N = std::min(C->X.size(), C->Y.size());
      if (N < 2) break;
      // T is an abscissa of the operand's kind and is converted to the curve's: with Scale 20,
      // time 3 looks up path 60, and path 60 looks up time 3. A zero Scale gives 0 instead of a
      // division by zero.
      double X = T;
      if (AbscissaKind == akTime && C->AbscissaKind == akPath) X = T * C->Scale;
      if (C->AbscissaKind == akTime && AbscissaKind == akPath) X = C->Scale != 0 ? T / C->Scale : 0;
      size_t I = 0;
      while (I < N && !(X <= C->X[I])) ++I;
      if (I == N) break;
      if (I == 0) I = 1;
      double Dx = double(C->X[I]) - double(C->X[I - 1]);
      Scalar = Dx == 0 ? C->Y[I]
                       : C->Y[I - 1] + (double(C->Y[I]) - C->Y[I - 1]) * (X - C->X[I - 1]) / Dx;
      break;
    }
    case okTime:
      // A zero T with no arguments given means the running model, so the global clock is read.
      // Given lets a caller ask for time 0 itself.
      Scalar = (T == 0 && !Given) ? ModelTime : T;
      break;
    case okPath:
      Scalar = (T == 0 && !Given) ? PathCoordinate : S;
      break;
    default:  // undefined and reserved
      Scalar = 0;
  }
}

TOperand* TOperand::Copy() const {
  auto* C = new TOperand;
  // The shown name is stored as text, because a result operand loses its link here. Source is
  // carried over for variables alone: a result line must be found again in the new list, which
  // Clone does, and a shared curve would be deleted twice.
  C->Name = DisplayName();
  C->Kind = Kind;
  C->Shape = Shape;
  C->Scalar = Scalar;
  C->Vector = Vector;
  C->Source = Kind == okVariable ? Source : nullptr;
  C->AbscissaKind = AbscissaKind;
  return C;
}

std::string TOperand::DisplayName() const {
  if (const TOperation* L = Line()) return L->Name;
  return Name;
}

std::string TOperand::HintText() const {
  std::string H = LoadString(158) + " " + DisplayName() + ": ";
  H += LoadString(Shape == shVector ? 160 : 159) + "; ";
  switch (Kind) {
    case okConstant:
      H += LoadString(129) + "; ";
      break;
    case okVariable:
      if (const TVariableInfo* V = Variable())
        H += LoadString(V->Kind == vkExpression ? 130 : 131) + "; " + V->Comment + "; ";
      break;
    case okResult:
      H += " " + LoadString(132);
      break;
    case okTime:
      H += LoadString(662) + "; ";
      break;
    default:
      break;
  }
  return H;
}

// ---------------------------------------------------------------------------
// Lines

TOperation::TOperation(int32_t ACode, const TGlyph* AGlyph, int32_t& Counter)
    : Code(ACode), Glyph(AGlyph) {
  ColumnEditable[0] = true;
  // Lines with a glyph get an automatic name: with Counter at 4 the line becomes _x5. Copied and
  // read lines pass no glyph and use up no number.
  if (Glyph) {
    ++Counter;
    Name = "_x" + std::to_string(Counter);
  } else if (IsConditional(Code)) {
    Name = "IF";
  } else if (Code == ocEndIf) {
    Name = "ENDIF";
  } else if (Code == ocElse) {
    Name = "ELSE";
  }
}

TUnOperation::TUnOperation(int32_t ACode, const TGlyph* AGlyph, int32_t& Counter)
    : TOperation(ACode, AGlyph, Counter) {
  Operands.push_back(std::make_unique<TOperand>());
  // The copy shows its operand straight after the name; other unary lines need column 1 for the
  // glyph.
  int32_t Col = Code == ocCopy ? 1 : 2;
  ColumnHasOperand[Col] = ColumnEditable[Col] = true;
  OperandOfColumn[Col] = 0;
}

TBiOperation::TBiOperation(int32_t ACode, const TGlyph* AGlyph, int32_t& Counter)
    : TOperation(ACode, AGlyph, Counter) {
  Operands.push_back(std::make_unique<TOperand>());
  Operands.push_back(std::make_unique<TOperand>());
  // Operands 0 and 1 sit in columns 1 and 3, on both sides of the sign in column 2, so grid
  // columns and operand indexes must not be mixed.
  ColumnHasOperand[1] = ColumnEditable[1] = true;
  ColumnHasOperand[3] = ColumnEditable[3] = true;
  OperandOfColumn[1] = 0;
  OperandOfColumn[3] = 1;
  if (IsConditional(Code)) {
    ColumnEditable[0] = false;
    ColumnEditable[2] = true;
  }
}

TIfOperation::TIfOperation(int32_t ACode, const TGlyph* AGlyph, int32_t& Counter)
    : TBiOperation(ACode, AGlyph, Counter) {
  Name = "IF";
}

// The caller owns the new line; a code of no known kind gives null. Choosing the class by code
// keeps the two in step, which the casts to TIfOperation in RunBlock and WriteToText depend on.
TOperation* NewOperation(int32_t Code, const TGlyph* Glyph, int32_t& Counter) {
  if (IsUnCode(Code)) return new TUnOperation(Code, Glyph, Counter);
  if (IsBiCode(Code)) return new TBiOperation(Code, Glyph, Counter);
  if (IsConditional(Code)) return new TIfOperation(Code, Glyph, Counter);
  if (Code == ocEndIf || Code == ocElse || Code == ocEmpty)
    return new TOperation(Code, Glyph, Counter);
  return nullptr;
}

// Virtual, so that Copy gets an object of the line's own class. The dummy counter and missing
// glyph keep a copy from drawing an automatic name; AssignFrom then fills in the real one.
TOperation* TOperation::NewSame(int32_t ACode) const {
  int32_t Counter = 0;
  return new TOperation(ACode, nullptr, Counter);
}
TOperation* TUnOperation::NewSame(int32_t ACode) const {
  int32_t Counter = 0;
  return new TUnOperation(ACode, nullptr, Counter);
}
TOperation* TBiOperation::NewSame(int32_t ACode) const {
  int32_t Counter = 0;
  return new TBiOperation(ACode, nullptr, Counter);
}
TOperation* TIfOperation::NewSame(int32_t ACode) const {
  int32_t Counter = 0;
  return new TIfOperation(ACode, nullptr, Counter);
}

TOperation* TOperation::Copy() const {
  TOperation* C = NewSame(Code);
  C->AssignFrom(*this);
  return C;
}

void TOperation::AssignFrom(const TOperation& L) {
  if (&L == this) return;
  Code = L.Code;
  Name = L.Name;
  Shape = L.Shape;
  Glyph = L.Glyph;
  OperandOfColumn = L.OperandOfColumn;
  ColumnEditable = L.ColumnEditable;
  ColumnHasOperand = L.ColumnHasOperand;
  // Result links are gone from the copied operands until the caller restores them. Holder is not
  // copied either; Clone sets it through Relink.
  Operands.clear();
  for (const auto& O : L.Operands) Operands.emplace_back(O->Copy());
}

void TIfOperation::AssignFrom(const TOperation& L) {
  TOperation::AssignFrom(L);
  if (auto* I = dynamic_cast<const TIfOperation*>(&L)) Relation = I->Relation;
}

TOperand* TOperation::OperandAt(int32_t Column) const {
  if (Column < 1 || Column > 4 || !ColumnHasOperand[Column]) return nullptr;
  size_t K = OperandOfColumn[Column];
  return K < Operands.size() ? Operands[K].get() : nullptr;
}

void TOperation::UpdateShape() {
  if (Code == ocEmpty || Code == ocEndIf || Code == ocElse) return;
  // The copy is unary as well, so it must be handled before the general unary case, which would
  // call it a scalar even for a vector operand.
  if (Code == ocCopy) {
    Shape = Operands.empty() ? shUndefined : Operands[0]->Shape;
    return;
  }
  if (IsUnCode(Code)) {
    Shape = shScalar;
    return;
  }
  if (Operands.size() < 2) {
    Shape = shUndefined;
    return;
  }
  const TOperand& A = *Operands[0];
  const TOperand& B = *Operands[1];
  // A constant whose text did not read has no shape either.
  if (A.Kind == okUndefined || B.Kind == okUndefined || A.Shape == shUndefined ||
      B.Shape == shUndefined)
    Shape = shUndefined;
  else if (Code == ocDot || Code == ocPower)
    Shape = shScalar;
  else
    Shape = (A.Shape == shVector || B.Shape == shVector) ? shVector : shScalar;
}

bool TOperation::CheckShape(int32_t AShape, int32_t Column, bool Quiet) const {
  // Norm, dot product and components need vectors; functions, comparisons, powers and divisors
  // need scalars. An undefined shape passes both tests, so a reference to a line not yet filled in
  // is accepted.
  if (AShape == shScalar && (Code == ocNorm || (Code >= ocDot && Code <= ocZ))) {
    if (!Quiet) ErrorBox(187);
    return false;
  }
  if (AShape == shVector && ((Code >= ocAbs && Code <= ocCos) || Code == ocSqrt ||
                             IsConditional(Code) || (Code >= ocSign && Code <= ocPower) ||
                             ((Code == ocQuotient || Code == ocPower) && Column == 3))) {
    if (!Quiet) ErrorBox(186);
    return false;
  }
  return true;
}

bool TOperation::SetCellText(int32_t Column, const std::string& Text) {
  return CellText(Column, Text, false);
}

bool TOperation::CellText(int32_t Column, const std::string& Text, bool Quiet) {
  if (Column == 0) {
    Name = Short(Text);
    return true;
  }
  TOperand* O = OperandAt(Column);
  if (!O) return false;
  Shape = shUndefined;
  if (Text.empty()) {
    O->Clear();
    return false;
  }
  // A curve must be freed while Kind still says it is one, as the next lines overwrite both Kind
  // and Source.
  if (O->Kind != okConstant && O->Kind != okTime && O->Kind != okPath) O->Clear();
  O->Kind = okConstant;
  O->Source = nullptr;
  O->Name = Short(Text);
  auto Fail = [&] {
    O->Shape = shUndefined;  // the text stays as a constant without a value
    if (!Quiet) ErrorBox(189);
    return false;
  };
  size_t C1 = Text.find(',');
  if (C1 != std::string::npos) {
    O->Shape = shVector;
    size_t C2 = Text.find(',', C1 + 1);
    if (C2 == std::string::npos) return Fail();
    std::string Pieces[3] = {Text.substr(0, C1), Text.substr(C1 + 1, C2 - C1 - 1),
                             Text.substr(C2 + 1)};
    // A blank component keeps its former value: typing ,5, over (1, 2, 3) gives (1, 5, 3). The
    // work is done on a copy, so an unreadable component leaves the stored vector unchanged.
    TVector3 V = O->Vector;
    for (int K = 0; K < 3; ++K) {
      if (TrimControl(Pieces[K]).empty()) continue;
      if (!ReadNumber(Pieces[K], V[K])) return Fail();
    }
    O->Vector = V;
  } else {
    O->Shape = shScalar;
    std::string L = AsciiLower(TrimControl(Text));
    if (L == "t") {
      O->Kind = okTime;
    } else if (L == "s" && IsRailwayModel) {
      O->Kind = okPath;
    } else {
      double X = 0;
      if (!ReadNumber(Text, X)) return Fail();
      O->Scalar = X;
    }
  }
  // A readable text of the wrong shape is removed altogether, unlike an unreadable one, which Fail
  // leaves in the cell.
  if (!CheckShape(O->Shape, Column, Quiet)) {
    O->Clear();
    return false;
  }
  UpdateShape();
  return true;
}

bool TIfOperation::CellText(int32_t Column, const std::string& Text, bool Quiet) {
  if (Column == 2) {
    // Two characters hold the longest relation, as in >=. A text that RunBlock does not know makes
    // the condition false.
    Relation = Short(Text, 2);
    return true;
  }
  return TOperation::CellText(Column, Text, Quiet);
}

bool TOperation::SetVariableOperand(TVariableInfo* Variable, int32_t Column) {
  TOperand* O = OperandAt(Column);
  if (!O || !Variable) return false;
  // Question and shape check both come before Clear, so a refusal leaves the old operand whole. On
  // false the caller still has to dispose of Variable; on true the operand merely points at it, so
  // it must outlive that use.
  if (O->Shape != shUndefined && Code != ocEmpty && !AskYes(188, mtConfirmation)) return false;
  if (!CheckShape(Variable->Shape(), Column)) return false;
  O->Clear();
  O->Kind = okVariable;
  O->Source = Variable;
  O->Shape = Variable->Shape();
  O->Name = Short(Variable->Name);
  UpdateShape();
  return true;
}

bool TOperation::SetCurveOperand(TVarArray* Curve, int32_t Column) {
  TOperand* O = OperandAt(Column);
  if (!O || !Curve) return false;
  if (O->Shape != shUndefined && Code != ocEmpty && !AskYes(188, mtConfirmation)) return false;
  if (!CheckShape(shScalar, Column)) return false;
  // From here the operand owns Curve and frees it in Clear or its destructor. After a false return
  // it stays with the caller, which is why AddCurveOperand lets go of its pointer on success
  // alone.
  O->Clear();
  O->Kind = okCurve;
  O->Source = Curve;
  O->Shape = shScalar;
  O->Name = Short(Curve->Name);
  UpdateShape();
  return true;
}

bool TOperation::SetResultOperand(TOperation* L, int32_t Column) {
  TOperand* O = OperandAt(Column);
  if (!O || !L || L == this) return false;
  if (O->Shape != shUndefined && !AskYes(188, mtConfirmation)) return false;
  if (!CheckShape(L->Shape, Column)) return false;
  O->Clear();
  O->Kind = okResult;
  O->Source = L;
  O->Name = L->Name;
  O->Shape = L->Shape;
  UpdateShape();
  return true;
}

bool TOperation::PrepareCellEdit(int32_t Column) {
  if (Column == 2 && IsConditional(Code)) return true;
  if (Column < 0 || Column > 4 || !ColumnEditable[Column]) return false;
  TOperand* O = OperandAt(Column);
  if (!O) return Column == 0;
  // Operands that were not typed cannot be edited as text, so they are given up after a question.
  // The test relies on the order of the kind constants from okReserved to okCurve.
  if (O->Kind >= okReserved && O->Kind <= okCurve && Code != ocEmpty) {
    if (!AskYes(188, mtConfirmation)) return false;
    O->Clear();
  }
  // Takes away the dots that Clear put in, so that editing starts from an empty cell.
  if (O->Kind == okUndefined) O->Name.clear();
  O->Kind = okConstant;
  return true;
}

std::string TOperation::GetCellText(int32_t Column) const {
  if (Column == 0) return Name;
  if (Column == 2 && IsConditional(Code))
    if (auto* I = dynamic_cast<const TIfOperation*>(this)) return I->Relation;
  const TOperand* O = OperandAt(Column);
  if (!O) return {};
  switch (O->Kind) {
    case okConstant:
      return O->DisplayName();
    case okTime:
      return "t";
    case okPath:
      return "s";
    default:
      return {};
  }
}

std::string TOperation::GetHintText(int32_t Column) const {
  if (Column == 0) {
    if (IsBlockCode(Code)) return {};
    const char* S = Shape == shUndefined ? "не определен" : Shape == shScalar ? "скаляр" : "вектор";
    return Name + ": " + S;
  }
  if (Column < 1 || Column > 4 || !ColumnHasOperand[Column]) return {};
  // Counts the operand columns to the left: column 3 of a binary line has one before it, column 1,
  // and so shows operand 1.
  size_t M = 0;
  for (int32_t C = 1; C < Column; ++C)
    if (ColumnHasOperand[C]) ++M;
  if (M >= Operands.size()) return {};
  const TOperand& O = *Operands[M];
  if (O.Kind == okUndefined) return "Операнд не определен";
  return O.HintText();
}

void TOperation::Execute(double T, double S, bool Given) {
  // Operands are read first and the result is stored last, which lets a:=a+1 use the former value.
  // A and B are used below mostly without a null test, relying on NewOperation to have given the
  // line the operands its code needs.
  for (auto& O : Operands) O->Evaluate(T, S, Given);
  const TOperand* A = Operands.size() > 0 ? Operands[0].get() : nullptr;
  const TOperand* B = Operands.size() > 1 ? Operands[1].get() : nullptr;
  const double a = A ? A->Scalar : 0;
  const double b = B ? B->Scalar : 0;
  switch (Code) {
    case ocSum:
    case ocDifference:
    case ocQuotient:
    case ocProduct: {
      if (Shape != shVector) {
        switch (Code) {
          case ocSum:
            Scalar = a + b;
            break;
          case ocDifference:
            Scalar = a - b;
            break;
          case ocProduct:
            Scalar = a * b;
            break;
          default:
            // A zero divisor gives 0, so it does not spread infinities through the lines after it.
            Scalar = b == 0 ? 0 : a / b;
        }
      } else if (A->Shape == shVector && B->Shape == shVector) {
        for (int I = 0; I < 3; ++I) {
          if (Code == ocSum) Vector[I] = A->Vector[I] + B->Vector[I];
          if (Code == ocDifference) Vector[I] = A->Vector[I] - B->Vector[I];
        }
        if (Code == ocProduct) CrossProduct(A->Vector.Data(), B->Vector.Data(), Vector.Data());
      } else {
        // One vector and one scalar: the scalar is applied to the three components. With V = (1,
        // 2, 3) and s = 5, the sum is (6, 7, 8), and 5 minus V is (4, 3, 2).
        const bool VectorFirst = A->Shape == shVector;
        const TVector3& V = VectorFirst ? A->Vector : B->Vector;
        const double s = VectorFirst ? b : a;
        if (Code == ocQuotient && !VectorFirst) break;  // a vector divisor is refused
        for (int I = 0; I < 3; ++I) {
          switch (Code) {
            case ocSum:
              Vector[I] = V[I] + s;
              break;
            // Scalar minus vector subtracts each component from the scalar.
            case ocDifference:
              Vector[I] = VectorFirst ? V[I] - s : s - V[I];
              break;
            case ocProduct:
              Vector[I] = V[I] * s;
              break;
            default:
              Vector[I] = s == 0 ? 0 : V[I] / s;
          }
        }
      }
      break;
    }
    case ocNorm:
      Scalar = std::sqrt(A->Vector[0] * A->Vector[0] + A->Vector[1] * A->Vector[1] +
                         A->Vector[2] * A->Vector[2]);
      break;
    case ocAbs:
      Scalar = std::fabs(a);
      break;
    case ocSin:
      Scalar = std::sin(a);
      break;
    case ocCos:
      Scalar = std::cos(a);
      break;
    case ocSqrt:
      // The sign is dropped, so -9 gives 3 and not a NaN.
      Scalar = std::sqrt(std::fabs(a));
      break;
    case ocExp:
      Scalar = std::exp(a);
      break;
    case ocSqr:
      Scalar = a * a;
      break;
    case ocArctan:
      Scalar = std::atan(a);
      break;
    case ocDot:
      Scalar =
          A->Vector[0] * B->Vector[0] + A->Vector[1] * B->Vector[1] + A->Vector[2] * B->Vector[2];
      break;
    case ocX:
    case ocY:
    case ocZ:
      // The codes of the three components must stay consecutive, because their distance from ocX
      // is the index.
      Scalar = A->Vector[Code - ocX];
      break;
    case ocCopy:
      Scalar = A->Scalar;
      Vector = A->Vector;
      break;
    case ocSign:
      Scalar = Sign(a);
      break;
    case ocLn:
      // Taken of the absolute value, with 0 mapped to 0: -1 and 0 both give 0.
      Scalar = a == 0 ? 0 : std::log(std::fabs(a));
      break;
    case ocHeaviside:
      Scalar = IsPositive(a);
      break;
    case ocPower:
      Scalar = static_cast<double>(RealPower(a, b));
      break;
    default:
      break;
  }
  Holder->Scalar = Scalar;
  Holder->Vector = Vector;
}

// ---------------------------------------------------------------------------
// Painting

void TOperation::DrawName(TCellCanvas& C) const {
  const bool Block = IsBlockCode(Code);
  // White marks a line without a shape, or a block line; silver marks a defined one. A vector gets
  // a frame, and its text moves in to clear it.
  C.FillCell(0, (Shape == shUndefined || Block) ? TCellCanvas::brWhite : TCellCanvas::brSilver);
  int32_t Inset = 1;
  if (Shape == shVector) {
    C.FrameCell(0, 1);
    Inset = 2;
  }
  std::string Text = Name.empty() ? std::string() : Block ? Name : Name + ":=";
  C.TextCell(0, Inset, Text, false);
}

void TOperation::DrawOperand(TCellCanvas& C, int32_t Col) const {
  C.FillCell(Col, TCellCanvas::brAqua);
  const TOperand* O = OperandAt(Col);
  int32_t Inset = 1;
  if (O && O->Shape == shVector) {
    C.FrameCell(Col, 1);
    Inset = 2;
  }
  C.TextCell(Col, Inset, O ? O->DisplayName() : std::string(), false);
}

void TOperation::DrawRow(TCellCanvas& C, int32_t) const { DrawName(C); }

void TUnOperation::DrawRow(TCellCanvas& C, int32_t) const {
  DrawName(C);
  if (Code == ocCopy) {
    DrawOperand(C, 1);
    C.FillCell(2, TCellCanvas::brWhite);
  } else {
    C.FillCell(1, TCellCanvas::brWhite);
    C.GlyphCell(1, Glyph);
    DrawOperand(C, 2);
  }
  C.FillCell(3, TCellCanvas::brWhite);
}

void TBiOperation::DrawRow(TCellCanvas& C, int32_t) const {
  DrawName(C);
  DrawOperand(C, 1);
  C.FillCell(2, TCellCanvas::brWhite);
  C.GlyphCell(2, Glyph);
  DrawOperand(C, 3);
}

void TIfOperation::DrawRow(TCellCanvas& C, int32_t Row) const {
  // The base drawing has to come first, since it paints the glyph in column 2 that the relation
  // then replaces.
  TBiOperation::DrawRow(C, Row);
  C.FillCell(2, TCellCanvas::brWhite);
  C.TextCell(2, 1, Relation, true);
}

// ---------------------------------------------------------------------------
// The list

TOprList::~TOprList() { Clear(); }

TVariableInfo* TOprList::FindInput(const std::string& AName) const {
  const std::string L = FoldCase(AName);
  for (int32_t I = 0; I < Inputs.Count(); ++I)
    if (FoldCase(Input(I)->Name) == L) return Input(I);
  return nullptr;
}

int32_t TOprList::Calculate(double T, double S, double& Scalar, TVector3& Vector,
                            bool ArgumentsGiven) {
  Scalar = 0;
  Vector = {0, 0, 0};
  const int32_t N = Count();
  if (N == 0) return shUndefined;
  RunT = T;
  RunS = S;
  RunGiven = ArgumentsGiven;
  // Inputs are sampled once before any line runs, so the lines that use one scalar variable see
  // the same number.
  for (int32_t I = 0; I < Inputs.Count(); ++I) Input(I)->Value = GetVariableValue(*Input(I));
  const int32_t Result = Line(N - 1)->Shape;
  for (int32_t I = 0; I < N; ++I) {
    TOperation* L = Line(I);
    // RunBlock returns the index of the block's last line, and the loop's increment steps past it.
    if (IsConditional(L->Code))
      I = RunBlock(I, true);
    else
      L->Execute(T, S, ArgumentsGiven);
  }
  const TOperation* H = Line(N - 1)->Holder;
  Scalar = H->Scalar;
  Vector = H->Vector;
  return Result;
}

int32_t TOprList::RunBlock(int32_t I, bool Active) {
  TOperation* L = Line(I);
  bool Holds = false;
  // A block nested in a skipped part does not evaluate its operands; it is walked just to find its
  // end.
  if (Active && L->Operands.size() >= 2) {
    L->Operands[0]->Evaluate(RunT, RunS, RunGiven);
    L->Operands[1]->Evaluate(RunT, RunS, RunGiven);
    // Only the scalar parts are compared. An unknown relation leaves Holds false, which sends a
    // block with an ELSE to that part.
    const double D = L->Operands[0]->Scalar - L->Operands[1]->Scalar;
    const std::string& R = static_cast<TIfOperation*>(L)->Relation;
    if (R == "<")
      Holds = D < 0;
    else if (R == "<=")
      Holds = D <= 0;
    else if (R == "=")
      Holds = D == 0;
    else if (R == ">")
      Holds = D > 0;
    else if (R == ">=")
      Holds = D >= 0;
  }
  int32_t J = RunPart(I + 1, Active && Holds);
  // The else-part follows only when the then-part ended at its ELSE line.
  if (L->Code == ocIfElse && J < Count() && Line(J)->Code == ocElse)
    J = RunPart(J + 1, Active && !Holds);
  return J;
}

int32_t TOprList::RunPart(int32_t J, bool Run) {
  // Stops at the ENDIF or ELSE of its own level; nested ones are consumed by the recursive
  // RunBlock. If the list ends first, the last index is returned, so that the callers' step past
  // it ends their loops too.
  while (J < Count()) {
    TOperation* L = Line(J);
    if (IsConditional(L->Code)) {
      J = RunBlock(J, Run) + 1;
      continue;
    }
    if (L->Code == ocEndIf || L->Code == ocElse) return J;
    if (Run) L->Execute(RunT, RunS, RunGiven);
    ++J;
  }
  return Count() - 1;
}

int32_t TOprList::BlockLength(int32_t Index) const {
  if (Index < 0 || Index >= Count() || !IsConditional(Line(Index)->Code)) return 1;
  // Depth counts open blocks downward from -1 for the line at Index. With IF, IF, ENDIF, ENDIF it
  // goes -2, -1, 0, and the length is 3 - 0 + 1 = 4.
  int32_t Depth = -1;
  for (int32_t K = Index + 1; K < Count(); ++K) {
    const int32_t C = Line(K)->Code;
    if (IsConditional(C)) --Depth;
    if (C == ocEndIf && ++Depth == 0) return K - Index + 1;
  }
  return Count() - Index - 1;
}

void TOprList::Relink() {
  const int32_t N = Count();
  // Every line is first its own holder, because old links may point at deleted lines. For names a,
  // b, a the third line then gets the first as Holder. Skipping lines that already have one keeps
  // the links a single step long.
  for (int32_t I = 0; I < N; ++I) Line(I)->Holder = Line(I);
  for (int32_t I = 0; I < N; ++I) {
    TOperation* A = Line(I);
    if (IsBlockCode(A->Code) || A->Holder != A) continue;
    for (int32_t J = I + 1; J < N; ++J) {
      TOperation* B = Line(J);
      if (IsBlockCode(B->Code) || B->Holder != B) continue;
      if (SameText(A->Name, B->Name)) B->Holder = A;
    }
  }
}

void TOprList::ClearReferences(const TOperation* Target, int32_t Start) {
  // A line that loses an operand has no result either, so the lines using it are cleared in turn:
  // if the third uses the second and the second the first, removing the first empties both. The
  // recursion ends because Start grows with each call.
  for (int32_t K = std::max(Start, 0); K < Count(); ++K) {
    TOperation* L = Line(K);
    bool Cleared = false;
    for (auto& O : L->Operands)
      if (O->Kind == okResult && O->Source == Target) {
        O->Clear();
        Cleared = true;
      }
    if (Cleared) {
      L->Shape = shUndefined;
      ClearReferences(L, K + 1);
    }
  }
}

void TOprList::DeleteLines(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  const int32_t Len = std::min(BlockLength(Index), Count() - Index);
  // All references go before any line is destroyed, while the pointers can still be compared.
  // Deleting from the end then keeps the lower indexes valid.
  for (int32_t K = Index; K < Index + Len; ++K) ClearReferences(Line(K), K + 1);
  for (int32_t K = Index + Len - 1; K >= Index; --K) Delete(K);
  Relink();
}

void TOprList::InsertOperation(TOprGrid& Grid, int32_t Code, const TGlyph* Glyph,
                               int32_t& Counter) {
  const int32_t Row = Grid.CurrentRow();
  // The power has no group of its own but is a palette operation as well.
  if (Row < 1 || (CodeGroup(Code) == 0 && Code != ocPower)) return;
  const int32_t Idx = Row - 1;
  TOperation* Old = Idx < Count() ? Line(Idx) : nullptr;
  if (Old && (IsBlockCode(Old->Code) || Old->Code == Code)) return;
  TOperation* New = NewOperation(Code, IsConditional(Code) ? nullptr : Glyph, Counter);
  int32_t Pos;
  if (!Old) {
    Pos = Add(New);
  } else if (CodeGroup(Old->Code) == CodeGroup(Code)) {
    // Within a group the line object stays, so its name, its operands and later references to it
    // survive.
    Old->Code = Code;
    Old->Glyph = Glyph;
    delete New;
    New = nullptr;
    Pos = Idx;
  } else {
    if (Old->Code != ocEmpty && !AskYes(781, mtWarning)) {
      delete New;
      return;
    }
    // Later lines that used the old line now use the line in its place.
    for (int32_t K = Idx + 1; K < Count(); ++K) {
      TOperation* L = Line(K);
      bool Changed = false;
      for (auto& O : L->Operands)
        if (O->Kind == okResult && O->Source == Old) {
          O->Source = New;
          O->Shape = New->Shape;
          Changed = true;
        }
      if (Changed) L->UpdateShape();
    }
    Put(Idx, New);  // destroys the old line
    Pos = Idx;
  }
  if (New && IsConditional(Code)) {
    int32_t NoCounter = 0;
    // The parts start as empty lines to be filled in. With Pos 3, a block with an ELSE puts empty,
    // ELSE, empty and ENDIF at 4 to 7; the plain one puts empty and ENDIF at 4 and 5.
    int32_t P = Pos + 1;
    if (Code == ocIfElse) {
      Insert(P++, new TOperation(ocEmpty, nullptr, NoCounter));
      Insert(P++, new TOperation(ocElse, nullptr, NoCounter));
    }
    Insert(P++, new TOperation(ocEmpty, nullptr, NoCounter));
    Insert(P, new TOperation(ocEndIf, nullptr, NoCounter));
  }
  // Holders of other lines may have pointed at a replaced line.
  Relink();
  Grid.Invalidate();
  // Keeps a free row under the last line for the next operation: three lines need five rows,
  // counting row 0.
  if (Grid.RowCount() <= Count() + 1) Grid.SetRowCount(Count() + 2);
  SetAbscissaKind(AbscissaKind);
}

void TOprList::AddVariableOperand(const TVariableInfo& Variable, int32_t Row, int32_t Column) {
  if (Row < 1 || Row > Count()) return;
  // A variable name stands for one input, so a second drop of it reuses the descriptor found and
  // the copy is discarded.
  auto* Copy = new TVariableInfo;
  Copy->AssignFrom(Variable, -1);
  TVariableInfo* Use = FindInput(Copy->Name);
  const bool IsNew = Use == nullptr;
  if (IsNew)
    Use = Copy;
  else
    delete Copy;
  const bool Ok = Line(Row - 1)->SetVariableOperand(Use, Column);
  // A new descriptor joins Inputs only after the line has taken it; a refused drop then leaves no
  // unused input in the list.
  if (IsNew) {
    if (Ok)
      Inputs.Add(Use);
    else
      delete Use;
  }
}

void TOprList::AddCurveOperand(const TCustomVariable& Variable, int32_t Row, int32_t Column) {
  if (Row < 1 || Row > Count()) return;
  auto Curve = std::make_unique<TVarArray>();
  Curve->Name = Variable.GetName();
  Variable.GetValues(Curve->X, Curve->Y);
  const TVariableInfo* Info = Variable.Info();
  // Interpolation needs two pairs, and the descriptor supplies abscissa kind and scale; without
  // them the drop is ignored.
  if (std::min(Curve->X.size(), Curve->Y.size()) < 2 || !Info) return;
  Curve->Scale = Info->FromFile ? Info->ReadSpeedFromList() : Info->PathScale;
  const int32_t Kind = ::AbscissaKind(*Info);
  if (Kind == akUnknown) return;
  Curve->AbscissaKind = Kind;
  TOperation* L = Line(Row - 1);
  if (L->SetCurveOperand(Curve.get(), Column)) {
    Curve.release();
    if (TOperand* O = L->OperandAt(Column)) O->AbscissaKind = AbscissaKind;
  }
}

void TOprList::SetAbscissaKind(int32_t Kind) {
  AbscissaKind = Kind;
  for (int32_t I = 0; I < Count(); ++I)
    for (auto& O : Line(I)->Operands) O->AbscissaKind = Kind;
}

TVarArray* TOprList::FirstCurve() const {
  for (int32_t I = 0; I < Count(); ++I)
    for (const auto& O : Line(I)->Operands)
      if (O->Kind == okCurve) return O->Curve();
  return nullptr;
}

double TOprList::CommonAbscissaLimit() const {
  // Finds how far all curves reach, taking the last sample as the largest. With path as abscissa,
  // a time curve ending at 10 with Scale 20 reaches 200; beside a path curve ending at 150 the
  // result is 150. Without curves it stays at 1e30.
  double Limit = 1e30;
  for (int32_t I = 0; I < Count(); ++I)
    for (const auto& O : Line(I)->Operands) {
      const TVarArray* C = O->Curve();
      if (!C || C->X.empty()) continue;
      double X = C->X.back();
      if (O->AbscissaKind == akPath && C->AbscissaKind == akTime) X *= C->Scale;
      if (O->AbscissaKind == akTime && C->AbscissaKind == akPath && C->Scale != 0) X /= C->Scale;
      Limit = std::min(Limit, X);
    }
  return Limit;
}

TOprList* TOprList::Clone(int32_t N) const {
  auto* R = new TOprList;
  R->ExprName = ExprName;
  for (int32_t I = 0; I < Inputs.Count(); ++I) {
    auto* V = new TVariableInfo;
    V->AssignFrom(*Input(I), -1);
    R->Inputs.Add(V);
  }
  N = std::clamp(N, 0, Count());
  for (int32_t I = 0; I < N; ++I) R->Add(Line(I)->Copy());
  // The second pass turns pointers into positions in this list and back into pointers in the new
  // one, which works because lines and inputs were copied in order. A result link that does not
  // lead to an earlier line is cleared.
  for (int32_t I = 0; I < N; ++I) {
    const TOperation* Src = Line(I);
    TOperation* Dst = R->Line(I);
    for (size_t K = 0; K < Src->Operands.size(); ++K) {
      const TOperand& SO = *Src->Operands[K];
      TOperand& DO = *Dst->Operands[K];
      if (SO.Kind == okResult) {
        const int32_t P = IndexOf(SO.Source);
        if (P >= 0 && P < I)
          DO.Source = R->Line(P);
        else
          DO.Clear();
      } else if (SO.Kind == okVariable) {
        const int32_t P = Inputs.IndexOf(SO.Source);
        if (P >= 0)
          DO.Source = R->Input(P);
        else
          DO.Clear();
      }
    }
  }
  R->Relink();
  return R;
}

// ---------------------------------------------------------------------------
// Text form

namespace {

// A name or typed text as a value of the text form: a text with ";" goes in
// double quotes (without any of its own), so that it cannot end its statement.
std::string ValueText(const std::string& S) {
  if (S.find(';') == std::string::npos) return S;
  std::string Q = "\"";
  for (char C : S)
    if (C != '"') Q += C;
  return Q + "\"";
}

// The value of a name or typed text as written by ValueText.
std::string TextOfValue(const std::string& S) {
  if (S.size() >= 2 && S.front() == '"' && S.back() == '"') return S.substr(1, S.size() - 2);
  return S;
}

}  // namespace

void TOprList::WriteToText(TStrings& L, int32_t Indent) const {
  if (Count() == 0) return;
  const std::string I(Indent > 0 ? Indent : 0, ' ');
  L.push_back(I + "  with oprlist;");
  // Inputs come first because operands refer to them by position, and the reader must have met the
  // target before the operand that names it.
  for (int32_t K = 0; K < Inputs.Count(); ++K) {
    L.emplace_back();
    SaveVariableText(*Input(K), L, Indent);
    L.emplace_back();
  }
  for (int32_t K = 0; K < Count(); ++K) {
    const TOperation* Op = Line(K);
    L.push_back(I + "  with operation;");
    L.push_back(I + "    oprtype=" + std::to_string(Op->Code) + ";");
    L.push_back(I + "    name=" + ValueText(Op->Name) + ";");
    if (IsConditional(Op->Code))
      L.push_back(I + "    iftype=" + static_cast<const TIfOperation*>(Op)->Relation + ";");
    for (const auto& O : Op->Operands) {
      L.push_back(I + "with operand;");
      L.push_back(I + " otype=" + std::to_string(O->Kind) +
                  "; name=" + ValueText(O->DisplayName()) + "; ");
      // A constant is written as the typed text and parsed again on reading. Time, path and curve
      // operands get no value; the samples of a curve are not saved.
      if (O->Kind == okConstant)
        L.push_back(I + "  value=" + ValueText(O->DisplayName()) + ";");
      else if (O->Kind == okVariable)
        L.push_back(I + "  value=" + std::to_string(Inputs.IndexOf(O->Source)) + ";");
      else if (O->Kind == okResult)
        L.push_back(I + "  value=" + std::to_string(IndexOf(O->Source)) + ";");
    }
  }
  L.push_back(I + "  with listend;");
  L.emplace_back();
}

namespace {

// These have to match what BlockKeywordCode returns for the keywords. The two st values are
// negative to stay apart from block codes and from 0, the unknown keyword.
constexpr int32_t bkGrVar = 26;
constexpr int32_t bkOprList = 28;
constexpr int32_t bkOperation = 66;
constexpr int32_t bkOperand = 67;
constexpr int32_t bkListEnd = 68;
constexpr int32_t stPlain = -1;
constexpr int32_t stBroken = -2;

// Stops the reading with error 3 (a damaged list).
bool Damaged(TReadUtilRec& R) {
  // An earlier error code is kept, as it names the first cause.
  if (R.ErrorCode == 0) R.ErrorCode = 3;
  R.ErrorFlag = 1;
  return false;
}

// The next statement: a block statement gives its code (0 for an unknown
// keyword), a key statement stPlain with Key and Value, a statement without
// "=" stBroken with the reader stopped.
int32_t NextStatement(TReadUtilRec& R, std::string& Key, std::string& Value) {
  std::string S;
  ReadStatement(R, S);
  S = TrimText(S);
  if (S.starts_with("with ")) {
    R.LastStatement = S;
    std::string Keyword = S.substr(5);
    RemoveBlanks(Keyword);
    return BlockKeywordCode(LowerText(Keyword));
  }
  if (S.find('=') == std::string::npos) {
    R.LastStatement = S;
    Damaged(R);
    return stBroken;
  }
  SplitStatement(S, Key, Value, R);
  return stPlain;
}

}  // namespace

int32_t TOprList::ReadFromText(TReadUtilRec& R) {
  std::string S;
  // K holds the block keyword read ahead: each reader consumes its block and hands back the
  // keyword that ended it, so no statement is read twice.
  int32_t K = ReadBlockKeyword(R, S);
  while (R.ErrorFlag == 0) {
    if (K == bkGrVar) {
      auto* V = new TVariableInfo;
      Inputs.Add(V);
      std::string Statement;
      K = V->ReadFromText(Statement, R);
    } else if (K == bkOprList) {
      auto* V = new TVariableInfo;
      V->Kind = vkExpression;
      Inputs.Add(V);
      V->OprList = OprListFactory();
      // A nested list reads up to its own list end and then one keyword further, with which the
      // outer loop goes on.
      K = V->OprList->ReadFromText(R);
      V->Name = V->OprList->ExprName;
      V->Comment = V->OprList->ExprComment;
    } else if (K == bkOperation) {
      if (!ReadOperation(R, K)) break;
    } else if (K == bkListEnd) {
      K = ReadBlockKeyword(R, S);
      break;
    } else {
      Damaged(R);
      break;
    }
  }
  if (R.ErrorFlag == 0 && R.ErrorCode != 0) R.ErrorFlag = 1;
  // Also done after an error, so that the lines read so far have holders.
  Relink();
  return R.ErrorFlag ? 0 : K;
}

bool TOprList::ReadOperation(TReadUtilRec& R, int32_t& Next) {
  TOperation* L = nullptr;
  for (;;) {
    std::string Key, Value;
    const int32_t C = NextStatement(R, Key, Value);
    if (C == stBroken) return false;
    if (C != stPlain) {
      if (!L) return Damaged(R);  // an operation block without its code
      int32_t Block = C;
      // Operand blocks are taken in order, the first for operand 0. One more than the line has is
      // an error; fewer are accepted.
      for (size_t M = 0; Block == bkOperand; ++M) {
        if (M >= L->Operands.size()) return Damaged(R);
        if (!ReadOperand(R, *L, static_cast<int32_t>(M), Block)) return false;
      }
      // Comes after the operands, whose shapes decide that of the line. Later lines take over this
      // shape when they refer to it.
      L->UpdateShape();
      Next = Block;
      return true;
    }
    if (Key == "oprtype") {
      // The code must come first and once, as it decides the class of the line, and the other keys
      // need that object.
      if (L) return Damaged(R);
      const int32_t Code = ReadInt(Value, R.ErrorCode);
      if (R.ErrorCode != 0 || !IsOperationCode(Code)) return Damaged(R);
      int32_t NoCounter = 0;
      L = NewOperation(Code, nullptr, NoCounter);
      // The line joins the list before its operands are read, because ReadOperand asks for its
      // index.
      Add(L);
    } else if (Key == "name") {
      if (!L) return Damaged(R);
      L->Name = Short(TextOfValue(Value));
    } else if (Key == "iftype") {
      if (!L) return Damaged(R);
      if (IsConditional(L->Code)) static_cast<TIfOperation*>(L)->Relation = Short(Value, 2);
    }
    if (R.ErrorCode != 0) return Damaged(R);
  }
}

bool TOprList::ReadOperand(TReadUtilRec& R, TOperation& L, int32_t M, int32_t& Next) {
  TOperand& O = *L.Operands[M];
  bool Selected = false;
  for (;;) {
    std::string Key, Value;
    const int32_t C = NextStatement(R, Key, Value);
    if (C == stBroken) return false;
    if (C != stPlain) {
      // A variable or result operand must say which one.
      if ((O.Kind == okVariable || O.Kind == okResult) && !O.Source) return Damaged(R);
      Next = C;
      return true;
    }
    if (Key == "otype") {
      const int32_t Kind = ReadInt(Value, R.ErrorCode);
      if (R.ErrorCode != 0 || Kind < okUndefined || Kind > okPath) return Damaged(R);
      O.Clear();
      O.Kind = Kind;
      // Constants, variables and results get their shape from the value key below; the kinds from
      // okCurve up are scalars at once.
      O.Shape = (Kind == okReserved || Kind >= okCurve) ? shScalar : shUndefined;
      Selected = true;
    } else if (Key == "name" || Key == "value") {
      if (!Selected) return Damaged(R);
      if (Key == "name") {
        O.Name = Short(TextOfValue(Value));
      } else if (O.Kind == okConstant) {
        const std::string Text = TextOfValue(Value);
        O.Shape = shScalar;
        O.Name = Short(Text);
        // Turns the operand index back into a grid column, since the text setter works by column:
        // operand 1 of a binary line is found at column 3, the second column that holds one.
        int32_t Column = 0;
        for (int32_t Col = 1, Seen = 0; Col <= 4 && !Column; ++Col)
          if (L.ColumnHasOperand[Col] && Seen++ == M) Column = Col;
        if (Column) L.SetCellTextQuiet(Column, Text);
      } else if (O.Kind == okVariable) {
        const int32_t P = ReadInt(Value, R.ErrorCode);
        if (R.ErrorCode != 0 || P < 0 || P >= Inputs.Count()) return Damaged(R);
        O.Source = Input(P);
        O.Shape = Input(P)->Shape();
      } else if (O.Kind == okResult) {
        const int32_t P = ReadInt(Value, R.ErrorCode);
        const int32_t Own = IndexOf(&L);
        // Requiring a smaller index than the line's own rules out self-reference and cycles.
        if (R.ErrorCode != 0 || P < 0 || P >= Own) return Damaged(R);
        O.Source = Line(P);
        O.Shape = Line(P)->Shape;
      }
    }
    if (R.ErrorCode != 0) return Damaged(R);
  }
}
