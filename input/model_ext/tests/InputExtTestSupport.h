// Shared fixture of the settings tests: a registry store, a language table
// and an installation root of their own.
#pragma once

#include "foundation/Globals.h"
#include "foundation/tests/RegistryTestFixture.h"

// The registry fixture with the two folder lists of the options emptied.
class TSettingsTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    LibraryFolders.clear();
    SearchFolders.clear();
  }
  void TearDown() override {
    TRegistryTestFixture::TearDown();
    LibraryFolders.clear();
    SearchFolders.clear();
  }
  static TRegistryStore& Store() { return TRegistryStore::Default(); }
};
