/*
 * Holds at most one window at a time for a suite. Each maker releases the old window before
 * building the next, then passes it to Take, which stores it and points Form1 at it.
 */
#include "WindowSuite.h"

#include "Unit1.h"
#include "WindowFixture.h"

#include <QTest>

WindowSuite::~WindowSuite() { Release(); }

void WindowSuite::WriteFixture(const std::vector<DirectoryFixture::Row> &rows)
{
    QVERIFY(directory_.isValid());
    fixture_ = directory_.filePath(QStringLiteral("directory.db"));
    DirectoryFixture::Write(fixture_, rows);
}

QString WindowSuite::FilePath(const QString &name) { return directory_.filePath(name); }

void WindowSuite::InstallMessageHook()
{
    // Form1 is read at each message, so the hook follows window changes and does nothing between
    // windows.
    application.OnMessage = [](TMsg &Msg, bool &Handled) {
        if (Form1)
            Form1->AppMessage(Msg, Handled);
    };
}

void WindowSuite::Init() { catcher_ = std::make_unique<MessageBoxCatcher>(); }

void WindowSuite::Cleanup()
{
    Release();
    // The window is gone by now, so boxes from its destruction count too. The comparison comes
    // last because a failing QCOMPARE returns at once and would skip the clean-up.
    const QStringList boxes = catcher_ ? catcher_->Texts() : QStringList();
    catcher_.reset();
    QCOMPARE(boxes, QStringList());
}

TForm1 &WindowSuite::Laid()
{
    Release();
    return Take(std::make_unique<TForm1>());
}

TForm1 &WindowSuite::MadeOver(const QString &path, bool open)
{
    Release();
    return Take(WindowFixture::MakeOver(path, open));
}

TForm1 &WindowSuite::Shown(bool open)
{
    TForm1 &form = Made(open);
    WindowFixture::ShowActive(form);
    return form;
}

TForm1 &WindowSuite::Created()
{
    Release();
    return Take(WindowFixture::Create());
}

TForm1 &WindowSuite::Take(std::unique_ptr<TForm1> form)
{
    form_ = std::move(form);
    Form1 = form_.get();
    // The tester is bound to this window's grid model, so each window needs its own.
    if (testGridModels_)
        tester_ = std::make_unique<QAbstractItemModelTester>(form_->DBGrid1->model(),
                                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
    return *form_;
}

// Form1 first: the message hook reaches the window through it, and a window
// being destroyed is no TForm1 any more.
void WindowSuite::Release()
{
    Form1 = nullptr;
    tester_.reset();
    form_.reset();
}
