#pragma once

#include "controls/TForm.h"
#include "system/TApplication.h"
#include "ui_Unit1.h"

class TADOTable;
class TAutoIncField;
class TWideStringField;
class TDataSource;

// The directory's one window. Its visual layout is Unit1.ui; the components
// that show nothing, and the bindings of the events to the handlers, are made
// here with it.
class TForm1 : public TForm, public Ui_TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    TADOTable *ADOTable1;
    TDataSource *DataSource1;
    TAutoIncField *ADOTable1DSDesigner;
    TWideStringField *ADOTable1DSDesigner2;
    TWideStringField *ADOTable1DSDesigner3;
    TWideStringField *ADOTable1DSDesigner4;
    TWideStringField *ADOTable1DSDesigner5;
    TWideStringField *ADOTable1DSDesigner6;
    TWideStringField *ADOTable1DSDesigner7;
    TWideStringField *ADOTable1DSDesigner8;

    void FormCreate(QObject *Sender);
    void FormDestroy(QObject *Sender);
    void AppMessage(TMsg &Msg, bool &Handled);
};

extern TForm1 *Form1;
