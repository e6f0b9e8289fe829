/*
 * Shows one spatial orientation and its angular velocity as rotation angles, quaternion, axis with
 * angle, and matrix, and keeps them in step. The form's matrix A and vector Omega are the common
 * state. An edit handler turns the changed field into a new A or Omega; ShowAll then derives the
 * other representations from these two and fills the fields. Filling them emits the same signals
 * as typing, so the Updating flag makes the handlers return at once. Angles are held in radians
 * and converted only at the fields. The last functions keep a single calculator open in the MDI
 * area.
 */
#include "sim/shell/ui/AngCalc.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "foundation/NumUtils.h"
#include "foundation/Rotations.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"

namespace {

constexpr double Pi = std::numbers::pi;

TMatrix3 Identity() {
  TMatrix3 M;
  M(1, 1) = M(2, 2) = M(3, 3) = 1;
  return M;
}

// Axis counts from 1 to 3, as Comp and the matrix indices do.
TVector3 Unit(int32_t Axis) {
  TVector3 V{};
  V.Comp(Axis) = 1;
  return V;
}

TVector3 Times(const TMatrix3& M, const TVector3& V) {
  TVector3 R{};
  for (int I = 1; I <= 3; ++I)
    for (int J = 1; J <= 3; ++J) R.Comp(I) += M(I, J) * V.Comp(J);
  return R;
}

// A sequence number that AngleConventionAxes refuses is treated as axes 1, 2, 3, so callers get
// usable indices in every case.
void Axes(int32_t Sequence, int32_t& I, int32_t& J, int32_t& K) {
  if (!AngleConventionAxes(Sequence, I, J, K)) I = 1, J = 2, K = 3;
}

// The three rotation axes of a sequence in the fixed frame: axis i, axis j
// turned by the first rotation, axis k of the turned frame.
void RateAxes(int32_t Sequence, const std::array<double, 3>& Phi, TVector3& A1, TVector3& A2,
              TVector3& A3) {
  int32_t I, J, K;
  Axes(Sequence, I, J, K);
  TMatrix3 Ri = Identity();
  RotateAboutAxis(I, Ri, false, Phi[0]);
  TMatrix3 A;
  AnglesToMatrix(A, Sequence, 0, Phi[0], Phi[1], Phi[2]);
  A1 = Unit(I);
  A2 = Times(Ri, Unit(J));
  // The last rotation is about axis k itself and leaves it in place, so column K of the complete
  // matrix already is that axis in the fixed frame.
  A3 = TVector3{A(1, K), A(2, K), A(3, K)};
}

// Unit q, q' orthogonal to q, q0 >= 0.
void Normalise(TQuaternionRec& R) {
  auto& Q = R.Q;
  auto& D = R.DQ;
  // A zero quaternion has no direction to scale, so it becomes the identity rotation instead of
  // causing a division by zero.
  const double N = std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]);
  if (N == 0)
    Q = {1, 0, 0, 0};
  else
    for (double& X : Q) X /= N;
  // The largest component of a unit quaternion is at least 0.5 in size, which makes it a sound
  // divisor below. Correcting q' in this component alone brings the dot product to zero: with q =
  // (1, 0, 0, 0), a q0' of 0.2 becomes 0 and the other rates stay.
  size_t K = 0;
  for (size_t P = 1; P < 4; ++P)
    if (std::fabs(Q[P]) > std::fabs(Q[K])) K = P;
  const double Dot = Q[0] * D[0] + Q[1] * D[1] + Q[2] * D[2] + Q[3] * D[3];
  D[K] -= Dot / Q[K];
  // q and -q describe the same rotation. Both q and q' change sign, or the angular velocity
  // computed from them would be reversed.
  if (Q[0] < 0)
    for (size_t P = 0; P < 4; ++P) Q[P] = -Q[P], D[P] = -D[P];
}

}  // namespace

