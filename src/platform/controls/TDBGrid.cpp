/*
 * Draws a table's view as a read-only grid, one record per row. The model only answers for counts
 * and texts; the header and the cell delegate hand their painting back to the grid, which owns the
 * colours and fonts. A change of the data source's state leads to Rebind, a signal from its table
 * to Refresh or ShowCurrent, so the selected row follows the table's record. Field indexes are
 * looked up only in the model's Reset, so edited columns must go through ColumnsChanged.
 */
#include "TDBGrid.h"

#include "data/TADOTable.h"
#include "data/TDataSource.h"
#include "system/TApplication.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

class TitleRow : public QHeaderView {
public:
    explicit TitleRow(TDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        grid_->PaintTitle(*painter, rect, logicalIndex);
    }
    void paintEvent(QPaintEvent *event) override
    {
        // The space right of the last title is the grid's title colour too.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), ColorToQColor(grid_->FixedColor()));
        // Ended before the base class opens its own painter, since a widget takes only one active
        // painter at a time.
        painter.end();
        QHeaderView::paintEvent(event);
    }

private:
    TDBGrid *grid_;
};

class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(TDBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        grid_->PaintDataCell(*painter, option.rect, index.row(), index.column());
    }

private:
    TDBGrid *grid_;
};

}  // namespace

DBGridModel::DBGridModel(TDBGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

int DBGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Never zero, so ShowCurrent finds a row 0 to select even when the view is empty.
    return grid_->RowsShown() ? std::max(1, grid_->Table()->ViewCount()) : 1;
}

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(grid_->Columns().size());
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !grid_->RowsShown())
        return {};
    const int field = FieldIndex(index.column());
    if (field < 0)
        return {};
    return grid_->Table()->ViewText(index.row(), field);
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= grid_->Columns().size())
        return {};
    return grid_->Columns()[section].Title.Caption;
}

