// Operation lists: small programs of numbered lines that compute a scalar or
// vector result from simulation variables, constants and curves, with nested
// IF / ELSE blocks. Expression variables own one; the grid editor
// (sim/variables/ui/ExprGrid.h) builds them line by line.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/variables/CustomVariable.h"
#include "sim/variables/VariableInfo.h"

// Shapes of values.
constexpr int32_t shUndefined = -1;
constexpr int32_t shScalar = 0;
constexpr int32_t shVector = 1;

// Operand kinds.
constexpr int32_t okUndefined = -1;
constexpr int32_t okConstant = 0;
constexpr int32_t okReserved = 1;
constexpr int32_t okVariable = 2;
constexpr int32_t okResult = 3;
constexpr int32_t okCurve = 4;
constexpr int32_t okTime = 5;
constexpr int32_t okPath = 6;

// Operation codes (also the text form's "oprtype" and the palette tags).
constexpr int32_t ocSum = 0;
constexpr int32_t ocDifference = 1;
constexpr int32_t ocQuotient = 2;
constexpr int32_t ocProduct = 3;
constexpr int32_t ocNorm = 4;
constexpr int32_t ocAbs = 5;
constexpr int32_t ocSin = 6;
constexpr int32_t ocCos = 7;
constexpr int32_t ocDot = 8;
constexpr int32_t ocX = 9;
constexpr int32_t ocY = 10;
constexpr int32_t ocZ = 11;
constexpr int32_t ocSqrt = 12;
constexpr int32_t ocIf = 13;
constexpr int32_t ocIfElse = 14;
constexpr int32_t ocEndIf = 15;
constexpr int32_t ocElse = 16;
constexpr int32_t ocCopy = 17;
constexpr int32_t ocSign = 20;
constexpr int32_t ocExp = 21;
constexpr int32_t ocSqr = 22;
constexpr int32_t ocLn = 23;
constexpr int32_t ocHeaviside = 24;
constexpr int32_t ocArctan = 25;
constexpr int32_t ocPower = 26;
constexpr int32_t ocEmpty = -1;

// True for the codes a line may carry (18, 19 and the rest are not used).
bool IsOperationCode(int32_t Code);
inline bool IsConditional(int32_t Code) { return Code == ocIf || Code == ocIfElse; }
// Conditional, ELSE and ENDIF lines.
inline bool IsBlockCode(int32_t Code) { return Code >= ocIf && Code <= ocElse; }

// The picture of a palette button; the GUI defines it, lines only point.
struct TGlyph;

// The data of a curve operand: samples of a graph variable.
class TVarArray : public TObject {
 public:
  std::string Name;
  double Scale = 1.0;  // path = time × Scale
  std::vector<float> X, Y;
  int32_t AbscissaKind = akTime;
};

class TOperation;

class TOperand : public TObject {
 public:
  std::string Name = "...";
  int32_t Kind = okUndefined;
  int32_t Shape = shUndefined;
  double Scalar = 0;
  TVector3 Vector{};
  // The input variable (kind 2, not owned), the earlier line (kind 3, not
  // owned) or the curve (kind 4, owned); nil otherwise.
  TObject* Source = nullptr;
  int32_t AbscissaKind = akTime;

  ~TOperand() override;
  // Undefined again; an owned curve is destroyed. The values stay.
  void Clear();
  // Fills the value. T and S are the time and path arguments; unless Given,
  // a time argument of 0 means the model's current state.
  void Evaluate(double T, double S, bool Given);
  TOperand* Copy() const;
  std::string DisplayName() const;
  std::string HintText() const;

  TVariableInfo* Variable() const;
  TOperation* Line() const;
  TVarArray* Curve() const;
};

// Where a line paints its row. Cells are addressed by column; the name cell
// is column 0. The grid's painting supplies it.
class TCellCanvas {
 public:
  enum TBrush { brWhite, brSilver, brAqua };
  virtual ~TCellCanvas() = default;
  virtual void FillCell(int32_t Col, TBrush Brush) = 0;
  // The red frame of a vector, inset by Inset pixels.
  virtual void FrameCell(int32_t Col, int32_t Inset) = 0;
  // Centred text inset by Inset pixels, in the list font or in blue.
  virtual void TextCell(int32_t Col, int32_t Inset, const std::string& Text, bool Blue) = 0;
  virtual void GlyphCell(int32_t Col, const TGlyph* Glyph) = 0;
};

// What the palette insertion needs of the grid that shows a list.
class TOprGrid {
 public:
  virtual ~TOprGrid() = default;
  virtual int32_t CurrentRow() const = 0;
  virtual int32_t RowCount() const = 0;
  virtual void SetRowCount(int32_t Count) = 0;
  virtual void Invalidate() = 0;
};

class TOperation : public TObject {
 public:
  std::string Name;
  int32_t Code = ocEmpty;
  int32_t Shape = shUndefined;
  const TGlyph* Glyph = nullptr;
  std::vector<std::unique_ptr<TOperand>> Operands;
  double Scalar = 0;
  TVector3 Vector{};
  TOperation* Holder = this;
  std::array<uint8_t, 5> OperandOfColumn{};
  std::array<bool, 5> ColumnEditable{};
  std::array<bool, 5> ColumnHasOperand{};

