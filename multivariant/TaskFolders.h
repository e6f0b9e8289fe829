// The task folder of an optimisation or response-surface project: a copy
// of the open model's folder with the open model's identifier values and
// initial state as the task's own files.
#pragma once

#include <filesystem>

// Copies the model files of ModelFolder into TaskFolder (created one
// level; an existing one is used) and writes the open model's identifiers
// to <task>/<N>.par, a railway model's configuration to <task>/<N>.rwc and
// its initial state to <task>/<N>.xv, N the task folder's name. False, and nothing done, when the
// model folder lacks the model library or input.dat; the model of ModelFolder must be open.
bool CopyModelToTask(const std::filesystem::path& ModelFolder,
                     const std::filesystem::path& TaskFolder);