// R is input and output: it comes back normalised. Edited names the component, 0 to 3, that keeps
// its value while the others are scaled to unit length; -1 means none.
void QuaternionToMatrix(TQuaternionRec& R, TMatrix3& A, TVector3& Omega) {
  auto& Q = R.Q;
  if (R.Edited >= 0 && R.Edited < 4) {
    const size_t P = size_t(R.Edited);
    if (std::fabs(Q[P]) >= 1) {
      // The sign has to be read before the next line clears the component.
      const double S = Q[P] < 0 ? -1 : 1;
      Q = {0, 0, 0, 0};
      Q[P] = S;
    } else {
      double Rest = 0;
      for (size_t K = 0; K < 4; ++K)
        if (K != P) Rest += Q[K] * Q[K];
      // Example: typing q1 = 0.6 into (1, 0, 0, 0) gives Rest = 1 and F = 0.8, hence (0.8, 0.6, 0,
      // 0). If the others are all zero there is nothing to scale, and Normalise brings the typed
      // component back to 1 or -1.
      if (Rest > 0) {
        const double F = std::sqrt((1 - Q[P] * Q[P]) / Rest);
        for (size_t K = 0; K < 4; ++K)
          if (K != P) Q[K] *= F;
      }
    }
  }
  Normalise(R);
  const double q0 = Q[0], q1 = Q[1], q2 = Q[2], q3 = Q[3];
  // This short form of the diagonal holds only for a unit quaternion, so Normalise has to run
  // first.
  A(1, 1) = 2 * (q0 * q0 + q1 * q1) - 1;
  A(1, 2) = 2 * (q1 * q2 - q0 * q3);
  A(1, 3) = 2 * (q1 * q3 + q0 * q2);
  A(2, 1) = 2 * (q1 * q2 + q0 * q3);
  A(2, 2) = 2 * (q0 * q0 + q2 * q2) - 1;
  A(2, 3) = 2 * (q2 * q3 - q0 * q1);
  A(3, 1) = 2 * (q1 * q3 - q0 * q2);
  A(3, 2) = 2 * (q2 * q3 + q0 * q1);
  A(3, 3) = 2 * (q0 * q0 + q3 * q3) - 1;
  const auto& D = R.DQ;
  // Twice the vector part of q' times the conjugate of q: the angular velocity in the fixed frame.
  // MatrixToQuaternion holds the inverse formulas.
  Omega.x = 2 * (-q1 * D[0] + q0 * D[1] - q3 * D[2] + q2 * D[3]);
  Omega.y = 2 * (-q2 * D[0] + q3 * D[1] + q0 * D[2] - q1 * D[3]);
  Omega.z = 2 * (-q3 * D[0] - q2 * D[1] + q1 * D[2] + q0 * D[3]);
}

void MatrixToQuaternion(const TMatrix3& A, const TVector3& W, TQuaternionRec& R) {
  // The trace equals 4 * q0 * q0 - 1, which gives q0 directly; subtracting F from half a diagonal
  // element leaves the square of the matching component. A quarter turn about axis 3 has T = 1 and
  // F = 0, so q0 = q3 = 0.7071 and q1 = q2 = 0.
  const double T = A(1, 1) + A(2, 2) + A(3, 3), F = (T - 1) / 4;
  // A radicand within the rounding of the matrix's elements stands for a
  // zero component: its square root would turn 1e-16 into 1e-8, and an
  // edited component would then scale that noise up instead of keeping the
  // others at zero.
  const auto Root = [](double X) {
    // Rounding can push a radicand that should be zero slightly below it, so the sign is dropped
    // before the root is taken.
    X = std::fabs(X);
    return X < 8 * DBL_EPSILON ? 0.0 : std::sqrt(X);
  };
  auto& Q = R.Q;
  Q[0] = 0.5 * Root(T + 1);
  Q[1] = Root(A(1, 1) / 2 - F);
  Q[2] = Root(A(2, 2) / 2 - F);
  Q[3] = Root(A(3, 3) / 2 - F);
  // The roots give sizes only. A(3, 2) - A(2, 3) equals 4 * q0 * q1, and q0 is not negative here,
  // so the difference carries the sign of q1; the next two lines do the same for q2 and q3.
  if (A(3, 2) - A(2, 3) < 0) Q[1] = -Q[1];
  if (A(1, 3) - A(3, 1) < 0) Q[2] = -Q[2];
  if (A(2, 1) - A(1, 2) < 0) Q[3] = -Q[3];
  auto& D = R.DQ;
  D[0] = -0.5 * (W.x * Q[1] + W.y * Q[2] + W.z * Q[3]);
  D[1] = 0.5 * (W.x * Q[0] - W.z * Q[2] + W.y * Q[3]);
  D[2] = 0.5 * (W.y * Q[0] - W.x * Q[3] + W.z * Q[1]);
  D[3] = 0.5 * (W.z * Q[0] - W.y * Q[1] + W.x * Q[2]);
  R.Edited = -1;
  Normalise(R);
}

