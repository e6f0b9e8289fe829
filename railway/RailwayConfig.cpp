/*
 * Reads the railway configuration text into the open vehicle, the track and the program-wide
 * contact settings, and writes the same settings back as text. Reading goes statement by
 * statement: a "with" header selects a section, and that section's key function stores each value
 * or reports the key as unknown. The first error ends the reading and marks the file as
 * incomplete, which the writer consults before it replaces that file. Key order matters in both
 * directions, because later keys refer to profiles loaded by earlier ones or override values
 * derived from them.
 */
#include "railway/RailwayConfig.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "platform/Paths.h"
#include "platform/TextDecoding.h"
#include "railway/ContactPatch.h"
#include "railway/ContactTables.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayState.h"
#include "railway/TrackGraphics.h"
#include "railway/WheelsetScan.h"
#include "sim/errors/ErrorCodes.h"

namespace {

// Real sections are positive, so the reading loop can test Section <= 0 for a statement that opens
// none.
enum : int32_t {
  SecNone = 0,
  SecCurve = 1,
  SecTrack = 2,
  SecContact = 3,
  SecProfile = 4,
  SecEnd = 5,
  SecWheels = 6,
  SecWagons = 7,
  SecUnknown = -1
};

// A value the contact computation cannot work with: key, value and file
// named.
constexpr int32_t TextBadConfigValue = 10190;

// Reading state shared by the key functions. Error keeps the first code and is what the reading
// returns; Stop ends both loops. A key function that has already reported its fault sets them and
// still returns true, since false means an unknown key.
struct TReader {
  TReadUtilRec Rec;
  std::string Statement;
  std::string File;
  int32_t Error = 0;
  bool Stop = false;

