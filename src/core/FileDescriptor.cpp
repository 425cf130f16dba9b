/*
 * Passes a descriptor between owners and closes it when its owner lets go.
 */
#include "FileDescriptor.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int FileDescriptor::release() noexcept { return std::exchange(fd_, -1); }

void FileDescriptor::reset(int fd) noexcept
{
    const int savedErrno = errno;
    close();
    fd_ = fd;
    errno = savedErrno;
}

int FileDescriptor::close() noexcept
{
    if (fd_ < 0)
        return 0;
    // fd_ is already -1 when the system call runs, whatever that returns.
    return ::close(release());
}
