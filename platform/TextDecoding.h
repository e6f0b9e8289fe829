// How the bytes of a text file become text. A file is UTF-8 when its valid
// multi-byte UTF-8 sequences outnumber the runs of bytes that belong to none
// (a run: bytes of no sequence one after the other): a few
// stray bytes (a damaged line, a pasted character) do not turn every
// Cyrillic text of a UTF-8 file into code page 1251 mojibake. A byte outside
// every sequence is held in the text as the private-use character
// StrayByteBase + byte (the text stays UTF-8 for every use), its place is
// kept for the reader to name, and a writer gives the byte back as it was
// (StoredTextBytes): a text the user did not change is stored unchanged. A
// file without valid multi-byte sequences is code page 1251 as a whole
// (files of older installations).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TUndecodedPlace {
  size_t Line = 0;    // from 1, counted as SplitLines counts
  std::string Bytes;  // the bytes outside every UTF-8 sequence, in hex ("FF FE")
};

struct TTextDecoding {
  bool Utf8 = true;
  size_t ValidSequences = 0;  // multi-byte UTF-8 sequences
  size_t InvalidBytes = 0;    // bytes of no valid sequence
  // Of a file read as UTF-8: the first lines holding invalid bytes.
  std::vector<TUndecodedPlace> Places;
};

// The most lines TTextDecoding::Places names.
constexpr size_t MaxUndecodedPlaces = 5;

TTextDecoding DecideTextEncoding(std::string_view Bytes);
// Bytes as UTF-8 text in the way How decided (a leading byte-order mark of
// a UTF-8 file dropped).
std::string DecodeTextAs(std::string_view Bytes, const TTextDecoding& How);

// The character that holds a stray byte B (0x80..0xFF) is StrayByteBase + B.
constexpr char32_t StrayByteBase = 0x10FE00;
// Text as the bytes to store: each character that holds a stray byte is
// that byte again, everything else unchanged.
std::string StoredTextBytes(std::string_view Text);
