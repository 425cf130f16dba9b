#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh temporary directory, the current one while it lives, for code that
// writes into the current directory. The old current directory comes back
// before the temporary one is removed.
class TemporaryCurrentDirectory : public QTemporaryDir {
public:
    TemporaryCurrentDirectory();
    ~TemporaryCurrentDirectory();

    bool entered() const { return entered_; }

private:
    QString saved_;
    bool entered_;
};
