// The railway vehicle in the simulation: the wheels created from the open
// model's wheelsets, the wheel-rail forces of every evaluation added to the
// wheelset bodies, and the railway steps of a run's start and end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fills the simulation's railway hooks (wheels at the model open, the
// forces of every evaluation, the run start and end) and the reading of a
// railway configuration by the model session.
void InstallRailwayVehicle();

// Creates the vehicle and the track of the open railway model and one rail
// wheel per wheelset subsystem, bound to the simulation's bodies and
// coordinates.
void CreateRailWheels();
// Frees the vehicle, its track and the profile contact tables at the
// model's close.
void FreeRailVehicle();
// The wheel-rail forces of every wheel at the model's current state, added
// to the wheelset bodies when ApplyForces.
void RailVehicleForces(bool ApplyForces);
// The track picture follows a vehicle whose curve is carried by transport
// terms: the centre-line point at the vehicle's path coordinate X (heading
// h) is placed at (X, 0, 0) with heading 0 (FrameRotation Rz(-h),
// FramePosition (X, 0, 0) - Rz(-h) P). Nothing unless the rails are shown on
// a curved track without the inertial frame.
void PlaceTrackPicture(double X);
// Holding forces and running resistance of the dummy wagons at the
// vehicle's path coordinate X.
void DummyWagonForces(double X);
// The file forces at the vehicle's path coordinate X, each on its body
// at its point (global axes), copied to user variables 1101 to 1106.
void ApplyFileForces(double X);
// The front (0) and rear (1) file force of the vehicle (null without one)
// and their switch.
class TFileForce;
TFileForce* RailFileForce(int32_t N);
void SetFileForcesOn(bool On);
// The railway steps of the run start: readiness check (false: no run),
// track sections, reset, initial speeds of the wheelsets.
bool RailwayRunStart(bool Quiet);
void RailwayRunEnd();
// Why the open railway vehicle cannot run (the readiness check, quiet);
// empty when it can.
std::string RailwayRunRefusal();

// The linearised contact of wheel 0 by differences of the generalized
// forces of its subsystem (the wheelset's coordinates and velocities
// stepped by 1e-7), all variants; the state is left as it was.
void UpdateContactMatrices();
// The linearised contact in the iteration matrix of tree Tree (the tree of
// the wheels' subsystem): for every wheel rolling with small creepage
// (both sides' total creepage at most 0.003) wheel 0's matrices weighted by
// the step factors of the matrix, heff^2 on the stiffness and heff on the
// damping, at the rows and columns of the wheel's six (ten) coordinates.
// Nothing unless the vehicle's linearised contact is on.
void AddWheelMatrices(int32_t Tree);
// Wheel 0's contact matrices of Variant (row-major); their order, 0 when
// there are none.
int32_t ContactMatrices(int32_t Variant, std::vector<double>& Stiffness,
                        std::vector<double>& Damping);
// The contact-force vectors of the wheels whose frame is body Body of
// Subsystem, appended to List for the animation windows: per side with
// contact the normal force, the longitudinal and the lateral creep force at
// the contact point, and with a second contact its normal and creep force
// at its point.
struct TFixedVector;
void AddWheelForceVectors(std::vector<TFixedVector>& List, int32_t Body, int32_t Subsystem);
// After an accepted step: the travelled distance (user variable 1004),
// the rail profiles along it and the friction work integrals.
void UpdateTravelledDistance();

// A replay of the recording at Recording: the current configuration saved
// as tmp.rwc beside it, the recording's own (its .xvr) read; at the end
// (also after a failure) tmp.rwc is read back.
void BeginRailwayReplay(const std::string& Recording);
void EndRailwayReplay(const std::string& Recording);

// The railway block of an .xva frame: per wheel, left side then right, the
// rail's lateral displacement and roll and the tread and flange lateral
// forces (8 values per wheel); read back into the wheels in a replay.
void WriteWheelStates(std::vector<double>& Out);
void ReadWheelStates(const double* In);
