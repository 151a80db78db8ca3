#pragma once
// The ".vsr" project file: the bare little-endian field sequence of the
// document record, then each entry record followed by its hot spot records.
// No signature, no version. Strings carry a 1-, 3- or 7-byte length prefix;
// 16-bit strings are accepted on reading and never written.
//
// Every count and length is checked against what remains of the input
// before anything is allocated: a corrupt or truncated file fails as a
// whole and nothing half-read reaches the document.

#include "document/VesperAuthorDoc.h"

#include <string>

// Serialises the document (sliders' check states are taken as they stand in
// the entries; call CopyIncludedFromBoxes first).
std::string WriteProjectBytes(const CVesperAuthorDoc& doc);

// Parses `bytes` into `doc`'s stored fields, entries and hot spots. On
// failure returns false and leaves `doc` untouched. Pictures are not loaded
// here.
bool ReadProjectBytes(const std::string& bytes, CVesperAuthorDoc& doc);

// String encoding, exposed for tests and tools.
void AppendVsrString(std::string& out, const std::string& s);
