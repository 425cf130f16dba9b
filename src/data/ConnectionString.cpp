/*
 * Turns a semicolon-separated text of key=value pairs into the file name and access mode of a
 * database. One pass stores what each pair says and the required keys are checked after it, so
 * pairs may come in any order. The first problem met throws EDatabaseError, so a caller never gets
 * a half-filled result.
 */
#include "ConnectionString.h"

#include "Exceptions.h"

#include <QStringList>

namespace {

[[noreturn]] void fail(const QString &why)
{
    throw EDatabaseError(QStringLiteral("Connection string not accepted: %1").arg(why));
}

bool sameKey(const QString &a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    QString provider;
    bool haveSource = false;
    // Nothing quotes a semicolon, so a value cannot contain one. A repeated key overwrites the
    // earlier value.
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty())
            continue;
        // Only the first '=' separates, so "Data Source=a=b.db" names the file a=b.db.
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            fail(QStringLiteral("'%1' is not of the form key=value").arg(part.trimmed()));
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1).trimmed();
        if (sameKey(key, u"Provider")) {
            provider = value;
        } else if (sameKey(key, u"Data Source")) {
            result.dataSource = value;
            haveSource = true;
        } else if (sameKey(key, u"Mode")) {
            if (sameKey(value, u"Read"))
                result.readOnly = true;
            else if (sameKey(value, u"ReadWrite"))
                result.readOnly = false;
            else
                fail(QStringLiteral("unknown Mode '%1' (Read or ReadWrite)").arg(value));
        } else if (sameKey(key, u"Persist Security Info")) {
            // The value is checked but not kept: either setting gives the same result.
            if (!sameKey(value, u"True") && !sameKey(value, u"False"))
                fail(QStringLiteral("Persist Security Info must be True or False, not '%1'").arg(value));
        } else {
            fail(QStringLiteral("unknown key '%1'").arg(key));
        }
    }
    if (provider.isEmpty())
        fail(QStringLiteral("no Provider is named"));
    if (!sameKey(provider, u"SQLite"))
        fail(QStringLiteral("provider '%1' cannot be found; this program provides SQLite").arg(provider));
    // "Data Source=" with nothing after it sets haveSource but leaves the name empty, hence the
    // second test.
    if (!haveSource || result.dataSource.isEmpty())
        fail(QStringLiteral("no Data Source is named"));
    return result;
}
