#include "sim/binding/SimRun.h"

#include <algorithm>

#include "model/ModelTime.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelEnergy.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"

void BuildSimRun(TSimRun& R) {
  R.Trees.clear();
  R.Views.assign(TreeList.size(), TTreeView{});
  R.Steps.clear();
  R.Frame = TXvaFrameModel{};
  R.Model = TRunModel{};
  R.Model.Linear = LinearFlag;
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    R.Model.States.push_back(TSubsystemState{S.NCoords, S.NState, S.Coords.data(),
                                             S.Velocities.data(), S.PredictorCoords.data(),
                                             S.PredictorVelocities.data(), S.Fixation.data()});
  }
  int32_t constraints = 0;
  for (size_t k = 0; k < TreeList.size(); ++k) {
    const int32_t tree = int32_t(k + 1);
    auto T = std::make_unique<TBdfTree>();
    for (int32_t s : TreeList[k]->Members) {
      TSimSubsystem& S = *SimSubsystems[size_t(s)];
      T->Members.emplace_back();
      T->Members.back().Bind(S.NState, S.Coords.data(), S.Velocities.data(), S.Accelerations.data(),
                             S.PredictorCoords.data(), S.PredictorVelocities.data());
      R.Frame.Members.push_back({S.NState, S.Coords.data(), S.Velocities.data(),
                                 S.Accelerations.data(), S.PredictorCoords.data(),
                                 S.PredictorVelocities.data()});
      constraints += S.CutConstraintCount + S.UserConstraintCount;
    }
    T->Linear = LinearFlag;
    R.Steps.push_back(MakeTreeStepState(tree, MethodBDF, false));
    TTreeView* view = &R.Views[k];
    TTreeStepState* step = &R.Steps[k];
    const std::vector<int32_t> members = TreeList[k]->Members;
    // The correction: the BDF right-hand sides into the subsystems' residuals,
    // the step solve of the tree, its corrections back.
    T->Correct = [view, step, members, tree](TBdfTree& B, double Heff) {
      ModelTime = RunState.t;  // the time the libraries' ParCalc hands on
      MakeTreeView(tree, *view);
      view->Order = B.Order;
      for (size_t m = 0; m < members.size(); ++m) {
        TSimSubsystem& S = *SimSubsystems[size_t(members[m])];
        for (size_t l = 0; l < 3; ++l)
          std::copy(B.Members[m].R[l].begin(), B.Members[m].R[l].end(), S.Residuals[l].begin());
      }
      step->Method = IntegrationSettings.Method;
      step->Jacobian = IntegrationSettings.Jacobian;
      // The Park methods publish their own step factors; BDF and ABM have
      // them set by the solve.
      step->Heff = RunState.Heff;
      step->Heff2 = RunState.Heff2;
      step->RunCode = 0;
      TreeStepSolve(*view, Heff, *step);
      ++RunState.Evaluations;
      if (step->RunCode != 0) SetRunCode(step->RunCode);
      for (size_t m = 0; m < members.size(); ++m) {
        TSimSubsystem& S = *SimSubsystems[size_t(members[m])];
        std::copy(S.CorrectionsQ.begin(), S.CorrectionsQ.end(), B.Members[m].Dq.begin());
        std::copy(S.CorrectionsV.begin(), S.CorrectionsV.end(), B.Members[m].Dv.begin());
      }
    };
    R.Model.Trees.push_back(T.get());
    R.Trees.push_back(std::move(T));
  }
  R.Frame.ConstraintCount = ConstraintFlag ? constraints : 0;
  TXvaFrameModel* frame = &R.Frame;
  R.Model.SendRunMessage = [](int32_t Message) { return MainObject.SendUserMessage(Message); };
  R.Model.EvaluateTree = [](int32_t Tree, bool) {
    ModelTime = RunState.t;
    EvaluateTree(Tree, false);
  };
  R.Model.UpdateKinematics = [] {
    for (int32_t s = 1; s <= SubsystemCount; ++s) SimSubsystems[size_t(s)]->UpdateKinematics();
  };
  R.Model.AfterTreeStep = [](int32_t Tree) { AfterTreeStep(Tree); };
  R.Model.ComputeEnergy = [] { return ComputeEnergy(); };
  R.Model.XvaFrame = [frame](std::vector<double>& Out) {
    XvaFrameValues(RunState.t, *frame, RunState.Reactions, Out);
  };
}

int32_t RunOpenModel(int32_t Mode) {
  TSimRun run;
  BuildSimRun(run);
  return RunIntegration(run.Model, Mode);
}
