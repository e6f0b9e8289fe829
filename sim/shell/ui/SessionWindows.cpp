/*
 * Writes the open graph and animation windows as text sections of the run configuration and
 * rebuilds them from such text. A section is a run of key=value statements followed by its curve
 * or vector blocks. A reader creates a window through the form, applies the keys by way of
 * ReadKeys, then reads blocks for as long as the returned code is bkGrWindowVar. The code that
 * ends a section is handed back to the caller, which so learns what comes next; 0 stands for an
 * error. InstallSessionWindows puts the readers and writers into SessionConfigHooks, and
 * UninstallSessionWindows takes them out.
 */
#include "sim/shell/ui/SessionWindows.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "foundation/Globals.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphs/plot/ui/VXFilterGraphs.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"

// Starts with empty functions; the code below tests each one before calling it, so the railway
// windows may be absent.
TRailwaySessionHooks RailwaySessionHooks;

namespace {

// Codes to compare with the results of ReadBlockKeyword. This one opens a curve or vector block
// inside a section; the others below open sections of their own.
const int32_t bkGrWindowVar = BlockKeywordCode("grwindowvar");
const int32_t bkGraphWindow = BlockKeywordCode("graphwindow");
const int32_t bkAnimWindow = BlockKeywordCode("animwindow");
const int32_t bkRwAnimWindow = BlockKeywordCode("rwanimwindow");
const int32_t bkForces = BlockKeywordCode("forces");
const int32_t bkCntArea = BlockKeywordCode("cntarea");
const int32_t bkCtrlPanel = BlockKeywordCode("ctrlpanel");
const int32_t bkIntegr = BlockKeywordCode("integr");
const int32_t bkSolvers = BlockKeywordCode("solvers");

// Reported for an unknown key, for a statement that does not split into key and value, and for a
// failed block that set no error code itself.
constexpr int32_t CodeUnknownKey = 3;
constexpr int32_t VariableIndent = 6;

std::string I(int32_t N) { return std::to_string(N); }
// The semicolon is part of the result, so callers add none: "  addlines=" + B(true) gives "
// addlines=true;".
std::string B(bool V) { return V ? "true;" : "false;"; }

// At most 6 significant digits, "." as decimal point.
std::string G6(double X) {
  char Buf[48];
  std::snprintf(Buf, sizeof Buf, "%.6G", X);
  return Buf;
}
std::string G15(double X) {
  char Buf[48];
  std::snprintf(Buf, sizeof Buf, "%.15G", X);
  return Buf;
}
// Four decimals, right-aligned to 8 characters.
std::string F84(double X) {
  // Rotation entries are rounded to four decimals here: 0.70710678 becomes "  0.7071" and -0.5
  // becomes " -0.5000".
  char Buf[48];
  std::snprintf(Buf, sizeof Buf, "%8.4f", X);
  return Buf;
}

// Packs a colour with red in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 =
// 33023. FromWinColor takes the same bytes apart again; an alpha value is not kept.
int32_t WinColor(const QColor& C) { return C.red() | (C.green() << 8) | (C.blue() << 16); }
QColor FromWinColor(int32_t V) { return QColor(V & 0xFF, (V >> 8) & 0xFF, (V >> 16) & 0xFF); }

// The frame that carries the window's place among the main window's
// children: its MDI sub-window, else the window itself.
QWidget* Frame(QWidget* W) {
  // The cast gives null both for a window without a parent and for one whose parent is no MDI
  // sub-window; either way the window is its own frame.
  auto* Sub = qobject_cast<QMdiSubWindow*>(W->parentWidget());
  return Sub ? static_cast<QWidget*>(Sub) : W;
}
const QWidget* Frame(const QWidget* W) { return Frame(const_cast<QWidget*>(W)); }

// The frame is measured, not the window inside it, because the readers move and resize the frame.
// Horizontal values use ScreenScaleX and vertical ones ScreenScaleY; the readers must convert back
// with the same factor for each key.
void WritePlace(const QWidget* W, TStrings& L) {
  const QWidget* F = Frame(W);
  L.push_back("  left=" + I(ToStoredPixels(F->x(), ScreenScaleX)) +
              "; top=" + I(ToStoredPixels(F->y(), ScreenScaleY)) + "; ");
  L.push_back("  width=" + I(ToStoredPixels(F->width(), ScreenScaleX)) +
              "; height=" + I(ToStoredPixels(F->height(), ScreenScaleY)) + "; ");
}

// "align=" and, for a panel at a side, "dpsize=" in stored pixels.
std::string AlignText(int32_t Align, int32_t Size) {
  // "align" has to come before "dpsize": the readers pick the scale for the size from the
  // alignment already set in the window. Alignments 1 and 2 treat the size as a height, 3 and 4 as
  // a width; with any other value no size is written.
  std::string S = "  align=" + I(Align) + "; ";
  if (Align >= 1 && Align <= 4)
    S += "dpsize=" + I(ToStoredPixels(Size, Align <= 2 ? ScreenScaleY : ScreenScaleX)) + "; ";
  return S;
}

void WriteView(const TAnimationWindow& W, TStrings& L) {
  const TMatrix3& M = W.CameraMatrix;
  for (int R = 1; R <= 3; ++R) {
    std::string S = " ";
    for (int C = 1; C <= 3; ++C) S += " a" + I(R) + I(C) + "=" + F84(M(R, C)) + ";";
    L.push_back(S + " ");
  }
  // Written for an orthographic view only, so a file without this line leaves the projection of
  // the new window as it is. A window without a view writes no projection and a zero target.
  if (W.View && W.View->Projection == prOrthographic)
    L.push_back("  perspective=ortho; clipleft=" + G15(W.View->OrthoHalfWidth) + ";");
  const TVector3 T = W.View ? W.View->Target : TVector3{};
  L.push_back("  tpx=" + FormatE23(T[0]) + "; tpy=" + FormatE23(T[1]) + "; tpz=" + FormatE23(T[2]) +
              "; ");
}

// The key=value statements of one section up to its next "with" statement,
// each handed to OnKey (false: unknown key, Err set: bad value). Returns the
// block code of the "with" statement, 0 after an error (shown).
template <class F>
int32_t ReadKeys(TReadUtilRec& Rec, F OnKey) {
  // Statements are taken one at a time until one begins with "with ", which is consumed here; its
  // code is the only trace the caller gets of it. All keys of a section must therefore stand
  // before its first block.
  std::string S, Key, Value;
  for (;;) {
    const int32_t Code = ReadBlockKeyword(Rec, S);
    // Kept before any check, so that callers can name the failing statement in their own error
    // report.
    Rec.LastStatement = S;
    if (Rec.ErrorFlag) return 0;
    if (TrimText(S).starts_with("with ")) return Code;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag) return StopReading(Rec, CodeUnknownKey, S);
    // Cleared for each statement. A handler that knows the key but cannot read its value returns
    // true with Err set, and the report then carries that error instead of the unknown key code.
    int32_t Err = 0;
    if (!OnKey(Key, Value, Err)) return StopReading(Rec, CodeUnknownKey, S);
    if (Err != 0) return StopReading(Rec, Err, S);
  }
}

