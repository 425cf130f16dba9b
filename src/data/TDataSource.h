#pragma once

#include <QObject>

class TADOTable;

// The link between the table and the grid; Enabled is the row display switch:
// off, the grid shows no entry while the table keeps its view.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *owner = nullptr) : QObject(owner) {}

    TADOTable *DataSet() const { return dataSet_; }
    void SetDataSet(TADOTable *dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

signals:
    void StateChanged();

private:
    TADOTable *dataSet_ = nullptr;
    bool enabled_ = true;
};