  // The next statement; a section header gives its code, a key statement 0.
  int32_t Next() {
    ReadStatement(Rec, Statement);
    // A header has a blank at index 4, after "with": "with curve" leaves "curve" from index 5 on.
    if (Statement.find("with") != std::string::npos && Statement.size() > 4 &&
        Statement[4] == ' ') {
      const std::string W = TrimText(Statement.substr(5));
      // Compares the beginning of the word, so anything after the section name is disregarded.
      auto Is = [&](const char* P) { return W.rfind(P, 0) == 0; };
      if (Is("curve")) return SecCurve;
      if (Is("way") || Is("track")) return SecTrack;
      if (Is("contact")) return SecContact;
      if (Is("profile")) return SecProfile;
      if (Is("end")) return SecEnd;
      if (Is("fictwagons")) return SecWagons;
      if (Is("wheels")) return SecWheels;
      Fail(4, W);
      return SecUnknown;
    }
    return SecNone;
  }
  // Only the first failure is kept and shown; a later one just confirms the stop, so the user gets
  // one message for one fault.
  void Fail(int32_t Code, const std::string& Text) {
    if (Error == 0) {
      Error = Code;
      ShowReadError(Code, Text, 1);
    }
    Stop = true;
  }
  // Refuses the value V of key K: the reading ends with error 1.
  void Refuse(const std::string& K, const std::string& V) {
    if (Error == 0) {
      Error = 1;
      LoggedMessageDlg(FormatText(LoadString(TextBadConfigValue), {K, V, File}), mtError,
                       TMsgDlgButtons{mbOK});
    }
    Stop = true;
  }
};

// The sign is dropped without an error: "-5" is stored as 5. Keys for which the sign has a meaning
// call ReadFloat themselves.
double Abs(const std::string& V, int32_t& Err) { return std::fabs(ReadFloat(V, Err)); }

// An integer stored as its absolute value; the one integer without an
// absolute value is a bad number.
int32_t AbsInt(const std::string& V, int32_t& Err) {
  const int32_t N = ReadInt(V, Err);
  // The absolute value of INT32_MIN does not fit an int32_t and std::abs would be undefined for
  // it, so it is turned into an error first.
  if (N == INT32_MIN) {
    Err = 1;
    return 0;
  }
  return std::abs(N);
}

// The strips of a contact patch and the elements of a strip are walked at
// every evaluation of the forces: a count outside 1 .. MaxPatchDivisions is
// refused and leaves the count as it was.
constexpr int32_t MaxPatchDivisions = 1000;
// The gauge change widens the range of the contact tables, which are sized
// by it (a metre gives some 4,000 samples a row and a few seconds a table):
// more than MaxGaugeDelta metres either way is refused.
constexpr double MaxGaugeDelta = 1.0;

// One key of a section; false for an unknown key.
bool TrackKey(TReader& R, const std::string& K, const std::string& V, int32_t& Err) {
  TRWTrack& T = *RailTrack;
  if (K == "track" || K == "way") {
    // The value is searched for two words: "curve_even" sets both flags, "line_rough" clears both.
    // The writer composes its value from the same parts.
    CurvedTrack = V.find("curve") != std::string::npos;
    EvenTrack = V.find("even") != std::string::npos;
  } else if (K == "ly" || K == "lz" || K == "ry" || K == "rz") {
    // Slot numbers LoadIrregularity expects: lz 0, rz 1, ly 2, ry 3. An empty value, which the
    // writer produces for a side without a file, loads nothing.
    const int32_t N = K == "lz" ? 0 : K == "rz" ? 1 : K == "ly" ? 2 : 3;
    if (!V.empty() && !T.LoadIrregularity(V, N)) {
      // A file found nowhere is listed; one that is there but was refused
      // (its loader said why) ends the reading, so that no run starts on a
      // track without the irregularity the configuration names.
      if (FindRailwayFile(V, "bin/rw").empty()) {
        MissingRailwayFiles.emplace_back(K, V);
      } else {
        if (R.Error == 0) R.Error = 1;
        R.Stop = true;
      }
    }
  } else if (K == "scaley") {
    T.ScaleY = Abs(V, Err);
  } else if (K == "scalez") {
    T.ScaleZ = Abs(V, Err);
  } else if (K == "railvisible") {
    T.RailVisible = V == "true";
  } else if (K == "sc0") {
    InertialSC0 = V == "true";
  } else if (K == "lc_smooth") {
    // Shares its variable with the curve key "lsmooth", so whichever is read last wins. In a
    // written file that is "lsmooth", which carries 15 significant digits against the 3 written
    // here.
    SmoothLength = Abs(V, Err);
  } else if (K != "path") {
    // "path" is accepted and has no effect; other names are reported as unknown by the caller.
    return false;
  }
  return true;
}

// Curve dimensions are stored as absolute values. The radii are handled apart from the table
// because reading one also sets a second value.
bool CurveKey(const std::string& K, const std::string& V, int32_t& Err) {
  TRWTrack& T = *RailTrack;
  struct TKey {
    const char* Name;
    double* Value;
  };
  const TKey Keys[] = {{"l0", &T.L0},
                       {"p11", &T.P11},
                       {"s1", &T.S1},
                       {"h1", &T.H1},
                       {"p12", &T.P12},
                       {"l", &T.L},
                       {"p21", &T.P21},
                       {"s2", &T.S2},
                       {"h2", &T.H2},
                       {"p22", &T.P22},
                       {"dy1", &T.DY1},
                       {"dy2", &T.DY2},
                       {"lsmooth", &SmoothLength}};
  if (K == "type") {
    // Any type other than "s_curve" selects the simple curve.
    T.SCurve = V == "s_curve";
    return true;
  }
  if (K == "r1" || K == "r2") {
    double& R = K == "r1" ? T.R1 : T.R2;
    // A radius also sets the gauge widening derived from it. A "dy1" or "dy2" read afterwards
    // replaces that value, so the writer puts r1 before dy1 and r2 before dy2; in the opposite
    // order the stored widening would be lost.
    R = Abs(V, Err);
    (K == "r1" ? T.DY1 : T.DY2) = TRWTrack::GaugeWidening(R);
    return true;
  }
  for (const TKey& E : Keys)
    if (K == E.Name) {
      *E.Value = Abs(V, Err);
      return true;
    }
  return false;
}

bool ContactKey(TReader& R, const std::string& K, const std::string& V, int32_t& Err) {
  TRWTrack& T = *RailTrack;
  TRailVehicle& Veh = *RailVehicle;
  if (K == "creep") {
    // An unrecognised name falls back to 1, the value of "fastsim".
    CreepModel = V == "mueller" ? 0 : V == "fastsim_a" ? 2 : V == "points" ? 4 : 1;
  } else if (K == "c0" || K == "cr" || K == "cphi" || K == "e") {
    // Stiffnesses and the elastic modulus divide: zero is refused.
    const double X = Abs(V, Err);
    // Infinity and NaN are refused together with zero. Err is tested first so that text that is no
    // number is reported by the caller as a bad number and not as a refused value.
    if (Err == 0 && !(X > 0 && std::isfinite(X))) {
      R.Refuse(K, V);
      return true;
    }
    (K == "c0"     ? T.StiffnessZ
     : K == "cr"   ? T.StiffnessY
     : K == "cphi" ? T.StiffnessPhi
                   : ContactParams.E) = X;
  } else if (K == "b0") {
    T.DampingZ = Abs(V, Err);
  } else if (K == "dissy") {
    T.DampingY = Abs(V, Err);
  } else if (K == "mu") {
    // Poisson's ratio of an elastic solid lies below 0.5.
    const double X = Abs(V, Err);
    // Written as a negated comparison so that NaN, for which every ordering comparison is false,
    // is refused too.
    if (Err == 0 && !(X < 0.5)) {
      R.Refuse(K, V);
      return true;
    }
    ContactParams.Mu = X;
  } else if (K == "nstrip" || K == "nelement") {
    // The patch is cut into at least one strip of at least one element, and
    // into no more than the forces can walk at every evaluation.
    const int32_t N = AbsInt(V, Err);
    if (Err == 0 && (N < 1 || N > MaxPatchDivisions)) {
      R.Refuse(K, V);
      return true;
    }
    // Assigned only after a good conversion, so a malformed number leaves the previous count in
    // place.
    if (Err == 0) (K == "nstrip" ? ContactParams.NStrip : ContactParams.NElement) = N;
  } else if (K == "frl") {
    T.FrictionLeft = Abs(V, Err);
  } else if (K == "frr") {
    T.FrictionRight = Abs(V, Err);
  } else if (K == "frls") {
    T.FrictionLeftSide = Abs(V, Err);
  } else if (K == "frrs") {
    T.FrictionRightSide = Abs(V, Err);
  } else if (K == "f") {
    // Shorthand for both rails: "f" sets the two tread coefficients and "fl" the two side
    // coefficients. A single-rail key read later overrides its half.
    T.FrictionLeft = T.FrictionRight = Abs(V, Err);
  } else if (K == "fl") {
    T.FrictionLeftSide = T.FrictionRightSide = Abs(V, Err);
  } else if (K == "fangle1") {
    // The file holds degrees and the track radians; the writer converts back.
    T.SideFrictionAngle1 = Abs(V, Err) * M_PI / 180;
  } else if (K == "fangle2") {
    T.SideFrictionAngle2 = Abs(V, Err) * M_PI / 180;
  } else if (K == "frl_curve" || K == "frr_curve" || K == "frls_curve" || K == "frrs_curve") {
    // The value is a whole point list, written between braces over several lines. The reading loop
    // empties the four curves when the contact section opens, so a curve without a key ends up
    // empty.
    TCustomContinuum& C = K == "frl_curve"    ? T.FrictionLeftCurve
                          : K == "frr_curve"  ? T.FrictionRightCurve
                          : K == "frls_curve" ? T.FrictionLeftSideCurve
                                              : T.FrictionRightSideCurve;
    if (!C.LoadFromString(V)) R.Fail(13, R.Statement);
  } else if (K == "m_exponent") {
    Veh.SetMuellerPower(AbsInt(V, Err));
  } else if (K.rfind("dr", 0) == 0 && K.size() > 2) {
    // "dr3" addresses the third wheel, index 2. The wheel number has its own error variable: a
    // suffix that is no number or lies outside 1 to WheelCount is passed over, while a bad value
    // still ends the reading. The sign of the defect is kept.
    int32_t E = 0;
    const int32_t N = ReadInt(K.substr(2), E);
    const double D = ReadFloat(V, Err);
    if (E == 0 && N >= 1 && N <= Veh.WheelCount())
      Veh.Wheels.GetWheel(N - 1)->RadiusDefect = static_cast<float>(D);
  } else if (K != "rw" && K != "kp" && K != "usetable" && K != "lw" && K != "yw") {
    return false;
  }
  return true;
}

// Loads a profile file the configuration names. A file found nowhere is
// passed over; one that is there but refused (its loader showed the file
// and the fault) ends the reading with error 1, so that no run starts on a
// profile that was not loaded.
bool LoadNamedProfile(TReader& R, TRWProfile& P, const std::string& K, const std::string& V) {
  if (P.LoadFromFile(V)) return true;
  if (!FindRailwayFile(V, "bin/rw/prf").empty()) {
    if (R.Error == 0) R.Error = 1;
    R.Stop = true;
  } else {
    MissingRailwayFiles.emplace_back(K, V);
  }
  return false;
}

bool ProfileKey(TReader& R, const std::string& K, const std::string& V, int32_t& Err) {
  TRWTrack& T = *RailTrack;
  TRailVehicle& Veh = *RailVehicle;
  auto Wheels = [&]() -> auto& { return Veh.Wheels.Items(); };
  // Only notes the wish. The switch is applied after the last section, because starting the
  // evolution needs the rail profiles and their lists, which come later in the text.
  if (K == "raile_evolution") {
    Veh.RailEvolution = V == "true";
  } else if (K == "thinout") {
    Veh.ThinOut = V == "true";
  } else if (K == "usealphaw") {
    Veh.UseAlphaW = V == "true";
  } else if (K == "profilestep") {
    Veh.ProfileStep = Abs(V, Err);
  } else if (K == "wpf" || K == "rpf" || K == "wheel_l") {
    // One object type serves the three keys. If loading fails the object is dropped here, and
    // LoadNamedProfile has already listed the file or stopped the reading.
    auto P = std::make_unique<TRailProfile>();
    if (!LoadNamedProfile(R, *P, K, V)) return true;
    if (K == "rpf") {
      Veh.RailProfiles.push_back(std::move(P));
    } else {
      // release() hands the object to the wheel list through its base pointer, leaving the list as
      // sole owner.
      Veh.WheelProfiles.push_back(std::unique_ptr<TRWProfile>(P.release()));
      // "wheel_l" gives the profile just appended to the left side of every wheel, whereas "wpf"
      // only adds it to the list for later keys to choose from.
      if (K == "wheel_l")
        for (auto& W : Wheels()) W->LeftProfileIndex = int32_t(Veh.WheelProfiles.size()) - 1;
    }
  } else if (K == "wheel_r") {
    // When the right wheel names the same file as the first wheel profile, that profile is shared
    // as index 0 and not loaded twice. The comparison ignores case.
    if (!Veh.WheelProfiles.empty() &&
        LowerText(TrimText(V)) == LowerText(Veh.WheelProfiles[0]->FileName)) {
      for (auto& W : Wheels()) W->RightProfileIndex = 0;
    } else {
      auto P = std::make_unique<TRWProfile>();
      if (LoadNamedProfile(R, *P, K, V)) {
        Veh.WheelProfiles.push_back(std::move(P));
        for (auto& W : Wheels()) W->RightProfileIndex = int32_t(Veh.WheelProfiles.size()) - 1;
      }
    }
  } else if (K.rfind("wpf", 0) == 0) {
    // Keys such as "wpfl2" or "wpfr0" assign a listed profile to one wheel side; plain "wpf" was
    // handled above and must stay ahead of this prefix test. The value may be an index or a
    // profile name, so the failed conversion of a name is not an error.
    int32_t E = 0;
    int32_t Index = ReadInt(TrimText(V), E);
    if (E != 0) {
      // -2 marks a name that was not found, since -1 is a valid index meaning that the side has no
      // profile. An unknown name leaves the wheel as it was, and among equal names the first one
      // wins.
      Index = -2;
      for (size_t I = 0; I < Veh.WheelProfiles.size(); ++I)
        if (LowerText(TrimText(Veh.WheelProfiles[I]->Name)) == LowerText(TrimText(V))) {
          Index = int32_t(I);
          break;
        }
      if (Index == -2) return true;
    }
    E = 0;
    // The wheel number follows the side letter and counts from 0, unlike the "dr" keys: "wpfl12"
    // is index 12. Without digits N becomes -1 and the range test below rejects it.
    const int32_t N = K.size() > 4 ? ReadInt(K.substr(4), E) : -1;
    if (E == 0 && Index >= -1 && Index < int32_t(Veh.WheelProfiles.size()) && N >= 0 &&
        N < Veh.WheelCount()) {
      TIntRailWheel& W = *Veh.Wheels.GetWheel(N);
      (K.find("wpfl") != std::string::npos ? W.LeftProfileIndex : W.RightProfileIndex) = Index;
    }
  } else if (K == "rprfl" || K == "rprfr") {
    int32_t E = 0;
    const int32_t Index = AbsInt(V, E);
    // Index and position lists grow together, the position starting at 0 until a "positionl" or
    // "positionr" fills it. The index refers to rail profiles read so far, so the "rpf" keys must
    // come first.
    if (E == 0 && Index < int32_t(Veh.RailProfiles.size())) {
      (K == "rprfl" ? T.RailProfileIndexLeft : T.RailProfileIndexRight).push_back(Index);
      (K == "rprfl" ? T.RailProfilePositionLeft : T.RailProfilePositionRight).push_back(0);
    }
    Err = std::max(Err, E);
  } else if (K == "positionl" || K == "positionr") {
    auto& P = K == "positionl" ? T.RailProfilePositionLeft : T.RailProfilePositionRight;
    const double X = Abs(V, Err);
    // Belongs to the entry added last on that side; with no entry the position is dropped.
    if (!P.empty()) P.back() = X;
  } else if (K == "rail_c") {
    // The result can be ignored: on failure the function has either listed the missing file or
    // stopped the reading.
    LoadNamedProfile(R, T.RailProfileLeft, K, V);
  } else if (K == "rail_c_r") {
    LoadNamedProfile(R, T.RailProfileRight, K, V);
  } else if (K == "dar") {
    T.RailInclination = ReadFloat(V, Err);
  } else if (K == "dyr") {
    // A number with its sign.
    const double D = ReadFloat(V, Err);
    // The negated test refuses NaN as well; -1 and 1 themselves are accepted.
    if (Err == 0 && !(std::fabs(D) <= MaxGaugeDelta)) {
      R.Refuse(K, V);
      return true;
    }
    if (Err == 0) T.GaugeDelta = D;
  } else if (K == "deltay") {
    // Kept at 0.001 or more: "deltay=0" gives 0.001.
    DeltaY = std::max(Abs(V, Err), 0.001);
  } else if (K == "smoothing" || K == "smoothpoints") {
    // Neither setting changes the contact tables.
  } else if (K != "path" && K != "wheel_c" && K != "wheel_v" && K != "rail_v") {
    return false;
  }
  return true;
}

bool WagonKey(const std::string& K, const std::string& V, int32_t& Err) {
  TRailVehicle& Veh = *RailVehicle;
  if (K == "dummytype") {
    Veh.DummyType = ReadInt(V, Err);
  } else if (K == "dummyresistfactor") {
    Veh.DummyResistFactor = ReadFloat(V, Err);
  } else if (K == "wagon") {
    std::string Name;
    Unquote(V, Name);
    TDummyWagon W;
    W.Name = Name;
    // A wagon whose body is not in the model is left out without an error. The first coordinate
    // and the path offset stay 0 here.
    if (FindSimBodyByName(Name, W.Subsystem, W.Body)) Veh.DummyWagons.push_back(W);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Returns 0 after a complete reading and also when there is no open model or no readable file;
// otherwise the code of the first error. The wheels must exist beforehand, because keys addressing
// a wheel beyond WheelCount are skipped. Values stored before an error remain in force.
int32_t ReadRailwayConfig(const std::string& File) {
  if (!RailVehicle || !RailTrack || !std::filesystem::exists(File)) return 0;
  TStrings Lines;
  if (!LoadTextFile(File, &Lines)) return 0;
  // The reader's messages name the file and the line they stopped at.
  TReadFileScope Reading(File);
  // Older files have "lc_smooth" without its semicolon.
  for (std::string& L : Lines)
    if (L.find("lc_smooth") != std::string::npos && (L.empty() || L.back() != ';')) {
      // Without the semicolon the statement would run on into the following line. Only the first
      // such line is completed.
      L += ";";
      break;
    }
  TReader R;
  R.File = File;
  RailwayConfigFile = File;
  // Afterwards this holds the key and name of the files this reading could not find, which do not
  // count as errors.
  MissingRailwayFiles.clear();
  LoadReadUtilRec(R.Rec, Lines);
  int32_t Section = R.Next();
  // Each pass handles one section. The inner loop stops at the next header and leaves its code in
  // Section for the following pass.
  while (!R.Stop) {
    if (Section == SecEnd) break;
    if (Section <= 0) {
      // SecNone arises here only for the very first statement, when the text does not begin with a
      // header; later the inner loop leaves with a header or with Stop set.
      if (Section == SecNone) R.Fail(4, R.Statement);
      break;
    }
    // The writer omits "sc0" when it is off, so the flag has to be cleared for its absence to mean
    // false.
    if (Section == SecTrack) InertialSC0 = false;
    if (Section == SecWagons) RailVehicle->DummyWagons.clear();
    if (Section == SecContact) {
      RailTrack->FrictionLeftCurve.Clear();
      RailTrack->FrictionRightCurve.Clear();
      RailTrack->FrictionLeftSideCurve.Clear();
      RailTrack->FrictionRightSideCurve.Clear();
    }
    // The profile keys append to these lists. Emptying them first keeps a second reading from
    // doubling the entries and shifting the indices that "wpfl0" or "rprfl" refer to.
    if (Section == SecProfile) {
      RailVehicle->WheelProfiles.clear();
      RailVehicle->RailProfiles.clear();
      RailVehicle->SetRailEvolution(false);
      RailTrack->RailProfileIndexLeft.clear();
      RailTrack->RailProfileIndexRight.clear();
      RailTrack->RailProfilePositionLeft.clear();
      RailTrack->RailProfilePositionRight.clear();
    }
    const int32_t Current = Section;
    for (;;) {
      Section = R.Next();
      if (Section != SecNone || R.Stop) break;
      // Statements of the wheels section are passed over unexamined until the next header.
      if (Current == SecWheels) continue;
      std::string Key, Value;
      // A statement that is no "key=value" (binary bytes that swallowed the
      // next header) ends the reading as an error: what follows it was not
      // read.
      if (R.Statement.find('=') == std::string::npos) {
        R.Fail(3, R.Statement);
        break;
      }
      SplitStatement(R.Statement, Key, Value, R.Rec);
      // Keys are matched in lower case without blanks, so "l =" is found as "l". The value is only
      // trimmed, because file names and body names may depend on case and inner blanks.
      LowerNoBlanks(Key);
      Value = TrimText(Value);
      int32_t Err = 0;
      bool Known = false;
      switch (Current) {
        case SecTrack:
          Known = TrackKey(R, Key, Value, Err);
          break;
        case SecCurve:
          Known = CurveKey(Key, Value, Err);
          break;
        case SecContact:
          Known = ContactKey(R, Key, Value, Err);
          break;
        case SecProfile:
          Known = ProfileKey(R, Key, Value, Err);
          break;
        case SecWagons:
          Known = WagonKey(Key, Value, Err);
          break;
        default:
          break;
      }
      // An unknown key gives code 3 and is tested before the conversion error, code 1, which has a
      // meaning only for a key that was recognised.
      if (!Known) {
        R.Fail(3, R.Statement);
        break;
      }
      if (Err != 0) {
        R.Fail(1, R.Statement);
        break;
      }
      // The key function refused the value or a loader failed; the message has been shown already.
      if (R.Stop) break;
    }
  }
  // Applied once the profiles and their position lists are complete, so that each side can start
  // from its list's first profile.
  RailVehicle->SetRailEvolution(RailVehicle->RailEvolution);
  // Without a wheel the graphics use a half base of 0.75 and a radius of 0.
  if (RailTrack->RailVisible) {
    const TIntRailWheel* W0 = RailVehicle->Wheels.GetWheel(0);
    BuildTrackGraphics(*RailTrack, CurvedTrack, -20, 500, 4, W0 ? W0->HalfBase : 0.75,
                       W0 ? W0->WheelRadius : 0,
                       (std::filesystem::path(InstallRoot) / "bin" / "graph").string());
  }
  // A file cut before its "with end;" (the scanner said where) did not
  // read whole either: what it held after the cut was never read.
  if (R.Error == 0 && !Reading.Whole()) R.Error = 3;
  // A configuration that did not read whole is not written back.
  if (R.Error != 0) {
    // The mark makes a later write go through KeepIncompleteAside before this file is replaced.
    Reading.Refuse();
    MarkReadIncomplete(File);
  } else {
    MarkReadWhole(File);
  }
  return R.Error;
}

// W is a minimum width, filled with blanks on the left: 0.25 with W 9 and D 3 gives four blanks
// and "0.250". Longer numbers are not cut to it.
std::string RwcFixed(double V, int32_t W, int32_t D) {
  char B[128];
  std::snprintf(B, sizeof B, "%*.*f", W, D, V);
  return B;
}

std::string RwcGeneral(double V, int32_t P) {
  if (V == 0 || !std::isfinite(V)) return V == 0 ? "0" : std::to_string(V);
  char B[128];
  std::snprintf(B, sizeof B, "%.*e", P - 1, V);
  const std::string E = B;
  const size_t Pos = E.find('e');
  // The exponent is taken from the rounded text and not from a logarithm, so rounding up to the
  // next power of ten is counted: 999.9996 with P 6 prints as 1.00000e+03, giving exponent 3 and
  // the result "1000".
  const int32_t Exp = std::stoi(E.substr(Pos + 1));
  auto Strip = [](std::string S) {
    // Without a decimal point the trailing zeros belong to the number: "100" must not become "1".
    if (S.find('.') == std::string::npos) return S;
    while (!S.empty() && S.back() == '0') S.pop_back();
    if (!S.empty() && S.back() == '.') S.pop_back();
    return S;
  };
  if (std::fabs(V) >= 1e-4 && Exp < P) {
    std::snprintf(B, sizeof B, "%.*f", std::max(P - 1 - Exp, 0), V);
    return Strip(B);
  }
  return Strip(E.substr(0, Pos)) + "E" + std::to_string(Exp);
}

// Fifteen significant digits with a signed exponent of at least four digits and a blank in place
// of a plus sign: 0.5 gives a blank and "5.00000000000000E-0001".
std::string RwcScientific(double V) {
  char B[128];
  std::snprintf(B, sizeof B, "%.14E", V);
  std::string S = B;
  const size_t Pos = S.find('E');
  const int32_t Exp = std::stoi(S.substr(Pos + 1));
  char X[16];
  std::snprintf(X, sizeof X, "%c%04d", Exp < 0 ? '-' : '+', std::abs(Exp));
  S = S.substr(0, Pos + 1) + X;
  if (S[0] != '-') S = " " + S;
  return S;
}

std::string RwcInt(int32_t V, int32_t W) {
  char B[64];
  std::snprintf(B, sizeof B, "%*d", W, V);
  return B;
}

// Names of the data files the configuration depends on, without duplicates or empty names and in
// order of first use. Irregularity files count only on an uneven track.
std::vector<std::string> RailwayDataFiles() {
  std::vector<std::string> L;
  if (!RailVehicle || !RailTrack) return L;
  const TRWTrack& T = *RailTrack;
  auto Add = [&L](const std::string& F) {
    if (!F.empty() && std::find(L.begin(), L.end(), F) == L.end()) L.push_back(F);
  };
  if (!EvenTrack)
    for (const TRWIrregularity* I : {&T.IrrLeftZ, &T.IrrRightZ, &T.IrrLeftY, &T.IrrRightY})
      Add(I->FileName);
  for (const auto& P : RailVehicle->WheelProfiles) Add(P->FileName);
  for (const auto& P : RailVehicle->RailProfiles) Add(P->FileName);
  Add(T.RailProfileLeft.FileName);
  Add(T.RailProfileRight.FileName);
  return L;
}

// Builds the text ReadRailwayConfig accepts. The order of the keys is part of the format: lists
// precede the keys that index them, and radii precede the widenings they would otherwise
// overwrite. Without an open model the text is empty.
std::string RailwayConfigText() {
  if (!RailVehicle || !RailTrack) return "";
  const TRWTrack& T = *RailTrack;
  TRailVehicle& V = *RailVehicle;
  std::ostringstream S;
  S << "with track;\n";
  S << "  track=" << (CurvedTrack ? "curve_" : "line_") << (EvenTrack ? "even;" : "rough;") << "\n";
  if (T.RailVisible) S << "  railvisible=true;\n";
  // Files of the model folder are written relative to it.
  const auto Name = [](const std::string& F) { return ModelRelativeName(F); };
  S << "  ly=" << Name(T.IrrLeftY.FileName) << ";\n";
  S << "  lz=" << Name(T.IrrLeftZ.FileName) << ";\n";
  S << "  ry=" << Name(T.IrrRightY.FileName) << ";\n";
  S << "  rz=" << Name(T.IrrRightZ.FileName) << ";\n";
  S << "  scaley=" << RwcGeneral(T.ScaleY, 10) << ";\n";
  S << "  scalez=" << RwcGeneral(T.ScaleZ, 10) << ";\n";
  if (InertialSC0) S << "  sc0=true;\n";
  if (SmoothLength > 0) S << "  lc_smooth=" << RwcGeneral(SmoothLength, 3) << ";\n";
  S << "\n\n";

  S << "with contact;\n";
  // Indexed by CreepModel with the numbers ContactKey assigns. No name belongs to 3, so nothing is
  // written for it.
  static const char* const Creep[] = {"  creep=mueller;", "  creep=fastsim;", "  creep=fastsim_a;",
                                      "", "  creep=points;"};
  if (CreepModel >= 0 && CreepModel <= 4) S << Creep[CreepModel];
  S << "  c0=" << RwcFixed(T.StiffnessZ, 9, 0) << "; b0=" << RwcFixed(T.DampingZ, 9, 0)
    << "; cr=" << RwcFixed(T.StiffnessY, 9, 0) << "; dissy=" << RwcFixed(T.DampingY, 9, 0)
    << "; cphi=" << RwcFixed(T.StiffnessPhi, 9, 0) << ";\n";
  // Wheels are numbered from 1 here, and only those with a defect get a key.
  for (int32_t N = 1; N <= V.WheelCount(); ++N) {
    const float D = V.Wheels.GetWheel(N - 1)->RadiusDefect;
    if (D != 0) S << "  dr" << N << "=" << RwcFixed(D, 7, 3) << ";\n";
  }
  S << "  frl=" << RwcFixed(T.FrictionLeft, 9, 3) << ";  frr=" << RwcFixed(T.FrictionRight, 9, 3)
    << ";  frls=" << RwcFixed(T.FrictionLeftSide, 9, 3)
    << ";  frrs=" << RwcFixed(T.FrictionRightSide, 9, 3) << ";\n";
  const std::pair<const char*, TCustomContinuum*> Curves[] = {
      {"frl_curve", &RailTrack->FrictionLeftCurve},
      {"frls_curve", &RailTrack->FrictionLeftSideCurve},
      {"frr_curve", &RailTrack->FrictionRightCurve},
      {"frrs_curve", &RailTrack->FrictionRightSideCurve}};
  for (const auto& [Key, C] : Curves) {
    // An empty curve needs no key, since the reader clears the curves when the section opens.
    if (C->Count() < 1) continue;
    S << "  " << Key << "={\n";
    C->WriteToStream(S, 4);
    S << "  };\n";
  }
  S << "  fangle1=" << RwcFixed(T.SideFrictionAngle1 * 180 / M_PI, 9, 3)
    << ";  fangle2=" << RwcFixed(T.SideFrictionAngle2 * 180 / M_PI, 9, 3)
    << ";  e=" << RwcFixed(ContactParams.E, 15, 2) << ";  mu=" << RwcFixed(ContactParams.Mu, 6, 2)
    << ";  nstrip=" << RwcInt(ContactParams.NStrip, 4)
    << ";  nelement=" << RwcInt(ContactParams.NElement, 4) << ";\n";
  S << "\n";

  S << "with profile;\n";
  if (V.RailEvolution) S << "  raile_evolution=true;\n";
  S << (V.ThinOut ? "  thinout=true;\n" : "  thinout=false;\n");
  S << "  profilestep=" << RwcGeneral(V.ProfileStep, 6) << ";\n";
  // The order of these lines fixes the index each profile gets on reading, which the "rprfl" and
  // "rprfr" values below rely on.
  for (const auto& P : V.WheelProfiles) S << "  wpf=" << Name(P->FileName) << ";\n";
  for (const auto& P : V.RailProfiles) S << "  rpf=" << Name(P->FileName) << ";\n";
  // Numbered from 0, and the profile is given by name, which the reader looks up in the list. A
  // side with an index of -1 or outside the list is left out.
  for (int32_t N = 0; N < V.WheelCount(); ++N) {
    const TIntRailWheel& W = *V.Wheels.GetWheel(N);
    if (W.LeftProfileIndex >= 0 && W.LeftProfileIndex < int32_t(V.WheelProfiles.size()))
      S << "  wpfl" << N << "=" << V.WheelProfiles[size_t(W.LeftProfileIndex)]->Name << ";\n";
    if (W.RightProfileIndex >= 0 && W.RightProfileIndex < int32_t(V.WheelProfiles.size()))
      S << "  wpfr" << N << "=" << V.WheelProfiles[size_t(W.RightProfileIndex)]->Name << ";\n";
  }
  // Each position must directly follow its index, because the reader gives it to the entry added
  // last. An entry without a stored position is written with 0.
  for (size_t I = 0; I < T.RailProfileIndexLeft.size(); ++I)
    S << "  rprfl=" << T.RailProfileIndexLeft[I] << "; positionl="
      << RwcGeneral(I < T.RailProfilePositionLeft.size() ? T.RailProfilePositionLeft[I] : 0, 6)
      << ";\n";
  for (size_t I = 0; I < T.RailProfileIndexRight.size(); ++I)
    S << "  rprfr=" << T.RailProfileIndexRight[I] << "; positionr="
      << RwcGeneral(I < T.RailProfilePositionRight.size() ? T.RailProfilePositionRight[I] : 0, 6)
      << ";\n";
  S << "  rail_c=" << Name(T.RailProfileLeft.FileName) << ";\n";
  S << "  rail_c_r=" << Name(T.RailProfileRight.FileName) << ";\n";
  S << "  dar=" << RwcFixed(T.RailInclination, 9, 5) << "; dyr=" << RwcFixed(T.GaugeDelta, 9, 5)
    << ";\n";
  S << " deltay=" << RwcFixed(DeltaY, 9, 5) << ";\n";
  if (!V.UseAlphaW) S << " usealphaw=false;\n";
  S << "  smoothing=" << RwcInt(0, 2) << ";\n";
  S << " smoothpoints=" << RwcInt(0, 2) << ";\n";
  S << "\n\n";

  // The type is an ordinary key of the section although it shares the header's line; the semicolon
  // separates the two statements.
  S << "with curve;" << (T.SCurve ? "  type = s_curve;" : "  type = simple;") << "\n";
  S << "  l0=" << RwcGeneral(T.L0, 6) << "; p11=" << RwcGeneral(T.P11, 6)
    << "; s1=" << RwcGeneral(T.S1, 6) << "; r1=" << RwcGeneral(T.R1, 6)
    << "; dy1=" << RwcGeneral(T.DY1, 6) << "; h1=" << RwcGeneral(T.H1, 6)
    << "; p12=" << RwcGeneral(T.P12, 6) << ";\n";
  S << "  l =" << RwcGeneral(T.L, 6) << "; p21=" << RwcGeneral(T.P21, 6)
    << "; s2=" << RwcGeneral(T.S2, 6) << "; r2=" << RwcGeneral(T.R2, 6)
    << "; dy2=" << RwcGeneral(T.DY2, 6) << "; h2=" << RwcGeneral(T.H2, 6)
    << "; p22=" << RwcGeneral(T.P22, 6) << ";\n";
  S << " lsmooth=" << RwcScientific(SmoothLength) << ";\n";
  // The section is left out entirely when there are no wagons, and with it the type and the
  // resistance factor.
  if (!V.DummyWagons.empty()) {
    S << "\nwith fictwagons;\n";
    S << "  dummytype=" << V.DummyType << ";\n";
    S << "  dummyresistfactor=" << RwcGeneral(V.DummyResistFactor, 15) << ";\n";
    for (const TDummyWagon& W : V.DummyWagons) S << "  wagon=\"" << W.Name << "\";\n";
  }
  // The end mark lets the reader tell a complete file from one that was cut short.
  S << "\n\nwith end;\n";
  return S.str();
}

// Writes to a temporary file and then renames it, so a failure on the way leaves the existing
// configuration untouched. Returns 0, 11 when the temporary file cannot be created or opened, or
// 47 when setting aside, writing or renaming fails.
int32_t WriteRailwayConfig(const std::string& File) {
  namespace fs = std::filesystem;
  const fs::path Target(File);
  // A file that did not read whole still holds settings the model never received, so it is kept
  // aside before being replaced; if that fails, nothing is written.
  if (!KeepIncompleteAside(Target)) return 47;
  // A temporary name of its own beside the file: two writers never share it.
  fs::path Temp;
  const int Fd = CreateTemporaryFile(Target, Temp);
  if (Fd < 0) return 11;
  ::close(Fd);
  std::ofstream F(Temp, std::ios::binary | std::ios::trunc);
  if (!F) {
    std::error_code Ec;
    fs::remove(Temp, Ec);
    return 11;
  }
  F << StoredTextBytes(RailwayConfigText());
  // Closing flushes the buffered text, so a full disk may show only now; the stream is therefore
  // tested after the close and before the rename.
  F.close();
  std::error_code Ec;
  if (!F) {
    fs::remove(Temp, Ec);
    ReportError(47, Temp.string(), ErrorKind::Error);
    return 47;
  }
  // The temporary file lies beside the target, so the rename stays within one file system and
  // replaces the old file in a single step.
  fs::rename(Temp, Target, Ec);
  if (Ec) {
    fs::remove(Temp, Ec);
    ReportError(47, Target.string(), ErrorKind::Error);
    return 47;
  }
  // The file now matches the settings in memory, so an earlier incomplete mark no longer applies.
  MarkReadWhole(Target);
  return 0;
}

int32_t SaveRailwayConfig(const std::string& ModelFolder, const std::string& File) {
  // Without a given name the configuration goes to "last.rwc" in the model folder.
  if (!File.empty()) return WriteRailwayConfig(File);
  return WriteRailwayConfig((std::filesystem::path(ModelFolder) / "last.rwc").string());
}
