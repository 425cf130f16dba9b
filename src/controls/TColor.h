#pragma once

#include <QColor>

#include <cstdint>

// A colour packed 0x00BBGGRR, or a system colour 0xFF0000nn that follows the
// user's colour scheme and is resolved only when drawn.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clSkyBlue = 0x00F0CAA6;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clHighlightText = 0xFF00000E;

constexpr TColor rgbToColor(int red, int green, int blue)
{
    return TColor(red) | TColor(green) << 8 | TColor(blue) << 16;
}

QColor colorToQColor(TColor color);
TColor qColorToColor(const QColor &color);