// Each rate turns about its own axis, and the axes depend on the current angles, so Phi has to
// match the orientation the rates belong to. The result is in the rates' unit, in the fixed frame.
TVector3 AngleRatesToOmega(int32_t Sequence, const std::array<double, 3>& Phi,
                           const std::array<double, 3>& DPhi) {
  TVector3 A1, A2, A3;
  RateAxes(Sequence, Phi, A1, A2, A3);
  TVector3 W{};
  for (int K = 1; K <= 3; ++K)
    W.Comp(K) = DPhi[0] * A1.Comp(K) + DPhi[1] * A2.Comp(K) + DPhi[2] * A3.Comp(K);
  return W;
}

std::array<double, 3> OmegaToAngleRates(int32_t Sequence, const std::array<double, 3>& Phi,
                                        const TVector3& W) {
  TVector3 A1, A2, A3;
  RateAxes(Sequence, Phi, A1, A2, A3);
  int32_t I, J, K;
  Axes(Sequence, I, J, K);
  // B and C are the two axes other than I. The first rotation axis has no part in them, so these
  // two components of W depend only on the second and third rates and form a 2 by 2 system with
  // determinant D.
  const int32_t B = I == 1 ? 2 : 1, C = I == 3 ? 2 : 3;
  const double D = A2.Comp(B) * A3.Comp(C) - A2.Comp(C) * A3.Comp(B);
  std::array<double, 3> R{};
  if (D != 0) {
    R[1] = (W.Comp(B) * A3.Comp(C) - W.Comp(C) * A3.Comp(B)) / D;
    R[2] = (A2.Comp(B) * W.Comp(C) - A2.Comp(C) * W.Comp(B)) / D;
    // The second axis is perpendicular to axis I, so only the third rate has to be taken off here.
    R[0] = W.Comp(I) - A3.Comp(I) * R[2];
  } else {
    // With D zero the first and third axes coincide and only their combined rate is defined; the
    // first angle gets all of it. Axes 3, 1, 3 with zero angles and W = (0, 0, 2) give the rates
    // 2, 0, 0. The second axis is a unit vector perpendicular to axis I, so one of its components
    // B and C can serve as divisor.
    R[2] = 0;
    R[1] = A2.Comp(B) != 0 ? W.Comp(B) / A2.Comp(B) : W.Comp(C) / A2.Comp(C);
    R[0] = W.Comp(I);
  }
  return R;
}

