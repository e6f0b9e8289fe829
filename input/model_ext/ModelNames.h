// Name checks of model folders and new identifiers.
#pragma once

#include <string>

// True when S is not empty, begins with an ASCII letter or "_" and goes on
// with ASCII letters, digits and "_" only (no trimming).
bool IsIdentifierText(const std::string& S);

// Splits a folder path (a trailing "/" is ignored) into its parent folder
// (without a trailing "/") and its last component. True when the name can
// be a model's name: an identifier that is not a reserved word.
bool SplitModelPath(const std::string& Path, std::string& Folder, std::string& Name);