// Passes the statements of a section over up to the next section.
int32_t PassOverSection(TReadUtilRec& Rec) {
  std::string S;
  for (;;) {
    const int32_t Code = ReadBlockKeyword(Rec, S);
    if (Rec.ErrorFlag) return 0;
    // Codes of curve, vector and variable blocks are not in this list, so the blocks nested in the
    // section are passed over together with its keys.
    if (Code == bkEnd || Code == bkGraphWindow || Code == bkAnimWindow || Code == bkRwAnimWindow ||
        Code == bkForces || Code == bkCntArea || Code == bkCtrlPanel || Code == bkIntegr ||
        Code == bkSolvers)
      return Code;
  }
}

// The "with grvar;" block after a curve's or vector's keys: the descriptor
// read and checked against the open model; nil when the check drops it or
// the block fails (then Code is 0).
TVariableInfo* ReadCheckedInfo(TReadUtilRec& Rec, int32_t& Code) {
  // The caller has to tell two null results apart by Code: 0 means an error that ends reading, any
  // other value means that only this variable was dropped and reading continues with the block
  // Code names. A descriptor that is returned belongs to the caller.
  auto* Info = new TVariableInfo;
  std::string S;
  Code = Info->ReadFromText(S, Rec);
  if (Code == 0 || Rec.ErrorFlag) {
    delete Info;
    Code = StopReading(Rec, Rec.ErrorCode != 0 ? Rec.ErrorCode : CodeUnknownKey, Rec.LastStatement);
    return nullptr;
  }
  const int32_t Check = Info->CheckElements(false);
  if (Check == vcDelete) {
    delete Info;
    return nullptr;
  }
  // A cancelled check is not asked again.
  if (Check == vcCancelled) Info->Ignored = true;
  return Info;
}

}  // namespace

