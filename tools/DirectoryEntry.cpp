/*
 * Measures and cuts UTF-8 text in code points by counting the bytes that do not continue a
 * sequence, and holds an entry's texts against the widths in textColumns with that count.
 */
#include "DirectoryEntry.h"

#include <algorithm>

namespace {

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::size_t codePointCount(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char byte) { return !isContinuationByte(byte); }));
}

std::string_view firstCodePoints(std::string_view utf8, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // The cut falls on the lead byte of the first code point past the limit, so no sequence is
        // split: "Код" with count 1 is cut at byte 2.
        if (!isContinuationByte(utf8[i]) && seen++ == count)
            return utf8.substr(0, i);
    }
    return utf8;
}

std::optional<std::string> widthProblem(const DirectoryEntry &entry)
{
    for (std::size_t i = 0; i < textColumns.size(); ++i) {
        const std::size_t length = codePointCount(entry.texts[i].value);
        if (length > textColumns[i].width) {
            return "value of " + std::string(textColumns[i].name) + " is " + std::to_string(length)
                   + " characters long, at most " + std::to_string(textColumns[i].width);
        }
    }
    return std::nullopt;
}
