// The tolerance at which the ABM run of the chain8 example keeps its joint
// angles within 1e-6 of the exact motion over 5 s (the chain's accuracy test
// checks it; the run benchmark uses it).
#pragma once

constexpr double ChainAbmTolerance = 1e-3;
