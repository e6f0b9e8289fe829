// Graph window of variables: every curve is a graph variable whose values
// the window shows as a time history or against the abscissa variable; a
// run feeds the registered windows one point per variable at every output
// point.
#pragma once

#include <vector>

#include "graphs/plot/ui/VXCurvesGraphs.h"
#include "sim/variables/CustomVariable.h"

class TVXVarGraphs : public TVXCurvesGraphs, public TGraphVarOwner {
 public:
  explicit TVXVarGraphs(QWidget* Parent = nullptr);
  ~TVXVarGraphs() override;

  std::vector<TCustomGraphVar*> Variables;  // owned, in the order of the curves
  int32_t GraphWidth = 1;
  int32_t SelectedWidth = 2;

  int32_t VariableCount() const { return static_cast<int32_t>(Variables.size()); }
  TCustomGraphVar* GetVariable(int32_t Index) const {
    return Variables.at(static_cast<size_t>(Index));
  }
  int32_t IndexOfVariable(const TCustomGraphVar* Var) const;
  TCustomGraphVar* VariableOfCurve(const TGraphCurve* Curve) const;

  // Takes Var over; with AutoColor a later variable takes the colour after
  // the one of the variable before it. Returns its index.
  int32_t AddVariable(TCustomGraphVar* Var, bool AutoColor);
  TCustomGraphVar* AddArrays(const TSingleArray& X, const TSingleArray& Y,
                             const std::string& Caption, TColor Color, bool AutoColor,
                             bool MarkedLine, int32_t Marker);
  void Clear();
  // One point per live variable, then the new pieces are drawn.
  void AppendCurrentPoints();
  // Empties every variable (All) or those whose curve is not static.
  void ClearValues(bool All);
  void SetGraphWidth(int32_t W);
  void SetSelectedWidth(int32_t W);

  int32_t GraphVarWidth(bool Selected) const override {
    return Selected ? SelectedWidth : GraphWidth;
  }
  void GraphVarDestroyed(TCustomGraphVar* Var) override;
  void GraphVarVisibilityChanged(TCustomGraphVar*) override { Rescale(); }
};

// The windows a run feeds, in the order they were registered.
void RegisterGraphWindow(TVXVarGraphs* Window);
void UnregisterGraphWindow(TVXVarGraphs* Window);
const std::vector<TVXVarGraphs*>& GraphWindows();
// Start of a run: ClearValues(false) on every window when Clear is set.
void StartGraphWindows(bool Clear);
// After every output point: AppendCurrentPoints on every window.
void AppendGraphWindowsPoints();

// Reads the keys of a "with grwindowvar;" block (its opening line already
// read) into Var: "color" (hexadecimal), "marker" and "markedline"
// (decimal), in any order; other block statements are passed over. Returns
// the code of the "with grvar;" statement that ends the keys. An unknown key
// stops the reading with error 3, a bad value with its own code, and a block
// cut off before its "with grvar;" with error 3; these return 0.
int32_t ReadGraphVarKeys(TReadUtilRec& Rec, TCustomGraphVar& Var);
