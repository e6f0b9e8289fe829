// The program options of VxSimul that outlive a run of the program: what is
// saved when a model is left, the last folders of the project kinds, the
// folder for temporary files, the number format of exported values, the
// export settings, the defaults of new graph windows and the places of the
// main window's seven tool bars. Kept in the registry store as text
// (integers in decimal, booleans "0" and "1").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Text.h"
#include "sim/binding/SimElements.h"

class TBasicElement;

// The product key of the current user.
extern const char* const SimulatorProductKey;  // "\Software\Tarnex Software\VX\3.0"

// Number formats of exported values.

// The place of one tool bar of the main window: shown or not, and its
// position in pixels in the main window's tool bar area.
struct TToolBarPlace {
  bool Visible = true;
  int32_t Left = 0;
  int32_t Top = 0;
  bool operator==(const TToolBarPlace&) const = default;
};
constexpr int32_t SimulatorToolBarCount = 7;
using TToolBarPlaces = std::array<TToolBarPlace, SimulatorToolBarCount>;

// The six graph-window settings that new graph windows take as defaults.
struct TGraphSettings {
  int32_t AxesWidth = 2;
  int32_t FrameWidth = 2;
  bool Grid = true;
  bool AdditionalGrid = true;
  bool GridStyleSolid = false;
  int32_t FontSize = 7;
};

class TSimulatorOptions {
 public:
  // Create: the defaults, the key, and the five folder values read from the
  // product key (a folder that no longer exists keeps its default).
  explicit TSimulatorOptions(const std::string& AKey);

  std::string Key;
  bool AutoOpenLastObject = false;
  bool AutoSaveDesktop = true;
  bool AutoSaveInitial = true;
  bool AutoSaveIdentifiers = true;
  bool AutoSaveRWCfg = true;
  bool AutoDeleteVars = false;
  std::string LastObjectPathes;
  std::string LastMVCPathes;
  std::string LastOptPathes;
  std::string LastApproxPathes;
  std::string TemporaryPathes;
  std::string CommentPrefix;
  int32_t ExportFloatFormat = effGeneral;
  int32_t Precision = 0;
  int32_t Digits = 0;
  bool xlsTitle = false;
  bool xlsLegend = true;
  bool xlsName = true;
  bool xlsComment = false;
  bool xlsDeleteSeries = true;
  std::string xlsTemplateFile;
  bool DropDownGraph = true;
  int32_t gwAxesWidth = 2;
  int32_t gwFrameWidth = 2;
  int32_t gwGraphsWidth = 1;
  int32_t gwSelectedWidth = 2;
  bool gwGrid = true;
  bool gwAdditionalGrid = true;
  bool gwGridStyleSolid = false;
  int32_t gwFontSize = 7;
  uint32_t gwBackColor = 0xFFFFFF;  // RGB with red in the low byte
  uint32_t gwFontColor = 0xFF0000;
  int32_t esExportMode = 0;
  bool esAddComments = true;
  bool esAutoDigitFormat = true;
  std::string esSeparator = "\t";
  int32_t esFormat = 0;
  int32_t esPrecision = 8;
  int32_t esDigits = 4;
  bool ZDown = false;

  bool operator==(const TSimulatorOptions&) const = default;

  // Reads every value, each with the current field as default; a folder that
  // no longer exists takes its default. Then the four statistics filter
  // defaults.
  void Load();
  // Writes every value to the instance's key.
  void Save() const;
  // Copies every field except the key and the table-export values.
  void Assign(const TSimulatorOptions& Source);
  // Reads the places of the seven tool bars, each value with the current one
  // as default (ToolBars\ToolBar1 … ToolBar7 below the key).
  void LoadToolBars(TToolBarPlaces& Places) const;
  void SaveToolBars(const TToolBarPlaces& Places) const;
  // Takes the graph defaults of a graph window, then saves.
  void TakeGraphSettings(const TGraphSettings& Source);
  // Value in the export number format with its precision and digits.
  std::string FormatNumber(double Value) const;

  // The default folders: the installation folder, and the system's folder
  // for temporary files.
  static std::string DefaultFolder();
  static std::string DefaultTemporaryFolder();
};

// The program-wide defaults of the frequency filter of statistics graphs,
// read by Load from the product key's sub-key "Statistics".
extern int32_t StatFilterType;
extern int32_t StatPassType;
extern double StatLowFreq;
extern double StatHighFreq;

// The program-wide options: created and loaded at program start
// (CreateProgramOptions), saved at its end.
TSimulatorOptions& SimulatorOptions();
void CreateProgramOptions();

// Settings of other targets that follow the program options (the automatic
// deletion of variables, the direction of the Z axis, …): the hook is called
// after the program-wide options were loaded and after they were changed by
// the options dialog.
using TProgramOptionsHook = std::function<void(const TSimulatorOptions&)>;
void SetProgramOptionsHook(TProgramOptionsHook Hook);
// Calls the hook with the program-wide options.
void ApplyProgramOptions();

// The current global position of a point fixed in a model body (LocalPoint
// in body axes): the simulation body of that model body, its position plus
// its rotation applied to the point. False when no simulation body belongs
// to Body (Result unchanged). Extra is not used.
bool SimulatedBodyPointPosition(const TBasicElement* Body, const TVec3& LocalPoint, void* Extra,
                                TVec3& Result);
