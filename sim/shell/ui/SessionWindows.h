// The window sections of the run configuration file: the graph windows of
// variables ("with graphwindow; ") and the simulation animation windows
// ("with animwindow;") with their curves and vectors, each a "with
// grwindowvar;" block followed by the variable's "with grvar;" block. The
// main window installs the readers and writers as the file's section hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "elementbase/ReadUtil.h"

class QWidget;
class TAnimationWindow;
class TIntTrajectoryWindow;
class TSimulationForm;
class TVXVarGraphs;

// The railway animation window's section: reader and writer belong to the
// railway windows; while the reader is not installed the section is passed
// over like any window section without its code.
struct TRailwaySessionHooks {
  std::function<int32_t(TReadUtilRec&)> ReadRwAnimWindow;
  std::function<void(TStrings&)> WriteRwAnimWindow;
  // Frees the railway animation window with the other animation windows
  // before a file is read.
  std::function<void()> CloseRwAnimWindow;
};
extern TRailwaySessionHooks RailwaySessionHooks;

// The section text of one window (the "with" line included).
void WriteSessionGraphWindow(const TVXVarGraphs& Window, TStrings& Lines);
void WriteSessionAnimWindow(const TIntTrajectoryWindow& Window, TStrings& Lines);

// Readers, called after the section's "with" statement: each makes its
// window through Form and returns the block code of the "with" statement
// that ends the section, 0 after an error (shown, reading ends; the window
// stays as far as it was built, unlocked and visible).
int32_t ReadSessionGraphWindow(TReadUtilRec& Rec, TSimulationForm& Form);
// One curve block after its "with grwindowvar;": the curve is added to
// Window unless the variable check drops its variable.
int32_t ReadSessionGraphCurve(TReadUtilRec& Rec, TSimulationForm& Form, TVXVarGraphs& Window);
// Without an open model no window is made and the section is passed over.
int32_t ReadSessionAnimWindow(TReadUtilRec& Rec, TSimulationForm& Form);
int32_t ReadSessionTrajectory(TReadUtilRec& Rec, TSimulationForm& Form,
                              TIntTrajectoryWindow& Window);
int32_t ReadSessionRWAnimWindow(TReadUtilRec& Rec);

// Pieces shared with the sections of other windows. The frame that carries
// a window's place: its MDI sub-window, else the window itself.
QWidget* SessionFrame(QWidget* Window);
// "left=..; top=..;" and "width=..; height=..;" of the window's frame.
void WriteSessionPlace(const QWidget& Window, TStrings& Lines);
// The view's rotation rows a11..a33, the orthographic line and the target.
void WriteSessionView(const TAnimationWindow& Window, TStrings& Lines);
// The key=value statements of a section up to its next "with" statement,
// each handed to OnKey (false: unknown key; Err set: bad value). The block
// code of that "with" statement, 0 after an error (shown).
int32_t ReadSessionKeys(TReadUtilRec& Rec,
                        const std::function<bool(const std::string& Key, const std::string& Value,
                                                 int32_t& Err)>& OnKey);
// The view keys a11..a33, tpx..tpz, perspective (and its old spelling),
// clipleft and bgcolor of an animation window: false for any other key.
bool ReadSessionViewKey(TAnimationWindow& Window, const std::string& Key, const std::string& Value,
                        int32_t& Err);
// Passes a section's statements over up to the next section.
int32_t PassOverSessionSection(TReadUtilRec& Rec);

// Installs the window hooks of the run configuration (CloseWindows, the
// readers and the writers) for Form; UninstallSessionWindows clears them.
void InstallSessionWindows(TSimulationForm& Form);
void UninstallSessionWindows();
