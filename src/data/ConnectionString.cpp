#include "ConnectionString.h"

#include "Exceptions.h"

#include <QStringList>

namespace {

[[noreturn]] void Fail(const QString &why)
{
    throw EDatabaseError(QStringLiteral("Connection string not accepted: %1").arg(why));
}

bool Is(const QString &a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

ConnectionString ConnectionString::Parse(const QString &text)
{
    ConnectionString result;
    QString provider;
    bool haveSource = false;
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty())
            continue;
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            Fail(QStringLiteral("'%1' is not of the form key=value").arg(part.trimmed()));
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1).trimmed();
        if (Is(key, u"Provider")) {
            provider = value;
        } else if (Is(key, u"Data Source")) {
            result.dataSource = value;
            haveSource = true;
        } else if (Is(key, u"Mode")) {
            if (Is(value, u"Read"))
                result.readOnly = true;
            else if (Is(value, u"ReadWrite"))
                result.readOnly = false;
            else
                Fail(QStringLiteral("unknown Mode '%1' (Read or ReadWrite)").arg(value));
        } else if (Is(key, u"Persist Security Info")) {
            if (!Is(value, u"True") && !Is(value, u"False"))
                Fail(QStringLiteral("Persist Security Info must be True or False, not '%1'").arg(value));
        } else {
            Fail(QStringLiteral("unknown key '%1'").arg(key));
        }
    }
    if (provider.isEmpty())
        Fail(QStringLiteral("no Provider is named"));
    if (!Is(provider, u"SQLite"))
        Fail(QStringLiteral("provider '%1' cannot be found; this program provides SQLite").arg(provider));
    if (!haveSource || result.dataSource.isEmpty())
        Fail(QStringLiteral("no Data Source is named"));
    return result;
}
