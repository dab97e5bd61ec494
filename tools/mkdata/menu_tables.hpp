#pragma once
// What the menu adds to the sample string table: the quest items' names and descriptions.
// menu_tables.cpp adds the shop table, the quest item table and the item icon table.
namespace mkdata::menu {

// <STR> rows of system/strings.xml.
extern const char* const kStringRows;

}  // namespace mkdata::menu
