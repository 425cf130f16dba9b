#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The columns of "Общий" after "Код", in stored order; widths are in characters.
struct TextColumn {
    std::string_view name;
    std::size_t width;
};

inline constexpr std::string_view codeColumnName = "Код";

inline constexpr std::array<TextColumn, 7> textColumns{{
    {"ФАМИЛИЯ", 60},
    {"УЛИЦА", 60},
    {"ДОМ", 4},
    {"КВАРТИРА", 4},
    {"ТЕЛЕФОН", 6},
    {"ПРИМЕЧАНИЕ", 2},
    {"ДОЛЖНОСТЬ", 70},
}};

enum TextColumnIndex { Surname, Street, House, Flat, Phone, Note, Position };

struct Text {
    std::string value;  // UTF-8
    bool isNull = false;
};

struct DirectoryEntry {
    std::int64_t code = 0;
    std::array<Text, textColumns.size()> texts;
};

// Both expect valid UTF-8.
std::size_t codePointCount(std::string_view utf8);
std::string_view firstCodePoints(std::string_view utf8, std::size_t count);

// "value of УЛИЦА is 63 characters long, at most 60" for the first value too wide.
std::optional<std::string> widthProblem(const DirectoryEntry &entry);
