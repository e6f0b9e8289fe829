/*
 * Saves the state of the two railway windows as configuration sections and restores it, opening a
 * closed window first. The animation window is written as text lines and read key by key; the
 * contact-patch window goes through a TContactAreaSection record instead. InstallRailwaySession
 * puts these functions into the session hooks and must run before the hooks are used. Positions
 * and sizes are those of the frame SessionFrame returns, for reading as for writing.
 */
#include "railway/ui/RailwaySession.h"

#include <QApplication>
#include <cmath>
#include <cstdio>

#include "foundation/Globals.h"
#include "railway/ui/ContactAreaForm.h"
#include "railway/ui/RWAnWindow.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/ui/SessionWindows.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace {

// Fifteen significant digits keep a decimal such as 0.1 as "0.1" instead of showing its binary
// remainder.
std::string G15(double X) {
  char Buf[48];
  std::snprintf(Buf, sizeof Buf, "%.15G", X);
  return Buf;
}

bool IsTrueText(const std::string& V) { return LowerText(TrimText(V)) == "true"; }

// The wheel-rail animation window, opened through the main window's command
// (a bare window when no main window installed it).
TRWAnWindow* OpenWheelRailWindow() {
  // The global is read again at the end, so the result is still null when the command opened no
  // window.
  if (WheelRailWindow == nullptr) {
    if (SimulationCommandHooks.ContactAnimation)
      SimulationCommandHooks.ContactAnimation();
    else {
      auto* W = new TRWAnWindow();
      W->show();
    }
    // A new window sets up its view as it is first shown: before the keys.
    QApplication::processEvents();
  }
  return WheelRailWindow;
}

// The list holds one section while the window is open and none otherwise; checked wheels are
// stored by their row numbers.
std::vector<TContactAreaSection> ContactAreaSections() {
  std::vector<TContactAreaSection> Out;
  TContactAreaForm* W = ContactAreaWindow;
  if (W == nullptr) return Out;
  const QWidget* F = SessionFrame(W);
  TContactAreaSection C;
  C.Left = F->x();
  C.Top = F->y();
  C.Width = F->width();
  C.Height = F->height();
  for (int32_t I = 0; I < W->clbRWheels->count(); ++I)
    if (W->clbRWheels->item(I)->checkState() == Qt::Checked) C.TurnedOn.push_back(I);
  C.GeoScale = W->seGeoScale->value();
  C.FrcScale = W->seFrcScale->value();
  C.ContArea = W->cbContArea->isChecked();
  C.CreepForce = W->cbCreepForce->isChecked();
  C.Mueller = W->cbMueller->isChecked();
  Out.push_back(C);
  return Out;
}

void ApplyContactAreaSection(const TContactAreaSection& C) {
  if (ContactAreaWindow == nullptr) {
    if (SimulationCommandHooks.ContactArea)
      SimulationCommandHooks.ContactArea();
    else {
      bool Created = false;
      OpenContactAreaWindow(Created)->show();
    }
  }
  // The pointer is fetched only after the opening attempt, which may have failed to produce a
  // window.
  TContactAreaForm* W = ContactAreaWindow;
  if (W == nullptr) return;
  QWidget* F = SessionFrame(W);
  F->move(C.Left, C.Top);
  F->resize(C.Width, C.Height);
  for (int32_t I = 0; I < W->clbRWheels->count(); ++I) {
    // Rows that are not in the list are cleared and stored numbers beyond the present rows are
    // ignored: with {0, 2, 7} and three rows, the first and third are checked and the second is
    // not.
    const bool On = std::find(C.TurnedOn.begin(), C.TurnedOn.end(), I) != C.TurnedOn.end();
    W->clbRWheels->item(I)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
  }
  W->seGeoScale->setValue(C.GeoScale);
  // This control takes whole numbers, and halves round away from zero: 2.5 becomes 3.
  W->seFrcScale->setValue(int(std::lround(C.FrcScale)));
  W->cbContArea->setChecked(C.ContArea);
  W->cbCreepForce->setChecked(C.CreepForce);
  W->cbMueller->setChecked(C.Mueller);
  // Setting a check box from code emits no clicked signal, so the handler is called by hand once
  // all values are in place.
  W->cbContAreaClick();
  W->MainPanelResize();
}

}  // namespace

