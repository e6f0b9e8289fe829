/*
 * Turns a model's folder name into an ASCII identifier part in one pass over its bytes; a null
 * model counts as an empty name and so ends in the exception.
 */
#include "input/codegen/UnitNames.h"

#include "input/synthesis/SynthesisError.h"
#include "model/VXObject.h"

std::string ModelUnitName(const TVXSimpleObject* Model) {
  return UnitModelName(Model != nullptr ? Model->ModelFolderName() : std::string());
}

std::string UnitModelName(const std::string& ModelName) {
  std::string Name;
  for (size_t i = 0; i < ModelName.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(ModelName[i]);
    if (c == ' ') continue;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      Name += char(c);
      continue;
    }
    Name += '_';
    // The continuation bytes of a UTF-8 character belong to the same "_".
    if (c >= 0xC0)
      while (i + 1 < ModelName.size() &&
             (static_cast<unsigned char>(ModelName[i + 1]) & 0xC0) == 0x80)
        ++i;
  }
  if (Name.empty())
    throw ESynthesisError("The model name \"" + ModelName + "\" gives no name for the units");
  // The folder name "2 Arm-é" is "2Arm__" by now, the two bytes of é giving one "_", and leaves as
  // "_2Arm__".
  if (Name[0] >= '0' && Name[0] <= '9') Name.insert(Name.begin(), '_');
  return Name;
}