// The functions from here to PassOverSessionSection give the sections of other windows access to
// the file-local helpers above.
QWidget* SessionFrame(QWidget* Window) { return Frame(Window); }

void WriteSessionPlace(const QWidget& Window, TStrings& Lines) { WritePlace(&Window, Lines); }

void WriteSessionView(const TAnimationWindow& Window, TStrings& Lines) { WriteView(Window, Lines); }

int32_t ReadSessionKeys(TReadUtilRec& Rec,
                        const std::function<bool(const std::string& Key, const std::string& Value,
                                                 int32_t& Err)>& OnKey) {
  return ReadKeys(Rec, OnKey);
}

// False means the key is not a view key, and a section reader then goes on to its own keys.
bool ReadSessionViewKey(TAnimationWindow& W, const std::string& Key, const std::string& V,
                        int32_t& Err) {
  return W.ReadViewKey(Key, V, Err);
}

int32_t PassOverSessionSection(TReadUtilRec& Rec) { return PassOverSection(Rec); }

// The keys are written first and the curves last, since ReadKeys stops at the first "with"
// statement. Some keys appear only when they differ from the usual case, such as net=false or a
// title that is not empty; when they are missing, the reader leaves the new window's own setting.
void WriteSessionGraphWindow(const TVXVarGraphs& W, TStrings& L) {
  L.push_back("with graphwindow; ");
  WritePlace(&W, L);
  L.push_back("  minx=" + FormatE23(W.XAxis.Min) + "; ");
  L.push_back("  maxx=" + FormatE23(W.XAxis.Max) + "; ");
  L.push_back("  miny=" + FormatE23(W.YAxis.Min) + "; ");
  L.push_back("  maxy=" + FormatE23(W.YAxis.Max) + "; ");
  // A graph window without a filter writes the default filter values, so the five filter keys are
  // present in every graph section.
  const auto* FW = dynamic_cast<const TVXFilterGraphs*>(&W);
  const TFilterParams P = FW ? FW->Filter : TFilterParams{};
  L.push_back("  filtertype=" + I(P.Kind) + "; ");
  L.push_back("  passtype=" + I(P.PassType) + "; ");
  L.push_back("  filterorder=" + I(P.Order) + "; ");
  L.push_back("  lowfreq=" + FormatE23(P.LowFreq) + "; ");
  L.push_back("  highfreq=" + FormatE23(P.HighFreq) + "; ");
  if (!W.Title.empty()) L.push_back("  graphcaption=\"" + W.Title + "\"; ");
  L.push_back(AlignText(W.ListAlign, W.GetListSize(0)));
  std::string S = "  abscissa=" + I(W.AbscissaIndex()) + ";";
  if (!W.GridVisible) S += " net=false; ";
  if (!W.YAxisTitle.empty()) S += "  marky=" + W.YAxisTitle + ";";
  if (!W.XAxisTitle.empty()) S += "  markx=" + W.XAxisTitle + ";";
  L.push_back(S);
  L.push_back("  addlines=" + B(W.TicksVisible) + "  showscales=" + B(W.ShowScaleFactors));
  L.push_back("  autostepx=" + B(W.AutoStepX) + "  manualstepx=" + FormatE23(W.StepX) + ";");
  L.push_back("  autostepy=" + B(W.AutoStepY) + "  manualstepy=" + FormatE23(W.StepY) + ";");
  L.push_back("  autoscalex=" + B(W.AutoScaleX) + "  manualscalex=" + I(W.ScaleExpX) + ";");
  L.push_back("  autoscaley=" + B(W.AutoScaleY) + "  manualscaley=" + I(W.ScaleExpY) + ";");
  L.push_back("  backcolor=" + I(WinColor(W.BackColor)) +
              ";  fontcolor=" + I(WinColor(W.ForeColor)) + ";  fontsize=" + I(W.FontSize) + ";");
  L.push_back("  gridstylesolid=" + B(W.SolidGrid));
  L.push_back("  ofsleft=" + I(W.LeftMargin) + ";");
  L.push_back("  ofstop=" + I(W.TopMargin) + ";");
  L.push_back("  ofsright=" + I(W.RightMargin) + ";");
  L.push_back("  ofsbottom=" + I(W.BottomMargin) + ";");
  L.push_back("  graphswidth=" + I(W.GraphWidth) + ";");
  L.push_back("  selectedwidth=" + I(W.SelectedWidth) + ";");
  // Each curve writes its own block, and their order in the file becomes the order in which the
  // reader adds them.
  for (const TCustomGraphVar* V : W.Variables) V->WriteToText(L, VariableIndent);
}

