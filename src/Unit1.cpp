/*
 * Builds the directory window and binds its grid to a database table. The constructor only wires
 * the objects together; FormCreate then writes the database embedded in the program to a file,
 * opens the table on it and shows the record count, and FormDestroy closes the table.
 */
#include "Unit1.h"

#include "data/TADOTable.h"
#include "data/TDataSource.h"
#include "system/Exceptions.h"
#include "system/Streams.h"

#include <QIcon>

TForm1 *Form1 = nullptr;

namespace {
// The connection string in the constructor repeats this file name, so the two must change
// together.
const int kDatabaseResource = 1;
const QString kDatabaseFile = QStringLiteral("`tmp.dll");
}  // namespace

TForm1::TForm1(QWidget *parent) : TForm(parent)
{
    ADOTable1 = new TADOTable(this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    ADOTable1->ConnectionString =
        QStringLiteral("Provider=SQLite;Data Source=`tmp.dll;Mode=Read;Persist Security Info=False");
    ADOTable1->CursorType = TCursorType::ctStatic;
    ADOTable1->TableName = QStringLiteral("общий");
    ADOTable1DSDesigner = new TAutoIncField(ADOTable1, QStringLiteral("Код"));
    ADOTable1DSDesigner2 = new TWideStringField(ADOTable1, QStringLiteral("ФАМИЛИЯ"), 50);
    ADOTable1DSDesigner3 = new TWideStringField(ADOTable1, QStringLiteral("УЛИЦА"), 50);
    ADOTable1DSDesigner4 = new TWideStringField(ADOTable1, QStringLiteral("ДОМ"), 5);
    ADOTable1DSDesigner5 = new TWideStringField(ADOTable1, QStringLiteral("КВАРТИРА"), 5);
    ADOTable1DSDesigner6 = new TWideStringField(ADOTable1, QStringLiteral("ТЕЛЕФОН"), 7);
    ADOTable1DSDesigner7 = new TWideStringField(ADOTable1, QStringLiteral("ПРИМЕЧАНИЕ"), 1);
    ADOTable1DSDesigner8 = new TWideStringField(ADOTable1, QStringLiteral("ДОЛЖНОСТЬ"), 70);

    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(ADOTable1);

    // setupUi creates DBGrid1 and the other controls, so nothing may touch them before this call.
    setupUi(this);
    DBGrid1->SetDataSource(DataSource1);
    setWindowIcon(QIcon(QStringLiteral(":/artwork/icon32.png")));
    LayoutDone();

    OnCreate = [this](QObject *sender) { FormCreate(sender); };
    OnDestroy = [this](QObject *sender) { FormDestroy(sender); };
}

void TForm1::FormCreate(QObject *)
{
    {
        // The inner block ends both streams before the table opens the file.
        TResourceStream resource(kDatabaseResource, QStringLiteral("RCDATA"));
        TFileStream file(kDatabaseFile, fmCreate);
        try {
            file.CopyFrom(resource, resource.Size());
        } catch (...) {
            // Closing can fail as well; swallowing that EWriteError lets the throw below pass on
            // the copy's own exception.
            try {
                file.Close();
            } catch (const EWriteError &) {
                // The copy's own failure is the one to report.
            }
            throw;
        }
        // Closed explicitly, so a write error that shows only now leaves FormCreate before the
        // table is opened.
        file.Close();
    }
    ADOTable1->Open();
    DBGrid1->DataSource()->SetEnabled(false);
    Label7->SetCaption(QStringLiteral("Записей в базе ") + QString::number(ADOTable1->RecordCount()));
}

void TForm1::FormDestroy(QObject *)
{
    ADOTable1->Close();
}

void TForm1::AppMessage(TMsg &, bool &) {}
