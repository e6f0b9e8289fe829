// The curve editor: continua drawn over the plot window's axes and edited
// with the mouse (nodes added, dragged, inserted, deleted, converted;
// segments selected by a rubber band and moved in their selection box),
// with the point inspector at the side, copy and paste in continuum text,
// curve files, and graphs of the first curve's derivatives. Owners edit one
// continuum modally through TContinuum::EditInWindow.
#pragma once

#include <QPointer>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphs/curves/Continuum.h"
#include "graphs/curves/ui/GrWin.h"

class QAction;
class QComboBox;
class QEventLoop;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class TPltPntInspector;
class TPlotWindow;
class TVXVarGraphs;

// A continuum list bound to the editor's list view: every continuum has one
// item, captioned "Curve" and its position, whose check box shows it.
class TContinuumListView : public TContinuumList {
 public:
  TContinuumListView();
  ~TContinuumListView() override;
  QListWidget* ListView = nullptr;
  TPlotWindow* Window = nullptr;
  void SetListView(QListWidget* L, TPlotWindow* W);
  bool IsShown(int32_t Index) const;
  TContinuum* LastContinuum() const;
  TContinuum* Continuum(int32_t Index) const { return static_cast<TContinuum*>(Get(Index)); }
  // Captions the items from Index on by their positions.
  void Recaption(int32_t From);

 protected:
  void Notify(void* Item, TListNotification Action) override;
};

namespace PlotWin {
// The drag object of the editor's list view: the dragged item (the graph
// windows' drag object of variables is another class of the same name).
class TVXCustomDragObject {
 public:
  TVXCustomDragObject() = default;
  virtual ~TVXCustomDragObject() = default;
  QListWidgetItem* Item = nullptr;
};
}  // namespace PlotWin

// A file dialog of the editor: its settings and the chosen file.
struct TCurveFileDialog {
  std::string FileName;
  std::string InitialDir;
  std::string Filter;
  int32_t FilterIndex = 1;
  std::string DefaultExt;
  std::string Title;
  // Runs the dialog (RunFileDialog): true with FileName and FilterIndex of
  // the chosen file.
  bool Execute(bool Open);
};

class TPlotWindow : public TGraphWindow {
 public:
  explicit TPlotWindow(QWidget* Parent = nullptr);
  ~TPlotWindow() override;

  // Components.
  QToolButton* btnDelete;
  QToolButton* btnParRead;
  QToolButton* btnParSave;
  QToolButton* sbEqualScales;
  QToolButton* sbFunctionOnly;
  QComboBox* CurveTypeComboBox;
  QWidget* DerivPanel;
  QToolButton* btnDeriv1;
  QToolButton* btnDeriv2;
  QToolButton* tbnCurvature;
  QToolButton* btnAvgCurvature;  // tag 4, hidden here
  QPushButton* btnForControl;
  QSplitter* Splitter2;
  QWidget* PanelForTools;
  QWidget* PanelForInspector;
  QListWidget* ListView1;
  QWidget* PanelForAWind;
  QWidget* PanelForControls;
  QPushButton* btnExit;
  QMenu* puCurve;
  QMenu* Convertinto1;
  QAction *Insertpoint1, *Delete1, *Properties1, *SelectContinuum, *miClosed, *N6, *N901;
  QMenu* puPoint;
  QAction *Pointroperties, *Delete2, *miSmooth;
  QMenu* puBackground;
  QAction *N7, *N8;
  QMenuBar* PlotWinMainMenu;
  QMenu* File1;
  QAction *Open1, *Save1, *Saveas1;
  TCurveFileDialog SaveDialog1, OpenDialog1;