// Follows the same plan as the graph section: place and keys first, vector blocks last. Axes and
// smoothing are mentioned only when switched off, the vector list only when visible.
void WriteSessionAnimWindow(const TIntTrajectoryWindow& W, TStrings& L) {
  L.push_back("with animwindow;");
  WritePlace(&W, L);
  std::string S;
  if (!W.ShowAxes) S += "  axesvisible=false; ";
  S += "  camerabody=" + I(W.ObservedBody) + ";";
  S += "  camerasubs=" + I(W.ObservedSubsystem) + ";";
  if (!W.GetSmoothing()) S += "  smoothing=false;";
  S += "  gridtype=" + I(W.GridPlane) + ";";
  S += "  bgcolor=" + I(int32_t(W.BackColor)) + ";";
  L.push_back(S);
  // Lists the indices of hidden bodies only: visibility 1, 0, 1, 0 gives "  unvisbodies=1 3 ;",
  // and no line is written when all bodies are visible.
  std::string Hidden;
  for (size_t K = 0; K < W.BodyVisible.size(); ++K)
    if (W.BodyVisible[K] == 0) Hidden += I(int32_t(K)) + " ";
  if (!Hidden.empty()) L.push_back("  unvisbodies=" + Hidden + ";");
  // The position in VectorScales decides the key name here, and ScaleKeys in ReadSessionAnimWindow
  // repeats the same order; change both together.
  const auto& Sc = W.VectorScales;
  L.push_back("  scalev=" + G6(Sc[0]) + "; " + "  scalea=" + G6(Sc[1]) + "; " +
              "  scaleang=" + G6(Sc[2]) + "; ");
  L.push_back("  scaleom=" + G6(Sc[3]) + "; " + "  scalee=" + G6(Sc[4]) + "; " +
              "  scalef=" + G6(Sc[5]) + "; " + "  scalem=" + G6(Sc[6]) + "; ");
  L.push_back("  arrowl=" + G6(Sc[7]) + "; " + "  arrowr=" + G6(Sc[8]) + "; " +
              "  vectorr=" + G6(Sc[9]) + "; ");
  WriteView(W, L);
  L.push_back(AlignText(W.VectorListPosition, W.GetVectorListSize()));
  if (W.VectorListVisible) L.push_back("  vectorsvisible=true;");
  for (const auto& V : W.Vectors) V->WriteToText(L, VariableIndent);
}

