#pragma once

#include <QString>

#include <vector>

// The filter and sort texts the table accepts: like-clauses joined by "and"
// ("ФАМИЛИЯ like 'ИВ%'and УЛИЦА like 'ЛЕН%'") and "column ASC".
namespace FilterLanguage {

struct Clause {
    enum class Match { Prefix, Exact, Contains };
    QString column;  // as written; the table resolves it
    QString value;   // apostrophes undoubled, wildcards removed
    Match match = Match::Prefix;
};

// Throws EDatabaseError with a readable text when the filter does not parse.
// The empty (or blank) text yields no clauses: no filter.
std::vector<Clause> parseFilter(const QString &text);

struct SortKey {
    QString column;  // empty: the stored order
};

SortKey parseSort(const QString &text);

}  // namespace FilterLanguage
