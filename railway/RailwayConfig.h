// The railway configuration file (.rwc): track, contact, profile, curve and
// dummy-wagon sections read into the track, the vehicle and the module
// settings of the open railway model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads File; 0 when it was read to its end (or does not exist), else the
// reader code of the first error (1 a malformed number, 3 an unknown key, 4
// an unknown section, 13 an unreadable friction curve), shown with the
// statement. What was read before an error stays applied.
int32_t ReadRailwayConfig(const std::string& File);

// Writes the configuration of the open railway model to File through a
// temporary file in the same folder, renamed at the end: 0; 11 when the
// file cannot be created; 47 (the path logged) when writing fails. On a
// failure the old file stays as it was.
int32_t WriteRailwayConfig(const std::string& File);
// The text WriteRailwayConfig writes.
std::string RailwayConfigText();
// The data files the configuration in force names, each name once, none
// empty: the four irregularities (not on an even track), the vehicle's
// wheel profiles and rail profiles in list order, the track's two rail
// profiles.
std::vector<std::string> RailwayDataFiles();
// Writes File, or "last.rwc" in ModelFolder when File is empty.
int32_t SaveRailwayConfig(const std::string& ModelFolder, const std::string& File);

// Number formats of the file: fixed-point in a field of W characters with
// D decimals; P significant digits, fixed or with an exponent; 23
// characters with 14 decimals and a four-digit exponent; an integer in a
// field of W characters.
std::string RwcFixed(double V, int32_t W, int32_t D);
std::string RwcGeneral(double V, int32_t P);
std::string RwcScientific(double V);
std::string RwcInt(int32_t V, int32_t W);
