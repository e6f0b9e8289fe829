// The report of the check page of a model window: the model's state as an
// HTML document for a QTextBrowser, and the split of the verification
// messages into errors and warnings.
#pragma once

#include <cstdint>
#include <string>

#include "elementbase/BasicElement.h"

class TVXSimpleObject;

// The error messages (beginning with language text 272) first, then the
// warnings (language text 271), each with its element; other lines are
// dropped.
struct TProtocolMessages {
  TErrorLines Lines;
  int32_t Errors = 0;
  int32_t Warnings = 0;
};
TProtocolMessages SplitProtocolMessages(const TErrorLines& Messages);

// Rebuilds the model's body-joint graph and writes the report: the title,
// whether the model library exists, and the table of the model's name,
// type, folder, equation type, synthesis state, message counts, synthesis
// method and library state. Every text taken from the model is escaped, so
// a name such as "a<b&c" shows as it is.
std::string WriteModelProtocol(TVXSimpleObject* Model, int32_t Errors, int32_t Warnings);
