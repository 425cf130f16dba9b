#pragma once

// The one owner of a file descriptor: it closes the descriptor once, when it
// goes, is reset or is closed, unless the descriptor was released first. A
// negative value owns nothing. Moving hands the ownership over.
//
// Closing on the way out (destruction, reset) leaves errno as it was, so a
// failure's errno can still be read while the owner is unwound.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor &&other) noexcept : fd_(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return fd_; }
    bool isValid() const noexcept { return fd_ >= 0; }

    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes the owned descriptor, then owns fd.
    void reset(int fd = -1) noexcept;
    // Closes the descriptor now and returns what close() returned, 0 when
    // nothing was owned. The descriptor is gone even when close() fails: it
    // must not be closed again.
    int close() noexcept;

private:
    int fd_ = -1;
};