void AxisAngleRecToMatrix(TAxisAngleRec& R, TMatrix3& A) {
  // Edited counts from 1 here and 0 means none, unlike in the quaternion record. The component
  // typed is kept and the others are scaled: 0.6 typed for x in (0, 0, 1) gives (0.6, 0, 0.8).
  if (R.Edited >= 1 && R.Edited <= 3) {
    const int32_t P = R.Edited;
    double& Ep = R.E.Comp(P);
    if (std::fabs(Ep) >= 1) {
      // Ep refers into R.E, which the next line overwrites, so the sign must be taken before it.
      const double S = Ep < 0 ? -1 : 1;
      R.E = Unit(P);
      R.E.Comp(P) = S;
    } else {
      double Rest = 0;
      for (int K = 1; K <= 3; ++K)
        if (K != P) Rest += R.E.Comp(K) * R.E.Comp(K);
      if (Rest > 0) {
        const double F = std::sqrt((1 - Ep * Ep) / Rest);
        for (int K = 1; K <= 3; ++K)
          if (K != P) R.E.Comp(K) *= F;
      }
    }
  }
  // The routine builds the transposed matrix: the angle goes in negated.
  AxisAngleToMatrix(-R.Theta, R.E, A);
}

void MatrixToAxisAngleRec(const TMatrix3& A, const TVector3& W, TAxisAngleRec& R) {
  MatrixToAxisAngle(R.Theta, R.E, A);
  // MatrixToAxisAngle works with the transposed matrix, like its counterpart above; reversing the
  // axis makes up for it.
  R.E = TVector3{-R.E.x, -R.E.y, -R.E.z};
  // Turning by Theta about an axis equals turning by 2 * Pi - Theta about the opposite one. A
  // quarter turn about (0, 0, -1) is thus shown as 270 degrees about (0, 0, 1).
  if (R.E.z < 0) {
    R.E = TVector3{-R.E.x, -R.E.y, -R.E.z};
    R.Theta = 2 * Pi - R.Theta;
  }
  R.Omega = W;
  R.Edited = 0;
}

// --- The form ------------------------------------------------------------------

namespace {

// A number field that shows its value in the general format with six
// significant digits, as the matrix does, and reads what is typed with the
// point (or the locale's separator) in full.
// The widest text the general format with six significant digits gives for
// the values the form shows.
const QString WidestGeneral = QStringLiteral("-1.23457e-05");

class TGeneralSpin : public QDoubleSpinBox {
 public:
  // Room for every value the format can show, not only for the limits'
  // texts (a field of 0 to 1 would cut 0.707107).
  QSize sizeHint() const override { return Widened(QDoubleSpinBox::sizeHint()); }
  QSize minimumSizeHint() const override { return Widened(QDoubleSpinBox::minimumSizeHint()); }
  QString textFromValue(double Value) const override {
    return QString::fromStdString(FormatGeneral(Value, 6));
  }
  // Text that is no complete number, such as "1e", leaves the current value as it is.
  double valueFromText(const QString& Text) const override {
    double V = 0;
    return Parse(Text, V) ? V : value();
  }
  QValidator::State validate(QString& Text, int&) const override {
    const QString T = Text.trimmed();
    double V = 0;
    // A number outside the limits counts as unfinished, not as wrong: in a field of 0 to 1, "5"
    // must be allowed so that "5e-1" can be typed.
    if (Parse(T, V))
      return V >= minimum() && V <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    // What a number can begin with while it is typed.
    static const QRegularExpression Partial("^[-+]?[0-9]*[.,]?[0-9]*([eE][-+]?[0-9]*)?$");
    return Partial.match(T).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
  }

