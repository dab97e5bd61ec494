#pragma once
// What the clan adds to the sample string table: the names of its emblems and backgrounds.
// clan_art.cpp adds the clan icon table and the two picture sheets.
namespace mkdata::clan {

// <STR> rows of system/strings.xml.
extern const char* const kStringRows;

}  // namespace mkdata::clan
