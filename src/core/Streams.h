#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A sequence of bytes read or written in order. Read and Write may move fewer
// bytes than asked; the *Buffer operations move all of them or throw.
class TStream {
public:
    virtual ~TStream() = default;
    TStream(const TStream &) = delete;
    TStream &operator=(const TStream &) = delete;

    virtual qint64 Read(void *buffer, qint64 count) = 0;
    virtual qint64 Write(const void *buffer, qint64 count) = 0;
    virtual qint64 Size() const = 0;

    void ReadBuffer(void *buffer, qint64 count);         // EReadError when fewer bytes come
    void WriteBuffer(const void *buffer, qint64 count);  // EWriteError when a write takes nothing or fails
    qint64 CopyFrom(TStream &source, qint64 count);      // exactly count bytes, or one of the two errors

protected:
    TStream() = default;
};

// The program's resource of the given kind and identifier, read-only.
class TResourceStream : public TStream {
public:
    TResourceStream(int identifier, const QString &kind);  // EResNotFound when absent

    qint64 Read(void *buffer, qint64 count) override;
    qint64 Write(const void *buffer, qint64 count) override;  // takes nothing
    qint64 Size() const override { return size_; }
    const char *Memory() const { return memory_; }
    // The whole resource, kept alive as long as the bytes returned are.
    QByteArray Bytes() const;

private:
    QByteArray uncompressed_;
    const char *memory_ = nullptr;
    qint64 size_ = 0;
    qint64 position_ = 0;
};

enum TFileMode : quint16 { fmCreate = 0xFFFF };

// A file on disk. fmCreate creates it or empties it, opened for reading and
// writing, and holds it exclusively (flock) until closed.
class TFileStream : public TStream {
public:
    using Mode = TFileMode;

    TFileStream(const QString &fileName, Mode mode);  // EFCreateError when it cannot be had

    qint64 Read(void *buffer, qint64 count) override;
    qint64 Write(const void *buffer, qint64 count) override;
    qint64 Size() const override;  // -1 once closed
    void Close();                  // EWriteError when the system reports the close failed

private:
    FileDescriptor fd_;
};
