/*
 * Turns text files of time samples into splines and evaluates them at the current model time.
 * PrepareFileFunctions walks a subsystem's joint records, loads one TFileFunction for every
 * file-type time function and appends it to FileFunctions, which GetFileFunctionValue then indexes
 * from 0. The position in that vector is what ties a number to its joint, so the walk order must
 * match the library's. Until preparation has run, the service yields zeros.
 */
#include "sim/binding/FileFunctions.h"

#include <cmath>
#include <fstream>
#include <vector>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/Curve.h"
#include "model/ElementaryTransforms.h"
#include "model/Joints.h"
#include "model/ModelTime.h"
#include "model/SpecialJoints.h"
#include "platform/Paths.h"
#include "sim/binding/BodyServices.h"
#include "sim/binding/MainObject.h"

// Defined here because the header only forward-declares TContinuum, and destroying the unique_ptr
// needs the complete type.
TFileFunction::TFileFunction() = default;
TFileFunction::~TFileFunction() = default;

namespace {

bool ReadNumber(const std::string& Text, double& Value) {
  int32_t Err = 0;
  Value = ReadFloat(TrimText(Text), Err);
  return Err == 0 && std::isfinite(Value);
}

}  // namespace

bool TFileFunction::LoadFromFile(const std::filesystem::path& FileName) {
  // Earlier samples are dropped first, so a failed reload leaves the function unloaded instead of
  // answering with old data.
  Samples = std::make_unique<TContinuum>();
  Loaded = false;
  std::ifstream In(FileName, std::ios::binary);
  bool Ok = In.is_open();
  const TCurveClass* Spline = CurveClassByCode("S");
  std::string Line;
  while (Ok && std::getline(In, Line)) {
    // Binary mode can leave the carriage return of a Windows line end in the text.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (!Line.empty() && Line[0] == '%') continue;
    const std::string T = TrimText(Line);
    const size_t Blank = T.find_first_of(" \t");
    if (Blank == std::string::npos) continue;  // a single item: skipped
    double t = 0, v = 0;
    if (!ReadNumber(T.substr(0, Blank), t) || !ReadNumber(T.substr(Blank + 1), v)) {
      Ok = false;
      break;
    }
    Samples->Add(Spline->Create(t, v));
  }
  // Reaching the end of the file sets eof and fail but not bad; bad means a read error, and a
  // partly read file is refused.
  if (Ok && In.bad()) Ok = false;
  // A file without a sample counts as unloaded.
  Loaded = Ok && Samples->Count() > 0;
  if (!Loaded) {
    Samples.reset();
    return false;
  }
  Samples->Update();
  return true;
}

void TFileFunction::GetValue(double& Value, double& Rate, double& Acceleration, double T) const {
  Value = Rate = Acceleration = 0;
  if (!Loaded || !Samples || Samples->Count() == 0) return;
  const TCurve* Last = Samples->Last();
  // With samples (0, 1) and (2, 5), T = 3 gives 5 with zero derivatives, while T = 2 still goes to
  // the spline. A single sample is a constant for any T.
  if (T > Last->X() || Samples->Count() == 1) {
    Value = Last->Y();
    return;
  }
  Value = Samples->FunctionValue(0, T);
  Rate = Samples->FunctionValue(1, T);
  Acceleration = Samples->FunctionValue(2, T);
}

namespace {

// The time functions of a joint in the order the equation synthesis
// registers them: a chain's time transformations in chain order (backwards
// in a reversed joint), a rod's length.
std::vector<TTimeFunction*> JointTimeFunctions(TJoint& J) {
  std::vector<TTimeFunction*> Out;
  if (TGeneralizedJoint* G = J.Chain()) {
    const int32_t N = G->Count();
    for (int32_t p = 0; p < N; ++p) {
      // For three elements a reversed joint visits items 2, 1, 0.
      TET* E = G->Item(J.Direction < 0 ? N - 1 - p : p);
      if (E == nullptr || !E->Active || E->Data == nullptr) continue;
      if (TETttrt* D = E->Ttrt(); D != nullptr && D->TimeFunction)
        Out.push_back(D->TimeFunction.get());
    }
  } else if (J.Kind == JointType::Rod) {
    if (auto* Rod = dynamic_cast<TRodJoint*>(J.Data.get()); Rod != nullptr && Rod->LengthFunction)
      Out.push_back(Rod->LengthFunction.get());
  }
  return Out;
}

}  // namespace

void PrepareFileFunctions(TSimSubsystem& S) {
  if (S.FileFunctionsBuilt) return;
  // Set before loading, so a second call returns at once and failed files are not reported again.
  S.FileFunctionsBuilt = true;
  S.FileFunctions.clear();
  // The library numbers its file functions over the joints in the order of
  // the joint records, free cut joints left out.
  for (auto& R : S.Joints) {
    TJoint* J = R->ModelJoint;
    if (J == nullptr || J->IsFreeCut()) continue;
    for (TTimeFunction* T : JointTimeFunctions(*J)) {
      if (T->Kind != TTimeFunction::tfFile) continue;
      auto F = std::make_unique<TFileFunction>();
      const std::string& Name = T->FileName;
      const auto Path = JoinInsideFolder(S.Folder, TrimText(Name));
      if (!Path) {
        LoggedMessageDlg(FormatText(LoadString(90463), {Name, J->GetName()}), mtWarning,
                         TMsgDlgButtons{mbOK});
      } else if (!F->LoadFromFile(*Path)) {
        LoggedMessageDlg(FormatText(LoadString(90462), {Path->string(), J->GetName()}), mtWarning,
                         TMsgDlgButtons{mbOK});
      }
      // Pushed even after a failed load: the unloaded function yields 0 and keeps its slot,
      // otherwise later functions would move down one number.
      S.FileFunctions.push_back(std::move(F));
    }
  }
}

namespace VxService {

void GetFileFunctionValue(integer isubs, integer n, real_& value, real_& d1, real_& d2) {
  value = d1 = d2 = 0;
  if (!CheckServiceSubsystem(isubs, "GetFileFunctionValue")) return;
  TSimSubsystem& S = *SimSubsystems[size_t(isubs)];
  if (n < 0 || size_t(n) >= S.FileFunctions.size()) return;
  S.FileFunctions[size_t(n)]->GetValue(value, d1, d2, ModelTime);
}

}  // namespace VxService
