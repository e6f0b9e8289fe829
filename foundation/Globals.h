// Program-wide globals shared by both programs, the number-separator check of
// the start-up and a few small routines for time and text.
//
// The globals are filled when the program is loaded (before main) and are
// meant to be read from main on, not from other static initializers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/OwningLists.h"

// Folder of the running program file (the folder of /proc/self/exe).
std::filesystem::path ProgramFolder();

// Root of the installation: the parent of the program's folder, without a
// trailing separator; the programs live in its bin folder. The environment
// variable VX_INSTALL_ROOT, when set and not empty, takes its place (tests
// run programs and libraries from the build tree that way).
extern std::string InstallRoot;
// The installation root for a program file: the parent of its folder.
std::string InstallRootOfProgram(const std::filesystem::path& ProgramFile);
// The folder that contains the current model's folder.
extern std::string ModelsFolder;
// The name of the current model (its folder's name); the model folder is
// ModelsFolder + "/" + CurrentModelName.
extern std::string CurrentModelName;
// The folder last chosen in an open dialog for the current model; empty
// when none.
extern std::string DialogFolder;
// Screen width / 1024 and height / 768: stored window placements refer to a
// 1024 x 768 screen. 1 until the GUI start-up sets the screen size.
extern double ScreenScaleX;
extern double ScreenScaleY;
// The open animation and graph windows; the windows add and remove
// themselves, the lists do not own them.
extern TList1 AnimationWindows;
extern TList1 GraphWindows;
// Folders searched for external sub-models.
extern std::vector<std::string> LibraryFolders;
// Extra folders for the compiler's search path when VxInput builds a model
// library.
extern std::vector<std::string> SearchFolders;
// Which program runs: 1 VxInput, 2 VxSimul, 0 neither (tests).
extern uint8_t ProgramKind;
// Version number of the last model description read (30 when the file gives
// none), or of the last model library loaded.
extern int32_t ModelFileVersion;

// Options of one equation synthesis run; the dialog and the batch run fill
// the one program-wide instance, the synthesis driver only reads it.
class TSyntParam {
 public:
  bool RewriteControlFile = false;
  // 0 direct, 1 separate bodies, 2 composite bodies, 3 the fourth method.
  int32_t Method = 0;
  // Language of the generated source: 0 Pascal, 1 C++.
  uint8_t OutputLanguage = 0;
  std::string ModelName;
  // The folder that holds the model folder.
  std::string ModelParentDir;
};
extern TSyntParam SyntParam;
// Name and parent folder of the model being synthesised or built; the
// synthesis and the build set them, the source writers read them.
extern std::string ModelName;
extern std::string ModelParentDir;

// Sets the scale factors from the screen size in pixels.
void SetScreenScale(int32_t ScreenWidth, int32_t ScreenHeight);

// Number separators. Every number the system writes or reads uses "." and no
// grouping; our own conversions do not depend on the locale. The check makes
// the C library's numeric conversions of this process (strtod, printf) agree
// as well, since a GUI application object takes the user's locale.

// True when the decimal point of the process's numeric locale is "." and its
// thousands separator is a blank or none. Saves the locale for the restore.
bool DecimalSeparatorsOk();
// Switches the numeric locale of this process to the C locale ("." and no
// grouping); the user's own settings are not touched. True on success.
bool SetDecimalSeparators();
// The start-up check: passes at once when the separators are right, else
// sets them without asking (nothing outside this process changes).
bool EnsureDecimalSettings();
// Puts back the numeric locale found by the check when it was changed.
void RestoreDecimalSeparators();

// Milliseconds since system start.
uint32_t TickCount();
// The current time of day.
void DecodeNow(uint16_t& H, uint16_t& M, uint16_t& S, uint16_t& MS);
// The current time of day in seconds: H * 3600 + M * 60 + S + MS / 1000.
double SecondsOfDay();
// The largest integer <= x (saturated to the 32-bit range; NaN gives the
// smallest integer).
int32_t IntFloor(long double x);
// s without one leading and one trailing double quote; a text shorter than
// three characters comes back unchanged.
std::string UnquoteStr(const std::string& s);
// The trimmed text as a decimal number with "." as separator; an empty text
// or one that is not a number gives 0.
long double TrimStrToFloat(const std::string& s);
