// The picture of the track: two rails (PROFILED elements along lists of
// points) and sleepers every 0.8 m, following the centre line, the cant
// and the gauge widening of a curved track.
#pragma once

#include <string>

class TInpGraphicObject;
class TRWTrack;

// Rebuilds the rails and sleepers from path coordinate From over Length,
// rail points every Step on a curved track; B0 and R0 the half base and
// radius of the vehicle's first wheel. The pictures come from Rail.vxi and
// Tie.vxi in Folder (the installation's graphic folder) the first time;
// nothing happens without Rail.vxi or when Length < Step or Length < 0.
void BuildTrackGraphics(const TRWTrack& Track, bool Curved, double From, double Length, double Step,
                        double B0, double R0, const std::string& Folder);
// The rails and the sleepers built last (null before the first build).
TInpGraphicObject* TrackRailGraphic();
TInpGraphicObject* TrackSleeperGraphic();
// Frees both (the track's model closes).
void FreeTrackGraphics();
