// Program-wide railway settings read by the profiles and irregularities.
#pragma once

#include <string>

// Set whenever a profile is (re)loaded: the profile contact tables no longer
// match the profiles.
extern bool ContactTablesOutdated;
// Thinning of measured profiles: when on, a profile curve of more than 300
// nodes keeps only nodes at least ProfileStep millimetres apart.
extern bool ProfileThinOut;
extern double ProfileStep;

// Looks a railway data file up: Name itself when it exists; otherwise its
// file name in InstallRoot + "/" + SubFolder, then in the current model's
// folder. Empty when found nowhere (or Name is empty).
std::string FindRailwayFile(const std::string& Name, const std::string& SubFolder);
