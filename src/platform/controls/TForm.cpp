/*
 * Calls the form's handlers; destroyed_ is set before OnDestroy runs, so a nested or repeated
 * DoDestroy does nothing.
 */
#include "TForm.h"

#include "system/TApplication.h"

TForm::TForm(QWidget *parent) : QWidget(parent) {}

void TForm::DoCreate()
{
    if (OnCreate)
        Application->Guard([&] { OnCreate(this); });
}

void TForm::DoDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    if (OnDestroy)
        Application->Guard([&] { OnDestroy(this); });
}
