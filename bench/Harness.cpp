/*
 * Turns measured figures into short strings for the benchmark reports and lays them out as a
 * table. Seconds, counts and ratios are formatted one value at a time, with fewer decimals as the
 * number grows. The table is printed in two passes over its rows, first finding the column widths,
 * then padding the cells to them.
 */
#include "Harness.h"

#include <QLocale>

namespace Bench {

QString Duration(double seconds)
{
    const auto fixed = [](double value, const char *unit) {
        // Gives about three significant digits: 0.0123 s is scaled to 12.3 and prints as "12.3
        // ms". The limits are tested before rounding, so 9.999 still gets two decimals and prints
        // as "10.00".
        const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
        return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QString::fromUtf8(unit);
    };
    if (seconds < 1e-3)
        return fixed(seconds * 1e6, "µs");
    if (seconds < 1)
        return fixed(seconds * 1e3, "ms");
    return fixed(seconds, "s");
}

QString Count(qint64 n) { return QLocale(QLocale::English).toString(n); }

QString Ratio(double ratio) { return QString::number(ratio, 'f', ratio < 10 ? 1 : 0) + QStringLiteral("×"); }

QString TextTable::Print(const QString &indent) const
{
    std::vector<qsizetype> widths;
    for (const QStringList &row : rows_)
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Rows may differ in length, so the list of widths grows to the longest one.
            if (c >= qsizetype(widths.size()))
                widths.push_back(0);
            widths[c] = std::max(widths[c], row[c].size());
        }
    QString text;
    for (size_t r = 0; r < rows_.size(); ++r) {
        QString line = indent;
        for (qsizetype c = 0; c < rows_[r].size(); ++c) {
            if (c > 0)
                line += QStringLiteral("   ");
            line += c == 0 ? rows_[r][c].leftJustified(widths[c]) : rows_[r][c].rightJustified(widths[c]);
        }
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
        if (r == 0) {
            qsizetype total = 0;
            for (qsizetype w : widths)
                total += w;
            // The rule spans the widths plus three for each gap: columns of 5 and 8 give 16
            // dashes.
            text += indent + QString(total + 3 * (qsizetype(widths.size()) - 1), u'-') + u'\n';
        }
    }
    return text;
}

}  // namespace Bench
