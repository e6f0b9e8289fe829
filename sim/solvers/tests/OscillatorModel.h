// A harmonic or non-linear one-degree model for run tests: q'' =
// Force(q, v) / Mass as a one-member tree whose mass matrix and force column
// the test gives to the tree step solve.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/BdfStep.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/TreeStep.h"

// q'' = (Force(q, v)) / Mass as a one-member tree with one coordinate.
struct TOscillatorModel {
  double Mass = 2;
  std::function<double(double q, double v)> Force;
  double q = 0, v = 0, a = 0, qp = 0, vp = 0;
  TBdfTree Tree;
  // The member's arrays seen by the tree step solve.
  double B0 = 0;
  double* BRow = &B0;
  int32_t Prof = 0, Col = 0;
  double F[3] = {0, 0, 0};
  double A0 = 0;
  double* ARow = &A0;
  int32_t TreeProf = 0, TreeCol = 0, Saved = 0;
  double Rhs[3] = {0, 0, 0};
  TTreeView View;
  TTreeStepState Step;
  TRunModel Run;
  std::vector<std::pair<double, double>> Outputs;  // (t, q) of every output point
  std::vector<int32_t> Messages;

  explicit TOscillatorModel(double q0, double v0) : q(q0), v(v0) {
    Tree.Members.resize(1);
    Tree.Members[0].Bind(1, &q, &v, &a, &qp, &vp);
    TTreeMemberView m;
    m.Rows = m.CoordCount = m.StateLength = 1;
    m.B = &BRow;
    m.Profile = &Prof;
    m.ColProfile = &Col;
    for (int l = 0; l < 3; ++l) {
      m.F[l] = &F[l];
      m.R[l] = Tree.Members[0].R[size_t(l)].data();
    }
    m.Dq = Tree.Members[0].Dq.data();
    m.Dv = Tree.Members[0].Dv.data();
    m.Acc = &a;
    View.Members.push_back(m);
    View.N = 1;
    View.A = &ARow;
    View.Profile = &TreeProf;
    View.ColProfile = &TreeCol;
    View.SavedProfile = &Saved;
    for (int l = 0; l < 3; ++l) View.Rhs[l] = &Rhs[l];
    // The model is evaluated at the predicted (stored) state.
    Step.Evaluate = [this](TTreeView&, TTreeStepState&) {
      B0 = Mass;
      F[1] = -Force(qp, vp);
    };
    Tree.Correct = [this](TBdfTree& T, double Heff) {
      View.Order = T.Order;
      TakeStepSettings(Step);
      TreeStepSolve(View, Heff, Step);
      if (Step.RunCode != 0) SetRunCode(Step.RunCode);
    };
    Run.Trees.push_back(&Tree);
    Run.States.push_back(TSubsystemState{1, 1, &q, &v, &qp, &vp, nullptr});
    Run.OutputPoint = [this](double t) { Outputs.emplace_back(t, q); };
    Run.SendRunMessage = [this](int32_t Msg) {
      Messages.push_back(Msg);
      return 0;
    };
    Run.XvaFrame = [this](std::vector<double>& Out) { Out = {RunState.t, q, v, a}; };
  }
};
