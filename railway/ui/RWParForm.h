// The railway configuration form: track, profiles, contact, dummy wagons and
// file forces of the open railway model. It keeps nothing of its own: every
// control writes the track, the vehicle, its wheels or the railway module
// settings, and FillForm shows them again. A host docks PanelForData on a
// page of its own; the form itself is never shown.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class TRadioGroup;

#include "railway/ui/ModelBodies.h"

class TRWParForm : public QWidget {
 public:
  explicit TRWParForm(QWidget* Owner);
  ~TRWParForm() override;

  // Shows the configuration in every control; nothing without a vehicle.
  void FillForm();
  // FillForm with Quiet set: the rail profiles are not loaded again.
  void ReloadQuiet();
  // The checked bodies of the dummy-wagon list become the dummy wagons.
  void ApplyDummyWagons();

  bool Quiet = false;
  std::string ProfileFolder;

  QWidget *PanelForData, *Panel1;
  QToolButton *cbSaveRWPar, *sbOpenRWPar, *btnShowProfiles, *btnShowRail;
  QTabWidget *pcRWData, *pcTrack, *pcContact;
  QWidget *tsTrack, *tsIrregularities, *tsCurve, *tsStiff, *tsProfiles, *tsContact, *tcCreep,
      *TabSheet1, *tsDummyWagon, *TabSheet2;

  // Track.
  TRadioGroup *rgUseIrr, *rgCurveType;
  QLineEdit *fnTrackLeftZ, *fnTrackRightZ, *fnTrackLeftY, *fnTrackRightY;
  QLineEdit *edRailAngle, *edDYTrack, *edPathFactorY, *edPathFactorZ;
  QGroupBox *gbFirst, *gbSecond;
  QLineEdit *edL0, *edP11, *edS1, *edR1, *edH1, *edP12, *edDY1;
  QLineEdit *edL, *edP21, *edS2, *edR2, *edH2, *edP22, *edDY2;
  QWidget* PanelSmooth;
  QDoubleSpinBox* seSmoothLength;
  QCheckBox *chkSC0Curve, *chkRailVisible;
  QLineEdit *edCZ, *edDZ, *edCY, *edDy;

  // Profiles.
  QTabWidget *pcWPrf, *pcPRFFiles, *pcAddParams;
  QWidget *tsFileProfiles, *tsWPrfFiles, *tsRPrfFiles, *TabSheet3, *tsRailProfiles, *TabSheet4,
      *tsRadius, *TabSheet5, *PanelRailPrf;
  QLabel* lbEvolutionWarning;
  QLineEdit *fnRailLeft, *fnRailRight;
  QTableWidget *sgWPrfFiles, *sgRPrfFiles, *sgWheelProfiles, *sgDefectRadii;
  QToolButton *btnPlus, *btnMinus;
  QMenu *puWheelProfileFiles, *puWheelProfile, *puLeftRailProfiles, *puRightRailProfiles;
  QCheckBox* chkRPrfEvolution;
  QTreeWidget *lvLeftRPrf, *lvRightRPrf;
  QLineEdit *edDeltaY, *edProfileStep;
  QCheckBox *chkUseAlphaW, *chkPrifileThinOut;

  // Contact.
  TRadioGroup* rgForceModel;
  QGroupBox* gbFastSim;
  QWidget* PanelMueller;
  QSpinBox* seMuellerPower;
  QLineEdit *edE, *edMu, *edNStrip, *edNElement;
  QLineEdit *ceFFrictionLeft, *ceFFrictionLeftSide, *ceFFrictionRight, *ceFFrictionRightSide;
  QLineEdit *edStartSideFriction, *edEndSideFriction;

  // Dummy wagons and forces.
  TRadioGroup* rgDummyType;
  QLineEdit* edResistFactor;
  QListWidget* CheckListBox1;
  QComboBox *ceBody1, *ceBody2;
  QLineEdit *edX1, *edY1, *edZ1, *Edit1, *Edit2, *Edit3;
  QLineEdit *feFX1, *FilenameEdit1, *FilenameEdit2, *FilenameEdit3, *FilenameEdit4, *FilenameEdit5;
  QCheckBox* chkLongFrcON;

