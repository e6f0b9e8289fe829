/*
 * Checks the rail wheelset: its standard picture is loaded from the install directory, fitted to
 * wheel radius, half base and axle length, and kept in step by the setters. The fixture points the
 * global InstallRoot at the source tree and installs the joint services, then puts both back,
 * because later tests share them. Most tests set a value on the wheelset and read it back from the
 * picture elements through small helpers. The rest cover the header keys, copying and the
 * simulation variant.
 */
#include <filesystem>

#include "foundation/Globals.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/Wheelsets.h"
#include "model/tests/ModelTestSupport.h"

namespace {

class WheelsetsTest : public ModelElementTest {
 protected:
  void SetUp() override {
    ModelElementTest::SetUp();
    SavedRoot = InstallRoot;
    InstallRoot = (std::filesystem::path(VX_SOURCE_ROOT) / "install").string();
    // A copied wheelset is analysed like every model.
    InstallJointServices();
  }
  // Undoes SetUp in reverse order, with the base class last. Restoring InstallRoot here also
  // covers the test that points it at an empty directory.
  void TearDown() override {
    BodyJointServices = {};
    ModelServices = {};
    InstallRoot = SavedRoot;
    ModelElementTest::TearDown();
  }
  // A wheelset of type 5dof with its body of kind "wset".
  static std::unique_ptr<TRailWheelNew> NewWheelset() {
    // Kind 2 is what FindPartKind2 looks for; without such a body a type 0 wheelset would have
    // nothing to carry its picture.
    auto W = std::make_unique<TRailWheelNew>(nullptr);
    W->WheelsetType = 0;
    auto* B = new TBody(W.get());
    B->SetKind(2);
    W->Bodies.Add(B);
    return W;
  }
  // Elements are numbered from 1 in these helpers. A picture must be loaded before the call, and
  // the shift is kept as text, so tests compare strings such as "-0.79".
  static std::string ShiftY(TRailWheelNew& W, int32_t N) {
    return W.Picture()->Elements[size_t(N - 1)]->Shift[1];
  }
  // Fits the axle (1) and the extra parts (4 and 5), which are cylinders. The wheels (2 and 3)
  // hold another parameter type and are read through ScaleY.
  static const ICylRec& Cyl(TRailWheelNew& W, int32_t N) {
    return *W.Picture()->Elements[size_t(N - 1)]->ParamsAs<ICylRec>();
  }
  static double ScaleY(TRailWheelNew& W, int32_t N) {
    return W.Picture()->Elements[size_t(N - 1)]->ParamsAs<IprfRec>()->pscaley;
  }
  std::string SavedRoot;
};

TEST_F(WheelsetsTest, StandardPictureIsLoadedAndFitted) {
  auto W = NewWheelset();
  EXPECT_EQ(W->GraphicKind, -1);
  EXPECT_DOUBLE_EQ(W->GetAxleLength(), 2.2);  // no picture yet
  // The radius is set before there is a picture; loading has to apply it, which the scale of both
  // wheels shows below.
  W->WheelRadius = 0.46;
  ASSERT_TRUE(W->SetGraphicKind(WheelsetPicture::Simple));
  EXPECT_EQ(W->GraphicKind, WheelsetPicture::Simple);
  ASSERT_EQ(W->GraphicObjects.Count(), 1);
  TInpGraphicObject* P = W->Picture();
  EXPECT_EQ(P->Name, "goWSet");
  ASSERT_EQ(P->Elements.size(), 5u);
  EXPECT_EQ(W->FindPartKind2()->GraphicIndex, 0);
  EXPECT_DOUBLE_EQ(ScaleY(*W, 2), 0.46);
  EXPECT_DOUBLE_EQ(ScaleY(*W, 3), 0.46);
  EXPECT_EQ(ShiftY(*W, 2), "0.79");
  EXPECT_EQ(ShiftY(*W, 3), "-0.79");
  EXPECT_DOUBLE_EQ(W->GetAxleLength(), 2.2);
  // The axle cylinder is shifted by half its length to lie centred: 2.2 / 2 = 1.1.
  EXPECT_EQ(ShiftY(*W, 1), "1.1");
  EXPECT_FALSE(W->HasItem4());
  // Every element got its mesh.
  for (auto& E : P->Elements) EXPECT_NE(E->Mesh, nullptr);

  // The same kind again does nothing; "user" is only recorded.
  EXPECT_TRUE(W->SetGraphicKind(WheelsetPicture::Simple));
  EXPECT_TRUE(W->SetGraphicKind(WheelsetPicture::User));
  EXPECT_EQ(W->GraphicKind, WheelsetPicture::User);
  // The same pointer shows that neither call loaded a new picture.
  EXPECT_EQ(W->Picture(), P);
}

TEST_F(WheelsetsTest, StoredValuesAreWhatThePictureShows) {
  auto W = NewWheelset();
  ASSERT_TRUE(W->SetGraphicKind(WheelsetPicture::Fine));
  // Values below the limits are replaced, and the picture shows the
  // replacements, not the refused values.
  W->SetWheelRadius(0.01);
  // 0.01 is refused and 0.525 stored instead; in the same way a half base of 0.05 becomes 0.79.
  EXPECT_DOUBLE_EQ(W->GetWheelRadius(), 0.525);
  EXPECT_DOUBLE_EQ(ScaleY(*W, 2), 0.525);
  W->SetHalfBase(0.05);
  EXPECT_DOUBLE_EQ(W->GetHalfBase(), 0.79);
  EXPECT_EQ(ShiftY(*W, 2), "0.79");
  EXPECT_EQ(ShiftY(*W, 3), "-0.79");
  // This value is within the limits and is kept; the two wheels stand at plus and minus the half
  // base.
  W->SetHalfBase(0.7535);
  EXPECT_EQ(ShiftY(*W, 3), "-0.7535");
  W->SetPictureWidth(2.05);
  EXPECT_EQ(Cyl(*W, 1).h, "2.05");
  EXPECT_EQ(ShiftY(*W, 1), "1.025");
  EXPECT_DOUBLE_EQ(W->GetAxleLength(), 2.05);
}

TEST_F(WheelsetsTest, PartsShownHiddenAndPlacedSymmetrically) {
  auto W = NewWheelset();
  ASSERT_TRUE(W->SetGraphicKind(WheelsetPicture::Simple));
  W->ShowPictureParts(true);
  EXPECT_TRUE(W->HasItem4());
  EXPECT_FALSE(W->HasItems4and5());
  EXPECT_EQ(Cyl(*W, 4).r1, "0.45");
  EXPECT_EQ(ShiftY(*W, 4), "0.6");  // only the fourth: X + 0.05
  // The argument true brings in the fifth element; with false the fourth stays alone.
  W->UpdatePicture(true);
  EXPECT_TRUE(W->HasItems4and5());
  W->UpdatePictureParts(0.55);
  EXPECT_EQ(ShiftY(*W, 4), "0.6");
  EXPECT_EQ(ShiftY(*W, 5), "-0.6");
  // The sign is dropped before the offset is added: 0.4 + 0.05 = 0.45, mirrored for the fifth
  // element.
  W->UpdatePictureParts(-0.4);
  EXPECT_EQ(ShiftY(*W, 4), "0.45");
  EXPECT_EQ(ShiftY(*W, 5), "-0.45");
  W->SetPartRadius(0.3);
  EXPECT_EQ(Cyl(*W, 4).r2, "0.3");
  EXPECT_EQ(Cyl(*W, 5).r1, "0.3");
  W->ShowPictureParts(false);
  // Hidden parts stay in the picture with their radius shrunk to 0.005, so element numbers do not
  // move, and HasItem4 reports them as absent.
  EXPECT_EQ(Cyl(*W, 4).r1, "0.005");
  EXPECT_EQ(Cyl(*W, 5).r2, "0.005");
  EXPECT_FALSE(W->HasItem4());
}

TEST_F(WheelsetsTest, SwitchingPicturesKeepsAxleAndParts) {
  auto W = NewWheelset();
  ASSERT_TRUE(W->SetGraphicKind(WheelsetPicture::Simple));
  W->SetPictureWidth(2.0);
  W->ShowPictureParts(true);
  W->UpdatePicture(false);
  W->SetPartRadius(0.35);
  W->UpdatePictureParts(0.5);
  ASSERT_TRUE(W->SetGraphicKind(WheelsetPicture::Fine));
  // The new picture replaces the old one instead of joining it. Axle length, part radius and part
  // position are carried over: 0.5 + 0.05 gives the shift "0.55".
  EXPECT_EQ(W->GraphicObjects.Count(), 1);
  EXPECT_DOUBLE_EQ(W->GetAxleLength(), 2.0);
  EXPECT_TRUE(W->HasItem4());
  EXPECT_FALSE(W->HasItems4and5());
  EXPECT_EQ(Cyl(*W, 4).r1, "0.35");
  EXPECT_EQ(ShiftY(*W, 4), "0.55");
  // The wheelset of another type shows through its rotating body.
  auto R = NewWheelset();
  R->WheelsetType = 1;
  EXPECT_TRUE(R->SetGraphicKind(WheelsetPicture::Simple));
  // The call succeeds and records the kind even though there is no body to attach a picture to.
  EXPECT_EQ(R->GraphicObjects.Count(), 0);  // no body of kind "wsetrotat": no picture
  EXPECT_EQ(R->GraphicKind, WheelsetPicture::Simple);
}

TEST_F(WheelsetsTest, MissingPictureFileIsReported) {
  const auto Empty = std::filesystem::temp_directory_path() / "vx_wheelset_no_install";
  std::filesystem::create_directories(Empty);
  InstallRoot = Empty.string();
  auto W = NewWheelset();
  EXPECT_FALSE(W->SetGraphicKind(WheelsetPicture::Fine));
  // A failed load leaves the wheelset as it was, with kind -1 and no graphic object.
  EXPECT_EQ(W->GraphicKind, -1);
  EXPECT_EQ(W->GraphicObjects.Count(), 0);
  ASSERT_FALSE(MessageLog->empty());
  const std::string Log = MessageLog->back();
  EXPECT_NE(Log.find("rwfine.vxi"), std::string::npos) << Log;
  EXPECT_NE(Log.find(FormatText(LoadString(304), {""})), std::string::npos) << Log;
}

TEST_F(WheelsetsTest, HeaderKeysRoundTrip) {
  auto W = NewWheelset();
  W->WheelsetType = 2;
  W->GraphicKind = WheelsetPicture::Fine;
  W->SetHalfBase(0.7465);
  W->SetWheelRadius(0.45);
  // The keys are appended to the existing line, so the list needs one before the call.
  TStrings Lines{"with subs;"};
  WriteWheelsetKeys(*W, Lines);
  EXPECT_EQ(Lines[0], "with subs; wtype=7dof; go=fine;semibase=0.7465; radius=0.45; ");

  TRailWheelNew Back(nullptr);
  int32_t Err = 0;
  // Values given by name are read without regard to letter case.
  EXPECT_TRUE(ReadWheelsetKey(Back, "wtype", "7DOF", Err));
  EXPECT_TRUE(ReadWheelsetKey(Back, "go", "fine", Err));
  EXPECT_TRUE(ReadWheelsetKey(Back, "semibase", "-0.7465", Err));  // read as its magnitude
  EXPECT_TRUE(ReadWheelsetKey(Back, "radius", "0.45", Err));
  EXPECT_EQ(Err, 0);
  TStrings Again{"with subs;"};
  WriteWheelsetKeys(Back, Again);
  // Writing what was read gives the same text, which covers all four keys at once.
  EXPECT_EQ(Again, Lines);
  EXPECT_TRUE(ReadWheelsetKey(Back, "wtype", "1", Err));
  EXPECT_EQ(Back.WheelsetType, 1);
  // The type of the coupled wheels has no name: its number goes out and
  // comes back.
  Back.WheelsetType = 3;
  TStrings Coupled{"with subs;"};
  WriteWheelsetKeys(Back, Coupled);
  EXPECT_NE(Coupled[0].find(" wtype=3;"), std::string::npos) << Coupled[0];
  // Another value is put in first, so the 3 checked below must come from the reading.
  Back.WheelsetType = -1;
  EXPECT_TRUE(ReadWheelsetKey(Back, "wtype", "3", Err));
  EXPECT_EQ(Back.WheelsetType, 3);
  // An unknown picture name still counts as a handled key and resets the kind to -1; false is
  // returned for a key that is not known at all.
  EXPECT_TRUE(ReadWheelsetKey(Back, "go", "painted", Err));
  EXPECT_EQ(Back.GraphicKind, -1);
  EXPECT_FALSE(ReadWheelsetKey(Back, "mass", "1", Err));
  // A copy takes the values (and the picture kind without loading it).
  TRailWheelNew Copy(nullptr);
  Copy.ElAssign(W.get(), false);
  EXPECT_DOUBLE_EQ(Copy.GetHalfBase(), 0.7465);
  EXPECT_DOUBLE_EQ(Copy.GetWheelRadius(), 0.45);
  EXPECT_EQ(Copy.WheelsetType, 2);
}

}  // namespace

