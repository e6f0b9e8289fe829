// Scalar force laws: a force value F and its derivatives dF/dx and dF/dv from
// one scalar argument x of a force element, its rate v and the model time t.
// The linear law, the friction law (sticking and sliding), the point tables,
// the expression and external laws and the law lists; a law with memory
// commits its state only through its step handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBasicElement;
class TSimBasicElement;

// Analysis mode of the program: 0 during time integration; 1-3 while the
// linear, stability and equilibrium analyses evaluate the model.
extern uint8_t AnalysisMode;
// The Jacobian switch the laws read: the integration settings' own.
extern bool& LawJacobian;

class TBasicScalarForce {
 public:
  explicit TBasicScalarForce(TBasicElement* ALaw);
  virtual ~TBasicScalarForce() = default;

  virtual void SetNumber(int32_t N) { Number = N; }
  virtual void SetOwner(TSimBasicElement* Element) { Owner = Element; }
  virtual void Prepare() {}
  virtual void Compile() {}
  // The derivative outputs are written only where a law says so.
  virtual void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) = 0;
  virtual double GetValue(double x, double v, double t, double Frequency, double Amplitude);

  int32_t Number = 0;
  std::function<void()> OnStepDone, OnReset;
  TSimBasicElement* Owner = nullptr;
  int32_t Subsystem = 1;
  TBasicElement* Law = nullptr;

 protected:
  // A parameter text over the identifiers of the law's model object.
  double Evaluate(const std::string& Text) const;
};

class TLinearScalarFrc : public TBasicScalarForce {
 public:
  explicit TLinearScalarFrc(TBasicElement* ALaw);
  void Prepare() override;
  void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) override;
  double K = 0, X0 = 0;
  bool ArgumentIsX = true;
};

// One friction contact: the record of the sticking and sliding model.
struct Friction1DState {
  bool Active = false;
  double Mu = 0, Mu0 = 0, D = 0, C = 0, VPrev = 0, V = 0, N = 0, X = 0, X0 = 0, F0 = 0;
  bool Stick = false;
  double SavedF = 0;
  bool SavedStick = false, SavedActive = false;
  double F = 0;
};
double EvalFriction1D(Friction1DState& S);
void StepDoneFriction1D(Friction1DState& S);
void ResetFriction1D(Friction1DState& S);

class TFrictionScalarFrc : public TBasicScalarForce {
 public:
  explicit TFrictionScalarFrc(TBasicElement* ALaw);
  void Prepare() override;
  void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) override;
  double SlidingForce = 0;
  Friction1DState State;
};

class TPointsScalarFrc : public TBasicScalarForce {
 public:
  using TBasicScalarForce::TBasicScalarForce;
  void Prepare() override;
  void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) override;
  // Exchange sort by ascending abscissa; equal abscissas keep their order.
  void SortPointsByAbscissa();
  std::vector<double> X, Y;
  double Multiplier = 1;
  uint8_t Argument = 0;  // 0 x, 1 v, 2 t
};

class TPointsNumericScalarFrc : public TPointsScalarFrc {
 public:
  explicit TPointsNumericScalarFrc(TBasicElement* ALaw);
};

class TPointsExpressionScalarFrc : public TPointsScalarFrc {
 public:
  explicit TPointsExpressionScalarFrc(TBasicElement* ALaw);
  void Prepare() override;
};

// An expression law compiled here (subsystem without a library), or an
// expression or external law that the model library computes (CalcBiFrc).
class TExpressionScalarFrc : public TBasicScalarForce {
 public:
  using TBasicScalarForce::TBasicScalarForce;
  void Compile() override;
  void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) override;
  bool Compiled = false;

 private:
  double Value(double x, double v, double t);
};

class TListScalarFrc : public TBasicScalarForce {
 public:
  explicit TListScalarFrc(TBasicElement* ALaw);
  void SetNumber(int32_t N) override;
  void SetOwner(TSimBasicElement* Element) override;
  void Prepare() override;
  void Compile() override;
  void GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) override;
  double GetValue(double x, double v, double t, double Frequency, double Amplitude) override;
  std::vector<std::unique_ptr<TBasicScalarForce>> Members;
};

// A new law of the kind's class made from its model data object; null for a
// kind this simulator has no law class for (the element is then disabled).
std::unique_ptr<TBasicScalarForce> MakeScalarForce(int32_t Kind, TBasicElement* LawData);
