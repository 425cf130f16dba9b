#pragma once

#include "TForm.h"
#include "TApplication.h"
#include "ui_Unit1.h"

class TADOTable;
class TAutoIncField;
class TWideStringField;
class TDataSource;
class TColorDialog;

// The directory's one window. Its visual layout is Unit1.ui; the components
// that show nothing, and the bindings of the events to the handlers, are made
// here with it.
class TForm1 : public TForm, public Ui_TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // Makes ready the rows of the directory the window's table will open,
    // which the program carries, before the window exists.
    static void ReadDirectoryAhead();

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
    TColorDialog *ColorDialog1;

    void Edit1Change(QObject *Sender);
    void Edit2Change(QObject *Sender);
    void FindfClick();
    void Edit3Change(QObject *Sender);
    void Edit4Change(QObject *Sender);
    void Edit5Change(QObject *Sender);
    void Edit6Change(QObject *Sender);
    void DBGrid1DrawColumnCell(QObject *Sender, const QRect &Rect, int DataCol, TColumn *Column, TGridDrawState State);
    void FormCreate(QObject *Sender);
    void FormResize(QObject *Sender);
    void Label8Click(QObject *Sender);
    void Label9Click(QObject *Sender);
    void Label10Click(QObject *Sender);
    void FormDestroy(QObject *Sender);
    void Edit1KeyPress(QObject *Sender, QChar &Key);
    void Edit2KeyPress(QObject *Sender, QChar &Key);
    void Edit3KeyPress(QObject *Sender, QChar &Key);
    void Edit4KeyPress(QObject *Sender, QChar &Key);
    void Edit5KeyPress(QObject *Sender, QChar &Key);
    void Edit6KeyPress(QObject *Sender, QChar &Key);
    void FormActivate(QObject *Sender);
    void DBGrid1TitleClick(TColumn *Column);
    void Label11Click(QObject *Sender);
    void Label12Click(QObject *Sender);
    void AppMessage(TMsg &Msg, bool &Handled);

private:
    void BindEvents();
    void Recolour(TLabel *label);
};

// The capital Cyrillic letter on the key of the Russian layout where the US
// layout has the typed character; small Cyrillic letters become capitals.
extern const char16_t KeyTable[29];
QChar TranslateKey(QChar Key);

extern TForm1 *Form1;
