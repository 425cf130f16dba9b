#include "TDBGrid.h"

#include "Appearance.h"
#include "Focus.h"
#include "PainterStateGuard.h"
#include "TADOTable.h"
#include "TDataSource.h"
#include "TApplication.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

// The grid's rows as Qt sees them: an index over the table's view. Only the
// texts of the cells Qt asks for are read; while the rows are hidden, and in
// an empty view, there is one empty row.
class TDBGrid::RowModel : public QAbstractTableModel {
public:
    explicit RowModel(TDBGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void reset();
    int fieldIndex(int column) const { return fieldIndexes_.value(column, -1); }

private:
    TDBGrid *grid_;
    QList<int> fieldIndexes_;  // per column, -1 for a column without its field
};

// The title row: blue cells with the titles, and the title click.
class TDBGrid::TitleRow : public QHeaderView {
public:
    explicit TitleRow(TDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        grid_->PaintTitle(*painter, rect, logicalIndex);
    }

    void paintEvent(QPaintEvent *event) override
    {
        // The part right of the last title is the title colour too.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), colorToQColor(grid_->FixedColor()));
        painter.end();
        QHeaderView::paintEvent(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        notePress(event);
        QHeaderView::mousePressEvent(event);
    }

    // The second press of a double click is a press too.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        notePress(event);
        QHeaderView::mouseDoubleClickEvent(event);
    }

    // A title click is a press and a release of the left button over the same
    // title; a column move ends with the moved title under the pointer again.
    // A release anywhere else (in the rows, outside the window) cancels it.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QHeaderView::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        const int pressed = std::exchange(pressedColumn_, -1);
        const QPoint point = event->position().toPoint();
        if (pressed < 0 || !viewport()->rect().contains(point) || logicalIndexAt(point) != pressed)
            return;
        if (grid_->OnTitleClick)
            Application->Guard([&] { grid_->OnTitleClick(grid_->Column(pressed)); });
    }

private:
    // The title under a left-button press; none for a press on a border, which
    // starts a width change.
    void notePress(QMouseEvent *event)
    {
        const QPoint point = event->position().toPoint();
        pressedColumn_ = event->button() == Qt::LeftButton && !onBorder(point) ? logicalIndexAt(point) : -1;
    }

    // The grip between two titles, as the header itself finds it for a resize.
    bool onBorder(QPoint point) const
    {
        const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        const int column = logicalIndexAt(point);
        if (column < 0)
            return false;
        const int left = sectionViewportPosition(column);
        const int right = left + sectionSize(column);
        return point.x() >= right - margin || (visualIndex(column) > 0 && point.x() < left + margin);
    }

    TDBGrid *grid_;
    int pressedColumn_ = -1;
};

class TDBGrid::CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(TDBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        grid_->PaintDataCell(*painter, option.rect, index.row(), index.column());
    }

private:
    TDBGrid *grid_;
};

int TColumn::Width() const { return grid_->horizontalHeader()->sectionSize(index_); }

void TColumn::SetWidth(int width) { grid_->horizontalHeader()->resizeSection(index_, std::max(0, width)); }

int TDBGridColumns::Count() const { return grid_->ColumnCount(); }

TColumn *TDBGridColumns::Items(int position) const
{
    return grid_->Column(grid_->horizontalHeader()->logicalIndex(position));
}

int TDBGrid::RowModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return grid_->RowsShown() ? std::max(1, grid_->Table()->ViewCount()) : 1;
}

int TDBGrid::RowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : grid_->ColumnCount();
}

QVariant TDBGrid::RowModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !grid_->RowsShown())
        return {};
    const int field = fieldIndex(index.column());
    if (field < 0)
        return {};
    return grid_->Table()->ViewText(index.row(), field);
}

QVariant TDBGrid::RowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= grid_->ColumnCount())
        return {};
    return grid_->Column(section)->Title.Caption;
}

void TDBGrid::RowModel::reset()
{
    beginResetModel();
    fieldIndexes_.clear();
    TADOTable *table = grid_->Table();
    for (int i = 0; i < grid_->ColumnCount(); ++i) {
        const TField *field = table ? table->FindField(grid_->Column(i)->FieldName) : nullptr;
        fieldIndexes_ << (field ? field->Index() : -1);
    }
    endResetModel();
}

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), model_(new RowModel(this))
{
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
    horizontalHeader()->setSectionsMovable(true);
    // A width set from code is taken as it is; Qt's default floor is wider
    // than the narrow columns of the smallest window.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(19);
    setPaletteColor(this, QPalette::WindowText, clBlack);
    SetFontHeight(fontHeight_);
}

TDBGrid::~TDBGrid() = default;

TADOTable *TDBGrid::Table() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

bool TDBGrid::RowsShown() const { return dataSource_ && dataSource_->Enabled() && Table() && Table()->Active(); }

int TDBGrid::ColumnPosition(int index) const { return horizontalHeader()->visualIndex(index); }

void TDBGrid::SetFocus() { focusControl(this); }

void TDBGrid::SetColor(TColor color)
{
    color_ = color;
    setPaletteColor(this, QPalette::Base, color);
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
    setFont(controlFont(fontName_, fontHeight_));
}

void TDBGrid::SetFontHeight(int height)
{
    fontHeight_ = height;
    setFont(controlFont(fontName_, fontHeight_));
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
    for (const auto &c : columns_)
        texts << QStringLiteral("%1|%2|%3").arg(c->FieldName, c->Title.Caption).arg(c->Width());
    return texts;
}

