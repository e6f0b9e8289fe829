// Model translation: the model object of one (sub)model becomes the synthesis
// model. The symbols are sized and numbered, every expression the equations
// need becomes a polynomial, the coordinates are numbered, one record is made
// per joint, body and force element, the functions the library evaluates at
// run time are registered and the placements of the included sub-models are
// computed.
//
// Model text reaches the generated source only through names checked here:
// identifiers (and sub-model names) must be names of both output languages,
// numbers must read completely and be finite, a connection-array reference
// must be an array of the frame with whole-number indices, and anything the
// translation cannot take (an unknown name, a function call, a division by
// something other than a number or identifiers, a power other than 0..8)
// ends the run with an error that names the element and the text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "input/synthesis/Poly.h"
#include "input/synthesis/SynthesisError.h"

class TVXSimpleObject;

// The run's error of a symbol table that would overflow (reader message 201,
// language text 298).
class ESymbolOverflow : public ESynthesisError {
 public:
  explicit ESymbolOverflow(const std::string& Message) : ESynthesisError(Message) {}
  static constexpr int32_t Code = 201;
};

// Fills the synthesis state from Model (after ResetSynthesis). In linear mode
// without coordinates marked for linearisation the user is asked (language
// text 643) whether every coordinate is to be linearised; No switches the
// linear synthesis off for the run.
void BuildSyntModel(TVXSimpleObject* Model);

// The polynomial of an expression text over the identifiers of Context (nil:
// the names of the translation itself); an empty text gives nil. Owner names
// the element in error messages.
Poly ParseSyntExpression(const std::string& Text, TVXSimpleObject* Context,
                         const std::string& Owner = {});

// The text files of the later steps (the temporary files of VxTmp): an
// existing file opened for reading, a file created or emptied for writing,
// both in binary mode (the writers give their own CR LF). A file that cannot
// be opened is an input/output error that ends the run.
void OpenTextForRead(std::ifstream& File, const std::filesystem::path& Name);
void OpenTextForWrite(std::ofstream& File, const std::filesystem::path& Name);

// The symbol of a name made by the translation (an instance-record member,
// an array element), found or made.
int32_t NamedSymbol(const std::string& Name);
