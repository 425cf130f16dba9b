/*
 * Runs the directory window: it writes the embedded database to a file, opens that file through a
 * table and shows the rows in a grid, narrowed by six edit boxes. The constructor makes the table
 * and data source first and ties them to the grid once setupUi has made it. A change in a box
 * leads to FindfClick, which rebuilds the whole filter from all the boxes. The data source doubles
 * as the switch for showing rows: it is off until a search has some text and off again when the
 * boxes are empty.
 */
#include "Unit1.h"

#include "TColorDialog.h"
#include "DirectoryFields.h"
#include "TADOTable.h"
#include "TDataSource.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QGuiApplication>
#include <QStringBuilder>

TForm1 *Form1 = nullptr;

namespace {
const int kDatabaseResource = 1;
// The connection string in the constructor repeats this name. The two must agree, or the table
// would open a file other than the one FormCreate writes.
const QString kDatabaseFile = QStringLiteral("`tmp.dll");
// The rows of the database resource, as the table reads them.
const int kRowsResource = 1;
}  // namespace

void TForm1::ReadDirectoryAhead()
{
    // Both resources are fetched before ReadAhead is entered, so if either is missing nothing is
    // read ahead.
    try {
        // The copy FormCreate writes holds these bytes, and the program the rows
        // read from them when it was built: they need not be read again.
        TADOTable::ReadAhead(TResourceStream(kDatabaseResource, QStringLiteral("RCDATA")).Bytes(),
                             TResourceStream(kRowsResource, QStringLiteral("ROWS")).Bytes());
    } catch (const EResNotFound &) {
        // The table reads the file; a missing database FormCreate reports.
    }
}

