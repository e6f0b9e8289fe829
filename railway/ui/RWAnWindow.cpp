/*
 * Shows wheel and rail profiles as enlarged outlines with force arrows, in an animation window
 * with its own controls. Scene holds the positions, rotations and vectors and is published through
 * WheelRailScene; at each paint LayoutScene copies it into UserObjects and UserVectors and adds
 * each wheel's shift and visibility. The outlines belong to FGraphics, FHolders points to them,
 * and the user objects refer to the elements of FHolders, so these three must be replaced in step.
 * Controls change the window's settings and then call FormPaint, which brings the changes into
 * view.
 */
#include "railway/ui/RWAnWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "elementbase/ReadUtil.h"
#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "model/GraphicObject.h"
#include "model/Points.h"
#include "railway/RWProfile.h"
#include "railway/RailVehicle.h"
#include "railway/ui/WheelRailRefresh.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/ui/RadioGroup.h"

TRWAnWindow* WheelRailWindow = nullptr;

namespace {

constexpr int32_t TextWheel = 791;
constexpr QRgb Selected = qRgb(255, 255, 0), NotSelected = qRgb(0, 0, 255);

// A wheel's selector circle.
class TWheelShape : public QWidget {
 public:
  TWheelShape(QWidget* Parent, TRWAnWindow* Window, int32_t Index)
      : QWidget(Parent), FWindow(Window), FIndex(Index) {}
  QRgb Color = Selected;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.setRenderHint(QPainter::Antialiasing);
    P.setBrush(QColor(Color));
    P.setPen(Qt::black);
    P.drawEllipse(rect().adjusted(0, 0, -1, -1));
  }
  // The circle holds no selection state of its own: the window flips the wheel's flag and sets
  // Color to match.
  void mousePressEvent(QMouseEvent*) override { FWindow->WheelShapeMouseDown(FIndex); }

 private:
  TRWAnWindow* FWindow;
  int32_t FIndex;
};

// The arrow pointing down the panel, towards wheel 1.
class TDirectionBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const int W = width(), H = height();
    QPainter P(this);
    P.fillRect(rect(), Qt::white);
    P.setPen(Qt::black);
    P.setBrush(QBrush(Qt::black, Qt::HorPattern));
    const QPoint Pts[] = {{5, 5},          {5, H - 20},     {1, H - 20}, {W / 2, H - 5},
                          {W - 1, H - 20}, {W - 5, H - 20}, {W - 5, 5}};
    P.drawPolygon(Pts, 7);
  }
};

std::string Num(double V) { return FormatGeneral(V, 10); }

// The name an arrow is drawn with.
class TArrowName : public TBasicElement {
 public:
  // Serves as an identity: ArrowIndexOf finds the arrow by comparing this object's address with
  // the picked element.
  explicit TArrowName(int32_t AIndex) : TBasicElement(nullptr), Index(AIndex) {}
  int32_t Index;
};

}  // namespace

TRWAnWindow::TRWAnWindow(QWidget* Parent) : TUserAnimationWindow(Parent) {
  setWindowTitle("Анимация контакта");
  setAttribute(Qt::WA_DeleteOnClose);
  // The base window must have built a QVBoxLayout by now. The scene widget is taken out of it and
  // put back inside Middle, which gives the direction strip a place beside it.
  auto* L = qobject_cast<QVBoxLayout*>(layout());
  auto* Middle = new QWidget(this);
  auto* ML = new QHBoxLayout(Middle);
  ML->setContentsMargins(0, 0, 0, 0);
  ML->setSpacing(0);
  QWidget* Scene = SceneWidget();
  L->removeWidget(Scene);
  Scene->setParent(Middle);
  ML->addWidget(Scene, 1);
  Panel1 = new QWidget(Middle);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedWidth(20);
  ML->addWidget(Panel1);
  PaintBox1 = new TDirectionBox(Panel1);
  PaintBox1->setObjectName("PaintBox1");
  PaintBox1->setToolTip("Направление движения");
  L->insertWidget(1, Middle, 1);
  PanelBottom = new QWidget(this);
  auto* BL = new QHBoxLayout(PanelBottom);
  rgPosition = new TRadioGroup("Расположить по...", {"горизонтали", "вертикали"}, PanelBottom);
  rgPosition->setObjectName("rgPosition");
  BL->addWidget(rgPosition);
  auto* G = new QGroupBox("Параметры анимации векторов", PanelBottom);
  auto* GL = new QGridLayout(G);
  chkAnimation = new QCheckBox("Анимация сил", G);
  chkAnimation->setObjectName("chkAnimation");
  chkN1 = new QCheckBox("N1", G);
  chkN1->setObjectName("chkN1");
  seScale = new TDecimalSpinEdit(G);
  seScale->setObjectName("seScale");
  seScale->setValue(100);
  GL->addWidget(chkAnimation, 0, 0);
  GL->addWidget(chkN1, 1, 0);
  GL->addWidget(new QLabel("Масштаб", G), 0, 1);
  GL->addWidget(seScale, 0, 2);
  GL->addWidget(new QLabel("кН/м", G), 0, 3);
  BL->addWidget(G, 1);
  L->insertWidget(2, PanelBottom);
  StatusBar->show();
  rgPosition->OnClick = [this] { rgPositionClick(); };
  connect(chkAnimation, &QCheckBox::clicked, this, [this] { chkAnimationClick(); });
  connect(chkN1, &QCheckBox::clicked, this, [this] { chkN1Click(); });
  connect(seScale, &QAbstractSpinBox::editingFinished, this, [this] { seScaleKeyDown(); });
  seScale->OnStep = [this] { seScaleExit(seScale->text().toStdString()); };
  Panel1->installEventFilter(this);
  // The text of the arrow under the mouse follows it without a button held.
  if (PaintBox != nullptr) PaintBox->setMouseTracking(true);
  FormCreate();
}

