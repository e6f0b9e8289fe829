// The run configuration file (.icf): the state of the user's work with one
// model apart from the model itself. Line 1 is the tag "icf", line 2 a
// comment with the model's name, then the sections "with integr;", "with
// solvers;", "with ctrlpanel;", the graph and animation windows, "with
// forces;", "with cntarea;" and last "with end;"; lines end in CR LF.
//
// The sections of windows belong to the window code: it installs the hooks
// of SessionConfigHooks. A window section whose hook is not installed is
// passed over, with its inner blocks, up to the next section with one log
// line. In a batch
// run (BatchFlag) the reader takes "integr", "solvers" and "forces" and
// passes over every window section without a word.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"

// Set by the switch /B for the time of an unattended run.
extern bool BatchFlag;

// The identifier file (.par) last used by the simulation inspector: the
// "lastparfile" line, written only into a file named last.icf.
extern std::string LastParFile;

// The control panel's section, positions in pixels of this screen.
struct TControlPanelSection {
  std::string FileName;  // the .cp file without its folder
  int32_t Left = 0;
  int32_t Top = 0;
};

// One contact-patch window's section, positions in pixels of this screen.
struct TContactAreaSection {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<int32_t> TurnedOn;  // indices (from 0) of the checked wheels
  double GeoScale = 0;
  double FrcScale = 0;
  bool ContArea = false;
  bool CreepForce = false;
  bool Mueller = false;
};

// What the windows of the program add to the file. Each hook may be empty.
struct TSessionConfigHooks {
  // Closes every graph window and frees every animation window; called
  // before a file is read.
  std::function<void()> CloseWindows;
  // Readers of the window sections, called with the scanner after the
  // section's "with" statement: the block code of the "with" statement that
  // ended the section, 0 after an error (reported, Rec.ErrorFlag set;
  // reading ends).
  std::function<int32_t(TReadUtilRec&)> ReadGraphWindow;
  std::function<int32_t(TReadUtilRec&)> ReadAnimWindow;
  std::function<int32_t(TReadUtilRec&)> ReadRwAnimWindow;
  // Writers: append the complete sections ("with ..." lines included) of
  // every graph window, then of every animation window, in list order.
  std::function<void(TStrings&)> WriteGraphWindows;
  std::function<void(TStrings&)> WriteAnimWindows;
  // The loaded control panel whose player window exists: true and Section
  // filled; false when there is none.
  std::function<bool(TControlPanelSection& Section)> GetControlPanel;
  // Loads the panel file of the model folder, places and shows its player.
  std::function<void(const TControlPanelSection&)> ApplyControlPanel;
  // The contact-patch windows, one entry each.
  std::function<std::vector<TContactAreaSection>()> GetContactAreas;
  // Creates (when needed), shows and sets the single contact-patch window.
  std::function<void(const TContactAreaSection&)> ApplyContactArea;
};
extern TSessionConfigHooks SessionConfigHooks;

// Writes the run configuration of the open model into FileName: written to
// a temporary file of the same folder and renamed into place. A failure is
// reported with the path (48 when the file cannot be created, 47 when it
// cannot be written) and leaves the old file as it was; false then.
bool WriteSessionConfig(const std::filesystem::path& FileName);
// Writes last.icf into the folder of the open model (ModelsFolder /
// CurrentModelName): its full path, empty when nothing was written.
std::filesystem::path SaveSessionConfig();
// The text WriteSessionConfig writes into FileName (the name decides the
// "lastparfile" line).
std::string SessionConfigText(const std::filesystem::path& FileName);

// Reads a run configuration file (full path): line 1 is dropped unread, the
// open windows are closed, then the sections are read in file order; every
// value takes effect as it is read. A missing or empty file changes nothing
// (true). An unknown key, a bad number or a section without a reader shows
// one error (text 347 and the statement; logged in batch) and ends the
// reading with everything read before kept; a statement without "=" ends it
// silently. False when the reading ended early or the file could not be
// loaded.
bool ReadSessionConfig(const std::filesystem::path& FileName);

// The section readers: called with the scanner after the section's "with"
// statement, they read up to the next "with" statement and return its block
// code, or 0 when the reading ends (an error, reported unless a statement
// without "=" ended it).
int32_t ReadSessionIntegr(TReadUtilRec& Rec);
// A window section for a reader that takes only some of its keys: the
// key=value statements up to the section's first inner block or the next
// section, each handed to OnKey (false: the reading ends with the error
// shown), then the section's inner blocks passed over. The block code of
// the next section, 0 when the reading ends.
int32_t ReadSessionWindowKeys(
    TReadUtilRec& Rec,
    const std::function<bool(const std::string& Key, const std::string& Value)>& OnKey);
int32_t ReadSessionSolvers(TReadUtilRec& Rec);
int32_t ReadSessionControlPanel(TReadUtilRec& Rec);
int32_t ReadSessionForces(TReadUtilRec& Rec);
int32_t ReadSessionContactArea(TReadUtilRec& Rec);

// Number forms of the file: E23 (" 1.00000000000000E+0001", 15 significant
// digits); E12 and G15 are those of the integration settings.
std::string FormatE23(double X);
// A stored screen position or size from pixels and back (Factor is
// ScreenScaleX or ScreenScaleY): rounded to the nearest integer.
int32_t ToStoredPixels(int32_t Pixels, double Factor);
int32_t FromStoredPixels(int32_t Stored, double Factor);
