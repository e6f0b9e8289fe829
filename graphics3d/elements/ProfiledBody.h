#pragma once
// Profiled bodies: a plane profile swept along an axis curve.

#include "graphics3d/elements/ElementMesh.h"

class TGraphicElement;

// Fills Mesh (element frame: vertices, vertex normals, faces) for a PROFILED element.
void BuildProfiledBody(TGraphicElement& E, TElementMesh& Mesh);
bool ProfiledHasSectionProfile(const TGraphicElement& E);
