// Building a subsystem's joints, bodies and elements from its model object,
// the built-in evaluation of a subsystem without a library, and the
// installation of these pieces into the hooks of the open model.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TSimSubsystem;

// Reads the mass-matrix profile file: n_q lines of upper coupled
// coordinates, then n_q lines of lower ones. A missing file, or one whose
// values do not give 1 <= lower(i) <= i <= upper(i) <= n_q on every line,
// gives the full profile (upper n_q, lower 1); a damaged file is logged.
// Result: 0 missing, 1 read, 2 damaged.
int32_t ReadMassProfile(const std::filesystem::path& File, int32_t nq, std::vector<int32_t>& Upper,
                        std::vector<int32_t>& Lower);

// The numbers of the z-surface contacts among contact types in model order:
// 0 for other types, 1, 2, ... for types 4 and 5.
std::vector<int32_t> NumberZContacts(const std::vector<int32_t>& Types);
// The surface-function numbers of graphic surfaces by name: equal names
// (compared in lower case) share the number of their first appearance.
std::vector<int32_t> NumberSurfaceNames(const std::vector<std::string>& Names);

void CreateBodies(TSimSubsystem* S);
void BuildBodyCoordinateLists(TSimSubsystem* S);
void ComputeJointOrder(TSimSubsystem* S);
void BuildSubsystemElements(TSimSubsystem* S);
void UpdateSubsystemKinematics(TSimSubsystem* S);
// The built-in AllCalc: the pass is chosen by the flags of UserVars.
void BuiltInAllCalc(TSimSubsystem* S, bool Stored);

// The expression names "t" (model time) and x<i>_<j>, v<i>_<j>, a<i>_<j>
// (coordinate, velocity, acceleration j of subsystem i, current state).
bool ExprNameLookup(const std::string& Name, double& Value);

// Installs the subsystem build, bodies, built-in evaluation, trees and the
// expression-name hook into the hooks of the open model.
void InstallModelEvaluation();
