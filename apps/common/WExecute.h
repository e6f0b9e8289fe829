// Starting another program without waiting for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts Program with Args (never through a shell) in this process's folder
// and environment and does not wait: 0 when the process was created, -1
// otherwise. ShowWindow is the window mode asked of the program (kept for
// the callers; a program here opens its windows itself).
int32_t ExecuteProgram(const std::string& Program, const std::vector<std::string>& Args,
                       int32_t ShowWindow = 1);