TRWAnWindow::~TRWAnWindow() {
  // The objects read their graphics through the holders: drop them first.
  UserObjects.reset();
  UserVectors.reset();
  // A newer window may have taken over these pointers between this one's closing and its deletion,
  // so each is cleared just if it is still this window's.
  if (WheelRailScene == &Scene) WheelRailScene = nullptr;
  if (WheelRailWindow == this) WheelRailWindow = nullptr;
}

void TRWAnWindow::FormCreate() {
  WheelRailWindow = this;
  // Has to run before the wheels are counted below, as the count is the number of pictures divided
  // by four.
  ResetPictures();
  Scene.Arrows = CreateForceArrows();
  UserVectors = std::make_unique<std::vector<std::unique_ptr<TAVector>>>();
  for (size_t I = 0; I < Scene.Arrows.size(); ++I) {
    auto V = std::make_unique<TAVector>();
    V->Arrow = VectorArrowObject;
    V->Color = 255;  // red
    V->Tag = int32_t(I);
    UserVectors->push_back(std::move(V));
    // Vector, name and scene arrow share one index. VectorNames keeps plain pointers, which stay
    // valid while FArrowNames grows because the objects are allocated separately.
    FArrowNames.push_back(std::make_unique<TArrowName>(int32_t(I)));
    VectorNames.push_back(FArrowNames.back().get());
  }
  WheelRailScene = &Scene;
  ForceScale = 100;
  seScale->setValue(100);
  VectorScales[7] = 0.2;
  VectorScales[8] = 0.04;
  VectorScales[9] = 0.015;
  View->Target.z -= 5;
  const int32_t N = int32_t(Scene.Pictures.size() / 4);
  FSelected.assign(size_t(N), true);
  const int W = Panel1->width();
  for (int32_t A = 0; A < N; ++A) {
    auto* C = new TWheelShape(Panel1, this, A);
    // Circles stand one panel width apart from the top: 20 pixels wide, they start at 10, 30, 50
    // and are 15 across. The top one belongs to the last wheel, hence N - A in the tooltip.
    C->setGeometry(3, A * W + 10, W - 5, W - 5);
    C->setToolTip(QString::fromStdString(LoadString(TextWheel) + " " + std::to_string(N - A)));
    WheelShapes.push_back(C);
  }
  // Must agree with the radio group, where index 1 means vertical.
  VerticalLayout = true;
  rgPosition->SetItemIndex(1);
  SetBackColor(0);
  // Tall enough that the scene keeps 400 pixels besides the controls.
  layout()->activate();
  const int Controls = std::max(0, sizeHint().height() - SceneWidget()->sizeHint().height());
  resize(std::max(width(), 640), std::max(height(), Controls + 400));
}