// The layout stores each column as "field|title|width"; an empty width is
// the grid's default.
void TDBGrid::SetColumnsText(const QStringList &columns)
{
    columns_.clear();
    for (const QString &text : columns) {
        const QStringList parts = text.split(u'|');
        auto column = std::make_unique<TColumn>(this, int(columns_.size()));
        column->FieldName = parts.value(0);
        column->Title.Caption = parts.value(1);
        columns_.push_back(std::move(column));
    }
    Refresh(false);
    for (int i = 0; i < columns.size(); ++i) {
        bool ok = false;
        const int width = columns[i].split(u'|').value(2).toInt(&ok);
        columns_[size_t(i)]->SetWidth(ok ? width : horizontalHeader()->defaultSectionSize());
    }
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

// The data source was switched (or replaced): lay the rows out again from the
// same place, the same first visible row and the same current entry.
void TDBGrid::Rebind()
{
    if (table_ != Table()) {
        if (table_)
            disconnect(table_, nullptr, this, nullptr);
        table_ = Table();
        if (table_) {
            connect(table_, &TADOTable::ViewChanged, this, [this] { Refresh(false); });
            connect(table_, &TADOTable::CurrentChanged, this, [this] { ShowCurrent(true); });
        }
    }
    Refresh(true);
}

void TDBGrid::Refresh(bool keepPlace)
{
    // While the rows are hidden the grid has one row and cannot scroll: the
    // place they were shown from is kept aside for when they come back.
    const QPoint place =
        rowsShown_ ? QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()) : hiddenPlace_;
    if (rowsShown_ && !RowsShown())
        hiddenPlace_ = place;
    model_->reset();
    rowsShown_ = RowsShown();
    if (keepPlace) {
        // The scroll ranges of the new rows, now rather than at the next
        // layout; the rows decide whether the vertical bar shows, and that
        // decides the room across.
        updateGeometries();
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layout);
        updateGeometries();
        horizontalScrollBar()->setValue(place.x());
        verticalScrollBar()->setValue(place.y());
    }
    ShowCurrent(!keepPlace);
}

void TDBGrid::ShowCurrent(bool bringIntoView)
{
    const int row = RowsShown() ? std::max(0, Table()->RecNo()) : 0;
    const QModelIndex index = model_->index(row, std::max(0, horizontalHeader()->logicalIndex(0)));
    if (!index.isValid())
        return;
    {
        const QScopedValueRollback showing(showingCurrent_, true);
        // Qt brings a new current index into view by itself; rows laid out again
        // from their place keep it, wherever the current entry stands.
        const bool autoScroll = hasAutoScroll();
        const auto restoreAutoScroll = qScopeGuard([&] { setAutoScroll(autoScroll); });
        setAutoScroll(autoScroll && bringIntoView);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (bringIntoView && RowsShown())
        scrollTo(index);
    viewport()->update();
}

// A row the user picks (a click, the arrow keys) becomes the table's current entry.
void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (showingCurrent_ || !current.isValid() || !RowsShown() || current.row() >= Table()->ViewCount())
        return;
    if (current.row() != Table()->RecNo())
        Table()->SetRecNo(current.row());
}

void TDBGrid::PaintTitle(QPainter &painter, const QRect &rect, int column) const
{
    painter.fillRect(rect, colorToQColor(fixedColor_));
    painter.setPen(Qt::black);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (column < 0 || column >= ColumnCount())
        return;
    const PainterStateGuard state(painter);
    painter.setClipRect(rect.adjusted(0, 0, -1, -1));
    const QFont font = TitleFont();
    painter.setFont(font);
    painter.setPen(colorToQColor(titleFontColor_));
    painter.drawText(rect.left() + 2, rect.top() + 2 + QFontMetrics(font).ascent(), Column(column)->Title.Caption);
}

void TDBGrid::PaintDataCell(QPainter &painter, const QRect &rect, int row, int column)
{
    TCanvas canvas(painter);
    canvas.Font.Font = font();
    canvas.Font.Color = clWindowText;
    canvas.Brush.Color = color_;
    if (!RowsShown() || column < 0 || column >= ColumnCount()) {
        canvas.FillRect(rect);
        return;
    }
    TADOTable *table = Table();
    const int current = std::max(0, table->RecNo());
    const TGridDrawState state = row == current ? gdSelected | (hasFocus() ? gdFocused : 0) : 0;
    // The drawn row's entry is the one its fields read, for the time of the cell.
    const int previous = table->SetActiveRecord(row < table->ViewCount() ? row : -1);
    const auto restoreActiveRecord = qScopeGuard([&] { table->SetActiveRecord(previous); });
    if ((state & gdSelected) && hasFocus()) {
        canvas.Brush.Color = clHighlight;
        canvas.Font.Color = clHighlightText;
    }
    const QScopedValueRollback drawing(canvas_, &canvas);
    const int position = ColumnPosition(column);
    DefaultDrawColumnCell(rect, position, Column(column), state);
    if (OnDrawColumnCell)
        Application->Guard([&] { OnDrawColumnCell(this, rect, position, Column(column), state); });
}

void TDBGrid::DefaultDrawColumnCell(const QRect &Rect, int, TColumn *Column, TGridDrawState)
{
    if (!canvas_ || !Column)
        return;
    canvas_->FillRect(Rect);
    const int field = model_->fieldIndex(Column->Index());
    const QString text = field >= 0 ? Table()->FocusedText(field) : QString();
    int x = Rect.left() + 2;
    if (Column->Alignment == TAlignment::taRightJustify)
        x = Rect.right() + 1 - canvas_->TextWidth(text) - 3;
    else if (Column->Alignment == TAlignment::taCenter)
        x = Rect.left() + Rect.width() / 2 - canvas_->TextWidth(text) / 2;
    canvas_->TextRect(Rect, x, Rect.top() + 2, text);
}
