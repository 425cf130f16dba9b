#include "Streams.h"

#include "Exceptions.h"
#include "FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kCopyChunk = 64 * 1024;
// One system call moves at most this much, well below what ssize_t can report.
constexpr qint64 kMaxTransfer = qint64(1) << 30;

QString readError() { return QStringLiteral("Stream read error"); }
QString writeError() { return QStringLiteral("Stream write error"); }

QString systemDescription(int error)
{
    // Another holder of the lock is what Windows calls a sharing violation;
    // the user reads the same text as under the old program.
    QString text =
        error == EWOULDBLOCK
            ? QStringLiteral("The process cannot access the file because it is being used by another process.")
            : QString::fromLocal8Bit(std::strerror(error));
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == u'.'))
        text.chop(1);
    return text;
}

[[noreturn]] void throwCreateError(const QString &fileName, int error)
{
    throw EFCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(ExpandFileName(fileName), systemDescription(error)));
}

// An existing file is opened as it is, an absent one created: only a file
// that was there before can be read-only by its permission bits.
int openForCreate(const QByteArray &path, bool &existed)
{
    // O_NOFOLLOW: a planted symlink must not redirect the write.
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    // Another process may create or remove the file between the two calls.
    for (int attempt = 0;; ++attempt) {
        int fd = ::open(path.constData(), kFlags);
        if (fd >= 0 || errno != ENOENT) {
            existed = true;
            return fd;
        }
        fd = ::open(path.constData(), kFlags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST || attempt == 10) {
            existed = false;
            return fd;
        }
    }
}

}  // namespace

void TStream::ReadBuffer(void *buffer, qint64 count)
{
    auto *bytes = static_cast<char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const qint64 n = Read(bytes + done, count - done);
        if (n <= 0)
            throw EReadError(readError());
        done += n;
    }
}

void TStream::WriteBuffer(const void *buffer, qint64 count)
{
    const auto *bytes = static_cast<const char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const qint64 n = Write(bytes + done, count - done);
        if (n <= 0)
            throw EWriteError(writeError());
        done += n;
    }
}

qint64 TStream::CopyFrom(TStream &source, qint64 count)
{
    if (count <= 0)
        return 0;
    const qint64 chunk = std::min(count, kCopyChunk);
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunk);
    for (qint64 left = count; left > 0;) {
        const qint64 n = std::min(left, chunk);
        source.ReadBuffer(buffer.get(), n);
        WriteBuffer(buffer.get(), n);
        left -= n;
    }
    return count;
}

TResourceStream::TResourceStream(int identifier, const QString &kind)
{
    const QString path = QStringLiteral(":/%1/%2").arg(kind).arg(identifier);
    const QResource resource(path);
    if (!resource.isValid() || QFileInfo(path).isDir())
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(identifier));
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        // Registered resources live as long as the program: no copy needed.
        memory_ = reinterpret_cast<const char *>(resource.data());
        size_ = resource.size();
    } else {
        uncompressed_ = resource.uncompressedData();
        if (uncompressed_.size() != resource.uncompressedSize())
            throw EReadError(readError());
        memory_ = uncompressed_.constData();
        size_ = uncompressed_.size();
    }
}

QByteArray TResourceStream::Bytes() const
{
    return uncompressed_.isNull() ? QByteArray::fromRawData(memory_, size_) : uncompressed_;
}

qint64 TResourceStream::Read(void *buffer, qint64 count)
{
    const qint64 n = std::clamp<qint64>(size_ - position_, 0, std::max<qint64>(count, 0));
    if (n > 0)
        std::memcpy(buffer, memory_ + position_, size_t(n));
    position_ += n;
    return n;
}

qint64 TResourceStream::Write(const void *, qint64) { return 0; }

TFileStream::TFileStream(const QString &fileName, Mode)
{
    // Not truncated at open: a file another process has locked must keep its
    // content, so it is emptied only once the lock is ours.
    const QByteArray path = QFile::encodeName(fileName);
    bool existed = false;
    FileDescriptor fd(openForCreate(path, existed));
    if (!fd.isValid())
        throwCreateError(fileName, errno);
    // Root passes every permission check: a file that nobody may write is
    // read-only for root too, as the user meant it.
    struct stat status;
    if (existed && ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0)
        throwCreateError(fileName, EACCES);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd.get(), 0) != 0)
        throwCreateError(fileName, errno);
    fd_ = std::move(fd);
}

qint64 TFileStream::Read(void *buffer, qint64 count)
{
    ssize_t n;
    do
        n = ::read(fd_.get(), buffer, size_t(std::clamp<qint64>(count, 0, kMaxTransfer)));
    while (n < 0 && errno == EINTR);
    return n;
}

qint64 TFileStream::Write(const void *buffer, qint64 count)
{
    ssize_t n;
    do
        n = ::write(fd_.get(), buffer, size_t(std::clamp<qint64>(count, 0, kMaxTransfer)));
    while (n < 0 && errno == EINTR);
    return n;
}

qint64 TFileStream::Size() const
{
    struct stat status;
    if (::fstat(fd_.get(), &status) != 0)
        return -1;
    return status.st_size;
}

void TFileStream::Close()
{
    if (fd_.isValid() && fd_.close() != 0)
        throw EWriteError(writeError());
}