// Returns the outline of a profile, cached by the profile's address, or null for a missing or
// empty profile. The result belongs to FGraphics and can be replaced by a later call for the same
// profile.
TInpGraphicObject* TRWAnWindow::ProfileGraphic(const TRWProfile* P) {
  if (P == nullptr || P->Ordinates.empty()) return nullptr;
  auto& G = FGraphics[P];
  const auto* Rail = dynamic_cast<const TRailProfile*>(P);
  // A rail profile that doesn't use tables is built anew at each call; other profiles are reused
  // once built.
  if (G && (Rail == nullptr || Rail->UseTables)) return G.get();
  // One open polyline in the plane x = 0, five times enlarged, a point
  // every millimetre of the profile.
  G = std::make_unique<TInpGraphicObject>(nullptr);
  auto E = std::make_unique<TGraphicElement>(static_cast<TBasicElement*>(nullptr));
  E->SetKind(gekPolygon);
  IPolRec* R = E->ParamsAs<IPolRec>();
  if (R == nullptr) return nullptr;
  R->Vertices.clear();
  R->Faces.clear();
  const double Last = double(P->Origin) + double(P->Ordinates.size() - 1) * double(P->Step);
  // An origin of -0.05 with 41 ordinates 0.0025 apart ends at 0.05, which gives 100 steps and 101
  // points.
  const int32_t M = int32_t(std::lround((Last - P->Origin) / 0.001)) + 1;
  TPolygonFace Face;
  Face.Attribute = 0;
  for (int32_t J = 0; J < M; ++J) {
    // The last point takes the end of the table and its stored height directly, so a length that
    // is no whole number of millimetres still ends exactly there.
    const double Y = J < M - 1 ? P->Origin + 0.001 * J : Last;
    const double Z = J < M - 1 ? P->HeightAt(Y) : P->Ordinates.back();
    R->Vertices.push_back({{Num(0), Num(PictureScale * Y), Num(PictureScale * Z)}});
    // The face counts its vertices from 1.
    Face.Indices.push_back(J + 1);
  }
  R->Faces.push_back(Face);
  G->Elements.push_back(std::move(E));
  G->UpdateGeometry();
  return G.get();
}

void TRWAnWindow::ResetPictures() {
  // The old objects go first, since they hold addresses of elements of FHolders, which assign may
  // move. FHolders gets its full size before the loop so that the new addresses stay valid.
  UserObjects.reset();
  Scene.Pictures = CreatePictures();
  FHolders.assign(Scene.Pictures.size(), nullptr);
  UserObjects = std::make_unique<std::vector<std::unique_ptr<TUserGraphicObject>>>();
  for (size_t I = 0; I < Scene.Pictures.size(); ++I) {
    FHolders[I] = ProfileGraphic(Scene.Pictures[I].Profile);
    auto O = std::make_unique<TUserGraphicObject>();
    O->GraphicRef = &FHolders[I];
    UserObjects->push_back(std::move(O));
  }
}

void TRWAnWindow::RebuildPictures() {
  // The cache knows a profile by its address alone, so an outline would otherwise survive a change
  // of the profile's points.
  FGraphics.clear();
  ResetPictures();
}

bool TRWAnWindow::WheelSelected(int32_t K) const {
  // Wheels count from 1 here; a number out of range is not selected.
  return K >= 1 && K <= int32_t(FSelected.size()) && FSelected[size_t(K - 1)];
}

// The size passed in is ignored and 1 is used in its place.
void TRWAnWindow::SetCharacteristicSize(double) { TUserAnimationWindow::SetCharacteristicSize(1); }

