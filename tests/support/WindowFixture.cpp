/*
 * Builds the main window in one of two states, then shows it, types into it and reads what it
 * displays. Both makers point the global Form1 at the window before the step that opens data, so
 * code run by that step can already reach it. The caller owns the returned window, and Form1 is
 * only a plain pointer to it.
 */
#include "WindowFixture.h"

#include "DirectoryFixture.h"
#include "Unit1.h"
#include "TDBGrid.h"
#include "TADOTable.h"
#include "TDataSource.h"

#include <QScreen>
#include <QTest>

namespace WindowFixture {

std::unique_ptr<TForm1> MakeOver(const QString &path, bool open)
{
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->ADOTable1->ConnectionString = DirectoryFixture::ConnectionStringFor(path);
    if (open)
        form->ADOTable1->Open();
    form->DataSource1->SetEnabled(false);
    return form;
}

std::unique_ptr<TForm1> Create()
{
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->DoCreate();
    return form;
}

void ShowActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("window not active");
}

void ShowExposed(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("window not exposed");
}

void Type(QWidget *widget, const QString &keys)
{
    for (QChar c : keys) {
        // 'a' (0x61) goes through keyClicks, 'Ж' (0x416) through the key event.
        if (c.unicode() < 0x80)
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

std::array<TEdit *, 6> SearchBoxes(TForm1 &form)
{
    return {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5, form.Edit6};
}

QStringList ColumnTexts(TDBGrid *grid, int column)
{
    QStringList texts;
    const QAbstractItemModel *model = grid->model();
    // An empty model gives an empty list.
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->data(model->index(row, column)).toString();
    return texts;
}

QImage OnScreen(TForm1 &form)
{
    QWidget *viewport = form.DBGrid1->viewport();
    // grabWindow takes window coordinates, so the viewport's origin is mapped to the form first.
    const QPoint at = viewport->mapTo(&form, QPoint(0, 0));
    return form.screen()->grabWindow(form.winId(), at.x(), at.y(), viewport->width(), viewport->height()).toImage();
}

}  // namespace WindowFixture