  // A new line; with a Glyph, Counter is incremented and the line is named
  // "_x" + Counter.
  TOperation(int32_t Code, const TGlyph* Glyph, int32_t& Counter);

  virtual void DrawRow(TCellCanvas& Canvas, int32_t Row) const;
  virtual bool SetVariableOperand(TVariableInfo* Variable, int32_t Column);
  // Takes ownership of Curve on success only.
  virtual bool SetCurveOperand(TVarArray* Curve, int32_t Column);
  virtual bool SetResultOperand(TOperation* Line, int32_t Column);
  // The typed text of a cell; error boxes report a text that does not read.
  virtual bool SetCellText(int32_t Column, const std::string& Text);
  TOperation* Copy() const;
  virtual void AssignFrom(const TOperation& Line);
  virtual std::string GetHintText(int32_t Column) const;

  // SetCellText without boxes (the reader's constants).
  bool SetCellTextQuiet(int32_t Column, const std::string& Text) {
    return CellText(Column, Text, true);
  }
  void UpdateShape();
  bool CheckShape(int32_t Shape, int32_t Column, bool Quiet = false) const;
  void Execute(double T, double S, bool Given);
  bool CanDelete() const { return Code != ocEndIf && Code != ocElse; }
  bool PrepareCellEdit(int32_t Column);
  std::string GetCellText(int32_t Column) const;
  // The operand shown in Column, nil for a column without one.
  TOperand* OperandAt(int32_t Column) const;

 protected:
  // A new line of the same class (the class reference of a copy).
  virtual TOperation* NewSame(int32_t Code) const;
  virtual bool CellText(int32_t Column, const std::string& Text, bool Quiet);
  void DrawName(TCellCanvas& Canvas) const;
  void DrawOperand(TCellCanvas& Canvas, int32_t Col) const;
};

class TUnOperation : public TOperation {
 public:
  TUnOperation(int32_t Code, const TGlyph* Glyph, int32_t& Counter);
  void DrawRow(TCellCanvas& Canvas, int32_t Row) const override;

 protected:
  TOperation* NewSame(int32_t Code) const override;
};

class TBiOperation : public TOperation {
 public:
  TBiOperation(int32_t Code, const TGlyph* Glyph, int32_t& Counter);
  void DrawRow(TCellCanvas& Canvas, int32_t Row) const override;

 protected:
  TOperation* NewSame(int32_t Code) const override;
};

class TIfOperation : public TBiOperation {
 public:
  std::string Relation = "<";

  TIfOperation(int32_t Code, const TGlyph* Glyph, int32_t& Counter);
  void DrawRow(TCellCanvas& Canvas, int32_t Row) const override;
  void AssignFrom(const TOperation& Line) override;

 protected:
  TOperation* NewSame(int32_t Code) const override;
  bool CellText(int32_t Column, const std::string& Text, bool Quiet) override;
};

// A new line of the class of Code, nil for a code that is not used.
TOperation* NewOperation(int32_t Code, const TGlyph* Glyph, int32_t& Counter);

class TOprList : public TBasicOprList {
 public:
  int32_t AbscissaKind = akTime;
  TOOList Inputs;  // the input variables (TVariableInfo), owned

  TOprList() = default;
  ~TOprList() override;

  TOperation* Line(int32_t Index) const { return static_cast<TOperation*>(Get(Index)); }
  TVariableInfo* Input(int32_t Index) const { return static_cast<TVariableInfo*>(Inputs[Index]); }

  // Runs the program; returns the shape of the last line (-1 for an empty
  // list, with Scalar 0 and a zero Vector). Unless ArgumentsGiven, a time
  // argument of 0 reads "t" and "s" from the model's current state.
  int32_t Calculate(double T, double S, double& Scalar, TVector3& Vector,
                    bool ArgumentsGiven = false);

  void WriteToText(TStrings& Lines, int32_t Indent) const override;
  int32_t ReadFromText(TReadUtilRec& Reader) override;
  TOprList* Clone(int32_t Count) const override;

  int32_t BlockLength(int32_t Index) const;
  void Relink();
  void InsertOperation(TOprGrid& Grid, int32_t Code, const TGlyph* Glyph, int32_t& Counter);
  void AddVariableOperand(const TVariableInfo& Variable, int32_t Row, int32_t Column);
  void AddCurveOperand(const TCustomVariable& Variable, int32_t Row, int32_t Column);
  void ClearReferences(const TOperation* Target, int32_t Start);
  // Deletes the line at Index with the lines of its block (BlockLength),
  // clearing every later operand that referred to one of them.
  void DeleteLines(int32_t Index);
  void SetAbscissaKind(int32_t Kind);
  TVarArray* FirstCurve() const;
  double CommonAbscissaLimit() const;
  // The input with that name (case ignored), nil when none.
  TVariableInfo* FindInput(const std::string& Name) const;

 private:
  int32_t RunBlock(int32_t I, bool Active);
  int32_t RunPart(int32_t J, bool Run);
  bool ReadOperation(TReadUtilRec& Reader, int32_t& Next);
  bool ReadOperand(TReadUtilRec& Reader, TOperation& Line, int32_t M, int32_t& Next);
  double RunT = 0, RunS = 0;
  bool RunGiven = false;
};

// Makes a new, empty operation list; set to make a TOprList.
using TOprListFactory = std::function<TBasicOprList*()>;
extern TOprListFactory OprListFactory;
