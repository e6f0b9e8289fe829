// Functionals of a sampled variable (its minimum, maximum, ...), each a
// routine exported by a plug-in library of the installation's plugins
// folder and called by name: by the rest of the program, and by model
// libraries through their services table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modellib/VxLibIface.h"

class TDynLib;
class TCustomVariable;

// A plug-in routine: N abscissa values X and ordinates Y; Result holds 0.0
// on entry and receives the value; Status receives non-zero when Result is
// valid and 0 when the functional cannot be computed for these samples.
using TFunctionalProc = void (*)(const double* X, const double* Y, int32_t N, double* Result,
                                 uint8_t* Status);

// Longest name and library path kept.
constexpr size_t FunctionalTextLimit = 255;

struct TFunctionalRec {
  std::string Name;
  TFunctionalProc Proc = nullptr;
  std::string DllName;  // full path of the library
};

// The registered functionals in registration order and the libraries they
// came from, in load order. Names compare without regard to the case of A-Z.
class TFunctionalList {
 public:
  TFunctionalList();
  virtual ~TFunctionalList();
  TFunctionalList(const TFunctionalList&) = delete;
  TFunctionalList& operator=(const TFunctionalList&) = delete;

  // Every *.so of Folder, in name order. A missing folder: nothing.
  void LoadFromFolder(const std::string& Folder);
  // One library: every routine it exports under a plain C name (not a
  // mangled C++ name, not one reserved to the compiler) becomes a
  // functional. A file that does not load is skipped with the loader's
  // reason logged; a library without such exports is not kept.
  void LoadPlugin(const std::string& Path);
  // Index of the new functional, or -1 when the name is taken (then the
  // error box of text 66 names the library holding it).
  int32_t Add(const std::string& Name, TFunctionalProc Proc, const std::string& DllPath);
  int32_t IndexOf(const std::string& Name) const;
  int32_t Count() const { return int32_t(FRecords.size()); }
  const std::string& Names(int32_t i) const { return FRecords.at(size_t(i))->Name; }
  TFunctionalProc Procs(int32_t i) const { return FRecords.at(size_t(i))->Proc; }
  const std::string& DllNames(int32_t i) const { return FRecords.at(size_t(i))->DllName; }
  // Loaded libraries, in load order.
  size_t ModuleCount() const { return FModules.size(); }

 private:
  std::vector<std::unique_ptr<TFunctionalRec>> FRecords;
  std::vector<std::unique_ptr<TDynLib>> FModules;
};

// The program's list: created on first use, destroyed at program end.
TFunctionalList& FunctionalList();

// Creates List when null, clears it and adds every functional's name.
void GetFunctionalNames(std::unique_ptr<std::vector<std::string>>& List);
void GetFunctionalNames(std::vector<std::string>& List);

// Value of functional Name on the samples X, Y. 0.0 without a call when Name
// is empty or unknown, X is empty or the lengths differ; the status byte is
// then left as it was. The call is guarded: an exception of the plug-in is
// logged and gives 0.0 with status 0, and the floating-point control
// settings are put back after it.
double CallFunctional(const std::string& Name, const std::vector<float>& X,
                      const std::vector<float>& Y, uint8_t* Status);
// The same on the abscissa and values of a variable (none: 0.0, no call).
double CallFunctionalOnVariable(const std::string& Name, const TCustomVariable* Variable,
                                uint8_t* Status);

// Services-table slot 53: *Result := the functional's value, *Status := its
// status byte (0 when nothing was called, N <= 0 included).
extern "C" void FunctionalServiceCallback(const char* Name, const float* X, const float* Y,
                                          integer N, real_* Result, integer* Status);

// Puts FunctionalServiceCallback into slot 53 of the services table. VxSimul's
// main calls it at start.
void InstallFunctionalServices();
// The plug-ins of the installation (InstallRoot/plugins), loaded once.
void LoadInstalledFunctionals();