void DBGridModel::Reset()
{
    beginResetModel();
    fieldIndexes_.clear();
    TADOTable *table = grid_->Table();
    for (const TColumn &column : grid_->Columns()) {
        const TField *field = table ? table->FindField(column.FieldName) : nullptr;
        // A missing field gets an entry too, which keeps the list in step with the column numbers.
        fieldIndexes_ << (field ? field->Index() : -1);
    }
    endResetModel();
}

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), model_(new DBGridModel(this))
{
    // Installed before the header settings below, which would otherwise go to the header it
    // replaces.
    setHorizontalHeader(new TitleRow(this));
    setModel(model_);
    setItemDelegate(new CellPainter(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(17);
    // Dragging a title changes only the visual order; painting still gets the logical index, which
    // is the position in columns_.
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(19);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    SetFontHeight(fontHeight_);
}

TDBGrid::~TDBGrid() = default;

TADOTable *TDBGrid::Table() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

bool TDBGrid::RowsShown() const
{
    return dataSource_ && dataSource_->Enabled() && Table() && Table()->Active();
}

void TDBGrid::SetColor(TColor color)
{
    color_ = color;
    QPalette p = palette();
    // Base fills the viewport where no cell lies; the cells take color_ in PaintDataCell.
    p.setColor(QPalette::Base, ColorToQColor(color));
    setPalette(p);
    viewport()->update();
}

void TDBGrid::SetFixedColor(TColor color)
{
    fixedColor_ = color;
    horizontalHeader()->viewport()->update();
}

void TDBGrid::SetFontName(const QString &name)
{
    fontName_ = name;
    setFont(VclFont(fontName_, fontHeight_));
}

void TDBGrid::SetFontHeight(int height)
{
    fontHeight_ = height;
    setFont(VclFont(fontName_, fontHeight_));
}

void TDBGrid::SetTitleFontName(const QString &name)
{
    titleFontName_ = name;
    horizontalHeader()->viewport()->update();
}

void TDBGrid::SetTitleFontHeight(int height)
{
    titleFontHeight_ = height;
    horizontalHeader()->viewport()->update();
}

void TDBGrid::SetTitleFontColor(TColor color)
{
    titleFontColor_ = color;
    horizontalHeader()->viewport()->update();
}

void TDBGrid::SetTitleFontBold(bool bold)
{
    titleFontBold_ = bold;
    horizontalHeader()->viewport()->update();
}

QStringList TDBGrid::ColumnsText() const
{
    QStringList texts;
    for (const TColumn &c : columns_)
        texts << QStringLiteral("%1|%2|%3").arg(c.FieldName, c.Title.Caption).arg(c.Width);
    return texts;
}

// The layout stores each column as "field|title|width"; an empty width is
// the grid's default.
void TDBGrid::SetColumnsText(const QStringList &columns)
{
    columns_.clear();
    for (const QString &text : columns) {
        const QStringList parts = text.split(u'|');
        TColumn column;
        // value() gives an empty string for a missing part, so "NAME" alone yields an empty title
        // and the default width, while "NAME|Name|80" yields 80.
        column.FieldName = parts.value(0);
        column.Title.Caption = parts.value(1);
        bool ok = false;
        const int width = parts.value(2).toInt(&ok);
        column.Width = ok ? width : horizontalHeader()->defaultSectionSize();
        columns_ << column;
    }
    ColumnsChanged();
}

void TDBGrid::SetDataSource(TDataSource *dataSource)
{
    if (dataSource_)
        disconnect(dataSource_, nullptr, this, nullptr);
    dataSource_ = dataSource;
    if (dataSource_)
        connect(dataSource_, &TDataSource::StateChanged, this, &TDBGrid::Rebind);
    Rebind();
}

// Also runs when the source's state changes but its table does not. Dropping the old connections
// first keeps such a table from being connected twice and refreshing the grid twice per signal.
void TDBGrid::Rebind()
{
    if (table_)
        disconnect(table_, nullptr, this, nullptr);
    table_ = Table();
    if (table_) {
        connect(table_, &TADOTable::ViewChanged, this, &TDBGrid::Refresh);
        connect(table_, &TADOTable::CurrentChanged, this, &TDBGrid::ShowCurrent);
    }
    Refresh();
}

void TDBGrid::ColumnsChanged()
{
    // The reset comes first: the header needs its sections for the new columns before their widths
    // can be set.
    Refresh();
    for (int i = 0; i < columns_.size(); ++i)
        setColumnWidth(i, columns_[i].Width);
}

void TDBGrid::Refresh()
{
    model_->Reset();
    ShowCurrent();
}

void TDBGrid::ShowCurrent()
{
    // A negative RecNo, like hidden rows, falls back to row 0.
    const int row = RowsShown() ? std::max(0, Table()->RecNo()) : 0;
    const QModelIndex index = model_->index(row, 0);
    // Without columns there is no cell to make current.
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (RowsShown())
        scrollTo(index);
    // PaintDataCell takes the highlight from RecNo and focus, not from the selection model, so the
    // whole viewport is repainted.
    viewport()->update();
}

void TDBGrid::PaintTitle(QPainter &painter, const QRect &rect, int column) const
{
    painter.fillRect(rect, ColorToQColor(fixedColor_));
    painter.setPen(Qt::black);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (column < 0 || column >= columns_.size())
        return;
    painter.save();
    // Keeps a long title off the lines just drawn at the right and bottom edges.
    painter.setClipRect(rect.adjusted(0, 0, -1, -1));
    const QFont font = TitleFont();
    painter.setFont(font);
    painter.setPen(ColorToQColor(titleFontColor_));
    // drawText wants the baseline: with the top at 0 and an ascent of 11 it lies at 13, leaving
    // two pixels above the text.
    painter.drawText(rect.left() + 2, rect.top() + 2 + QFontMetrics(font).ascent(), columns_[column].Title.Caption);
    painter.restore();
}

void TDBGrid::PaintDataCell(QPainter &painter, const QRect &rect, int row, int column)
{
    TCanvas canvas(painter);
    canvas.Font.Font = font();
    canvas.Font.Color = clWindowText;
    canvas.Brush.Color = color_;
    if (!RowsShown() || column < 0 || column >= columns_.size()) {
        canvas.FillRect(rect);
        return;
    }
    TADOTable *table = Table();
    const int current = std::max(0, table->RecNo());
    // The current row counts as selected even without focus, but the highlight colours below need
    // both.
    const TGridDrawState state = row == current ? gdSelected | (hasFocus() ? gdFocused : 0) : 0;
    // The drawn row's entry is the one its fields read, for the time of the cell.
    const int previous = table->SetActiveRecord(row < table->ViewCount() ? row : -1);
    if ((state & gdSelected) && hasFocus()) {
        canvas.Brush.Color = clHighlight;
        canvas.Font.Color = clHighlightText;
    }
    // Points at a local object, so it is set only while this cell is being drawn;
    // DefaultDrawColumnCell does nothing at other times.
    canvas_ = &canvas;
    TColumn &col = columns_[column];
    DefaultDrawColumnCell(rect, column, col, state);
    // The handler comes after the default drawing and so paints over it.
    if (OnDrawColumnCell)
        Application->Guard([&] { OnDrawColumnCell(this, rect, column, col, state); });
    canvas_ = nullptr;
    // Drawing must leave the table's active record as it was, or later field reads would get the
    // painted row.
    table->SetActiveRecord(previous);
}

void TDBGrid::DefaultDrawColumnCell(const QRect &Rect, int DataCol, TColumn &Column, TGridDrawState)
{
    if (!canvas_)
        return;
    canvas_->FillRect(Rect);
    const int field = model_->FieldIndex(DataCol);
    // Reads the active record, which PaintDataCell has set to the row being drawn.
    const QString text = field >= 0 ? Table()->FocusedText(field) : QString();
    int x = Rect.left() + 2;
    // right() is the last pixel inside, hence the + 1. In a cell from 0 to 63, a text 20 wide
    // starts at 41 when right-justified, leaving three pixels free, and at 22 when centred.
    if (Column.Alignment == TAlignment::taRightJustify)
        x = Rect.right() + 1 - canvas_->TextWidth(text) - 3;
    else if (Column.Alignment == TAlignment::taCenter)
        x = Rect.left() + Rect.width() / 2 - canvas_->TextWidth(text) / 2;
    canvas_->TextRect(Rect, x, Rect.top() + 2, text);
}
