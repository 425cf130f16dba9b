#pragma once

#include "TField.h"

#include <QStringView>

#include <array>
#include <cstddef>
#include <utility>

class TADOTable;

// One column of the directory table as its field object declares it, with the
// width the database gives it. The declared size differs from the width; it
// never cuts what is read, and the binding compares names and kinds only.
struct DirectoryField {
    QStringView name;
    TFieldType type;
    int size;   // declared; none for the number
    int width;  // in the database; none for the number
};

// The directory's table, as the window's table names it.
inline constexpr QStringView DirectoryTableName = u"общий";

// The eight columns in their stored order.
inline constexpr std::array<DirectoryField, 8> DirectoryFields = {{
    {u"Код", TFieldType::ftAutoInc, 0, 0},
    {u"ФАМИЛИЯ", TFieldType::ftWideString, 50, 60},
    {u"УЛИЦА", TFieldType::ftWideString, 50, 60},
    {u"ДОМ", TFieldType::ftWideString, 5, 4},
    {u"КВАРТИРА", TFieldType::ftWideString, 5, 4},
    {u"ТЕЛЕФОН", TFieldType::ftWideString, 7, 6},
    {u"ПРИМЕЧАНИЕ", TFieldType::ftWideString, 1, 2},
    {u"ДОЛЖНОСТЬ", TFieldType::ftWideString, 70, 70},
}};

// The field object of column `column`, of the class its kind names, added to
// the table's fields: made in column order, they take the stored order.
template <std::size_t column> auto *AddDirectoryField(TADOTable *table)
{
    constexpr DirectoryField field = DirectoryFields[column];
    if constexpr (field.type == TFieldType::ftAutoInc)
        return new TAutoIncField(table, field.name.toString());
    else
        return new TWideStringField(table, field.name.toString(), field.size);
}

// All eight, in order.
inline void AddDirectoryFields(TADOTable *table)
{
    [table]<std::size_t... column>(std::index_sequence<column...>) { (AddDirectoryField<column>(table), ...); }
    (std::make_index_sequence<DirectoryFields.size()>());
}
