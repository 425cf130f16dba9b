#pragma once

#include "DirectoryEntry.h"

#include <string>
#include <unordered_map>
#include <vector>

// Reads directory entries from a UTF-8 CSV file with a header naming the eight columns in
// any order. A value holds no control character (C0 or DEL; a quoted line break is one)
// and no U+FEFF. A fault in the file throws std::runtime_error as "FILE:LINE: reason".
class CsvDirectory {
public:
    explicit CsvDirectory(std::string path);

    bool next(DirectoryEntry &entry);

private:
    bool readRecord();
    void readQuotedField(std::string &field);
    void readPlainField(std::string &field);
    void checkUtf8() const;
    void readHeader();
    [[noreturn]] void fail(int line, const std::string &reason) const;

    std::string path_;
    std::string data_;
    std::size_t position_ = 0;
    int line_ = 1;

    std::vector<std::string> fields_;
    int recordLine_ = 0;
    bool recordIsBlank_ = false;

    std::vector<std::size_t> columnOfField_;  // 0 is Код, 1 + i is textColumns[i]
    std::size_t codeField_ = 0;
    std::unordered_map<std::int64_t, int> lineOfCode_;
};
