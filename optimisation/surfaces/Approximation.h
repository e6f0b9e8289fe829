// Response-surface approximations: a second-order polynomial over the coded
// design parameters (each scaled so that the design is symmetric about 0),
// fitted by least squares to one criterion value per design point, then
// evaluated anywhere and searched for its stationary point, maxima and
// minima.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TRealArray = std::vector<double>;
using TArrayOfRealArray = std::vector<TRealArray>;
using TIntArray = std::vector<int32_t>;

// 1 * 2 * ... * k (32-bit), 1 for k <= 0.
int32_t Factorial(int32_t K);
// a! / ((a - b)! b!) rounded to the nearest integer, ties to even.
int32_t BinomialCoefficient(int32_t A, int32_t B);
// Some row of Points has Point's length and agrees with it in every
// coordinate within 1e-9 of the coordinate's size (at least 1e-9).
bool PointInList(const TRealArray& Point, const TArrayOfRealArray& Points);
void AppendPoint(const TRealArray& Point, TArrayOfRealArray& Points);

class TCustomApproximation;
// Makes an approximation of one class (the class of the face searches).
using TApproximationClass = std::unique_ptr<TCustomApproximation> (*)();

class TCustomApproximation {
 public:
  bool StationaryDone = false;
  TRealArray Stationary;
  std::string ErrorText;
  int32_t ParamCount = 0;
  bool DesignBuilt = false;
  bool Fitted = false;
  TArrayOfRealArray Design;
  TRealArray Values;
  std::string Name;
  TApproximationClass PartClass = nullptr;

  TCustomApproximation() = default;
  virtual ~TCustomApproximation() = default;
  TCustomApproximation(const TCustomApproximation&) = delete;
  TCustomApproximation& operator=(const TCustomApproximation&) = delete;

  virtual void SetParameterCount(int32_t N);
  virtual void BuildDesign() { Fitted = false; }
  virtual int32_t DesignPointCount() const = 0;
  virtual bool HasStationaryPoint() { return false; }
  // Half-width of the coded region that the searches cover.
  virtual double CodedBound() const { return 1.0; }
  virtual void Fit() = 0;
  // Fits first when the coefficients are out of date.
  virtual double Evaluate(const TRealArray& X);
  virtual bool StationaryPoint(TRealArray&) { return false; }
  virtual void FindMaxima(TArrayOfRealArray& Points) { Points.clear(); }
  virtual void FindMinima(TArrayOfRealArray& Points) { Points.clear(); }
  virtual void GridMaxima(TArrayOfRealArray& Points, int32_t) { Points.clear(); }
  virtual void GridMinima(TArrayOfRealArray& Points, int32_t) { Points.clear(); }
  virtual bool Validate() { return false; }
  virtual void SetValues(const TRealArray& AValues);

  int32_t ParameterCount() const { return ParamCount; }
  // Row Index of the design, built first when needed.
  const TRealArray& DesignPoint(int32_t Index);
  // The next factorial point: an odometer over +1 then -1, the last
  // coordinate changing fastest.
  static void NextFactorialPoint(const TRealArray& Source, TRealArray& Target);
};

// f(x) = b0 + sum b_j x_j + sum_{i > j} b_ij x_i x_j + sum b_jj (x_j^2 - S).
class TSecondOrderApproximation : public TCustomApproximation {
 public:
  double B0 = 0;
  TRealArray BLinear;
  TRealArray BSquare;
  TArrayOfRealArray BCross;  // [i][j], j < i, holds b_ij

  TSecondOrderApproximation();
  void SetParameterCount(int32_t N) override;
  int32_t DesignPointCount() const override;
  bool HasStationaryPoint() override;
  void Fit() override;
  // The zero of the gradient. False, X untouched, when some b_jj is 0 or
  // the gradient system is singular.
  bool StationaryPoint(TRealArray& X) override;
  void FindMaxima(TArrayOfRealArray& Points) override;
  void FindMinima(TArrayOfRealArray& Points) override;
  void GridMaxima(TArrayOfRealArray& Points, int32_t Levels) override;
  void GridMinima(TArrayOfRealArray& Points, int32_t Levels) override;
  bool Validate() override;

  void GridNodeToPoint(const TIntArray& Node, int32_t Levels, TRealArray& Point) const;
  // Odometer step over 0 .. Levels - 1; false after the last node.
  static bool NextGridNode(TIntArray& Node, int32_t Levels);
  // The stationary point exists and lies strictly inside (-Bound, Bound) in
  // every coordinate.
  bool StationaryPointInside(double Bound = 1.0);
  // The maxima over the box [-A, A]^n: the stationary point when it is the
  // greatest, else the greatest points of the faces, edges and vertices.
  // FindMaxima searches the box of the design's limits (A = CodedBound).
  void FindMaximaInBox(TArrayOfRealArray& Points, double A);

 private:
  void GridSearch(TArrayOfRealArray& Points, int32_t Levels, bool Maxima);
};

// The second-order model on an orthogonal central composite design.
class TOCAPApproximation : public TSecondOrderApproximation {
 public:
  double Alpha = 0;       // star distance
  double MeanSquare = 0;  // S
  double** Matrix = nullptr;
  int32_t TermCount = 0;

  TOCAPApproximation();
  ~TOCAPApproximation() override;
  void SetParameterCount(int32_t N) override;
  void BuildDesign() override;
  double CodedBound() const override { return Alpha; }
  void Fit() override;
  double Evaluate(const TRealArray& X) override;

  void ComputeStarDistance();
  void BuildRegressionMatrix();
  void SolveCoefficients();

 private:
  int32_t FMatrixRows = 0;
  void FreeRegressionMatrix();
};
