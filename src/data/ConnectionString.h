#pragma once

#include <QString>

// "Provider=SQLite;Data Source=`tmp.dll;Mode=Read;Persist Security Info=False"
struct ConnectionString {
    QString dataSource;
    bool readOnly = false;

    // Throws EDatabaseError naming what is wrong with the text.
    static ConnectionString parse(const QString &text);
};