  // Handlers.
  void FormCreate();
  void pcRWDataChange();
  // Saves through the save dialog; the result of the save (0 when saved
  // or cancelled), reported when not 0.
  int32_t cbSaveRWParClick();
  void sbOpenRWParClick();
  void btnShowProfilesClick();
  void btnShowRailClick();
  void fnTrackChange(QLineEdit* Edit);
  // The number-edit rule: false (reported, focus back) for a text that is
  // no number.
  bool edTrackChange(QLineEdit* Edit);
  bool edCurveChange(QLineEdit* Edit);
  void rgUseIrrClick();
  void rgCurveTypeClick();
  void seSmoothLengthExit();
  void chkSC0CurveClick();
  void chkRailVisibleClick();
  void rgForceModelClick();
  void seMuellerPowerChange();
  void ceFFrictionLeftButtonClick(QLineEdit* Edit);
  void ceFFrExit(QLineEdit* Edit);
  void rgDummyTypeClick();
  // The body of a force's edit, by the name the model finds it by.
  void BodyPicked(QComboBox* Edit, const std::string& FullName);
  bool edX1Exit(QLineEdit* Edit);
  void feFX1Change(QLineEdit* Edit);
  void chkLongFrcONClick();

  // The page of the profiles.
  void fnProfileChange(QLineEdit* Edit);
  // Tag 0 adds a profile to the shown list (through the open dialog), 1
  // removes the selected one (after the question).
  void miAddWPrfClick(int32_t Tag);
  void CycleWheelProfile(int32_t Col, int32_t Row);
  void AssignWheelProfileToAll(int32_t Index);
  void puWheelProfilePopup();
  void chkRPrfEvolutionClick();
  void pcWPrfChange();
  // Tag 1 left, 2 right.
  void puLeftRailProfilesPopup(int32_t Tag);
  void AppendEvolutionEntry(int32_t Tag, int32_t Profile);
  void InsertEvolutionEntry(int32_t Tag, int32_t Profile);
  void miDeleteLPrfClick(int32_t Tag);
  void lvLeftRPrfEdited(int32_t Tag, int32_t Row, const std::string& Text);
  void FillEvolutionList(int32_t Tag);
  void sgDefectRadiiSetEditText(int32_t Row, const std::string& Text);
  // False (reported) when the cell of Row holds a text that is no number.
  bool sgDefectRadiiSelectCell(int32_t Row);
  void chkUseAlphaWClick();
  void chkPrifileThinOutClick();
  // Column 0 of the wheel grid 30 pixels, the others half of the rest.
  void TabSheet3Resize();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::vector<QLineEdit*> FileEdits() const;
  void RefreshFileHints();
  void UpdateCurveGroups();
  void UpdateCreepGroups();
  void RebuildTrackGraphics();
  void FillProfilePage();
  void FillDummyWagons();
  QLineEdit* NumberEdit(QWidget* Parent, const char* Name, int32_t Tag, bool Curve);
  // A file edit with its chooser (the trailing button): Kind 0 a track
  // irregularity (.way), 1 a rail profile (.rpf), 2 a force file (.frc).
  QLineEdit* FileEdit(QWidget* Parent, const char* Name, int32_t Tag, int32_t Kind);

 public:
  // The chooser of a file edit: the open dialog of its kind; the chosen file
  // becomes the edit's text, which loads it.
  void ChooseFile(QLineEdit* Edit);

 private:
  bool FFilling = false;
  // Null once a host has destroyed the docked panel.
  QPointer<QWidget> FPanel;
  std::vector<TModelBodyName> FBodyNames;
};

// The form's texts: x in the general format with P significant digits; x
// with D decimals and a blank between groups of three digits.
std::string RwGeneral(double x, int32_t P);
std::string RwGrouped(double x, int32_t D);
