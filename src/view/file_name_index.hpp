#pragma once
// The data set's entries by base file name, for files that are named without their folder.
#include <string>
#include <string_view>
#include <unordered_map>

#include "pex/pex.hpp"

namespace vorl::view {

// Base file name (after the last "/") -> full normalised key.
using FileNameIndex = std::unordered_map<std::string, std::string>;

// Visits the archive keys, then the overlay keys that have contents. A key under `prefix`
// (byte-wise) always sets its name, so among those the last visited wins; any other key only
// fills a name not yet present, so among those the first visited wins. Cannot fail.
FileNameIndex file_name_index(const pex::Index& index, std::string_view prefix);

}  // namespace vorl::view
