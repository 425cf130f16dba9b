#pragma once

#include "controls/TForm.h"

class TADOTable;
class TAutoIncField;
class TWideStringField;
class TDataSource;
class TDBGrid;
class TStaticText;

class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    TADOTable *ADOTable1;
    TDataSource *DataSource1;
    TDBGrid *DBGrid1;
    TAutoIncField *ADOTable1DSDesigner;
    TWideStringField *ADOTable1DSDesigner2;
    TWideStringField *ADOTable1DSDesigner3;
    TWideStringField *ADOTable1DSDesigner4;
    TWideStringField *ADOTable1DSDesigner5;
    TWideStringField *ADOTable1DSDesigner6;
    TWideStringField *ADOTable1DSDesigner7;
    TWideStringField *ADOTable1DSDesigner8;
    TStaticText *Label7;

    void FormCreate(QObject *Sender);
    void FormDestroy(QObject *Sender);
};

extern TForm1 *Form1;