// The curve stays owned by this function until AddVariable, so both early exits delete it. A curve
// dropped by the variable check still returns a nonzero Code, which lets the window's loop go on
// to the next curve.
int32_t ReadSessionGraphCurve(TReadUtilRec& Rec, TSimulationForm& Form, TVXVarGraphs& Window) {
  auto* Var = new TCustomGraphVar;
  Form.Module->AttachVariableHandlers(Var);
  int32_t Code = ReadGraphVarKeys(Rec, *Var);
  if (Code == 0) {
    delete Var;
    return 0;
  }
  TVariableInfo* Info = ReadCheckedInfo(Rec, Code);
  if (!Info) {
    delete Var;
    return Code;
  }
  Var->SetInfo(Info);
  Window.AddVariable(Var, false);
  return Code;
}

int32_t ReadSessionGraphWindow(TReadUtilRec& Rec, TSimulationForm& Form) {
  auto* W = dynamic_cast<TVXVarGraphs*>(Form.NewGraphWindow());
  // Without a window the section still has to be consumed, or its keys would be met by whoever
  // reads the next section.
  if (!W) return PassOverSection(Rec);
  QWidget* F = Frame(W);
  // Null for a graph window without a filter. Its filter keys are still parsed, so a bad number is
  // reported, but the values are not stored.
  auto* FW = dynamic_cast<TVXFilterGraphs*>(W);
  int32_t Abscissa = 0;
  // The bounds as read: a bound the axis refused against the range it had
  // then is applied again once the section's keys are read.
  int32_t ListSize = -1;
  // Starts from the axes' present range, so a bound missing from the file keeps its value when the
  // bounds are applied again below.
  double Bound[4] = {W->XAxis.Min, W->XAxis.Max, W->YAxis.Min, W->YAxis.Max};
  int32_t Code = ReadKeys(Rec, [&](const std::string& Key, const std::string& V, int32_t& Err) {
    auto Int = [&] { return ReadInt(V, Err); };
    auto Num = [&] { return ReadFloat(V, Err); };
    // Any text other than "true", in whatever case, counts as false and raises no error, unlike
    // the number readers above.
    auto Flag = [&] { return LowerText(TrimText(V)) == "true"; };
    if (Key == "left")
      F->move(FromStoredPixels(Int(), ScreenScaleX), F->y());
    else if (Key == "top")
      F->move(F->x(), FromStoredPixels(Int(), ScreenScaleY));
    else if (Key == "width")
      F->resize(FromStoredPixels(Int(), ScreenScaleX), F->height());
    else if (Key == "height")
      F->resize(F->width(), FromStoredPixels(Int(), ScreenScaleY));
    else if (Key == "minx")
      W->XAxis.SetMin(Bound[0] = Num());
    else if (Key == "maxx")
      W->XAxis.SetMax(Bound[1] = Num());
    else if (Key == "miny")
      W->YAxis.SetMin(Bound[2] = Num());
    else if (Key == "maxy")
      W->YAxis.SetMax(Bound[3] = Num());
    else if (Key == "align")
      W->SetListAlign(Int());
    else if (Key == "dpsize")
      W->SetListSize(ListSize =
                         FromStoredPixels(Int(), W->ListAlign <= 2 ? ScreenScaleY : ScreenScaleX));
    else if (Key == "net")
      W->GridVisible = ReadBool(V, Err);
    else if (Key == "graphcaption") {
      // The caption is written between double quotes, which are taken off here before it becomes
      // the title.
      std::string T;
      Unquote(TrimText(V), T);
      W->SetTitle(T);
    } else if (Key == "filtertype" || Key == "passtype" || Key == "filterorder") {
      const int32_t N = Int();
      if (FW && Err == 0) {
        if (Key == "filtertype") FW->Filter.Kind = uint8_t(N);
        if (Key == "passtype") FW->Filter.PassType = uint8_t(N);
        if (Key == "filterorder") FW->Filter.Order = N;
      }
    } else if (Key == "lowfreq" || Key == "highfreq") {
      const double X = Num();
      if (FW && Err == 0) (Key == "lowfreq" ? FW->Filter.LowFreq : FW->Filter.HighFreq) = X;
    } else if (Key == "addlines")
      W->TicksVisible = Flag();
    else if (Key == "showscales")
      W->ShowScaleFactors = Flag();
    else if (Key == "autostepx")
      W->AutoStepX = Flag();
    else if (Key == "autostepy")
      W->AutoStepY = Flag();
    else if (Key == "autoscalex")
      W->AutoScaleX = Flag();
    else if (Key == "autoscaley")
      W->AutoScaleY = Flag();
    else if (Key == "manualstepx")
      W->StepX = Num();
    else if (Key == "manualstepy")
      W->StepY = Num();
    else if (Key == "manualscalex")
      W->ScaleExpX = Int();
    else if (Key == "manualscaley")
      W->ScaleExpY = Int();
    else if (Key == "marky")
      W->SetYAxisTitle(TrimText(V));
    else if (Key == "markx")
      W->SetXAxisTitle(TrimText(V));
    else if (Key == "backcolor")
      W->SetBackColor(FromWinColor(Int()));
    else if (Key == "fontcolor")
      W->SetForeColor(FromWinColor(Int()));
    else if (Key == "fontsize")
      W->SetFontSize(Int());
    else if (Key == "gridstylesolid")
      W->SetSolidGrid(Flag());
    else if (Key == "ofsleft")
      W->SetLeftMargin(Int());
    else if (Key == "ofstop")
      W->SetTopMargin(Int());
    else if (Key == "ofsright")
      W->SetRightMargin(Int());
    else if (Key == "ofsbottom")
      W->SetBottomMargin(Int());
    else if (Key == "graphswidth")
      W->SetGraphWidth(Int());
    else if (Key == "selectedwidth")
      W->SetSelectedWidth(Int());
    else if (Key == "abscissa") {
      // Remembered as well as set, because the curves it refers to are only added after the keys.
      Abscissa = Int();
      W->SetAbscissaIndex(Abscissa);
    } else if (Key != "state" && Key != "autoleftfield" && Key != "manualleftfield" &&
               Key != "autobottomfield" && Key != "manualbottomfield")
      return false;
    // Also reached for "state" and the four left and bottom field keys, whose values are not used;
    // files that contain them are read without an error.
    return true;
  });
  // With an axis at 0 to 10 and a file range of 20 to 30, a minimum of 20 may be refused while the
  // maximum of 30 is taken. The axis then stands at 0 to 30, and since 20 is below 30 the minimum
  // is set first, then the maximum.
  for (TGraphAxis* A : {&W->XAxis, &W->YAxis}) {
    const double Lo = Bound[A == &W->XAxis ? 0 : 2], Hi = Bound[A == &W->XAxis ? 1 : 3];
    // An empty or reversed range is not applied again; the axis keeps what it accepted while the
    // keys were read.
    if (Lo >= Hi) continue;
    // When the wanted minimum lies at or above the present maximum, the maximum has to move first,
    // or the minimum would meet a range that ends below it.
    if (Lo >= A->Max) {
      A->SetMax(Hi);
      A->SetMin(Lo);
    } else {
      A->SetMin(Lo);
      A->SetMax(Hi);
    }
  }
  // The list panel's size again once the window is laid out at its size.
  QApplication::processEvents();
  // -1 means that no "dpsize" was read, and the panel then keeps its own size.
  if (ListSize >= 0) W->SetListSize(ListSize);
  while (Code == bkGrWindowVar) Code = ReadSessionGraphCurve(Rec, Form, *W);
  // Set again now that the curves are in the window; without the key this is index 0.
  W->SetAbscissaIndex(Abscissa);
  W->Refresh();
  return Code;
}

