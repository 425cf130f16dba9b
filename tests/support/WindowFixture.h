#pragma once

#include "TColor.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QWidget;
class TDBGrid;
class TEdit;
class TForm1;

// The main window as the suites make it, show it and use it.
namespace WindowFixture {

// The window over a directory fixture, as FormCreate would leave it but
// without writing anything out: it is Form1, its table is open unless the
// case wants it closed, and its rows are hidden.
std::unique_ptr<TForm1> MakeOver(const QString &path, bool open = true);

// The real window: it is Form1 and has run FormCreate, which writes the
// embedded directory into the current directory and opens it.
std::unique_ptr<TForm1> Create();

// A window that does not get there only warns: the cases check what they rely on themselves.
void ShowActive(QWidget &window);
void ShowExposed(QWidget &window);

// Latin characters through QTest's own key mapping, the others as key events
// that carry the character, since QTest::keyClicks asserts on non-ASCII text.
void Type(QWidget *widget, const QString &keys);

// The six search boxes, Edit1 to Edit6.
std::array<TEdit *, 6> SearchBoxes(TForm1 &form);

// What the grid shows in one column, the top row first.
QStringList ColumnTexts(TDBGrid *grid, int column);

// What the window last put on the screen, in the grid viewport's coordinates.
QImage OnScreen(TForm1 &form);

// A colour as its packed value 0x00BBGGRR says, read without the platform layer.
inline QColor Packed(TColor colour)
{
    return QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

// What the error box says when the window uses its table while it is closed.
inline const QString kClosedTable = QStringLiteral("ADOTable1: Cannot perform this operation on a closed dataset.");

}  // namespace WindowFixture