 private:
  static bool Parse(const QString& Text, double& V) {
    std::string S = Text.trimmed().toStdString();
    // from_chars knows only the point and takes no leading plus, so both are adapted first. It
    // must also consume the whole text: "1.5x" is refused, and isfinite refuses "inf" and "nan",
    // which it would accept.
    std::replace(S.begin(), S.end(), ',', '.');
    if (!S.empty() && S[0] == '+') S.erase(0, 1);
    const char* End = S.data() + S.size();
    const auto R = std::from_chars(S.data(), End, V);
    return !S.empty() && R.ec == std::errc() && R.ptr == End && std::isfinite(V);
  }
  QSize Widened(QSize Hint) const {
    const QFontMetrics M = fontMetrics();
    const int Limits = std::max(M.horizontalAdvance(textFromValue(minimum())),
                                M.horizontalAdvance(textFromValue(maximum())));
    // The base class sizes the field by the texts of its limits, so only the difference to the
    // widest text is added, and the hint never shrinks.
    Hint.rwidth() += std::max(0, M.horizontalAdvance(WidestGeneral) - Limits);
    return Hint;
  }
};

QDoubleSpinBox* Spin(double Min, double Max, double Step) {
  auto* S = new TGeneralSpin;
  // The value is kept as typed or computed; only the text is rounded.
  S->setDecimals(17);
  S->setRange(Min, Max);
  S->setSingleStep(Step);
  // Without this, valueChanged would come with each key, and ShowAll would rewrite the field in
  // the middle of typing.
  S->setKeyboardTracking(false);
  return S;
}

// Limit of the fields that are in effect unbounded. SetRadians recognises them by it and leaves
// their range alone.
constexpr double Big = 1e9;

}  // namespace

