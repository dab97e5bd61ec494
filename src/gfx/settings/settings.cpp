/*
 * Copies a preset's values into a settings record, and recognises a preset by applying it to a
 * copy and checking that nothing changed.
 */
#include "gfx/settings/settings.hpp"

namespace vorl::gfx {

void settings_from_preset(Settings& settings, std::uint8_t preset) {
    const std::array<float, 22> column = preset_values(SLIDERS, preset);
    for (std::size_t row = 0; row < column.size(); ++row)
        if (preset_sets_row(row)) settings.sliders[row] = column[row];
    const PresetChoices& c = PRESETS[preset < 3 ? preset : 2];
    settings.tonemap = c.tonemap;
    settings.aa = c.aa;
    settings.aniso = c.aniso;
}

std::uint8_t matching_preset(const Settings& settings) {
    for (std::uint8_t preset = 0; preset < 3; ++preset) {
        Settings copy = settings;
        settings_from_preset(copy, preset);
        // Fields a preset leaves alone, such as fps, are equal in the copy and cannot prevent a
        // match.
        if (copy == settings) return preset;
    }
    return kCustom;
}

}  // namespace vorl::gfx
