// A class's named setting from the table's CLASS_TABLE rows.
#include "blitz/table.hpp"

namespace vorl::blitz {

float class_setting(const Table& table, std::optional<std::size_t> cls, std::string_view name) {
    if (!cls || *cls >= CLASS_COUNT) return 0.0f;
    const auto row = table.class_table.find(std::string(CLASS_NAMES[*cls].tag));
    if (row == table.class_table.end()) return 0.0f;
    const auto value = row->second.find(std::string(name));
    return value == row->second.end() ? 0.0f : value->second;
}

}  // namespace vorl::blitz