namespace {

TEST_F(WheelsetsTest, SimulationWheelsetAndReadBodies) {
  TRailWheelDWR W(nullptr);
  W.Identifiers->AddIdentifier("RadiusWheel", true, 0.46, true, "");
  W.Identifiers->AddIdentifier("WSetBase", true, 1.5, true, "");
  // In this variant the identifiers decide: the radius stays 0.46 despite the setter, and the half
  // base is half of WSetBase, 1.5 / 2 = 0.75. The written key follows the identifier too.
  W.SetWheelRadius(0.6);
  EXPECT_DOUBLE_EQ(W.GetWheelRadius(), 0.46);
  EXPECT_DOUBLE_EQ(W.GetHalfBase(), 0.75);
  TStrings Lines{""};
  WriteWheelsetKeys(W, Lines);
  EXPECT_NE(Lines[0].find("radius=0.46; "), std::string::npos);

  // A rigid first body becomes the wheelset body with its mass data.
  auto R = std::make_unique<TRailWheelNew>(nullptr);
  auto* B = new TBody(R.get());
  B->SetKind(1);
  B->BodyData->m = "1200";
  R->Bodies.Add(B);
  // The body is converted in place: the same object changes from kind 1 to 2 and keeps its mass,
  // so pointers to it remain valid.
  WheelsetDescriptionRead(*R);
  EXPECT_EQ(B->Kind, 2);
  ASSERT_NE(B->BodyData, nullptr);
  EXPECT_EQ(B->BodyData->m, "1200");
  EXPECT_EQ(R->FindPartKind2(), B);
}

}  // namespace
