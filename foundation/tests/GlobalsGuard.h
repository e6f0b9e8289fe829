// Saves the program-wide globals of the foundation when a test starts and
// puts them back when it ends, so that a test that sets the current model,
// the folders or the screen scale leaves the next test the start values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Globals.h"

class TGlobalsGuard {
 public:
  TGlobalsGuard()
      : FInstallRoot(InstallRoot),
        FModelsFolder(ModelsFolder),
        FCurrentModelName(CurrentModelName),
        FDialogFolder(DialogFolder),
        FScreenScaleX(ScreenScaleX),
        FScreenScaleY(ScreenScaleY),
        FLibraryFolders(LibraryFolders),
        FSearchFolders(SearchFolders),
        FProgramKind(ProgramKind),
        FModelFileVersion(ModelFileVersion),
        FSyntParam(SyntParam) {}
  ~TGlobalsGuard() {
    InstallRoot = FInstallRoot;
    ModelsFolder = FModelsFolder;
    CurrentModelName = FCurrentModelName;
    DialogFolder = FDialogFolder;
    ScreenScaleX = FScreenScaleX;
    ScreenScaleY = FScreenScaleY;
    LibraryFolders = FLibraryFolders;
    SearchFolders = FSearchFolders;
    ProgramKind = FProgramKind;
    ModelFileVersion = FModelFileVersion;
    SyntParam = FSyntParam;
  }
  TGlobalsGuard(const TGlobalsGuard&) = delete;
  TGlobalsGuard& operator=(const TGlobalsGuard&) = delete;

 private:
  std::string FInstallRoot, FModelsFolder, FCurrentModelName, FDialogFolder;
  double FScreenScaleX, FScreenScaleY;
  std::vector<std::string> FLibraryFolders, FSearchFolders;
  uint8_t FProgramKind;
  int32_t FModelFileVersion;
  TSyntParam FSyntParam;
};

// A test fixture that restores the globals after each test.
class GlobalsRestoringTest : public ::testing::Test {
 private:
  TGlobalsGuard FGuard;
};
