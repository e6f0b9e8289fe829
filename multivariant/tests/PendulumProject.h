// The pendulum of the multi-variant run tests: a generated pendulum model,
// the exact period of its swing, and a fixture whose projects vary the rod
// length of pendulum families; progress.xml read back for the checks.
#pragma once

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/statistics/Functionals.h"
#include "multivariant/ConditionItems.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"

inline constexpr double Theta0 = 0.5, PendJ = 0.008, PendG = 9.81;

// The pendulum example with its library built once (C++ back end), run for
// 9 s at 0.01 s: the longest swing (l = 4, 4.1 s) still crosses zero twice.
inline const std::filesystem::path& PendulumModel() {
  static TTempFolder Temp;
  static std::filesystem::path Folder;
  if (!Folder.empty()) return Folder;
  Folder = Temp.Path / "pendulum";
  GenerateModelLibrary(Folder, ReadAll(std::filesystem::path(VX_SOURCE_ROOT) / "examples" /
                                       "pendulum" / "input.dat"));
  std::ofstream(Folder / "last.icf") << "icf\nwith integr;\n"
                                        "tout = 9; step = 0.01; error = 1e-6; method = bdf;\n"
                                        "with end;\n";
  return Folder;
}

// The complete elliptic integral of the first kind (arithmetic-geometric
// mean).
inline double EllipticK(double k) {
  double a = 1, b = std::sqrt(1 - k * k);
  for (int i = 0; i < 40; ++i) {
    const double an = (a + b) / 2;
    b = std::sqrt(a * b);
    a = an;
  }
  return M_PI / (2 * a);
}

inline double ExactPeriod(double l, double m) {
  const double w = std::sqrt(m * PendG * l / (m * l * l + PendJ));
  return 4 * EllipticK(std::sin(Theta0 / 2)) / w;
}

// Periods between downward zero crossings of the angle (linear
// interpolation) in a recording of t, q, v, a frames.
inline std::vector<double> Periods(const std::filesystem::path& Xva) {
  const std::string X = ReadAll(Xva);
  const auto F = RecordingFrames(X, (X.size() - 4) / 16);
  std::vector<double> Cross, P;
  for (size_t i = 1; i < F.size(); ++i)
    if (F[i - 1][1] > 0 && F[i][1] <= 0)
      Cross.push_back(F[i - 1][0] +
                      (F[i][0] - F[i - 1][0]) * F[i - 1][1] / (F[i - 1][1] - F[i][1]));
  for (size_t i = 1; i < Cross.size(); ++i) P.push_back(Cross[i] - Cross[i - 1]);
  return P;
}

// A functional "period" for the summary tests: the mean time between the
// first and the last downward zero crossing of Y over X (linear
// interpolation); not computable with fewer than two crossings.
inline void PendulumPeriodProc(const double* X, const double* Y, int32_t N, double* Result,
                               uint8_t* Status) {
  std::vector<double> Cross;
  for (int32_t i = 1; i < N; ++i)
    if (Y[i - 1] > 0 && Y[i] <= 0)
      Cross.push_back(X[i - 1] + (X[i] - X[i - 1]) * Y[i - 1] / (Y[i - 1] - Y[i]));
  if (Cross.size() < 2) return;
  *Result = (Cross.back() - Cross.front()) / double(Cross.size() - 1);
  *Status = 1;
}
inline void RegisterPendulumPeriod() {
  if (FunctionalList().IndexOf("period") < 0)
    FunctionalList().Add("period", PendulumPeriodProc, "zero-crossing period");
}

// The value of Name in a parameter file (.par, .xvp).
inline double ParValue(const std::filesystem::path& File, const std::string& Name) {
  std::ifstream In(File);
  std::string S;
  while (std::getline(In, S))
    if (S.starts_with(Name + " = ")) return std::stod(S.substr(Name.size() + 3));
  return NAN;
}

struct TStored {
  std::string Family, FileName;
  std::map<std::string, double> Values;
  double Duration = -1;  // milliseconds
};
inline std::vector<TStored> ReadProgressFile(const std::filesystem::path& File) {
  std::vector<TStored> Out;
  QFile F(QString::fromStdString(File.string()));
  QDomDocument D;
  if (!F.open(QIODevice::ReadOnly) || !D.setContent(&F)) return Out;
  for (QDomElement E = D.documentElement().firstChildElement("Experiment"); !E.isNull();
       E = E.nextSiblingElement("Experiment")) {
    TStored S;
    S.Family = E.firstChildElement("FamilyName").text().toStdString();
    S.FileName = E.firstChildElement("FileName").text().toStdString();
    S.Duration = E.firstChildElement("DurationTime").text().toDouble();
    for (QDomElement P = E.firstChildElement("Parameters").firstChildElement("Parameter");
         !P.isNull(); P = P.nextSiblingElement("Parameter"))
      S.Values[P.firstChildElement("Name").text().toStdString()] =
          P.firstChildElement("Value").text().toDouble();
    for (QDomElement C = E.firstChildElement("ExternalConditions").firstChildElement(); !C.isNull();
         C = C.nextSiblingElement())
      S.Values[C.firstChildElement("Name").text().toStdString()] =
          C.firstChildElement("Value").text().toDouble();
    Out.push_back(S);
  }
  return Out;
}