void WriteRwAnimWindowSection(TStrings& L) {
  const TRWAnWindow* W = WheelRailWindow;
  if (W == nullptr) return;
  L.push_back("with rwanimwindow;");
  // The switches are written just when they are on, and the location just for item 0, so a missing
  // line stands for the other state.
  if (W->chkAnimation->isChecked()) L.push_back("  animfrc=true;");
  if (W->chkN1->isChecked()) L.push_back("  animn1=true;");
  if (W->rgPosition->ItemIndex() == 0) L.push_back("  location=horiz;");
  L.push_back("  frcscale =" + G15(W->ForceScale) + ";");
  WriteSessionPlace(*W, L);
  L.push_back("  bgcolor=" + std::to_string(int32_t(W->BackColor)) + ";");
  WriteSessionView(*W, L);
}

int32_t ReadRwAnimWindowSection(TReadUtilRec& Rec) {
  TRWAnWindow* W = OpenWheelRailWindow();
  if (W == nullptr) return PassOverSessionSection(Rec);
  QWidget* F = SessionFrame(W);
  // Width and height start from the present size and are applied together after the keys, so a
  // section that gives one of them keeps the other.
  int32_t Width = F->width(), Height = F->height();
  // Updates stay held until the new size is applied; the matching EndUpdate below must be reached,
  // so do not return in between.
  W->BeginUpdate();
  bool N1 = false;
  const int32_t Code =
      ReadSessionKeys(Rec, [&](const std::string& Key, const std::string& V, int32_t& Err) {
        // The shared view keys are tried first. Returning true means the key is known, even if its
        // value was bad, which Err reports; false means it is unknown.
        if (ReadSessionViewKey(*W, Key, V, Err)) return true;
        if (Key == "left")
          F->move(FromStoredPixels(ReadInt(V, Err), ScreenScaleX), F->y());
        else if (Key == "top")
          F->move(F->x(), FromStoredPixels(ReadInt(V, Err), ScreenScaleY));
        else if (Key == "width")
          Width = FromStoredPixels(ReadInt(V, Err), ScreenScaleX);
        else if (Key == "height")
          Height = FromStoredPixels(ReadInt(V, Err), ScreenScaleY);
        else if (Key == "animfrc") {
          W->chkAnimation->setChecked(IsTrueText(V));
          W->chkAnimationClick();
        } else if (Key == "animn1") {
          N1 = IsTrueText(V);
          W->chkN1->setChecked(N1);
          W->chkN1Click();
        } else if (Key == "location") {
          W->rgPosition->SetItemIndex(LowerText(TrimText(V)) == "horiz" ? 0 : 1);
          W->rgPositionClick();
        } else if (Key == "frcscale") {
          const double X = ReadFloat(V, Err);
          // An unreadable number leaves the present scale alone. Otherwise the sign is dropped and
          // the scale is at least 1: -20 gives 20, and 0.3 gives 1.
          if (Err != 0) return true;
          // The edit shows one decimal: the scale keeps every digit read.
          W->ForceScale = std::max(std::fabs(X), 1.0);
          // With its signals blocked, the edit cannot pass its rounded value back into ForceScale.
          const QSignalBlocker Block(W->seScale);
          // The keys scale and glgraphics are accepted but have no effect here.
          W->seScale->setValue(W->ForceScale);
        } else if (Key != "scale" && Key != "glgraphics")
          return false;
        return true;
      });
  // N1 is written only when checked, and checking the force animation
  // checks it too: a section without animn1 leaves it unchecked.
  if (Code != 0) W->chkN1->setChecked(N1);
  F->resize(Width, Height);
  QApplication::processEvents();
  W->EndUpdate();
  W->FormPaint();
  return Code;
}

void InstallRailwaySession() {
  RailwaySessionHooks.ReadRwAnimWindow = ReadRwAnimWindowSection;
  RailwaySessionHooks.WriteRwAnimWindow = WriteRwAnimWindowSection;
  RailwaySessionHooks.CloseRwAnimWindow = [] {
    if (WheelRailWindow != nullptr) delete SessionFrame(WheelRailWindow);
  };
  SessionConfigHooks.GetContactAreas = ContactAreaSections;
  SessionConfigHooks.ApplyContactArea = ApplyContactAreaSection;
}