  // State.
  TContinuumListView Curves;
  TPointList Points;
  TCurve* CurSegment = nullptr;
  double NearX = 0, NearY = 0;
  TCurve* HotNode = nullptr;
  TCurve* DragNode = nullptr;
  QPoint LastDown;
  QPoint BandStart, BandCorner;
  bool Band = false;
  QRect SelBox;
  bool SelBoxShown = false;
  QPoint Anchor;
  int32_t DefaultKind = 0;
  uint8_t AllowedKinds = 0;
  std::array<int32_t, 5> KindPos{-1, -1, -1, -1, -1};
  double UnitsPerPixel = 1;
  bool FunctionOnly = false;
  bool EqualScales = false;
  bool Modified = false;
  bool ChangePending = false;
  bool NeverSaved = true;
  // A save wrote the curves (modal editing reads them back exactly then).
  bool Saved = false;
  std::string CurrentFileName;
  int32_t EditorMouseMode = 0;
  QPointer<TVXVarGraphs> DerivGraphs;
  std::function<void(TPlotWindow*)> OnWindowClose;
  std::function<void()> OnCurveChanged;
  TPltPntInspector* Inspector;
  // The menu opened last and where (popups open without waiting).
  QMenu* LastPopup = nullptr;

  void FormPaint() override;
  void FormCreate() override;

  // Owners' setup.
  bool LoadToEdit(const std::string& FileName);
  void SetFunctionOnly(bool Value);
  void SetAllowedKinds(uint8_t Kinds);
  void SetEqualScales(bool Value);
  void SetModified(bool Value);
  // The names of the offered kinds, in the order of the kind box.
  std::vector<std::string> OfferedKindNames() const;

  // Hit tests.
  TCurve* NodeAt(int32_t PX, int32_t PY) const;
  TCurve* SegmentAt(int32_t PX, int32_t PY);

  // Mouse.
  void PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                         int32_t Y) override;
  void PaintBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int32_t X,
                         int32_t Y) override;
  void PaintBoxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                       int32_t Y) override;
  void PaintBoxDblClick() override;
  void SetEditorMouseMode(int32_t M);

  // Commands.
  void btnDeleteClick();
  void Delete2Click();
  void Insertpoint1Click();
  void Properties1Click();
  void PointPropertiesClick();
  void SelectAllContinuumClick();
  void miClosedClick();
  void miSmoothClick();
  void N6Click();
  void N901Click();
  void N7Click();
  void N8Click();
  void btnCurveTypeClick(int32_t Kind);
  void ResetScaleSpeedButtonClick();
  void ShowAllSpeedButtonClick() override { ResetScaleSpeedButtonClick(); }
  void sbEqualScalesClick();
  void sbFunctionOnlyClick();
  void btnExitClick();
  void ListView1Click();
  void ApplyEqualScales();
  void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
  void PutToClipBoard();
  void btnInsertClick();
  virtual void Open1Click();
  // FromControl: the command came from a button or menu (the dialog asks
  // for the name). True when the curves were written.
  bool Save1Click(bool FromControl);
  bool Saveas1Click();
  // The close question; true when the window may close.
  virtual bool FormClose();
  void btnDeriv1Click(int32_t Tag);
  void ListView1SelectItem(QListWidgetItem* Item, bool Selected);
  void ListView1DragDrop(QListWidgetItem* Source, QListWidgetItem* Target);
  virtual void FormResize() override;

  // Clears the selection of every node.
  void DeselectAll();
  // Forgets a node that is about to be freed.
  void ForgetNode(TCurve* Node);
  // Shows the window modally and returns when it is closed.
  void ShowModal();

 protected:
  void closeEvent(QCloseEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void OpenPopup(QMenu* Menu, int32_t X, int32_t Y);

 private:
  void NormalDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void NormalMove(int32_t X, int32_t Y);
  void NormalUp(Qt::MouseButton Button, int32_t X, int32_t Y);
  void WriteCurves(const std::string& FileName);
  void SetCaptionName(const std::string& Name);
  void AfterRead();
  void CallCurveChanged();
  TCurve* NewNodeOfShownKind(double X, double Y) const;
  QEventLoop* FModalLoop = nullptr;
};

// Installs the curve editor as the editor of TContinuum::EditInWindow.
void InstallCurveEditor();
