#include "TDBGrid.h"

#include "data/TADOTable.h"
#include "data/TDataSource.h"

#include <algorithm>

#include <QHeaderView>

DBGridModel::DBGridModel(TDBGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

int DBGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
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
    const int field = fieldIndexes_.value(index.column(), -1);
    if (field < 0)
        return {};
    return grid_->Table()->ViewText(index.row(), field);
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= grid_->Columns().size())
        return {};
    return grid_->Columns()[section].TitleCaption;
}

void DBGridModel::Reset()
{
    beginResetModel();
    fieldIndexes_.clear();
    TADOTable *table = grid_->Table();
    for (const TColumn &column : grid_->Columns()) {
        const TField *field = table ? table->FindField(column.FieldName) : nullptr;
        fieldIndexes_ << (field ? field->Index() : -1);
    }
    endResetModel();
}

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), model_(new DBGridModel(this))
{
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
}

TADOTable *TDBGrid::Table() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

bool TDBGrid::RowsShown() const
{
    return dataSource_ && dataSource_->Enabled() && Table() && Table()->Active();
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
    const int row = RowsShown() ? std::max(0, Table()->RecNo()) : 0;
    const QModelIndex index = model_->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (RowsShown())
        scrollTo(index);
}
