// The railway windows' sections of the run configuration file: the
// wheel-rail animation window ("with rwanimwindow;") and the contact-patch
// window ("with cntarea;"), written from the open windows and read back
// into them (opened through the main window's commands when closed).
#pragma once

#include <cstdint>

#include "elementbase/ReadUtil.h"

// Installs the readers and writers as the file's hooks; the main window's
// window hooks take the animation window's reader when they are installed
// afterwards.
void InstallRailwaySession();

// The section of the open wheel-rail animation window; nothing without one.
void WriteRwAnimWindowSection(TStrings& Lines);
// Reads the section into the wheel-rail animation window, opened first;
// without a window (no railway model) the section is passed over.
int32_t ReadRwAnimWindowSection(TReadUtilRec& Rec);
