// Program-wide railway state shared by profiles, irregularities and the
// vehicle, and the look-up of railway data files.
#pragma once

#include <string>

// Set whenever a profile is (re)loaded: the profile contact tables no longer
// match the profiles.
extern bool ContactTablesOutdated;

// Looks a railway data file up: Name itself when it exists; otherwise its
// file name in InstallRoot + "/" + SubFolder, then in the current model's
// folder. Empty when found nowhere (or Name is empty).
std::string FindRailwayFile(const std::string& Name, const std::string& SubFolder);
