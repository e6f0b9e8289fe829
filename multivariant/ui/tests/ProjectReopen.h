// A project reopened as a user reopens it: its folder on the main window's
// recent list of projects, the list's first entry chosen.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <filesystem>

#include "multivariant/ui/ProjectWindow.h"
#include "sim/shell/ui/SimulationForm.h"

// The project window that the entry of Folder, put first on F's recent
// list, opens (null when none opens).
inline QPointer<TFormMVC> ReopenFromTheRecentList(TSimulationForm& F,
                                                  const std::filesystem::path& Folder) {
  F.MRUManagerMvc.Add(Folder.string());
  F.RebuildProjectMenus();
  EXPECT_FALSE(F.miMVCReopen->actions().isEmpty());
  if (F.miMVCReopen->actions().isEmpty()) return nullptr;
  F.miMVCReopen->actions().front()->trigger();
  return OpenProjectWindow();
}
