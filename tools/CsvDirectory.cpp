/*
 * Reads directory entries from a CSV file held whole in memory, hands them out one at a time and
 * throws at the first thing wrong. The constructor loads the bytes, skips a byte order mark,
 * checks the encoding and reads the header, which settles the column each field position stands
 * for. Later calls of next() rely on that mapping. Header and entries both pass through the same
 * record reader, which moves position and line number forward together so that messages can name
 * the line.
 */
#include "CsvDirectory.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t columnCount = textColumns.size() + 1;

// Column 0 is the code and column n is textColumns[n - 1]; columnOfField_ holds numbers of this
// kind.
std::string_view columnName(std::size_t column) { return column == 0 ? codeColumnName : textColumns[column - 1].name; }

QString toQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string readWholeFile(const std::string &path)
{
    // Binary mode leaves carriage returns in place for readRecord() to judge.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot open: " + std::strerror(errno));
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw std::runtime_error(path + ": cannot read: " + std::strerror(errno));
    return data;
}

std::string fieldCount(std::size_t count) { return std::to_string(count) + (count == 1 ? " field" : " fields"); }

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

std::string codePointName(char32_t character)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
    return name;
}

// A character no value may hold: a control character (C0 or DEL), which nobody
// types into a search box and no cell shows, or U+FEFF, which is invisible and
// which, at the start of a value, the program reading the directory takes for a
// byte order mark and drops. Expects valid UTF-8, in which EF BB BF can only be
// U+FEFF.
std::optional<char32_t> forbiddenCharacter(std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of multi-byte characters are 0x80 or above, so a match is a real control
        // character. This also refuses line breaks and tabs that quoting let through the parser.
        if (isControl(static_cast<unsigned char>(utf8[i])))
            return static_cast<unsigned char>(utf8[i]);
        if (utf8.substr(i).starts_with(byteOrderMark))
            return U'\uFEFF';
    }
    return std::nullopt;
}

// A field's text for a message: quoted, its forbidden characters named, and cut
// after the width of the widest column.
std::string shown(std::string_view utf8)
{
    const std::string_view head = firstCodePoints(utf8, 70);
    std::string text = "'";
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (isControl(static_cast<unsigned char>(head[i]))) {
            text += "<" + codePointName(static_cast<unsigned char>(head[i])) + ">";
        } else if (head.substr(i).starts_with(byteOrderMark)) {
            text += "<" + codePointName(U'\uFEFF') + ">";
            // Skips two of the three bytes; the loop's own step skips the third.
            i += byteOrderMark.size() - 1;
        } else {
            text += head[i];
        }
    }
    if (head.size() < utf8.size())
        text += "...";
    return text + "'";
}

}  // namespace

// path_ must be declared before data_, since members are initialised in that order and the
// parameter has been moved from. The encoding check comes before the header, whose checks expect
// valid UTF-8.
CsvDirectory::CsvDirectory(std::string path) : path_(std::move(path)), data_(readWholeFile(path_))
{
    if (data_.starts_with(byteOrderMark))
        position_ = byteOrderMark.size();
    checkUtf8();
    readHeader();
}

bool CsvDirectory::next(DirectoryEntry &entry)
{
    do {
        if (!readRecord())
            return false;
    } while (recordIsBlank_);

    // Checked first because the indexing below depends on it: an accepted header has exactly
    // columnCount fields, so equal counts keep codeField_ and columnOfField_ in range.
    if (fields_.size() != columnCount)
        fail(recordLine_, fieldCount(fields_.size()) + ", expected " + std::to_string(columnCount));
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (const auto character = forbiddenCharacter(fields_[i]))
            fail(recordLine_, "value of " + std::string(columnName(columnOfField_[i])) + " holds the "
                                  + (*character == U'\uFEFF' ? "invisible" : "control") + " character "
                                  + codePointName(*character) + ": " + shown(fields_[i]));
    }

    const std::string &code = fields_[codeField_];
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value);
    // from_chars() takes no plus sign or leading space and reports overflow through error; the end
    // comparison refuses "12x". Leading zeros pass, so "007" and "7" are the same code.
    if (code.empty() || code.front() == '-' || error != std::errc() || end != code.data() + code.size() || value <= 0)
        fail(recordLine_, std::string(codeColumnName) + " " + shown(code) + " is not a positive integer");
    // try_emplace() keeps the line stored first, which the message then names.
    const auto [earlier, isNew] = lineOfCode_.try_emplace(value, recordLine_);
    if (!isNew)
        fail(recordLine_,
             std::string(codeColumnName) + " " + code + " repeats line " + std::to_string(earlier->second));

    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i == codeField_)
            continue;
        Text &text = entry.texts[columnOfField_[i] - 1];
        text.value = std::move(fields_[i]);
        // An empty field becomes an empty text, not a null one.
        text.isNull = false;
    }
    if (const auto problem = widthProblem(entry))
        fail(recordLine_, *problem);

    entry.code = value;
    return true;
}

