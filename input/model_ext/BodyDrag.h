// Dragging a body with the mouse: the picked point of the body is moved
// towards a target by solving for the coordinates of the joints between the
// body and the base (a Hooke-Jeeves search minimising the distance), with
// the start values kept for cancel and undo; and placing a body through its
// own joint.
#pragma once

#include <vector>

#include "foundation/Vectors.h"

class TBasicElement;
class TBody;
class TGeneralizedJoint;
class TVXSimpleObject;

// Stores Point (model axes) as the picked point in the body's axes and
// clears the saved coordinates.
void SetDragAnchor(TBody* Body, const TVector3& Point);
// Walks from the body along the tree joints towards the base, collecting
// every free coordinate of each joint; stops when 6 or more are collected
// before the next joint, at Base0, or (FirstOnly) after the first joint that
// has coordinates. The topology must be analysed.
void CollectDragCoordinates(TBody* Body, bool FirstOnly);
// The free variable translations and rotations of the chain (translations
// only when the chain is free in all six coordinates).
void GetDragCoordinates(TGeneralizedJoint* Data, std::vector<double*>& List);
// The distance of the picked point from the target with X in the
// collected coordinates (the joints and bodies are placed accordingly).
double DragDistance(TBody* Body, const std::vector<double>& X);
// One drag step: the first saves the start values; the coordinates are
// searched from their present values (step 0.01, no bounds).
void BeginDrag(TBody* Body, const TVector3& Target, bool FirstOnly);
// Writes the saved values back (the cancel of a drag) and clears them.
void ApplySavedCoordinates(TBody* Body);
// The undo of a drag: empty Values moves the body's own joint to Position.
void RestoreCoordinates(TBody* Body, const std::vector<double>& Values, const TVector3& Position);
// The rotation angles of Matrix (degrees) into the body's own joint.
void SetBodyJointAngles(TBody* Body, const TMatrix3& Matrix);
// The first body reached from Body over attached joints that has an own
// joint that is not cut; nullptr for Base0 or when none.
TBody* FindChainRootBody(TBody* Body);
// Position + Rotation * P.
TVector3 BodyPointToGlobal(const TBody* Body, const TVector3& P);
