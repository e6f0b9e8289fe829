// The model description file input.dat: the "with main" block, the order of
// the blocks the writer puts, the reading driver with its dispatch over block
// keywords, loading a model folder (with the older graphic file inpgraph.dat
// as a fallback) and saving it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "model/VXObject.h"

// Version number the writer puts into the main block of a root model.
constexpr int32_t CurrentModelFileVersion = 30;
// Block codes of the description's top level.
namespace ModelBlock {
constexpr int32_t Body = 1;
constexpr int32_t Joint = 2;
constexpr int32_t Afrc = 9;
constexpr int32_t Cfrc = 10;
constexpr int32_t Lfrc = 12;
constexpr int32_t Bfrc = 13;
constexpr int32_t Const = 14;
constexpr int32_t Cexpr = 15;
constexpr int32_t Conn = 16;
constexpr int32_t End = 17;
constexpr int32_t Main = 18;
constexpr int32_t CnstPages = 21;
constexpr int32_t Images = 31;
constexpr int32_t Subs = 32;
constexpr int32_t Sfrc = 33;
constexpr int32_t EGravity = 52;
constexpr int32_t Wfrc = 72;
constexpr int32_t Collist = 84;
}  // namespace ModelBlock

// The reader of one element family's block: reads the block after its "with"
// statement into Model and answers the code of the block that follows (its
// statement in Next), 0 after an error (the scanner's ErrorFlag is then set).
using TModelBlockReader =
    std::function<int32_t(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next)>;
// Installs the reader of a block code (the family units that sit above this
// one install theirs at start-up). Codes without a reader stop the reading
// with error 3.
void SetModelBlockReader(int32_t Code, TModelBlockReader Reader);
bool HasModelBlockReader(int32_t Code);

// Reads a description from the scanner into the model object, from the
// record's current line on. True when the description ended with its own
// "with end;" and no reader error occurred; false after an error (shown once)
// or when the text ran out before the end of the description.
bool ReadModel(TVXSimpleObject* Object, TReadUtilRec& Rec);
// The nested description of an included subsystem whose "with main;" was
// the scanner's last block statement; True as for ReadModel.
bool ReadNestedModel(TVXSimpleObject* Object, TReadUtilRec& Rec);

// Hands Set the body that Name gives in Model (FindBody) for an element of
// Model being read. Inside a sub-model, a body of an enclosing model is
// written with its full name from the root ("car.frame"), and the enclosing
// model's bodies come after the sub-model in the file: a name that Model
// does not know is looked up again once the whole description has been read,
// among all bodies of the root, by the full name Model gives them; under a
// root renamed since (a model folder copied under another name) the rest of
// the name after a point names the body from the root. Outside a reading,
// and at a root, Set gets the FindBody answer only.
void ReadBodyName(TVXSimpleObject* Model, const std::string& Name, std::function<void(TBody*)> Set);

// The keys of the main block. False for a key the block does not have.
bool ReadMainKey(TVXSimpleObject* Object, const std::string& Key, const std::string& Value,
                 int32_t& Err);

// The saved view of a model window: "  a={...};" (the nine entries of
// Rotation by rows), "  target={...};" and "  distance=...;", each number in
// its shortest form that reads back to the same double.
void WriteViewLines(TStrings& Lines, const TMatrix3& Rotation, const TVector3& Target,
                    double Distance);
// A number in the shortest form that reads back to the same double.
std::string ShortestNumber(double X);

// Appends the model's description (main block, identifiers, gravity,
// pictures, subsystems, bodies, joints, forces, connections, "with end;").
void SaveDescription(TVXSimpleObject* Object, TStrings& Lines);
// The description as the text of input.dat (CR LF line ends).
std::string DescriptionText(TVXSimpleObject* Object);

// Loads a model: Path names a model folder (its input.dat is read) or, when
// it has a file extension, a description file read into the object as it
// is. False when the file cannot be read or the reading stopped on an error;
// a model read incompletely is marked so that SaveModel does not write it
// over its file (see ModelReadIncomplete).
bool LoadModel(TVXSimpleObject* Object, const std::filesystem::path& Path);
// Writes Dir/name/input.dat, replacing the old file as a whole. False (with
// the error shown) when it cannot be written, or when the model was read
// incompletely from that very file and has not been marked changed since.
bool SaveModel(TVXSimpleObject* Object);
// Deletes the connections whose element or body is gone; the others give
// their element's connection point up.
void RemoveStaleLinks(TVXSimpleObject* Object);
// The file SaveModel writes.
std::filesystem::path ModelFilePath(const TVXSimpleObject* Object);
