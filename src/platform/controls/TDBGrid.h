#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QTableView>

class TADOTable;
class TDataSource;
class TDBGrid;

// One column of the grid: the field it shows and its title.
struct TColumn {
    QString FieldName;
    QString TitleCaption;
    int Width = 64;
};

// The grid's rows as Qt sees them: an index over the table's view. Only the
// texts of the cells Qt asks for are read; while the rows are hidden, and in
// an empty view, there is one empty row.
class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DBGridModel(TDBGrid *grid);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Reset();

private:
    TDBGrid *grid_;
    QList<int> fieldIndexes_;  // per column, -1 for a column without its field
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource *dataSource);
    QList<TColumn> &Columns() { return columns_; }
    void ColumnsChanged();

    // The rows of the table are shown: the row display switch is on and the table open.
    bool RowsShown() const;
    TADOTable *Table() const;

private:
    void Rebind();
    void Refresh();
    void ShowCurrent();

    TDataSource *dataSource_ = nullptr;
    QPointer<TADOTable> table_;  // the one whose signals we follow
    QList<TColumn> columns_;
    DBGridModel *model_;
};