// The pendulum's variable list (pend.var) becomes F's.
inline void AddPendulumVariables(TFamily& F) {
  std::filesystem::copy_file(
      std::filesystem::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var",
      F.FamilyFile(".var"));
  F.LoadVariables();
}

class ProjectRunTest : public TFolderBatchTest {
 protected:
  void SetUp() override {
    TFolderBatchTest::SetUp();
    ASSERT_FALSE(PendulumModel().empty());
    ASSERT_TRUE(std::filesystem::exists(PendulumModel() / "VxTask.so"));
  }

  // A project in Root/proj with a family "pend" copied from the pendulum,
  // starting from Theta0 (its .xv), its rod length varied over Ls.
  std::unique_ptr<TMultiVariantCalculation> NewProject(const std::vector<double>& Ls,
                                                       const std::string& Folder = "pend") {
    auto P = std::make_unique<TMultiVariantCalculation>();
    std::filesystem::create_directories(Root / "proj");
    P->SetProjectFolder(Root / "proj");
    P->SimulProgram = (std::filesystem::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
    AddPendulumFamily(*P, Folder, Ls);
    P->SetSaveXva(true);
    return P;
  }
  // The project of the summary graphs, run: the family's level varies the
  // rod length over Ls (in that order), the external condition "mass" (2,
  // then 6) sets m, the variable list records the hinge angle phi.
  std::unique_ptr<TMultiVariantCalculation> RunLengthMassProject(const std::vector<double>& Ls) {
    auto P = NewProject(Ls);
    auto* M = P->Template.Conditions.Add<TNumberConditionItem>();
    M->Name = "mass";
    M->ValueList.ParseValues("[2, 6]");
    TFamily& F = P->Families(0);
    F.ConditionLinks[0] = {"m"};
    AddPendulumVariables(F);
    P->SetSaveXva(false);
    EXPECT_TRUE(P->SaveProject());
    EXPECT_TRUE(P->Run()) << ProtocolText(*P);
    return P;
  }
  static TFamily* AddPendulumFamily(TMultiVariantCalculation& P, const std::string& Folder,
                                    const std::vector<double>& Ls) {
    EXPECT_TRUE(P.CopyModelToFamily(PendulumModel(), Folder, false));
    TFamily* F = P.AddFamily();
    EXPECT_TRUE(F->SetFolder(Folder));
    std::ofstream Xv(F->FamilyFile(".xv"), std::ios::binary);
    const double State[2] = {Theta0, 0.0};
    Xv.write("xv1", 3);
    Xv.write(reinterpret_cast<const char*>(State), sizeof State);
    TVariableParameter* L = F->AddLevel()->AddParameter();
    L->Name = "l";
    for (double l : Ls) L->ValueList.AddValue(false, l);
    return F;
  }
  // Every stored experiment's recording swings with the exact period of
  // the length and the mass that progress.xml and the recording name.
  void ExpectPeriodsOnTheCurve(const TMultiVariantCalculation& P, size_t Count) {
    const std::vector<TStored> S = ReadProgressFile(P.ProjectFolder / "progress.xml");
    ASSERT_EQ(S.size(), Count);
    for (const TStored& E : S) {
      SCOPED_TRACE(E.Family + "/" + E.FileName);
      ASSERT_FALSE(E.FileName.empty());
      const std::filesystem::path D = P.ProjectFolder / P.FindFamilyByName(E.Family)->FolderName;
      const double l = E.Values.at("l");
      const double m = E.Values.count("m") ? E.Values.at("m") : 2;
      EXPECT_DOUBLE_EQ(ParValue(D / (E.FileName + ".xvp"), "l"), l);
      EXPECT_DOUBLE_EQ(ParValue(D / (E.FileName + ".xvp"), "m"), m);
      const std::vector<double> Per = Periods(D / (E.FileName + ".xva"));
      ASSERT_GE(Per.size(), 1u);
      for (double p : Per) EXPECT_NEAR(p / ExactPeriod(l, m), 1.0, 1e-4) << "l " << l;
    }
  }
  static std::string ProtocolText(const TMultiVariantCalculation& P) {
    std::string S;
    for (const std::string& L : P.Protocol.Lines) S += L + "\n";
    return S;
  }
};
