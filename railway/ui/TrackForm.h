// The track irregularity generator: pieces of one rail's profile from a
// formula, a point curve, a .way file or a cosine slump, summed with their
// multipliers into the resulting profile on the 0.1 m grid of the .way
// files, which the window writes.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/curves/Continuum.h"

class TVXDragDropGraphs;

// One piece: samples (m) every Step from Start, entering the result with
// its multiplier.
class TTrackRealization {
 public:
  explicit TTrackRealization(QObject* AOwner = nullptr) : Owner(AOwner) {}
  // Copies Start, Finish, Step, Samples and Multiplier (not Enabled).
  void Assign(const TTrackRealization& Source);
  // The sample nearest to X; 0 before the first sample, past the last or
  // beyond Finish.
  float ValueAt(float X) const;

  std::vector<float> Samples;
  double Start = 0;
  double Finish = 500;
  double Step = 0.1;
  float Multiplier = 1;
  bool Enabled = true;
  QObject* Owner = nullptr;
};

// The pages of the pieces.
namespace TrackPage {
constexpr int32_t Formula = 0, Points = 1, File = 2, Slump = 3;
}

// The standard formulas of the formula page.
struct TStandardIrregularity {
  const char* Caption;
  const char* Formula;
};
extern const std::array<TStandardIrregularity, 3> StandardIrregularities;

class TTrackForm : public QWidget {
 public:
  explicit TTrackForm(QWidget* Parent = nullptr);
  ~TTrackForm() override;

  QTabWidget* pcCurrentProfile;
  QWidget *tsFormula, *tsPoints, *tsFile, *tsSlump;
  QLineEdit* ceExpression;
  QComboBox* cbStandardExpr;
  QLineEdit *cePoints, *fnOpenProfile;
  QPushButton* btnSingleCos;
  QLineEdit *edStart, *edFinish, *ceMultiplier, *edProfileLength, *Edit2;
  QCheckBox* chkCorrectLength;
  QPushButton* BtnAdd;
  QToolButton *SpeedButton5, *btnResultClear, *cbSaveResult, *cbSaveCurrent;
  QTreeWidget* lvProfiles;
  QMenu* PopupMenu1;
  QAction *miDeleteSelected, *miClear, *miHideAll, *miShowAll;
  QWidget *PanelForGraphCurrent, *PanelForGraphAll;
  TVXDragDropGraphs *PieceGraph = nullptr, *ResultGraph = nullptr;

  std::vector<std::unique_ptr<TTrackRealization>> Pieces;
  std::vector<std::unique_ptr<TTrackRealization>> Components;
  TContinuum PointsCurve;
  double ResultLength = 500;
  std::array<bool, 4> PieceGenerated{false, false, false, false};
  bool Regenerating = false;

  void FormCreate();
  // Samples the formula (mm, x from 0 at the piece's start) into the page's
  // piece; a rejected formula shows its error and empties the piece.
  void GeneratePiece(int32_t Page, const std::string& Formula);
  void Memo1Exit();
  void cbStandardExprChange(int32_t Item);
  void cePointsButtonClick();
  void fnOpenProfileChange();
  void btnSingleCosClick();
  // Start (tag 1) or finish (tag 2) of the shown page's piece; false for a
  // text that is no number (reported).
  bool edStartExit(QLineEdit* Edit);
  void pcCurrentProfileChange();
  bool ceMultiplierExit();
  bool AddToResult();
  void SpeedButton5Click();
  bool edProfileLengthExit();
  void lvProfilesChange();
  void lvProfilesKeyDelete();
  // 0 delete the selection, 1 clear, 2 hide all, 3 show all.
  void miClick(int32_t Tag);
  void btnResultClearClick() { miClick(1); }
  void PopupMenu1Change();
  // Tag 1 the result, 2 the current piece, through the save dialog; the
  // writer's code (0 also when cancelled or nothing to write).
  int32_t cbSaveResultClick(int32_t Tag);

  // The writers: 0, or 47 (reported with the file name) when the file
  // cannot be written; the old file then stays.
  int32_t WriteResultFile(const std::string& FileName);
  int32_t WritePieceFile(const std::string& FileName);
  // The resulting profile in metres at x_k, k = 0 .. round(ResultLength /
  // 0.1), x accumulated in 4-byte floats; All: every component, else the
  // checked ones.
  std::vector<float> ResultSamples(bool All) const;
  void RefreshResult(bool Fit);
  void ShowPiece(const TTrackRealization& P);
  TTrackRealization& CurrentPiece() { return *Pieces[size_t(pcCurrentProfile->currentIndex())]; }
  // The save buttons follow what there is to save.
  void UpdateSaveButtons();
  // Called when the window closes (the main window's list forgets it).
  std::function<void(QWidget*)> CloseCallback;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FFilling = false;
};

// Writes Values as a .way file (4-byte little-endian floats) through a
// temporary file renamed over FileName: 0, or 47 (reported) on failure.
int32_t WriteWayFile(const std::string& FileName, const std::vector<float>& Values);
