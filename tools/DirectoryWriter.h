#pragma once

#include "DirectoryEntry.h"

#include <filesystem>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// Writes the directory database beside its destination and moves it into place only
// when complete, so a failed build leaves no file a later build could take as current.
class DirectoryWriter {
public:
    explicit DirectoryWriter(std::filesystem::path destination);
    ~DirectoryWriter();
    DirectoryWriter(const DirectoryWriter &) = delete;
    DirectoryWriter &operator=(const DirectoryWriter &) = delete;

    void add(const DirectoryEntry &entry);
    void commit();

private:
    struct CloseDatabase {
        void operator()(sqlite3 *db) const;
    };
    struct FinalizeStatement {
        void operator()(sqlite3_stmt *statement) const;
    };
    // Removes the half-written file on every way out but a successful commit.
    struct TemporaryFile {
        explicit TemporaryFile(std::filesystem::path path);
        ~TemporaryFile();
        std::filesystem::path path;
    };

    void execute(const char *sql);
    [[noreturn]] void fail(const std::string &what) const;

    std::filesystem::path destination_;
    TemporaryFile temporary_;
    std::unique_ptr<sqlite3, CloseDatabase> db_;
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> insert_;
};
