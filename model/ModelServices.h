// The start-up of the model target: every hook and service by which the
// units below the model reach it, and the model's program-wide objects.
#pragma once

// Installs the joint services (bodies' own joints, topology analysis, joint
// transforms), the identifier rename hook and the connection hook, and
// builds the prebuilt arrow objects (freed at program end). Programs call it
// once at start-up; calling it again changes nothing.
void InstallModelServices();
