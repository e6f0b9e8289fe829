// The hierarchy of criteria of a multi-variant project: installs the
// factory that gives every new project its hierarchy, answered by the
// project's families, results and experiment captions.
#pragma once

class TMultiVariantCalculation;
class TnewAHPHierarchy;

void InstallProjectHierarchy();
// The project's hierarchy; nil while none is installed.
TnewAHPHierarchy* ProjectHierarchyOf(const TMultiVariantCalculation& Project);
