#pragma once

#include <QString>

class TADOTable;

enum class TFieldType { ftAutoInc, ftWideString };

// A persistent field object: binds by name to a column of the table when the
// table opens, and reads the value of the entry in focus. The declared size
// limits only what would be written; reading never cuts.
class TField {
public:
    virtual ~TField() = default;

    const QString &FieldName() const { return fieldName_; }
    int Size() const { return size_; }
    bool ReadOnly() const { return readOnly_; }
    virtual TFieldType DataType() const = 0;
    QString AsString() const;

    TADOTable *DataSet() const { return dataSet_; }
    int Index() const { return index_; }

protected:
    TField(TADOTable *dataSet, QString fieldName, int size, bool readOnly);

private:
    TADOTable *dataSet_;
    QString fieldName_;
    int size_;
    bool readOnly_;
    int index_;
};

class TAutoIncField : public TField {
public:
    TAutoIncField(TADOTable *dataSet, const QString &fieldName);
    TFieldType DataType() const override { return TFieldType::ftAutoInc; }
};

class TWideStringField : public TField {
public:
    TWideStringField(TADOTable *dataSet, const QString &fieldName, int size);
    TFieldType DataType() const override { return TFieldType::ftWideString; }
};
