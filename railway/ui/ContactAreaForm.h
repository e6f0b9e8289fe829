// The contact-patch window: for every wheel of the railway vehicle and both
// of its sides, the contact ellipse, the patch's elements in adhesion
// (silver) and slip (white) with their tangential stresses, and the total
// creep force, redrawn after every output step of a run.
#pragma once

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct TContactPatch;

// What a picture shows.
namespace PatchShow {
constexpr uint8_t Patches = 1, Breakdown = 2;
}

// Draws one side's patch into Bitmap (white first): the wheel caption, the
// elements and their stresses (Breakdown), the ellipse (Patches) and the
// total force, only while a run or playback is in progress. GeoScale in
// pixels per metre, ForceScale in pixels per newton.
void DrawContactPatch(QImage& Bitmap, const TContactPatch& P, int32_t Wheel, uint8_t ShowFlags,
                      double ForceScale, double GeoScale);

class TContactAreaForm;

// A picture of one wheel side; Tag = wheel index * 256 + side.
class TPatchBox : public QWidget {
 public:
  TPatchBox(TContactAreaForm* Form, int32_t Tag, QWidget* Parent);
  int32_t Tag;
  QImage Bitmap;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TContactAreaForm* FForm;
};

class TContactAreaForm : public QWidget {
 public:
  explicit TContactAreaForm(QWidget* Parent = nullptr);
  ~TContactAreaForm() override;

  QWidget* MainPanel;
  QListWidget* clbRWheels;
  QDoubleSpinBox* seGeoScale;
  QSpinBox* seFrcScale;
  QCheckBox *cbContArea, *cbCreepForce, *cbMueller;
  QPushButton* ExitButton;

  struct TRow {
    QWidget* Panel;
    QWidget *RightPanel, *LeftPanel;
    TPatchBox *Side1, *Side2;
  };
  int32_t WheelCount = 0;
  std::vector<TRow> Rows;
  int32_t RowHeight = 0, HalfWidth = 0;
  double GeoScale = 0, ForceScale = 0;
  uint8_t ShowFlags = PatchShow::Patches | PatchShow::Breakdown;
  // Called when the window closes (the main window's list forgets it).
  std::function<void(QWidget*)> CloseCallback;

  void FormCreate();
  void MainPanelResize();
  void clbRWheelsClick(int32_t Item);
  void cbContAreaClick();
  void ExitButtonClick() { close(); }
  // Redraws both pictures of every checked wheel.
  void RedrawPatches();
  void DrawPatchBox(TPatchBox* Box);

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  int32_t FObserver = -1;
};

// The open window, null while none is open.
extern TContactAreaForm* ContactAreaWindow;
// Brings the open window to the front or makes a new one (not shown).
TContactAreaForm* OpenContactAreaWindow(bool& Created);