TAngCalculatorForm::TAngCalculatorForm(QWidget* Parent) : QWidget(Parent), A(Identity()) {
  setWindowTitle(QString::fromUtf8("Калькулятор 3D ориентации"));
  // Field units per radian: 180 / Pi for degrees, 1 for radians.
  UnitFactor = 180 / Pi;
  auto* Main = new QVBoxLayout(this);

  auto* Angles = new QGroupBox(QString::fromUtf8("Углы"));
  auto* AL = new QGridLayout(Angles);
  cbAngleTypes = new QComboBox;
  for (int32_t N = 0; N < AngleConventionCount; ++N)
    cbAngleTypes->addItem(QString::fromStdString(AngleConventionName(N)));
  AL->addWidget(cbAngleTypes, 0, 0, 1, 2);
  for (int N = 0; N < 3; ++N) {
    seAngle[size_t(N)] = Spin(-Big, Big, 5);
    sedAngle[size_t(N)] = Spin(-Big, Big, 0.1);
    AL->addWidget(seAngle[size_t(N)], N + 1, 0);
    AL->addWidget(sedAngle[size_t(N)], N + 1, 1);
  }
  Main->addWidget(Angles);

  auto* Quat = new QGroupBox(QString::fromUtf8("Кватернион"));
  auto* QL = new QGridLayout(Quat);
  for (int N = 0; N < 4; ++N) {
    // Normalise keeps q0 non-negative, so its field starts at 0 while the others start at -1.
    seQ[size_t(N)] = Spin(N == 0 ? 0 : -1, 1, 0.1);
    sedQ[size_t(N)] = Spin(-Big, Big, 0.1);
    QL->addWidget(new QLabel(QString("q%1").arg(N)), N, 0);
    QL->addWidget(seQ[size_t(N)], N, 1);
    QL->addWidget(sedQ[size_t(N)], N, 2);
  }
  Main->addWidget(Quat);

  auto* Axis = new QGroupBox(QString::fromUtf8("Ось и угол поворота"));
  auto* XL = new QGridLayout(Axis);
  for (int N = 0; N < 3; ++N) {
    seE[size_t(N)] = Spin(N == 2 ? 0 : -1, 1, 0.1);
    seOM[size_t(N)] = Spin(-Big, Big, 0.1);
    XL->addWidget(seE[size_t(N)], N, 0);
    XL->addWidget(seOM[size_t(N)], N, 1);
  }
  // Up to a full turn: the third axis component is kept non-negative, so
  // angles above 180 degrees occur and are shown as they are.
  seAngleTheta = Spin(0, 360, 5);
  XL->addWidget(seAngleTheta, 3, 0);
  Main->addWidget(Axis);

  auto* Unit = new QGroupBox(QString::fromUtf8("Единица измерения угла"));
  auto* UL = new QHBoxLayout(Unit);
  rbDegree = new QRadioButton(QString::fromUtf8("Градус"));
  rbRadian = new QRadioButton(QString::fromUtf8("Радиан"));
  rbDegree->setChecked(true);
  UL->addWidget(rbDegree);
  UL->addWidget(rbRadian);
  Main->addWidget(Unit);

  StringGrid1 = new QTableWidget(3, 3);
  StringGrid1->horizontalHeader()->setVisible(false);
  StringGrid1->verticalHeader()->setVisible(false);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // ShowAll only changes the text of existing items, so every cell needs one from the start.
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) StringGrid1->setItem(R, C, new QTableWidgetItem(WidestGeneral));
  // The grid shows its three rows and columns whole, each cell wide enough
  // for any number of the format.
  StringGrid1->ensurePolished();
  StringGrid1->resizeColumnsToContents();
  StringGrid1->resizeRowsToContents();
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setFixedSize(
      StringGrid1->horizontalHeader()->length() + 2 * StringGrid1->frameWidth(),
      StringGrid1->verticalHeader()->length() + 2 * StringGrid1->frameWidth());
  Main->addWidget(StringGrid1);

  btnAccept = new QPushButton(QString::fromUtf8("Принять"));
  btnAccept->setVisible(false);
  Main->addWidget(btnAccept);

  // The signals are connected only after this, so setting up the fields runs no handler.
  // SequenceChosen does not run either, which is why the range of the second angle is set here.
  cbAngleTypes->setCurrentIndex(Sequence);
  seAngle[1]->setRange(-90, 90);
  for (int N = 0; N < 3; ++N) {
    connect(seAngle[size_t(N)], &QDoubleSpinBox::valueChanged, this,
            [this, N](double V) { AngleEdited(N, V); });
    connect(sedAngle[size_t(N)], &QDoubleSpinBox::valueChanged, this,
            [this, N](double V) { AngleRateEdited(N, V); });
    connect(seE[size_t(N)], &QDoubleSpinBox::valueChanged, this,
            [this, N](double V) { AxisEdited(N, V); });
    connect(seOM[size_t(N)], &QDoubleSpinBox::valueChanged, this,
            [this, N](double V) { OmegaEdited(N, V); });
  }
  for (int N = 0; N < 4; ++N) {
    connect(seQ[size_t(N)], &QDoubleSpinBox::valueChanged, this,
            [this, N](double V) { QuaternionEdited(N, V); });
    connect(sedQ[size_t(N)], &QDoubleSpinBox::valueChanged, this,
            [this, N](double V) { QuaternionRateEdited(N, V); });
  }
  connect(seAngleTheta, &QDoubleSpinBox::valueChanged, this, [this](double V) { ThetaEdited(V); });
  connect(cbAngleTypes, &QComboBox::currentIndexChanged, this,
          [this](int I) { SequenceChosen(I); });
  // The two buttons exclude each other, so the toggled signal of one reports both directions.
  connect(rbRadian, &QRadioButton::toggled, this, [this](bool On) { SetRadians(On); });
  // OnAccept is looked up at the click, so it may be set after construction.
  connect(btnAccept, &QPushButton::clicked, this, [this] {
    if (OnAccept) OnAccept(this);
  });
  ShowAll();
}

TAngCalculatorForm::~TAngCalculatorForm() {
  if (OnDestroy) OnDestroy(this);
}

void TAngCalculatorForm::closeEvent(QCloseEvent* Event) {
  // Closing has to lead to the destructor, because OnDestroy is called from there.
  setAttribute(Qt::WA_DeleteOnClose);
  QWidget::closeEvent(Event);
}

// Replaces orientation and angular velocity together. The converter normalises the stored copy,
// not the caller's record.
void TAngCalculatorForm::SetQuaternion(const TQuaternionRec& Q) {
  Quaternion = Q;
  QuaternionToMatrix(Quaternion, A, Omega);
  ShowAll();
}

