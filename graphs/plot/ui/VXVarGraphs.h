// Graph window of variables: every curve is a graph variable whose values
// the window shows as a time history or against the abscissa variable; a
// run feeds the registered windows one point per variable at every output
// point.
#pragma once

#include <QImage>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "graphs/plot/ui/VXCurvesGraphs.h"
#include "sim/variables/CustomVariable.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSplitter;
class QTreeWidgetItem;
class TGeneralGrParamFrm;
class TVXListView;
class TVarsListForm;

class TVXVarGraphs : public TVXCurvesGraphs, public TGraphVarOwner {
 public:
  explicit TVXVarGraphs(QWidget* Parent = nullptr);
  ~TVXVarGraphs() override;

  uint8_t ListAlign = 3;  // 1 top, 2 bottom, 3 left, 4 right
  std::string CommentPrefix;
  bool IntervalShown = false;
  float IntervalLeft = 0.0f, IntervalRight = 1.0f;
  bool LogScalesAllowed = false;
  std::function<void(const std::string&)> OnResultFileWritten;
  bool CaptionComment = false, CaptionName = true;
  std::function<void(TGeneralGrParamFrm*)> OnSetDefaultSettings;
  std::function<void(TVXVarGraphs*, const std::string&)> OnAbscissaChange;
  std::vector<TCustomGraphVar*> Variables;  // owned, in the order of the curves
  std::string SelectedCaption;
  std::string SaveDirectory;
  // Makes the parameter dialog with the window as owner.
  std::function<TGeneralGrParamFrm*(QWidget*)> ParamsFormClass;
  int32_t GraphWidth = 1;
  int32_t SelectedWidth = 2;
  bool RulerToggle = true;
  // A window another tool opened for its own picture: not kept in the run
  // configuration.
  bool ServiceWindow = false;

  // Components.
  QSplitter* SplitterBasic = nullptr;
  QWidget* PanelList = nullptr;
  TVXListView* ListView = nullptr;    // the variables, one item each
  TVarsListForm* ListForm = nullptr;  // the list's popup menu and commands
  QWidget* PanelRanges = nullptr;     // the ruler strip above the plot
  QLabel* PLeftRange = nullptr;
  QLabel* PRightRange = nullptr;
  std::array<QImage, 4> ImageListSliders;  // left off/on, right off/on
  QToolButton* btnParameters = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction *miParameters = nullptr, *miShow100Percent = nullptr, *miShowInterval = nullptr,
          *miCopyToClipBoard = nullptr, *miPrintGraphs = nullptr, *miLockPanelTools = nullptr,
          *miShowLiner = nullptr;

  int32_t VariableCount() const { return static_cast<int32_t>(Variables.size()); }
  TCustomGraphVar* GetVariable(int32_t Index) const {
    return Variables.at(static_cast<size_t>(Index));
  }
  int32_t IndexOfVariable(const TCustomGraphVar* Var) const;
  TCustomGraphVar* VariableOfCurve(const TGraphCurve* Curve) const;
  // The list item of Var, nil when none.
  QTreeWidgetItem* ListItem(const TCustomGraphVar* Var) const;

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
  void SetListAlign(int32_t Value);
  // Widens a list beside the plot to its widest caption (up to two fifths
  // of the window), so that no name is cut; a wider list stays as it is.
  void FitListToCaptions();
  int32_t GetListSize(int32_t Default) const;
  // A width given here is kept: the list no longer fits itself to its names.
  void SetListSize(int32_t Value);
  bool ListSizeGiven = false;
  void SetSaveDirectory(const std::string& Dir) { SaveDirectory = Dir; }
  void SetGraphWidth(int32_t W);
  void SetSelectedWidth(int32_t W);
  void SetShowInterval(bool V);
  void SetIntervalLeft(float X);
  void SetIntervalRight(float X);

  void RebuildList();
  void RefreshCaptions(bool UpdateList);
  void EndUpdateRedraw();
  void BeginUpdate() override;
  void Refresh() override;
  void DrawContents(QPainter& Canvas) override;
  void SetAbscissaCurve(TGraphCurve* Curve) override;
  void FrameZoomMUp() override;
  // The start of a run (every registered window, before its curves are
  // cleared); nothing here.
  virtual void StoreRunSpeed() {}
  virtual void LoadParamsForm(TGeneralGrParamFrm& Form);
  virtual void ApplyParamsForm(TGeneralGrParamFrm& Form, bool& Changed, bool& ScaleChanged);

  // Handlers.
  void ModifyGraphFieldActionExecute();
  void PopupMenuPopup();
  void miShow100PercentClick() { FullView(); }
  void miShowIntervalClick();
  void miCopyToClipBoardClick() { CopyToClipboard(); }
  void miPrintGraphsClick();
  void miLockPanelToolsClick() { SetToolsPinned(!ToolsPinned); }
  void miShowLinerClick();
  void PanelRangesDblClick();
  void ILeftRangeMouseMove(int32_t X);
  void IRightRangeMouseMove(int32_t X);
  void miSetLeftClick();
  void miSetRightClick();

  // The page the printer holds, drawn with the print margins and three
  // times the line widths; the screen margins and widths come back after.
  void PrintGraphs(QPrinter& Printer);
  void PlaceRangeMarkers();
  void UpdateIntervalFromMarker(int32_t Which);
  std::string IntervalText() const;
  // Shows IntervalText in status panel 4, which keeps room for all of it.
  void ShowIntervalText();

  int32_t GraphVarWidth(bool Selected) const override {
    return Selected ? SelectedWidth : GraphWidth;
  }
  void GraphVarDestroyed(TCustomGraphVar* Var) override;
  void GraphVarVisibilityChanged(TCustomGraphVar* Var) override;
  void GraphVarChanged(TCustomGraphVar* Var) override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  bool Rebuilding = false;
  void ApplyListSize(int32_t Value);
  void FitListUnlessGiven();
  void FillItem(QTreeWidgetItem* Item, TCustomGraphVar* Var);
  void MoveMarker(QLabel* Marker, int32_t X);
};

// Shows the parameter dialog modally; a seam for tests (the dialog's exec
// otherwise).
extern std::function<int(TGeneralGrParamFrm&)> ExecParamsDialog;
// Shows the print dialog for Printer; true when confirmed. A seam for tests.
extern std::function<bool(QPrinter&)> ExecPrintDialog;

// The windows a run feeds, in the order they were registered.
void RegisterGraphWindow(TVXVarGraphs* Window);
void UnregisterGraphWindow(TVXVarGraphs* Window);
const std::vector<TVXVarGraphs*>& RegisteredGraphWindows();
// Start of a run: StoreRunSpeed on every window, then ClearValues(false)
// on every window when Clear is set.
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