void TRWAnWindow::LayoutScene() {
  if (!UserObjects) return;
  const int32_t N = int32_t(Scene.Pictures.size() / 4);
  for (int32_t K = 1; K <= N; ++K) {
    // Spreads the wheels evenly about the middle, 0.6 apart: four wheels get -0.9, -0.3, 0.3 and
    // 0.9.
    const double D = N == 1 ? 0 : 0.6 * (K - (N + 1) / 2.0);
    auto ShiftOf = [&](bool Left) {
      const double Y = Left ? 0.5 : -0.5;
      // A vertical layout stacks the wheels along z, a horizontal one sets them along x with the
      // sign turned.
      return VerticalLayout ? TVector3{0, Y, D} : TVector3{-D, Y, 0};
    };
    const bool On = WheelSelected(K);
    for (int32_t I = 0; I < 4; ++I) {
      const size_t P = size_t(4 * (K - 1) + I);
      if (P >= UserObjects->size()) break;
      TUserGraphicObject& O = *(*UserObjects)[P];
      const TWheelRailPicture& S = Scene.Pictures[P];
      // Fetched again at each layout because ProfileGraphic may have replaced the outline, which
      // would leave the old pointer dangling.
      if (P < FHolders.size()) FHolders[P] = ProfileGraphic(S.Profile);
      O.Position = TVector3{S.Position[0], S.Position[1], S.Position[2]};
      for (int R = 0; R < 9; ++R) O.Rotation.e[R] = S.Rotation[size_t(R)];
      // The first two of a wheel's four pictures belong to the left side, as do the first five of
      // its ten arrows below.
      O.Shift = ShiftOf(I < 2);
      O.Visible = On;
    }
    if (!UserVectors) continue;
    for (int32_t I = 1; I <= 10; ++I) {
      // Arrow 3 of wheel 2 is at index 12.
      const size_t A = size_t(10 * (K - 1) + I - 1);
      if (A >= UserVectors->size() || A >= Scene.Arrows.size()) break;
      TAVector& V = *(*UserVectors)[A];
      const TWheelRailArrow& S = Scene.Arrows[A];
      V.Origin = TVector3{S.Origin[0], S.Origin[1], S.Origin[2]};
      V.Vector = TVector3{S.Vector[0], S.Vector[1], S.Vector[2]};
      V.Offset = ShiftOf(I <= 5);
      // The edit holds kN per metre and the vectors are in newtons, so 100 becomes 100000.
      V.Scale = ForceScale * 1000;
      // Arrows 3 and 8, one on each side, also need the N1 box.
      V.Visible = On && chkAnimation->isChecked() && ((I != 3 && I != 8) || chkN1->isChecked());
    }
  }
}

void TRWAnWindow::DrawScene() {
  // The pictures point into the vehicle's profiles: once the model has let
  // the vehicle go (a paint still pending while the model closes), there is
  // nothing to draw.
  if (!UserObjects || !RailVehicle) return;
  LayoutScene();
  TUserAnimationWindow::DrawScene();
}

void TRWAnWindow::rgPositionClick() {
  VerticalLayout = rgPosition->ItemIndex() == 1;
  FormPaint();
}

void TRWAnWindow::chkAnimationClick() {
  // Checking the box from code sends no clicked signal, so chkN1Click doesn't run and the scene is
  // painted once.
  chkN1->setChecked(chkAnimation->isChecked());
  if (UserVectors)
    for (auto& V : *UserVectors) V->Visible = chkAnimation->isChecked();
  FormPaint();
}

void TRWAnWindow::chkN1Click() {
  // Without force animation the N1 arrows are hidden anyway, so there is nothing to repaint.
  if (chkAnimation->isChecked()) FormPaint();
}

bool TRWAnWindow::seScaleExit(const std::string& Text) {
  std::string T = TrimText(Text);
  for (char& C : T)
    if (C == ',') C = '.';
  double V = 0;
  // Noted before the error is reported, because the focus may leave the edit during the report and
  // bring the same text back through seScaleKeyDown.
  FScaleRead = QString::fromStdString(Text);
  if (!TextToNumber(T, V) || !std::isfinite(V)) {
    ReportError(1, Text, ErrorKind::Error);
    return false;
  }
  // The sign is dropped and the scale kept at 1 or more: "-2,5" gives 2.5 and "0,3" gives 1.
  // LayoutScene thus gets no zero scale.
  ForceScale = std::max(std::fabs(V), 1.0);
  // The edit shows the scale kept.
  seScale->setValue(ForceScale);
  // setValue may have written the number differently from what was typed; without this the new
  // form would be read again as a fresh entry.
  FScaleRead = seScale->text();
  FormPaint();
  return true;
}

void TRWAnWindow::seScaleKeyDown() {
  // Enter, then the focus leaving the edit (to the error box among
  // others), read one text once.
  if (seScale->text() == FScaleRead) return;
  seScaleExit(seScale->text().toStdString());
}

TDecimalSpinEdit::TDecimalSpinEdit(QWidget* Parent) : QAbstractSpinBox(Parent) {
  setKeyboardTracking(false);
}

void TDecimalSpinEdit::setValue(double V) {
  // Writes the text without limiting the value to Min and Max or calling OnStep.
  lineEdit()->setText(QString::number(V, 'f', Decimals));
}

