// The graph windows' own text table: identifiers 30001..39999 read from
// GraphRes.rsc beside the program (lines "identifier=text", "$" comments).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Builds the table from the lines of a GraphRes.rsc file. The table has a
// slot for every identifier from 30001 up to the largest one of the file, so
// a file with gaps keeps all its texts; a later line with the same
// identifier replaces the earlier text.
void ParseGraphRes(const std::vector<std::string>& Lines);

// Loads <Folder>/GraphRes.rsc. A missing file shows the error box "File
// <Folder>/GraphRes.rsc not found! ..." and returns false (the table is then
// empty).
bool LoadGraphRes(const std::filesystem::path& Folder);
// Loads the file beside the running program; when it is missing the program
// stops with exit code 1 after the message, which also goes to standard
// error.
void LoadGraphRes();

// S := the text of Id without its quotes and with "\n" pairs as line breaks,
// or empty when the table holds no text for Id.
void GraphResString(int32_t Id, std::string& S);
std::string GraphResString(int32_t Id);

// S := Text without one leading and one trailing double quote, each "\n"
// pair replaced by a carriage return and a line feed.
void UnquoteGraphResText(const std::string& Text, std::string& S);

// Number of slots of the table.
size_t GraphResCount();