// Only the orientation changes; Omega stays, and ShowAll works out the angle rates that fit it at
// the new angles.
void TAngCalculatorForm::AngleEdited(int32_t Index, double Value) {
  if (Updating) return;
  Phi[size_t(Index)] = Value / UnitFactor;
  AnglesToMatrix(A, Sequence, 0, Phi[0], Phi[1], Phi[2]);
  ShowAll();
}

void TAngCalculatorForm::AngleRateEdited(int32_t Index, double Value) {
  if (Updating) return;
  // Rates are taken as typed: UnitFactor applies to angles only.
  DPhi[size_t(Index)] = Value;
  Omega = AngleRatesToOmega(Sequence, Phi, DPhi);
  ShowAll();
}

void TAngCalculatorForm::SequenceChosen(int32_t Index) {
  if (Updating || Index < 0 || Index >= AngleConventionCount) return;
  int32_t I, J, K;
  Axes(Index, I, J, K);
  const bool Cardan = I != K;
  // The new limits may clip the shown value: that is no edit.
  Updating = true;
  // With three different axes the second angle runs from -90 to 90 degrees, with equal first and
  // third axes from 0 to 180. The factor converts to the shown unit: 90 becomes 1.5708 in radians.
  seAngle[1]->setRange((Cardan ? -90 : 0) * UnitFactor * Pi / 180,
                       (Cardan ? 90 : 180) * UnitFactor * Pi / 180);
  Updating = false;
  if (Index != Sequence) {
    // Phi and DPhi still belong to the old sequence, so A and Omega are formed with it before
    // Sequence changes. ShowAll then reads the same orientation in the new sequence.
    AnglesToMatrix(A, Sequence, 0, Phi[0], Phi[1], Phi[2]);
    Omega = AngleRatesToOmega(Sequence, Phi, DPhi);
    Sequence = Index;
  }
  ShowAll();
}

void TAngCalculatorForm::QuaternionEdited(int32_t Index, double Value) {
  if (Updating) return;
  Quaternion.Q[size_t(Index)] = Value;
  Quaternion.Edited = Index;
  // A new orientation must not alter the angular velocity, so the one computed here is dropped and
  // ShowAll derives new quaternion rates from Omega.
  TVector3 Unused;
  QuaternionToMatrix(Quaternion, A, Unused);
  Quaternion.Edited = -1;
  ShowAll();
}

void TAngCalculatorForm::QuaternionRateEdited(int32_t Index, double Value) {
  if (Updating) return;
  Quaternion.DQ[size_t(Index)] = Value;
  Quaternion.Edited = -1;
  // A rate edit leaves the orientation alone, so the matrix is dropped. At q = (1, 0, 0, 0), a q1'
  // of 0.5 gives Omega.x = 1, while a typed q0' returns to 0 because q' must be orthogonal to q.
  TMatrix3 Unused;
  QuaternionToMatrix(Quaternion, Unused, Omega);
  ShowAll();
}

void TAngCalculatorForm::AxisEdited(int32_t Index, double Value) {
  if (Updating) return;
  // Index counts from 0, the vector's components and Edited from 1.
  AxisAngle.E.Comp(Index + 1) = Value;
  AxisAngle.Edited = Index + 1;
  AxisAngleRecToMatrix(AxisAngle, A);
  AxisAngle.Edited = 0;
  ShowAll();
}

void TAngCalculatorForm::ThetaEdited(double Value) {
  if (Updating) return;
  AxisAngle.Theta = Value / UnitFactor;
  AxisAngleRecToMatrix(AxisAngle, A);
  ShowAll();
}

void TAngCalculatorForm::OmegaEdited(int32_t Index, double Value) {
  if (Updating) return;
  Omega.Comp(Index + 1) = Value;
  ShowAll();
}

