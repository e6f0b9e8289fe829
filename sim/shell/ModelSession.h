// The working state of a model in VxSimul: the identifiers (last.par), the
// initial state (last.xv) and the run configuration (last.icf) kept in the
// model folder. A model opened is brought back to it, a model left writes
// it. Both routines work without windows; the main window calls them when
// it opens and closes models.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Files named by the switches /P, /I, /C, /R and /E of a silent run,
// relative to the model folder unless absolute; an empty name means the
// last.* file (no finish conditions for Finish).
struct TSessionFiles {
  std::string Parameters;  // .par instead of last.par
  std::string Initial;     // .xv instead of last.xv
  std::string Config;      // .icf instead of last.icf
  std::string Railway;     // .rwc instead of last.rwc (railway models)
  std::string Finish;      // the finish conditions of the run
  // An unattended run: a file that is there but is not read whole (a bad
  // header, a statement in error) fails the restore, as one that cannot be
  // read at all does.
  bool Strict = false;
};

// What restoring needs from later parts of the program.
struct TSessionHooks {
  // Reads a railway configuration into the open railway model; false when
  // it cannot be read (reported).
  std::function<bool(const std::filesystem::path& File)> ReadRailwayConfig;
  // Writes the railway configuration of the open railway model; false when
  // it was not written (reported).
  std::function<bool(const std::filesystem::path& File)> SaveRailwayConfig;
  // Loads the finish conditions of a silent run; false when they cannot be
  // loaded (reported).
  std::function<bool(const std::filesystem::path& File)> LoadFinishConditions;
  // Takes back the finish conditions that LoadFinishConditions put in
  // force; called at the end of every batch run, also a failed one.
  std::function<void()> ReleaseFinishConditions;
};
extern TSessionHooks SessionHooks;

// Restores the working state of the open model from ModelFolder: the
// identifiers (the .par file), for a railway model its configuration (the
// .rwc file), the initial state (the .xv file), then the subsystems and
// every tree evaluated with them, then the run configuration
// (ReadSessionConfig). A railway model then gets a tolerance of at most
// 1e-6 and the Park method unless it uses park or gearnl. Last the finish
// conditions when Files names them. A missing file is skipped without a
// message. False when a file is there but cannot be read (logged with text
// 90421, its path and the reason; the state is left as far as it was read),
// with Files.Strict also when one is not read whole (a line of text 90494
// after its reader's message), and when Files names a railway configuration
// or finish conditions whose hook is not installed (one log line "not
// available").
bool RestoreSession(const std::filesystem::path& ModelFolder, const TSessionFiles& Files = {});

// Whether the working state last restored (its run configuration, railway
// configuration, identifiers and initial state) read whole; when not,
// the file that did not, and SaveModelSession writes nothing back over
// them (it says so once) until the model is restored again.
bool SessionReadWhole();
std::string SessionNotWholeFile();

// Writes the working state of the open model into ModelFolder: last.icf
// when SaveConfig is set, last.par when SaveIdentifiers is set, last.xv when
// SaveInitial is set, in this order, then a railway model's last.rwc when
// the option AutoSaveRWCfg is on; a flag that is off writes nothing. Each
// file replaces the old one whole or not at all; a file that cannot be
// written is reported with its path. The run configuration's comment names
// the model of ModelFolder. False when a file asked for was not written.
// The caller skips the call while a project window is open.
bool SaveModelSession(const std::filesystem::path& ModelFolder, bool SaveConfig,
                      bool SaveIdentifiers, bool SaveInitial);
// A railway model's last.rwc in ModelFolder when the option AutoSaveRWCfg
// is on; true when nothing was to be written.
bool SaveRailwaySession(const std::filesystem::path& ModelFolder);