TForm1::TForm1(QWidget *parent) : TForm(parent)
{
    ADOTable1 = new TADOTable(this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    ADOTable1->ConnectionString =
        QStringLiteral("Provider=SQLite;Data Source=`tmp.dll;Mode=Read;Persist Security Info=False");
    ADOTable1->CursorType = TCursorType::ctStatic;
    ADOTable1->TableName = DirectoryTableName.toString();
    // The first field is the auto-increment one and the other seven are wide strings; the index
    // must match the type of the member it is assigned to.
    ADOTable1DSDesigner = AddDirectoryField<0>(ADOTable1);
    ADOTable1DSDesigner2 = AddDirectoryField<1>(ADOTable1);
    ADOTable1DSDesigner3 = AddDirectoryField<2>(ADOTable1);
    ADOTable1DSDesigner4 = AddDirectoryField<3>(ADOTable1);
    ADOTable1DSDesigner5 = AddDirectoryField<4>(ADOTable1);
    ADOTable1DSDesigner6 = AddDirectoryField<5>(ADOTable1);
    ADOTable1DSDesigner7 = AddDirectoryField<6>(ADOTable1);
    ADOTable1DSDesigner8 = AddDirectoryField<7>(ADOTable1);

    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(ADOTable1);

    ColorDialog1 = new TColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1->Options = cdFullOpen;

    setupUi(this);
    DBGrid1->SetDataSource(DataSource1);
    // The icon the application object made at start-up, not read again.
    setWindowIcon(QGuiApplication::windowIcon());
    LayoutDone();

    // Must follow setupUi, which makes the grid, labels and boxes used there. Being last, it also
    // keeps anything setupUi does to the boxes from starting a search.
    BindEvents();
}

void TForm1::BindEvents()
{
    OnCreate = [this](QObject *Sender) { FormCreate(Sender); };
    OnDestroy = [this](QObject *Sender) { FormDestroy(Sender); };
    OnActivate = [this](QObject *Sender) { FormActivate(Sender); };
    OnResize = [this](QObject *Sender) { FormResize(Sender); };
    DBGrid1->OnDrawColumnCell = [this](QObject *Sender, const QRect &Rect, int DataCol, TColumn *Column,
                                       TGridDrawState State) {
        DBGrid1DrawColumnCell(Sender, Rect, DataCol, Column, State);
    };
    DBGrid1->OnTitleClick = [this](TColumn *Column) { DBGrid1TitleClick(Column); };
    Label8->OnClick = [this](QObject *Sender) { Label8Click(Sender); };
    Label9->OnClick = [this](QObject *Sender) { Label9Click(Sender); };
    Label10->OnClick = [this](QObject *Sender) { Label10Click(Sender); };
    Label11->OnClick = [this](QObject *Sender) { Label11Click(Sender); };
    Label12->OnClick = [this](QObject *Sender) { Label12Click(Sender); };
    Edit1->OnChange = [this](QObject *Sender) { Edit1Change(Sender); };
    Edit2->OnChange = [this](QObject *Sender) { Edit2Change(Sender); };
    Edit3->OnChange = [this](QObject *Sender) { Edit3Change(Sender); };
    Edit4->OnChange = [this](QObject *Sender) { Edit4Change(Sender); };
    Edit5->OnChange = [this](QObject *Sender) { Edit5Change(Sender); };
    Edit6->OnChange = [this](QObject *Sender) { Edit5Change(Sender); };
    // The key is passed by reference, so the character a handler stores goes back to the caller in
    // place of the typed one.
    Edit1->OnKeyPress = [this](QObject *Sender, QChar &Key) { Edit1KeyPress(Sender, Key); };
    Edit2->OnKeyPress = [this](QObject *Sender, QChar &Key) { Edit2KeyPress(Sender, Key); };
    Edit3->OnKeyPress = [this](QObject *Sender, QChar &Key) { Edit3KeyPress(Sender, Key); };
    Edit4->OnKeyPress = [this](QObject *Sender, QChar &Key) { Edit4KeyPress(Sender, Key); };
    Edit5->OnKeyPress = [this](QObject *Sender, QChar &Key) { Edit5KeyPress(Sender, Key); };
    Edit6->OnKeyPress = [this](QObject *Sender, QChar &Key) { Edit6KeyPress(Sender, Key); };
}

void TForm1::Edit1Change(QObject *) { FindfClick(); }
void TForm1::Edit2Change(QObject *) { FindfClick(); }
void TForm1::Edit3Change(QObject *) { FindfClick(); }
void TForm1::Edit4Change(QObject *) { FindfClick(); }
void TForm1::Edit5Change(QObject *) { FindfClick(); }
void TForm1::Edit6Change(QObject *) { FindfClick(); }

// Each box with text adds a prefix match on its column, and the matches are joined by "and".
// Surname О'Н with house 5 gives ФАМИЛИЯ like 'О''Н%'and ДОМ like '5%'. House 5 alone starts as
// and ДОМ like '5%', and loses its first four characters.
void TForm1::FindfClick()
{
    const std::pair<const TEdit *, QStringView> clauses[] = {
        {Edit1, u"ФАМИЛИЯ like '"}, {Edit2, u"and ДОЛЖНОСТЬ like '"}, {Edit3, u"and УЛИЦА like '"},
        {Edit4, u"and ДОМ like '"}, {Edit5, u"and КВАРТИРА like '"},  {Edit6, u"and ТЕЛЕФОН like '"}};
    QString filter;
    for (const auto &[box, head] : clauses) {
        const QString text = box->Text();
        // An apostrophe in the text is doubled, since a single one would end the quoted literal
        // early.
        if (!text.isEmpty())
            filter += head % QString(text).replace(u'\'', QStringLiteral("''")) % u"%'";
    }
    // Only a clause after the surname's starts with "and ": the first one loses it.
    if (!filter.isEmpty() && filter.front() == u'a')
        filter.remove(0, 4);

    // Without any criteria the grid shows no rows, rather than the whole directory.
    DBGrid1->DataSource()->SetEnabled(!filter.isEmpty());
    try {
        // Filtering is off while the text is replaced and on again afterwards. An exception from
        // any of these three calls ends in the handler below.
        ADOTable1->SetFiltered(false);
        ADOTable1->SetFilter(filter);
        ADOTable1->SetFiltered(true);
    } catch (...) {
        // A filter the table does not take hides the rows, silently.
        ADOTable1->SetFiltered(false);
        DBGrid1->DataSource()->SetEnabled(false);
    }
    Label7->SetCaption(QStringLiteral("Найдено ") + QString::number(ADOTable1->RecordCount())
                       + QStringLiteral(" строк"));
}

void TForm1::Edit1KeyPress(QObject *, QChar &Key) { Key = TranslateKey(Key); }
void TForm1::Edit2KeyPress(QObject *, QChar &Key) { Key = TranslateKey(Key); }
void TForm1::Edit3KeyPress(QObject *, QChar &Key) { Key = TranslateKey(Key); }
void TForm1::Edit4KeyPress(QObject *, QChar &Key) { Key = TranslateKey(Key); }
void TForm1::Edit5KeyPress(QObject *, QChar &Key) { Key = TranslateKey(Key); }
void TForm1::Edit6KeyPress(QObject *, QChar &Key) { Key = TranslateKey(Key); }

const char16_t KeyTable[29] = {u'Ф', u'И', u'С', u'В', u'У', u'А', u'П', u'Р',  u'Ш', u'О',
                               u'Л', u'Д', u'Ь', u'Т', u'Щ', u'З', u'Й', u'К',  u'Ы', u'Е',
                               u'Г', u'М', u'Ц', u'Ч', u'Н', u'Я', u'Х', u'\\', u'Ъ'};

// Works in three steps: fold to capitals, look up the Latin range, then map the punctuation keys.
// Typed q (0x71) folds to Q (0x51), and index 16 gives Й.
QChar TranslateKey(QChar Key)
{
    char16_t c = Key.unicode();
    if (c >= u'a' && c <= u'z')
        c -= 0x20;
    // The basic Cyrillic capitals also lie 0x20 below their small letters: ж (0x436) becomes Ж
    // (0x416), which is beyond the table's range and stays so.
    if (c >= u'а' && c <= u'я')
        c -= 0x20;
    // Admits codes 0x41 to 0x5D, exactly the 29 entries of the table; a wider test would index
    // past its ends.
    if (c > 0x40 && c < 0x5E)
        c = KeyTable[c - 0x41];
    // These four keys lie outside the table's range, and no table entry equals one of them, so a
    // character is translated once. Digits and control characters fall through to the default
    // unchanged.
    switch (c) {
    case u'\'': return u'Э';
    case u',': return u'Б';
    case u'.': return u'Ю';
    case u';': return u'Ж';
    default: return c;
    }
}

// Writes the database out, then opens it. The inner block ends the lives of both streams before
// Open, so the table meets a finished file.
void TForm1::FormCreate(QObject *)
{
    {
        TResourceStream resource(kDatabaseResource, QStringLiteral("RCDATA"));
        TFileStream file(kDatabaseFile, fmCreate);
        try {
            file.CopyFrom(resource, resource.Size());
        } catch (...) {
            try {
                file.Close();
            } catch (const EWriteError &) {
                // The copy's own failure is the one to report.
            }
            throw;
        }
        // Closed explicitly because closing can fail with EWriteError; the exception then leaves
        // FormCreate and the table is not opened.
        file.Close();
    }
    ADOTable1->Open();
    // The window starts with no rows shown, while the label still counts the records of the open
    // table.
    DBGrid1->DataSource()->SetEnabled(false);
    Label7->SetCaption(QStringLiteral("Записей в базе ") + QString::number(ADOTable1->RecordCount()));
}

void TForm1::FormDestroy(QObject *) { ADOTable1->Close(); }

// Colours a cell by its row's category. The category is read from the table and not from the
// column being drawn, so this counts on the table standing at the drawn row.
void TForm1::DBGrid1DrawColumnCell(QObject *, const QRect &Rect, int DataCol, TColumn *Column, TGridDrawState State)
{
    static const QString kCategory = QStringLiteral("ПРИМЕЧАНИЕ");
    const QString code = ADOTable1->FieldByName(kCategory)->AsString();
    TCanvas *canvas = DBGrid1->Canvas();
    // The labels' own colours are the palette, so a colour picked in Recolour applies at the next
    // drawing. A code that matches none leaves the brush as it came.
    if (code == u"г")
        canvas->Brush.Color = Label8->Color();
    if (code == u"д")
        canvas->Brush.Color = Label9->Color();
    if (code == u"т")
        canvas->Brush.Color = Label10->Color();
    if (code == u"п")
        canvas->Brush.Color = Label11->Color();
    if (code == u"дп")
        canvas->Brush.Color = Label12->Color();
    // Comes after the categories so that the selection's colours win over them.
    if (State & gdSelected) {
        canvas->Brush.Color = clHighlight;
        canvas->Font.Color = clHighlightText;
    }
    DBGrid1->DefaultDrawColumnCell(Rect, DataCol, Column, State);
}

void TForm1::Label8Click(QObject *) { Recolour(Label8); }
void TForm1::Label9Click(QObject *) { Recolour(Label9); }
void TForm1::Label10Click(QObject *) { Recolour(Label10); }
void TForm1::Label11Click(QObject *) { Recolour(Label11); }
void TForm1::Label12Click(QObject *) { Recolour(Label12); }

void TForm1::Recolour(TLabel *label)
{
    if (!ColorDialog1->Execute())
        return;
    label->SetColor(ColorDialog1->Color);
    TDataSource *rows = DBGrid1->DataSource();
    // With the source off there is no search to redraw, and the switching below would bring up
    // rows nobody asked for.
    if (!rows->Enabled())
        return;
    // Off and on again: the grid lays its rows out anew from the same place.
    rows->SetEnabled(false);
    rows->SetEnabled(true);
}

void TForm1::FormResize(QObject *)
{
    // A width of 900 gives 225, 225, 225, 50, 50 and 90, together 865, which leaves 35 unused.
    // Columns after the sixth keep their width.
    static const int kDivisors[] = {4, 4, 4, 18, 18, 10};
    const int width = DBGrid1->width();
    for (int position = 0; position < DBGrid1->Columns()->Count() && position < 6; ++position)
        DBGrid1->Columns()->Items(position)->SetWidth(width / kDivisors[position]);
}

// Sorts ascending on each click; a second click on the same title does not reverse the order.
void TForm1::DBGrid1TitleClick(TColumn *Column) { ADOTable1->SetSort(Column->FieldName + QStringLiteral(" ASC")); }

void TForm1::FormActivate(QObject *) { Edit1->SetFocus(); }

// Moves the table by one record for each wheel message, however large the turn: 120 and 240 both
// go back one row. Other messages leave Handled as it was.
void TForm1::AppMessage(TMsg &Msg, bool &Handled)
{
    // Only the vertical wheel: a touchpad's phase events and the horizontal wheel carry no turn of it.
    const int delta = Msg.WheelDelta();
    if (delta == 0)
        return;
    // The grid takes the focus even from an edit box in use, so typing after a wheel turn no
    // longer goes to the search.
    DBGrid1->SetFocus();
    TDBGrid *grid = DBGrid1;
    TADOTable *table = grid->DataSource()->DataSet();
    if (delta > 0)
        table->Prior();
    else
        table->Next();
    Handled = true;
}
