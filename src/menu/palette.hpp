/*
 * Holds the menu's shared colours as inline constants, so that the files including it use one
 * definition. Translucent variants are derived from them with with_alpha, so a change here reaches
 * those as well.
 */
#pragma once
// The menu's colours (sRGB, alpha 1 unless given), shared by its pages.
#include "engine/ui/style.hpp"

namespace vorl::menu::palette {

using engine::ui::Color;

inline constexpr Color kDim = Color::srgb(0.545f, 0.561f, 0.592f);
inline constexpr Color kLabel = Color::srgb(0.839f, 0.843f, 0.855f);
inline constexpr Color kBright = Color::srgb(0.914f, 0.906f, 0.886f);
inline constexpr Color kFaint = Color::srgb(0.298f, 0.314f, 0.345f);  // also hover borders
// Also the base of the preview button's hover fill and of the floor rings under the character.
inline constexpr Color kAccent = Color::srgb(1.0f, 0.416f, 0.122f);
inline constexpr Color kDarkOnAccent = Color::srgb(0.078f, 0.031f, 0.012f);
inline constexpr Color kGold = Color::srgb(1.0f, 0.702f, 0.278f);
inline constexpr Color kBox = Color::srgb(0.039f, 0.043f, 0.051f);
inline constexpr Color kBoxBorder = Color::srgb(0.165f, 0.176f, 0.2f);
inline constexpr Color kTile = Color::srgb(0.114f, 0.125f, 0.145f);
inline constexpr Color kPanelTint = Color::srgb(0.086f, 0.094f, 0.11f);

}  // namespace vorl::menu::palette
