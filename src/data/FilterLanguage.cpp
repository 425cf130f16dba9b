/*
 * Parses the table's filter and sort texts into plain structures, leaving column names unresolved.
 * The filter parser walks one position through the text: every read method starts at that position
 * and leaves it just past what it consumed, so the order of calls is the grammar. Blanks are
 * skipped between the parts, not by the readers themselves. Whatever does not fit throws
 * EDatabaseError with the whole text in the message.
 */
#include "FilterLanguage.h"

#include "Exceptions.h"

#include <QStringList>

namespace FilterLanguage {
namespace {

bool isWildcard(QChar c) { return c == u'%' || c == u'*'; }
// Letters of any alphabet count, so Cyrillic column names pass; a name with a space in it cannot
// be written.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

class FilterParser {
public:
    explicit FilterParser(const QString &text) : text_(text) {}

    std::vector<Clause> parse()
    {
        std::vector<Clause> clauses;
        skipBlanks();
        if (atEnd())
            return clauses;
        for (;;) {
            clauses.push_back(parseClause());
            skipBlanks();
            if (atEnd())
                return clauses;
            // No blank is needed before the joiner, because the closing apostrophe already ended
            // the value. An empty joiner means some other character stands here; the end was ruled
            // out above, so reading it for the message stays in range.
            const QString joiner = readName();
            if (joiner.compare(u"and", Qt::CaseInsensitive) != 0)
                fail(joiner.isEmpty() ? QStringLiteral("unexpected '%1'").arg(text_.at(pos_))
                                      : QStringLiteral("clauses can only be joined by 'and', not '%1'").arg(joiner));
        }
    }

private:
    Clause parseClause()
    {
        skipBlanks();
        Clause clause;
        clause.column = readName();
        if (clause.column.isEmpty())
            fail(atEnd() ? QStringLiteral("a column name is missing at the end")
                         : QStringLiteral("a column name is expected at '%1'").arg(text_.at(pos_)));
        skipBlanks();
        const QString op = readName();
        if (op.compare(u"like", Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("only 'like' comparisons are accepted (after %1)").arg(clause.column));
        skipBlanks();
        setValue(clause, readQuoted());
        return clause;
    }

    // A wildcard may stand at the end of a value, or at both ends.
    void setValue(Clause &clause, QString value)
    {
        const QString original = value;
        // The end is tested first and the front only after it: '%ИВ%' becomes Contains "ИВ", and
        // 'ИВ%' Prefix "ИВ". A lone '%' is emptied by the chop and stays a Prefix with an empty
        // value. '%ИВ' counts as Exact with its wildcard still in place, so the loop below rejects
        // it.
        if (!value.isEmpty() && isWildcard(value.back())) {
            value.chop(1);
            clause.match = Clause::Match::Prefix;
            if (!value.isEmpty() && isWildcard(value.front())) {
                value.remove(0, 1);
                clause.match = Clause::Match::Contains;
            }
        } else {
            clause.match = Clause::Match::Exact;
        }
        for (QChar c : std::as_const(value))
            if (isWildcard(c))
                fail(QStringLiteral("in '%1' a wildcard may stand only at the end of the value, or at both ends")
                         .arg(original));
        clause.value = value;
    }

    QString readName()
    {
        const qsizetype start = pos_;
        while (!atEnd() && isNameChar(text_.at(pos_)))
            ++pos_;
        return text_.mid(start, pos_ - start);
    }

    QString readQuoted()
    {
        if (atEnd() || text_.at(pos_) != u'\'')
            fail(QStringLiteral("a value in apostrophes is expected"));
        QString value;
        for (++pos_; !atEnd(); ++pos_) {
            const QChar c = text_.at(pos_);
            if (c != u'\'') {
                value += c;
                continue;
            }
            // Two apostrophes stand for one: 'a''b' yields a'b. The extra step here skips the
            // second of the pair, and the loop's own step then moves on.
            if (pos_ + 1 < text_.size() && text_.at(pos_ + 1) == u'\'') {
                value += c;
                ++pos_;
                continue;
            }
            ++pos_;
            return value;
        }
        fail(QStringLiteral("a value has no closing apostrophe"));
    }

    void skipBlanks()
    {
        while (!atEnd() && text_.at(pos_).isSpace())
            ++pos_;
    }

    bool atEnd() const { return pos_ >= text_.size(); }

    [[noreturn]] void fail(const QString &why) const
    {
        throw EDatabaseError(QStringLiteral("Filter not accepted: %1: %2").arg(why, text_));
    }

    // Held by reference, so the text must outlive the parser; parseFilter uses the parser up
    // within one expression.
    const QString &text_;
    qsizetype pos_ = 0;
};

}  // namespace

std::vector<Clause> parseFilter(const QString &text) { return FilterParser(text).parse(); }

SortKey parseSort(const QString &text)
{
    // Only spaces separate words. A tab stays inside its word and fails the name check below.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    if (words.size() > 2 || (words.size() == 2 && words[1].compare(u"ASC", Qt::CaseInsensitive) != 0)
        || !std::all_of(words[0].begin(), words[0].end(), isNameChar))
        throw EDatabaseError(
            QStringLiteral("Sort not accepted: a column name followed by ASC is expected: %1").arg(text));
    return {words[0]};
}

}  // namespace FilterLanguage