// The smart pointer frees the vector on every early return. On success it moves into the window,
// and only the returned pointer may be used afterwards.
int32_t ReadSessionTrajectory(TReadUtilRec& Rec, TSimulationForm& Form,
                              TIntTrajectoryWindow& Window) {
  auto V = std::make_unique<TAnimationVector>();
  Form.Module->AttachVariableHandlers(V.get());
  int32_t Code = ReadAnimationVectorKeys(Rec, *V);
  // An error code already set by the reader is kept; 3, the unknown key code, stands in when there
  // is none.
  if (Code == 0) return StopReading(Rec, Rec.ErrorCode != 0 ? Rec.ErrorCode : 3, Rec.LastStatement);
  const bool Visible = V->Visible;
  TVariableInfo* Info = ReadCheckedInfo(Rec, Code);
  if (!Info) return Code;
  V->SetInfo(Info);
  TAnimationVector* Added = Window.AddAnimationVector(std::move(V));
  // The window shows every vector it adds.
  Added->SetVisible(Visible);
  return Code;
}

int32_t ReadSessionAnimWindow(TReadUtilRec& Rec, TSimulationForm& Form) {
  auto* W = dynamic_cast<TIntTrajectoryWindow*>(Form.NewAnimationWindow(false));
  if (!W) return PassOverSection(Rec);
  QWidget* F = Frame(W);
  // The size is only collected while the keys are read and applied in one step afterwards; a
  // missing width or height keeps the frame's present one.
  int32_t Width = F->width(), Height = F->height();
  // Matched by EndUpdate near the end. No path between the two returns from the function, so the
  // window is unlocked after a failed section too.
  W->BeginUpdate();
  // Must precede the keys, because "unvisbodies" clears entries of BodyVisible and passes over
  // indices outside it.
  W->UpdateBodyVisible();
  int32_t Code = ReadKeys(Rec, [&](const std::string& Key, const std::string& V, int32_t& Err) {
    auto Int = [&] { return ReadInt(V, Err); };
    auto Num = [&] { return ReadFloat(V, Err); };
    // The index of a name is its index in VectorScales: "scaleom=2" is found at K = 3 and stores 2
    // in VectorScales[3].
    static const char* const ScaleKeys[] = {"scalev", "scalea", "scaleang", "scaleom", "scalee",
                                            "scalef", "scalem", "arrowl",   "arrowr",  "vectorr"};
    for (size_t K = 0; K < 10; ++K)
      if (Key == ScaleKeys[K]) {
        const double X = Num();
        if (Err == 0) W->VectorScales[K] = X;
        return true;
      }
    // View keys are tried before the window's own. The "bgcolor" line the writer produces is taken
    // here, which is why it is missing from the chain below.
    if (ReadSessionViewKey(*W, Key, V, Err)) return true;
    if (Key == "left")
      F->move(FromStoredPixels(Int(), ScreenScaleX), F->y());
    else if (Key == "top")
      F->move(F->x(), FromStoredPixels(Int(), ScreenScaleY));
    else if (Key == "width")
      Width = FromStoredPixels(Int(), ScreenScaleX);
    else if (Key == "height")
      Height = FromStoredPixels(Int(), ScreenScaleY);
    else if (Key == "align")
      W->SetVectorListPosition(uint8_t(Int()));
    else if (Key == "dpsize")
      W->SetVectorListSize(
          FromStoredPixels(Int(), W->VectorListPosition <= 2 ? ScreenScaleY : ScreenScaleX));
    else if (Key == "vectorsvisible")
      W->SetVectorListVisible(ReadBool(V, Err));
    else if (Key == "axesvisible")
      W->SetShowAxes(LowerText(TrimText(V)) != "false");
    else if (Key == "camerabody")
      W->ObservedBody = Int();
    else if (Key == "camerasubs")
      W->ObservedSubsystem = Int();
    else if (Key == "smoothing")
      W->SetSmoothing(LowerText(TrimText(V)) == "true");
    else if (Key == "unvisbodies") {
      // Indices beyond the window's bodies are passed over.
      std::istringstream In(V);
      // Items are separated by white space, so "1 3 " hides bodies 1 and 3, and the trailing blank
      // adds no item.
      std::string Item;
      while (In >> Item) {
        const int32_t N = ReadInt(Item, Err);
        // True because the key itself is known; ReadKeys then reports the bad number through Err.
        if (Err != 0) return true;
        if (N >= 0 && size_t(N) < W->BodyVisible.size()) W->BodyVisible[size_t(N)] = 0;
      }
    } else if (Key == "gridtype")
      W->SetGridPlane(Int());
    else if (Key != "scale" && Key != "xc" && Key != "yc" && Key != "glgraphics")
      return false;
    // Also reached for "scale", "xc", "yc" and "glgraphics", which are accepted without using
    // their values.
    return true;
  });
  // Shown and laid out at its size, also when the section ended in an error.
  W->SetOwnerForm(W);
  F->resize(Width, Height);
  F->show();
  QApplication::processEvents();
  while (Code == bkGrWindowVar) Code = ReadSessionTrajectory(Rec, Form, *W);
  // The scales were only stored while the keys were read; they are applied here, after the last
  // vector has been added.
  W->ApplyVectorScales();
  W->EndUpdate();
  W->FormPaint();
  return Code;
}

