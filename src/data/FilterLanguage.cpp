#include "FilterLanguage.h"

#include "Exceptions.h"

#include <QStringList>

namespace FilterLanguage {
namespace {

bool IsWildcard(QChar c) { return c == u'%' || c == u'*'; }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

class FilterParser {
public:
    explicit FilterParser(const QString &text) : text_(text) {}

    std::vector<Clause> Parse()
    {
        std::vector<Clause> clauses;
        SkipBlanks();
        if (AtEnd())
            return clauses;
        for (;;) {
            clauses.push_back(ParseClause());
            SkipBlanks();
            if (AtEnd())
                return clauses;
            const QString joiner = ReadName();
            if (joiner.compare(u"and", Qt::CaseInsensitive) != 0)
                Fail(joiner.isEmpty() ? QStringLiteral("unexpected '%1'").arg(text_.at(pos_))
                                      : QStringLiteral("clauses can only be joined by 'and', not '%1'").arg(joiner));
        }
    }

private:
    Clause ParseClause()
    {
        SkipBlanks();
        Clause clause;
        clause.column = ReadName();
        if (clause.column.isEmpty())
            Fail(AtEnd() ? QStringLiteral("a column name is missing at the end")
                         : QStringLiteral("a column name is expected at '%1'").arg(text_.at(pos_)));
        SkipBlanks();
        const QString op = ReadName();
        if (op.compare(u"like", Qt::CaseInsensitive) != 0)
            Fail(QStringLiteral("only 'like' comparisons are accepted (after %1)").arg(clause.column));
        SkipBlanks();
        SetValue(clause, ReadQuoted());
        return clause;
    }

    // A wildcard may stand at the end of a value, or at both ends.
    void SetValue(Clause &clause, QString value)
    {
        const QString original = value;
        if (!value.isEmpty() && IsWildcard(value.back())) {
            value.chop(1);
            clause.match = Clause::Match::Prefix;
            if (!value.isEmpty() && IsWildcard(value.front())) {
                value.remove(0, 1);
                clause.match = Clause::Match::Contains;
            }
        } else {
            clause.match = Clause::Match::Exact;
        }
        for (QChar c : std::as_const(value))
            if (IsWildcard(c))
                Fail(QStringLiteral("in '%1' a wildcard may stand only at the end of the value, or at both ends")
                         .arg(original));
        clause.value = value;
    }

    QString ReadName()
    {
        const qsizetype start = pos_;
        while (!AtEnd() && IsNameChar(text_.at(pos_)))
            ++pos_;
        return text_.mid(start, pos_ - start);
    }

    QString ReadQuoted()
    {
        if (AtEnd() || text_.at(pos_) != u'\'')
            Fail(QStringLiteral("a value in apostrophes is expected"));
        QString value;
        for (++pos_; !AtEnd(); ++pos_) {
            const QChar c = text_.at(pos_);
            if (c != u'\'') {
                value += c;
                continue;
            }
            if (pos_ + 1 < text_.size() && text_.at(pos_ + 1) == u'\'') {
                value += c;
                ++pos_;
                continue;
            }
            ++pos_;
            return value;
        }
        Fail(QStringLiteral("a value has no closing apostrophe"));
    }

    void SkipBlanks()
    {
        while (!AtEnd() && text_.at(pos_).isSpace())
            ++pos_;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }

    [[noreturn]] void Fail(const QString &why) const
    {
        throw EDatabaseError(QStringLiteral("Filter not accepted: %1: %2").arg(why, text_));
    }

    const QString &text_;
    qsizetype pos_ = 0;
};

}  // namespace

std::vector<Clause> ParseFilter(const QString &text) { return FilterParser(text).Parse(); }

SortKey ParseSort(const QString &text)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    if (words.size() > 2 || (words.size() == 2 && words[1].compare(u"ASC", Qt::CaseInsensitive) != 0)
        || !std::all_of(words[0].begin(), words[0].end(), IsNameChar))
        throw EDatabaseError(
            QStringLiteral("Sort not accepted: a column name followed by ASC is expected: %1").arg(text));
    return {words[0]};
}

}  // namespace FilterLanguage