QValidator::State TDecimalSpinEdit::validate(QString&, int&) const {
  // Accepts any text while typing; seScaleExit judges it and reports what isn't a number.
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TDecimalSpinEdit::stepEnabled() const {
  return StepUpEnabled | StepDownEnabled;
}

void TDecimalSpinEdit::stepBy(int Steps) {
  double V = 0;
  std::string T = TrimText(text().toStdString());
  for (char& C : T)
    if (C == ',') C = '.';
  // Unreadable text counts as Min, so one step up from it gives Min + Step, limited to Max.
  if (!TextToNumber(T, V) || !std::isfinite(V)) V = Min;
  setValue(std::clamp(V + Steps * Step, Min, Max));
  // Text set from code doesn't send editingFinished, so the window learns of the step through this
  // call.
  if (OnStep) OnStep();
}

void TRWAnWindow::WheelShapeMouseDown(int32_t Index) {
  if (Index < 0 || Index >= int32_t(WheelShapes.size())) return;
  auto* C = static_cast<TWheelShape*>(WheelShapes[size_t(Index)]);
  // The top circle is the last wheel.
  const size_t Wheel = FSelected.size() - 1 - size_t(Index);
  FSelected[Wheel] = !FSelected[Wheel];
  C->Color = FSelected[Wheel] ? Selected : NotSelected;
  C->update();
  FormPaint();
}

std::string TRWAnWindow::ArrowStatusText(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= Scene.Arrows.size()) return {};
  const auto& V = Scene.Arrows[size_t(Index)].Vector;
  // Newtons to kilonewtons: a vector of (0, 3000, 4000) reads 5.00.
  const double L = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]) / 1000;
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.2f", L);
  // Each side has five arrows, so the remainder gives both sides the same names: index 12 and
  // index 17 both load text 10137.
  return LoadString(10135 + Index % 5) + " --> " + Buf + " kN";
}

int32_t TRWAnWindow::ArrowIndexOf(const TBasicElement* Picked) const {
  // The picked element is compared by address and not read, so scene objects that are no arrows
  // simply give -1.
  for (size_t I = 0; I < FArrowNames.size(); ++I)
    if (FArrowNames[I].get() == Picked) return int32_t(I);
  return -1;
}

void TRWAnWindow::PaintBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods, int X,
                                    int Y) {
  TUserAnimationWindow::PaintBoxMouseMove(Buttons, Mods, X, Y);
  // Picking waits until the paint box has its drawing context.
  if (PaintBox == nullptr || PaintBox->context() == nullptr) return;
  SetPickEnabled(true);
  TVector3 P{};
  const TBasicElement* Picked = PickAt(X, Y, P);
  // The status text changes when another object comes under the mouse, not at each move.
  if (Picked != FLastPicked) {
    const int32_t Arrow = ArrowIndexOf(Picked);
    if (Arrow >= 0)
      StatusBar->showMessage(QString::fromStdString(ArrowStatusText(Arrow)));
    else
      StatusBar->clearMessage();
    FLastPicked = Picked;
  }
  // Over an object the ordinary arrow, over empty space the camera mode.
  if (Picked != nullptr) {
    PaintBox->setCursor(Qt::ArrowCursor);
    return;
  }
  const bool Ctrl = Mods.testFlag(Qt::ControlModifier), Shift = Mods.testFlag(Qt::ShiftModifier);
  // Ctrl is tested first and wins when both keys are held.
  SetPaintBoxCursor(Ctrl ? 1009 : Shift ? 1011 : 1010);
}

void TRWAnWindow::closeEvent(QCloseEvent* Event) {
  if (CloseCallback) CloseCallback(this);
  // Cleared already at closing, so that RepaintWheelRailWindow and RebuildWheelRailWindow pass
  // over a window that awaits deletion.
  if (WheelRailWindow == this) WheelRailWindow = nullptr;
  if (WheelRailScene == &Scene) WheelRailScene = nullptr;
  TUserAnimationWindow::closeEvent(Event);
}

bool TRWAnWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Panel1 && Event->type() == QEvent::Resize)
    PaintBox1->setGeometry(0, 0, Panel1->width(), Panel1->height());
  return TUserAnimationWindow::eventFilter(Watched, Event);
}

void RebuildWheelRailWindow() {
  if (WheelRailWindow == nullptr) return;
  // The pictures must be rebuilt before the paint, which would otherwise still show the cached
  // outlines.
  WheelRailWindow->RebuildPictures();
  WheelRailWindow->FormPaint();
}

void RepaintWheelRailWindow() {
  if (WheelRailWindow != nullptr) WheelRailWindow->FormPaint();
}

void RedrawAllAnimationWindows() { RedrawAnimationWindows(); }