bool CsvDirectory::readRecord()
{
    // A line break at the end of the file therefore starts no further record.
    if (position_ == data_.size())
        return false;

    fields_.clear();
    recordLine_ = line_;
    recordIsBlank_ = data_[position_] == '\n' || data_[position_] == '\r';
    for (;;) {
        // Added before looking at the data, so "a," at the end of the file gives two fields, the
        // second one empty.
        std::string &field = fields_.emplace_back();
        if (position_ < data_.size() && data_[position_] == '"')
            readQuotedField(field);
        else
            readPlainField(field);

        if (position_ == data_.size())
            return true;
        switch (data_[position_]) {
        case ',': ++position_; continue;
        case '\r':
            if (position_ + 1 == data_.size() || data_[position_ + 1] != '\n')
                fail(line_, "carriage return without line feed");
            ++position_;
            [[fallthrough]];
        default:  // '\n', the only other byte a field stops at
            ++position_;
            ++line_;
            return true;
        }
    }
}

void CsvDirectory::readQuotedField(std::string &field)
{
    // line_ moves on over line breaks inside the quotes, while an unterminated field is reported
    // where it opened.
    const int openingLine = line_;
    ++position_;
    for (;;) {
        const std::size_t quote = data_.find('"', position_);
        if (quote == std::string::npos)
            fail(openingLine, "unterminated quoted field");
        const std::string_view run(data_.data() + position_, quote - position_);
        line_ += static_cast<int>(std::count(run.begin(), run.end(), '\n'));
        field += run;
        position_ = quote + 1;
        // A doubled quote stands for one: "a""b" is read as the run a, a quote, then the run b.
        if (position_ < data_.size() && data_[position_] == '"') {
            field += '"';
            ++position_;
        } else {
            break;
        }
    }
    if (position_ < data_.size() && std::string_view(",\r\n").find(data_[position_]) == std::string_view::npos)
        fail(line_, "unexpected text after a closing quote");
}

void CsvDirectory::readPlainField(std::string &field)
{
    // npos is the largest size value, so std::min() turns "not found" into the end of the data.
    const std::size_t end = std::min(data_.find_first_of(",\r\n", position_), data_.size());
    field.assign(data_, position_, end - position_);
    if (field.find('"') != std::string::npos)
        fail(line_, "quote inside an unquoted field");
    position_ = end;
}

void CsvDirectory::checkUtf8() const
{
    int line = 1;
    // Decoded line by line so that a failure can name its line. A line feed byte is never part of
    // a longer UTF-8 character, so the cut splits none.
    for (std::size_t start = position_; start < data_.size(); ++line) {
        const std::size_t end = std::min(data_.find('\n', start), data_.size());
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder does its work only when its result is taken.
        const QString decoded = decoder(QByteArrayView(data_.data() + start, static_cast<qsizetype>(end - start)));
        if (decoder.hasError())
            fail(line, "invalid UTF-8");
        start = end + 1;
    }
}

void CsvDirectory::readHeader()
{
    // The header must be on the very first line; blank lines are skipped only between entries.
    if (!readRecord() || recordIsBlank_)
        fail(1, "no header row naming the columns");

    std::array<bool, columnCount> seen{};
    for (const std::string &field : fields_) {
        const QString name = toQString(field);
        std::size_t column = 0;
        while (column < columnCount && name.compare(toQString(columnName(column)), Qt::CaseInsensitive) != 0)
            ++column;
        // Compared as text, a name that starts with U+FEFF would lose it unseen.
        if (column == columnCount || forbiddenCharacter(field))
            fail(recordLine_, "unknown column " + shown(field));
        if (seen[column])
            fail(recordLine_, "column " + std::string(columnName(column)) + " appears twice");
        seen[column] = true;
        if (column == 0)
            codeField_ = columnOfField_.size();
        columnOfField_.push_back(column);
    }

    std::string missing;
    // Gathers all the absent columns so that one message names them together.
    for (std::size_t column = 0; column < columnCount; ++column) {
        if (!seen[column])
            missing += (missing.empty() ? "" : ", ") + std::string(columnName(column));
    }
    if (!missing.empty())
        fail(recordLine_,
             "header lacks " + std::string(missing.find(',') == std::string::npos ? "column " : "columns ") + missing);
}

void CsvDirectory::fail(int line, const std::string &reason) const
{
    // Callers count on this never returning: they go on to use positions and indexes that are
    // valid only when the check passed.
    throw std::runtime_error(path_ + ":" + std::to_string(line) + ": " + reason);
}
