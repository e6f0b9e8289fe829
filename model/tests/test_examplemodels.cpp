// The example models are built here in memory and written by the model's
// own writer. Run with VX_WRITE_EXAMPLES=1 to (re)write examples/<name>;
// otherwise the test checks that the committed files are what the writer
// gives for these models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "foundation/Identifiers.h"
#include "foundation/Parser.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/ForceLawLists.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/ModelFile.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/SpecialJoints.h"
#include "model/Subsystems.h"
#include "model/Topology.h"
#include "model/Wheelsets.h"
#include "model/tests/ChainModel.h"
#include "model/tests/ExamplePictures.h"
#include "model/tests/ModelFileTestUtil.h"
#include "model/tests/ModelTestSupport.h"

namespace fs = std::filesystem;

namespace {

using TModelPtr = std::unique_ptr<TVXSimpleObject>;

void Ident(TVXSimpleObject* M, const std::string& Name, double Value,
           const std::string& Comment = "") {
  M->Identifiers->AddIdentifier(Name, true, Value, true, Comment);
}

// Pictures are given in the text of graphic-object files.
void Pictures(TVXSimpleObject* M, TStrings Lines) {
  Lines.push_back("END;");
  int32_t Index = 0;
  TGraphicReadResult R = ReadGraphicObjects(M, M->GraphicObjects, Lines, Index, true);
  ASSERT_EQ(R.Code, 0) << R.LastValue;
}

TBody* RigidBody(TVXSimpleObject* M, const std::string& Name, const std::string& Mass,
                 const std::string& Ixx, const std::string& Iyy, const std::string& Izz,
                 int32_t Picture) {
  auto* B = new TBody(M);
  B->Name = Name;
  M->Bodies.Add(B);
  B->SetKind(1);
  B->BodyData->m = Mass;
  B->BodyData->ixx = Ixx;
  B->BodyData->iyy = Iyy;
  B->BodyData->izz = Izz;
  if (Picture >= 0) B->SetGraphicIndex(Picture);
  return B;
}

// A linear spring of stiffness K between two bodies (a null body is Base0).
TBFrc* Spring(TVXSimpleObject* M, const std::string& Name, TBody* B1, TBody* B2,
              std::array<std::string, 3> P1, std::array<std::string, 3> P2, const std::string& K) {
  auto* F = new TBFrc(M);
  M->BFrcs.Add(F);
  F->SetName(Name);
  F->SetBody1(B1 != nullptr ? B1 : Base0);
  F->SetBody2(B2 != nullptr ? B2 : Base0);
  for (int32_t a = 1; a <= 3; ++a) {
    F->SetPointText(1, a, P1[size_t(a - 1)]);
    F->SetPointText(2, a, P2[size_t(a - 1)]);
  }
  F->SetKind(0);
  static_cast<TBFrcLinear*>(F->Law.get())->k = K;
  return F;
}

// A joint of Type (JointType) between two bodies (a null body is Base0).
// P1 and P2 are the attachment points in the axes of the two bodies; a
// one-degree joint turns about or moves along the axis E.
TJoint* Joint(TVXSimpleObject* M, const std::string& Name, int32_t Type, TBody* B1, TBody* B2,
              std::array<std::string, 3> P1, std::array<std::string, 3> P2,
              TVector3 E = TVector3{0, 0, 1}, double Initial = 0) {
  auto* J = new TJoint(M);
  M->Joints.Add(J);
  J->SetName(Name);
  J->SetBody1(B1 != nullptr ? B1 : Base0);
  J->SetBody2(B2 != nullptr ? B2 : Base0);
  J->SetKind(Type);
  for (int32_t a = 1; a <= 3; ++a) {
    J->Data->SetPointText(1, a, P1[size_t(a - 1)]);
    J->Data->SetPointText(2, a, P2[size_t(a - 1)]);
  }
  if (auto* D = dynamic_cast<T1dofJoint*>(J->Data.get())) {
    D->E1 = E;
    D->E2 = E;
    D->SetInitialCoord(Initial);
  }
  return J;
}

// An element given by the text of its block, read by its family's reader.
void Block(TVXSimpleObject* M, TStrings Lines,
           const std::function<int32_t(TVXSimpleObject*, TReadUtilRec&, std::string&)>& Reader) {
  Lines.push_back("with end;");
  M->UpdateLists(false);  // the reader finds the bodies by name
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  std::string S, Next;
  ReadBlockKeyword(Rec, S);
  EXPECT_EQ(Reader(M, Rec, Next), ModelBlock::End)
      << S << (MessageLog->empty() ? "" : MessageLog->back());
}

TModelPtr NewModel(const std::string& Name) {
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  M->SetName(Name);
  // Gravity is given in units of g (the simulation multiplies by 9.81).
  M->Gravity = {"", "", "-1.0"};
  return M;
}

TModelPtr Pendulum() {
  auto M = NewModel("pendulum");
  Ident(M.get(), "l", 1, "длина стержня");
  Ident(M.get(), "m", 2, "масса груза");
  // A red bob on a dark rod that reaches up to the hinge.
  Pictures(M.get(),
           {"OBJECT;", "  name=\"bob\";", " ELLIPSOID;", "  material=2237106,16777215,0,0,10,1;",
            "  abc=0.1,0.1,0.1;", " CYLINDER;", "  material=4210752,16777215,0,0,10,1;", "  h=l;",
            "  r1=0.015;", "  r2=0.015;"});
  TBody* Bob = RigidBody(M.get(), "bob", "m", "0.008", "0.008", "0.008", 0);
  // Initial angles are in degrees: the bob starts half a radian out.
  Joint(M.get(), "hinge", JointType::Rotat, nullptr, Bob, {"", "", ""}, {"", "", "l"},
        TVector3{0, 1, 0}, 0.5 * 180 / M_PI);
  return M;
}

TModelPtr DoublePendulum() {
  auto M = NewModel("double_pendulum");
  Ident(M.get(), "l1", 1);
  Ident(M.get(), "l2", 0.8);
  Ident(M.get(), "m1", 1);
  Ident(M.get(), "m2", 0.5);
  // Each link's bar stands on its lower hinge and reaches its upper one.
  Pictures(M.get(),
           {"OBJECT;", "  name=\"link1\";", " BAR;", "  shift=0,0,-0.5;", "  box=0.05,0.05,1;",
            "OBJECT;", "  name=\"link2\";", " BAR;", "  shift=0,0,-0.4;", "  box=0.05,0.05,0.8;"});
  TBody* L1 = RigidBody(M.get(), "link1", "m1", "0.0833*m1*l1*l1", "0.0833*m1*l1*l1", "0.0004", 0);
  TBody* L2 = RigidBody(M.get(), "link2", "m2", "0.0833*m2*l2*l2", "0.0833*m2*l2*l2", "0.0002", 1);
  // Initial angles are in degrees: the links start 30 and -20 degrees out.
  Joint(M.get(), "hinge1", JointType::Rotat, nullptr, L1, {"", "", ""}, {"", "", "0.5*l1"},
        TVector3{0, 1, 0}, 30);
  Joint(M.get(), "hinge2", JointType::Rotat, L1, L2, {"", "", "-0.5*l1"}, {"", "", "0.5*l2"},
        TVector3{0, 1, 0}, -20);
  return M;
}

TModelPtr SliderCrank() {
  auto M = NewModel("slider_crank");
  // The crank turns about z: gravity along -y, in the plane of the motion,
  // swings it from its dead centre.
  M->Gravity = {"", "-1.0", ""};
  Ident(M.get(), "r", 0.1, "радиус кривошипа");
  Ident(M.get(), "l", 0.4, "длина шатуна");
  Pictures(M.get(), {"OBJECT;", "  name=\"crank\";", " BAR;", "  box=0.1,0.02,0.02;", "OBJECT;",
                     "  name=\"rod\";", " BAR;", "  box=0.4,0.02,0.02;", "OBJECT;",
                     "  name=\"slider\";", " BAR;", "  box=0.08,0.05,0.05;"});
  TBody* Crank = RigidBody(M.get(), "crank", "0.5", "0.0001", "0.0005", "0.0005", 0);
  TBody* Rod = RigidBody(M.get(), "rod", "1", "0.0001", "0.013", "0.013", 1);
  TBody* Slider = RigidBody(M.get(), "slider", "2", "0.001", "0.001", "0.001", 2);
  Joint(M.get(), "main_bearing", JointType::Rotat, nullptr, Crank, {"", "", ""},
        {"-0.5*r", "", ""});
  Joint(M.get(), "crank_pin", JointType::Rotat, Crank, Rod, {"0.5*r", "", ""}, {"-0.5*l", "", ""});
  Joint(M.get(), "guide", JointType::Transl, nullptr, Slider, {"", "", ""}, {"", "", ""},
        TVector3{1, 0, 0}, 0.5);
  // The rod closes the loop on the slider.
  Joint(M.get(), "piston_pin", JointType::Rotat, Rod, Slider, {"0.5*l", "", ""}, {"", "", ""});
  return M;
}

TModelPtr FourBar() {
  auto M = NewModel("fourbar");
  M->Gravity = {"", "-1.0", ""};
  Ident(M.get(), "a", 0.2, "кривошип");
  Ident(M.get(), "b", 0.5, "шатун");
  Ident(M.get(), "c", 0.4, "коромысло");
  Ident(M.get(), "d", 0.45, "стойка");
  TBody* A = RigidBody(M.get(), "crank", "1", "0.001", "0.01", "0.01", -1);
  TBody* B = RigidBody(M.get(), "coupler", "1", "0.001", "0.02", "0.02", -1);
  TBody* C = RigidBody(M.get(), "rocker", "1", "0.001", "0.015", "0.015", -1);
  // A closed start (angles in degrees) with the crank at 60 degrees: the
  // coupler-rocker hinge lies b from the crank's end and c from the
  // rocker's ground hinge; the straight zero configuration is no closed one.
  const double a = 0.2, b = 0.5, c = 0.4, d = 0.45, th1 = M_PI / 3;
  const double Bx = a * std::cos(th1), By = a * std::sin(th1);
  const double dx = d - Bx, dy = -By, e = std::hypot(dx, dy);
  const double Along = (b * b - c * c + e * e) / (2 * e), h = std::sqrt(b * b - Along * Along);
  const double Cx = Bx + (Along * dx - h * dy) / e, Cy = By + (Along * dy + h * dx) / e;
  const double Coupler = std::atan2(Cy - By, Cx - Bx), Rocker = std::atan2(Cy, Cx - d);
  const double Deg = 180 / M_PI;
  Joint(M.get(), "a0", JointType::Rotat, nullptr, A, {"", "", ""}, {"-0.5*a", "", ""},
        TVector3{0, 0, 1}, th1 * Deg);
  Joint(M.get(), "ab", JointType::Rotat, A, B, {"0.5*a", "", ""}, {"-0.5*b", "", ""},
        TVector3{0, 0, 1}, (Coupler - th1) * Deg);
  Joint(M.get(), "c0", JointType::Rotat, nullptr, C, {"d", "", ""}, {"-0.5*c", "", ""},
        TVector3{0, 0, 1}, Rocker * Deg);
  // The coupler closes the loop on the rocker.
  Joint(M.get(), "bc", JointType::Rotat, B, C, {"0.5*b", "", ""}, {"0.5*c", "", ""},
        TVector3{0, 0, 1}, (Rocker - Coupler) * Deg);
  return M;
}

TModelPtr WithSubsystem() {
  auto M = NewModel("with_subsystem");
  Ident(M.get(), "track", 1.5);
  TBody* Frame = RigidBody(M.get(), "frame", "100", "10", "20", "25", -1);
  Ident(M.get(), "c", 50000, "жесткость подвески");
  Spring(M.get(), "suspension", nullptr, Frame, {"", "", ""}, {"", "", "-0.2"}, "c");
  Joint(M.get(), "float", JointType::SixDof, nullptr, Frame, {"", "", ""}, {"", "", ""});
  for (int k = 0; k < 2; ++k) {
    auto* H = new TSubsystem(M.get());
    M->Subsystems.Add(H);
    H->SetKind(SubsystemKind::Included);
    H->SetName(k == 0 ? "left_wheel" : "right_wheel");
    TMBSSubsystem* S = H->ModelObject();
    S->SetDirName(H->GetName());
    S->Shift1Text = {"", k == 0 ? "track/2" : "-track/2", ""};
    S->Shift1Text[1] = k == 0 ? "0.5*track" : "-0.5*track";
    S->PlaceAxis = {1, 0, 0};
    S->PlaceAngle = {90, 0, 0};
    S->Gravity = {"", "", "-1.0"};
    S->Identifiers->AddIdentifier("r", true, 0.3, true, "радиус колеса");
    Pictures(S, {"OBJECT;", "  name=\"wheel\";", " CYLINDER;", "  h=0.1; r1=r; r2=r;"});
    RigidBody(S, "wheel", "10", "0.5", "0.45", "0.45", 0);
    S->UpdateLists(false);
    M->UpdateLists(false);
    Joint(M.get(), k == 0 ? "left_axle" : "right_axle", JointType::Rotat, Frame,
          static_cast<TBody*>(S->Bodies.Element(0)), {"", k == 0 ? "0.5*track" : "-0.5*track", ""},
          {"", "", ""}, TVector3{0, 0, 1});
  }
  M->UpdateLists(false);
  return M;
}

TModelPtr AllFamilies() {
  auto M = NewModel("all_families");
  M->EqType = 1;
  M->SceneIndex = 0;
  Ident(M.get(), "k", 1000, "жесткость");
  Pictures(M.get(), {"OBJECT;", "  name=\"ground\";", " BAR;", "  box=2,2,0.01;", "OBJECT;",
                     "  name=\"block\";", " BAR;", "  shift=0,0,-0.1;", "  box=0.2,0.2,0.2;"});
  TBody* B = RigidBody(M.get(), "block", "1", "0.0067", "0.0067", "0.0067", 1);
  Spring(M.get(), "support", nullptr, B, {"", "", "0.5"}, {"", "", "0.1"}, "k");
  Joint(M.get(), "slide", JointType::Transl, nullptr, B, {"", "", ""}, {"", "", ""},
        TVector3{0, 0, 1}, 0.2);
  B->ContactPoints.Add(new TVX3DPoint(B));
  static_cast<TVX3DPoint*>(B->ContactPoints.Last())->SetCoordText(3, "-0.1");
  // A force-law list.
  Block(M.get(),
        {"with wfrc; name=\"springs\";", "with frclist;",
         "with sbfrc; name=\"soft\"; type=linear; k=k;"},
        [](TVXSimpleObject* O, TReadUtilRec& R, std::string& N) { return ReadWfrcBlock(O, R, N); });
  TBody* Arm = RigidBody(M.get(), "arm", "0.5", "0.001", "0.001", "0.001", -1);
  Joint(M.get(), "pivot", JointType::Rotat, B, Arm, {"0.1", "", ""}, {"", "", ""},
        TVector3{0, 1, 0});
  Block(M.get(),
        {"with lfrc; name=\"bushing\"; type=elast; bd1=\"block\"; bd2=\"arm\";",
         "  fz=-k; ro2z1=0.5;"},
        ReadLfrcBlock);
  Block(M.get(),
        {"with afrc; name=\"push\"; bd1=\"block\"; bd2=\"Base0\"; bdref=\"Base0\";", "  fz=0.5*k;"},
        ReadAfrcBlock);
  Block(M.get(), {"with sfrc; name=\"coil\"; type=spring; bd1=\"arm\"; bd2=\"Base0\";"},
        ReadSfrcBlock);
  Block(M.get(),
        {"with cfrc; name=\"floor\"; type=plane_point; bd1=\"Base0\"; bd2=\"block\";", "  ez= 1.;",
         "  points={ '0.1' '0.1' '-0.1' '-0.1' '0.1' '-0.1' '-0.1' '-0.1' '-0.1' '0.1' '-0.1' "
         "'-0.1' };"},
        ReadCfrcBlock);
  // A railway wheelset as a subsystem.
  auto* H = new TSubsystem(M.get());
  M->Subsystems.Add(H);
  H->SetKind(SubsystemKind::Wheelset);
  H->SetName("wheelset");
  auto* W = dynamic_cast<TRailWheelNew*>(H->Object.get());
  EXPECT_NE(W, nullptr);
  if (W != nullptr) {
    W->SetDirName("wheelset");
    W->WheelsetType = 1;
    W->SetWheelRadius(0.45);
    W->SetHalfBase(0.75);
    TBody* Axle = RigidBody(W, "axle", "1200", "700", "100", "700", -1);
    Axle->SetKind(2);
    // The wheelset's own mass: without one its mass matrix has no inverse.
    Axle->BodyData->m = "100";
    Axle->BodyData->ixx = Axle->BodyData->iyy = Axle->BodyData->izz = "10";
    W->UpdateLists(false);
    M->UpdateLists(false);
    Joint(M.get(), "track", JointType::SixDof, nullptr, Axle, {"2", "", "0.45"}, {"", "", ""});
  }
  M->UpdateLists(false);
  return M;
}

// The fixtures of the equation synthesis. Gravity is a unit vector: the
// programs multiply it by 9.81.
TModelPtr SynthPendulum() {
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  M->SetName("synth_pendulum");
  M->Gravity = {"", "", "-1"};
  Ident(M.get(), "l", 1, "шарнир над началом координат тела");
  Ident(M.get(), "m", 2, "масса");
  TBody* Bob = RigidBody(M.get(), "bob", "m", "0.01", "0.02", "0.03", -1);
  Bob->BodyData->SetCenterText(1, "0.1");
  Bob->BodyData->SetCenterText(3, "0.05");
  Joint(M.get(), "hinge", JointType::Rotat, nullptr, Bob, {"", "", ""}, {"", "", "l"},
        TVector3{0, 1, 0}, 0.5);
  return M;
}

// The pendulum's tip held to the base by a rod of length L0 + amp sin(om t).
TModelPtr RodPendulum() {
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  M->SetName("rod_pendulum");
  M->Gravity = {"", "", "-1"};
  Ident(M.get(), "l", 1, "шарнир над началом координат тела");
  Ident(M.get(), "m", 2, "масса");
  Ident(M.get(), "p", 0.3, "конец маятника");
  Ident(M.get(), "L0", 1.2, "средняя длина стержня");
  Ident(M.get(), "amp", 0.1, "амплитуда длины стержня");
  Ident(M.get(), "om", 2, "круговая частота длины стержня");
  TBody* Bob = RigidBody(M.get(), "bob", "m", "0.01", "0.02", "0.03", -1);
  Joint(M.get(), "hinge", JointType::Rotat, nullptr, Bob, {"", "", ""}, {"", "", "l"},
        TVector3{0, 1, 0}, 0.5);
  TJoint* Tie =
      Joint(M.get(), "tie", JointType::Rod, Bob, nullptr, {"p", "", "-0.1"}, {"0.8", "0.1", "l"});
  auto* R = dynamic_cast<TRodJoint*>(Tie->Data.get());
  EXPECT_NE(R, nullptr);
  if (R != nullptr) R->LengthFunction->Expression = "L0+amp*sin(om*t)";
  return M;
}

TModelPtr SynthDoublePendulum() {
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  M->SetName("synth_double_pendulum");
  M->Gravity = {"", "", "-1"};
  M->AutoGravity = false;
  Ident(M.get(), "l1", 1);
  Ident(M.get(), "l2", 0.8);
  TBody* L1 = RigidBody(M.get(), "link1", "1", "0.08", "0.09", "0.01", -1);
  L1->BodyData->SetCenterText(2, "0.02");
  TBody* L2 = RigidBody(M.get(), "link2", "0.5", "0.03", "0.04", "0.005", -1);
  L2->BodyData->SetCenterText(1, "0.03");
  // The links start 30 and -20 degrees out.
  Joint(M.get(), "hinge1", JointType::Rotat, nullptr, L1, {"", "", ""}, {"", "", "0.5*l1"},
        TVector3{0, 1, 0}, 30);
  Joint(M.get(), "hinge2", JointType::Rotat, L1, L2, {"", "", "-0.5*l1"}, {"", "", "0.5*l2"},
        TVector3{1, 0, 0}, -20);
  return M;
}

TModelPtr SynthSpringMass() {
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  M->SetName("synth_spring_mass");
  M->Gravity = {"0.6", "", "-0.8"};
  M->AutoGravity = false;
  Ident(M.get(), "k", 200, "жесткость");
  Ident(M.get(), "c", 3, "демпфирование");
  TBody* B = RigidBody(M.get(), "block", "1.5", "0.01", "0.01", "0.01", -1);
  Joint(M.get(), "slide", JointType::Transl, nullptr, B, {"", "", ""}, {"", "", ""},
        TVector3{1, 0, 0}, 0.2);
  TBFrc* F = Spring(M.get(), "spring", nullptr, B, {"-0.5", "", "0.3"}, {"", "0.1", ""}, "k");
  F->SetKind(ForceLaw::Expression);
  // A positive law value pushes the bodies apart: this law holds the block.
  static_cast<TBFrcExpression*>(F->Law.get())->Expression = "-k*x-c*v";
  return M;
}

TModelPtr Chain8() { return MakeChainModel(8, "chain8"); }

// Every force kind of the synthesis on a spatial chain of two bodies: the arm
// turns about x on the base; the carriage joint moves the slider along the
// arm's x axis, turns it by a time function about z and then by a
// coordinate about y. Both carriage coordinates carry force laws.
TModelPtr ForcesChain() {
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  M->SetName("forces_chain");
  M->Gravity = {"", "", "-1"};
  M->AutoGravity = false;
  Ident(M.get(), "k", 40, "жесткость пружины");
  Ident(M.get(), "c", 3, "демпфирование");
  TBody* Arm = RigidBody(M.get(), "arm", "2", "0.1", "0.12", "0.05", -1);
  Arm->BodyData->SetCenterText(1, "0.1");
  Arm->BodyData->SetCenterText(3, "-0.2");
  TBody* Slider = RigidBody(M.get(), "slider", "1", "0.02", "0.03", "0.04", -1);
  Slider->BodyData->SetCenterText(1, "0.05");
  Slider->BodyData->SetCenterText(2, "0.02");
  Joint(M.get(), "hinge", JointType::Rotat, nullptr, Arm, {"", "", ""}, {"", "", "0.5"},
        TVector3{1, 0, 0}, 0.3);
  Block(
      M.get(),
      {"with joint; name=\"carriage\"; type=comm; bd1=\"arm\"; bd2=\"slider\";",
       "  with et; type=tc; ex=0.1; ez=-0.5;",
       "  with et; type=tv; ex=1; coord0=0.2; jfrctype=linear; k=k;",
       "  with et; type=rt; ez=1; functiontype=expression; function=0.4+0.1*t*t*t;",
       "  with et; type=rv; ey=1; coord0=10; jfrctype=linear; k=2;",
       "  with et; type=tc; ex=-0.05; ey=0.02;"},
      [](TVXSimpleObject* O, TReadUtilRec& R, std::string& N) { return ReadJointBlock(R, O, N); });
  Spring(M.get(), "spring", nullptr, Slider, {"0.3", "0.2", "0.1"}, {"", "0.05", ""}, "k");
  TBFrc* D = Spring(M.get(), "damper", Arm, Slider, {"0.1", "", "-0.3"}, {"0.02", "", ""}, "c");
  D->SetKind(ForceLaw::Expression);
  static_cast<TBFrcExpression*>(D->Law.get())->Expression = "c*v";
  Block(M.get(),
        {"with lfrc; name=\"bushing\"; type=elast; bd1=\"arm\"; bd2=\"slider\";",
         "  ro1x=0.1; ro1z=-0.4; ro2x=0.03; ro2y=0.01;",
         "  fx=1.5; fz=-2; ty=0.3; ro2x1=0.2; ro2z1=-0.45;", "  axis1=3; angle1=20;",
         "  c11=100; c12=5; c22=80; c33=120; c15=2; c44=4; c55=6; c66=5; c61=1;"},
        ReadLfrcBlock);
  Block(M.get(),
        {"with lfrc; name=\"dashpot\"; type=diss; bd1=\"arm\"; bd2=\"slider\";",
         "  ro1x=0.05; ro1z=-0.5; ro2y=0.02;", "  fy=0.5; tz=0.1;",
         "  c11=7; c22=5; c33=6; c13=1; c44=0.3; c55=0.2; c66=0.4; c42=0.1;"},
        ReadLfrcBlock);
  Block(M.get(),
        {"with lfrc; name=\"stop\"; type=elast; bilinear=true; bd1=\"arm\"; bd2=\"slider\";",
         "  c11=1000; c22=1000; c33=1000;"},
        ReadLfrcBlock);
  Block(M.get(),
        {"with afrc; name=\"push\"; bd1=\"arm\"; bd2=\"slider\"; bdref=\"arm\";",
         "  ro2x=0.04; ro2z=0.01;", "  fx=3; fy=-1; fz=2; tx=0.2; tz=-0.1;"},
        ReadAfrcBlock);
  Block(M.get(),
        {"with afrc; name=\"thrust\"; bd1=\"slider\"; bd2=\"External\"; bdref=\"Base0\";",
         "  ro2y=0.1;", "  fx=0.7; fz=1.1; ty=0.05;"},
        ReadAfrcBlock);
  Block(M.get(),
        {"with afrc; name=\"wind\"; bd1=\"Base0\"; bd2=\"External\"; bdref=\"Base0\";", "  ro2z=1;",
         "  fx=0.25; fy=-0.5; tz=0.125;"},
        ReadAfrcBlock);
  M->UpdateLists(false);
  return M;
}

// A block on a hinge held by two joints to the outside of the model: one
// with a coordinate and a force law, one without coordinates.
TModelPtr ExternalJoint() {
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  M->SetName("external_joint");
  M->Gravity = {"", "", "-1"};
  TBody* B = RigidBody(M.get(), "block", "1.5", "0.01", "0.02", "0.03", -1);
  // The block starts 20 degrees out on its hinge.
  Joint(M.get(), "hinge", JointType::Rotat, nullptr, B, {"", "", ""}, {"", "", "0.4"},
        TVector3{0, 1, 0}, 20);
  Block(
      M.get(),
      {"with joint; name=\"tether\"; type=comm; bd1=\"block\"; ext=true;",
       "  with et; type=tc; ex=0.1;", "  with et; type=tv; ez=1; jfrctype=linear; k=50;",
       "  with et; type=tc; ez=-0.3;"},
      [](TVXSimpleObject* O, TReadUtilRec& R, std::string& N) { return ReadJointBlock(R, O, N); });
  Block(
      M.get(),
      {"with joint; name=\"anchor\"; type=comm; bd1=\"block\"; ext=true;",
       "  with et; type=tc; ey=0.2; ez=0.1;"},
      [](TVXSimpleObject* O, TReadUtilRec& R, std::string& N) { return ReadJointBlock(R, O, N); });
  M->UpdateLists(false);
  return M;
}

struct TExample {
  const char* Name;
  std::function<TModelPtr()> Build;
};

const TExample Examples[] = {{"pendulum", Pendulum},
                             {"double_pendulum", DoublePendulum},
                             {"slider_crank", SliderCrank},
                             {"fourbar", FourBar},
                             {"with_subsystem", WithSubsystem},
                             {"all_families", AllFamilies},
                             {"synth_pendulum", SynthPendulum},
                             {"rod_pendulum", RodPendulum},
                             {"synth_double_pendulum", SynthDoublePendulum},
                             {"synth_spring_mass", SynthSpringMass},
                             {"chain8", Chain8},
                             {"forces_chain", ForcesChain},
                             {"external_joint", ExternalJoint}};

// The saved view of the committed example (its view lines are fitted to its
// bodies by the test of the examples' views, not built here).
void TakeSavedView(TVXSimpleObject* M, const fs::path& Folder) {
  TVXSimpleObject Committed(nullptr);
  if (!LoadModel(&Committed, Folder)) return;
  M->ViewSettingsRead = Committed.ViewSettingsRead;
  M->CameraRotation = Committed.CameraRotation;
  M->CameraTarget = Committed.CameraTarget;
  M->CameraDistance = Committed.CameraDistance;
}

class ExampleModelTest : public ModelElementTest {
 protected:
  void SetUp() override {
    ModelElementTest::SetUp();
    InstallJointServices();
  }
};

TEST_F(ExampleModelTest, CommittedExamplesAreTheWritersText) {
  const char* Write = std::getenv("VX_WRITE_EXAMPLES");
  for (const TExample& E : Examples) {
    SCOPED_TRACE(E.Name);
    TModelPtr M = E.Build();
    M->UpdateLists(false);
    // Every body drawn: a body built without a picture takes the standard
    // one, as the body form gives it.
    ExamplePictures::GiveBodiesPictures(M.get(), fs::path(VX_SOURCE_ROOT) / "install");
    M->UpdateLists(false);
    // As a model read from its file: the topology analysis has chosen its
    // cut joints.
    AnalyzeTopology(M.get(), true);
    ASSERT_EQ(M->GetName(), E.Name);
    const fs::path Folder = fs::path(VX_SOURCE_ROOT) / "examples";
    TakeSavedView(M.get(), Folder / E.Name);
    if (Write != nullptr && std::string(Write) == "1") {
      M->Dir = Folder.string();
      ASSERT_TRUE(SaveModel(M.get()));
    }
    EXPECT_EQ(WithTableHeadings(ReadWholeFile(Folder / E.Name / "input.dat")),
              DescriptionText(M.get()));
    // The examples are sound models: their check finds no error.
    M->UpdateLists(true);
    TErrorLines Errors;
    M->Verify(Errors, E.Name, M.get());
    for (const TErrorLine& L : Errors) EXPECT_NE(L.Text.rfind(LoadString(272), 0), 0u) << L.Text;
    EXPECT_TRUE(M->Verified);
  }
}

// Gravity is a direction in units of g at every level of every example: a
// vector of length 1 (an acceleration in m/s^2 would be multiplied by 9.81
// once more).
TEST_F(ExampleModelTest, GravityIsAUnitVector) {
  for (const TExample& E : Examples) {
    SCOPED_TRACE(E.Name);
    TModelPtr M = E.Build();
    std::vector<TVXSimpleObject*> Objects{M.get()};
    for (size_t I = 0; I < Objects.size(); ++I)
      for (auto& [Obj, Kind] : Objects[I]->SubsystemObjects()) Objects.push_back(Obj);
    for (TVXSimpleObject* O : Objects) {
      double Length2 = 0;
      for (const std::string& T : O->Gravity) {
        const double G = EvaluateText(O->Identifiers.get(), T);
        Length2 += G * G;
      }
      EXPECT_NEAR(Length2, 1, 1e-12) << O->GetName();
    }
  }
}

}  // namespace