void TAngCalculatorForm::SetRadians(bool Radians) {
  const double Factor = Radians ? 1 : 180 / Pi;
  if (Factor == UnitFactor) return;
  const double Scale = Factor / UnitFactor;
  // The fields still hold values in the old unit, and the new limits may clip them; the flag keeps
  // this from being taken for an edit. The limit 360 becomes 6.2832 in radians, and ShowAll
  // refills the fields from the stored angles.
  Updating = true;
  for (QDoubleSpinBox* S : {seAngle[0], seAngle[1], seAngle[2], seAngleTheta})
    if (std::fabs(S->maximum()) < Big) S->setRange(S->minimum() * Scale, S->maximum() * Scale);
  Updating = false;
  UnitFactor = Factor;
  ShowAll();
}

void TAngCalculatorForm::ShowAll() {
  Updating = true;
  // The angles come first because the rates are computed at these angles.
  MatrixToAngles(A, Sequence, Phi[0], Phi[1], Phi[2]);
  DPhi = OmegaToAngleRates(Sequence, Phi, Omega);
  MatrixToQuaternion(A, Omega, Quaternion);
  // Without a rotation any axis serves: the one shown stays, so that an
  // axis typed before its angle is not lost.
  const TVector3 Axis = AxisAngle.E;
  MatrixToAxisAngleRec(A, Omega, AxisAngle);
  if (AxisAngle.Theta == 0) AxisAngle.E = Axis;
  cbAngleTypes->setCurrentIndex(Sequence);
  for (size_t N = 0; N < 3; ++N) {
    seAngle[N]->setValue(Phi[N] * UnitFactor);
    sedAngle[N]->setValue(DPhi[N]);
    seE[N]->setValue(AxisAngle.E.Comp(int(N) + 1));
    seOM[N]->setValue(Omega.Comp(int(N) + 1));
  }
  for (size_t N = 0; N < 4; ++N) {
    seQ[N]->setValue(Quaternion.Q[N]);
    sedQ[N]->setValue(Quaternion.DQ[N]);
  }
  seAngleTheta->setValue(AxisAngle.Theta * UnitFactor);
  // Grid column c, row r: A(c, r), so each row shows one column of A.
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C)
      StringGrid1->item(R, C)->setText(QString::number(A(C + 1, R + 1), 'g', 6));
  Updating = false;
}

namespace {
// The one open calculator, or null. ShowAngleCalculator sets it and the window's OnDestroy clears
// it.
TAngCalculatorForm* Single = nullptr;
}  // namespace

TAngCalculatorForm* OpenAngleCalculator() { return Single; }

TAngCalculatorForm* ShowAngleCalculator(TSimulationForm& Form) {
  if (Single) {
    // addSubWindow made the MDI frame the form's parent, and it is the frame that has to be
    // activated.
    if (auto* Sub = qobject_cast<QMdiSubWindow*>(Single->parentWidget()))
      Form.MdiArea->setActiveSubWindow(Sub);
    Single->raise();
    return Single;
  }
  auto* W = new TAngCalculatorForm;
  Single = W;
  // The data module may go before the window when the main window closes.
  const QPointer<TdmSimulation> Module(Form.Module);
  // Runs from the form's destructor, so the pointer serves only for comparing and unregistering.
  // Clearing Single lets the next call create a new window.
  W->OnDestroy = [Module](TAngCalculatorForm* F) {
    if (Single == F) Single = nullptr;
    if (Module) Module->UnregisterWindow(F);
  };
  W->setAttribute(Qt::WA_DeleteOnClose);
  QMdiSubWindow* Sub = Form.MdiArea->addSubWindow(W);
  // Closing by the frame's own button goes to Sub, so the frame needs the attribute as well as the
  // form.
  Sub->setAttribute(Qt::WA_DeleteOnClose);
  // Form.Module has to exist at this point; the hook above undoes this registration.
  Module->RegisterWindow(W);
  W->show();
  return W;
}
