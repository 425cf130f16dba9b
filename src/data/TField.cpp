/*
 * Fields add themselves to their table and read the focused entry's text by the index returned.
 */
#include "TField.h"

#include "TADOTable.h"

// The table owns the field from here on: create it with new, never delete it.
TField::TField(TADOTable *dataSet, QString fieldName, int size, bool readOnly)
    : dataSet_(dataSet), fieldName_(std::move(fieldName)), size_(size), readOnly_(readOnly),
      index_(dataSet->AddField(this))
{
}

QString TField::AsString() const { return dataSet_->FocusedText(index_); }

TAutoIncField::TAutoIncField(TADOTable *dataSet, const QString &fieldName) : TField(dataSet, fieldName, 0, true) {}

TWideStringField::TWideStringField(TADOTable *dataSet, const QString &fieldName, int size)
    : TField(dataSet, fieldName, size, false)
{
}
