/*
 * Stores each setting before signalling, so listeners read the new value; an unchanged one is
 * silent.
 */
#include "TDataSource.h"

void TDataSource::SetDataSet(TADOTable *dataSet)
{
    if (dataSet_ == dataSet)
        return;
    dataSet_ = dataSet;
    emit StateChanged();
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    emit StateChanged();
}