int32_t ReadSessionRWAnimWindow(TReadUtilRec& Rec) {
  if (RailwaySessionHooks.ReadRwAnimWindow) return RailwaySessionHooks.ReadRwAnimWindow(Rec);
  return PassOverSection(Rec);
}

void InstallSessionWindows(TSimulationForm& Form) {
  TSessionConfigHooks& H = SessionConfigHooks;
  // The hooks keep this plain pointer, so they have to be cleared before the form is destroyed;
  // the form's destructor calls UninstallSessionWindows first.
  TSimulationForm* FP = &Form;
  H.CloseWindows = [FP] {
    // Runs over a copy of the list, because deleting a window can change the registered list
    // during the loop. Deleting the frame also deletes the window inside it.
    for (TVXVarGraphs* W : std::vector<TVXVarGraphs*>(RegisteredGraphWindows())) delete Frame(W);
    for (TIntTrajectoryWindow* W : TrajectoryWindows()) delete Frame(W);
    if (RailwaySessionHooks.CloseRwAnimWindow) RailwaySessionHooks.CloseRwAnimWindow();
    (void)FP;
  };
  H.ReadGraphWindow = [FP](TReadUtilRec& Rec) { return ReadSessionGraphWindow(Rec, *FP); };
  H.ReadAnimWindow = [FP](TReadUtilRec& Rec) { return ReadSessionAnimWindow(Rec, *FP); };
  // Tested once, at installation: this function sets no section hook for a railway reader that is
  // assigned later. The railway close and write functions are instead looked up at each call.
  if (RailwaySessionHooks.ReadRwAnimWindow)
    H.ReadRwAnimWindow = [](TReadUtilRec& Rec) { return ReadSessionRWAnimWindow(Rec); };
  H.WriteGraphWindows = [](TStrings& L) {
    // Service windows are left out of the file, although CloseWindows deletes them like the
    // others.
    for (const TVXVarGraphs* W : RegisteredGraphWindows())
      if (!W->ServiceWindow) WriteSessionGraphWindow(*W, L);
  };
  H.WriteAnimWindows = [](TStrings& L) {
    for (const TIntTrajectoryWindow* W : TrajectoryWindows()) WriteSessionAnimWindow(*W, L);
    if (RailwaySessionHooks.WriteRwAnimWindow) RailwaySessionHooks.WriteRwAnimWindow(L);
  };
}

// Only the hooks of the run configuration are emptied; RailwaySessionHooks stay as they are, and
// so do windows already open.
void UninstallSessionWindows() {
  TSessionConfigHooks& H = SessionConfigHooks;
  H.CloseWindows = nullptr;
  H.ReadGraphWindow = nullptr;
  H.ReadAnimWindow = nullptr;
  H.ReadRwAnimWindow = nullptr;
  H.WriteGraphWindows = nullptr;
  H.WriteAnimWindows = nullptr;
}
