// Program-wide railway state shared by profiles, irregularities and the
// vehicle, and the look-up of railway data files.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Set whenever a profile is (re)loaded: the profile contact tables no longer
// match the profiles.
extern bool ContactTablesOutdated;

// The railway configuration last read, and the data files it named that
// were found nowhere (key, file name as written), so that a run refused for
// want of those files names them.
extern std::string RailwayConfigFile;
extern std::vector<std::pair<std::string, std::string>> MissingRailwayFiles;

// Looks a railway data file up: a relative Name first in the current
// model's folder (a name with ".." is not looked for there); then Name
// itself when it exists; otherwise its file name in InstallRoot + "/" +
// SubFolder, then in the current model's folder. Empty when found nowhere
// (or Name is empty).
std::string FindRailwayFile(const std::string& Name, const std::string& SubFolder);

// A data file's name as a configuration file keeps it: a file inside the
// current model's folder relative to that folder ("cone.wpf",
// "prf/cone.wpf"), so that a copy of the model folder reads its own files;
// any other name as it stands.
std::string ModelRelativeName(const std::string& FileName);
