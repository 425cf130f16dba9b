#pragma once

#include "DirectoryFixture.h"
#include "MessageBoxCatcher.h"
#include "SuiteApplication.h"

#include <QAbstractItemModelTester>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class TForm1;

// What a suite of the window keeps: the application object, a temporary
// directory with the suite's directory fixture, and for each test its window
// and a catcher of its message boxes. The suite calls Init and Cleanup from its
// own init and cleanup; a box still in the catcher then fails the test, so a
// test that expects one takes it out.
class WindowSuite {
public:
    ~WindowSuite();

    SuiteApplication application;

    // From initTestCase: the fixture, written once into the suite's directory.
    void WriteFixture(const std::vector<DirectoryFixture::Row> &rows);
    const QString &Fixture() const { return fixture_; }
    // Another file of the suite's directory.
    QString FilePath(const QString &name);

    // Further set-up of initTestCase: the window's message hook installed as
    // the main program installs it, and a model tester on every window's grid.
    void InstallMessageHook();
    void TestEveryGridModel() { testGridModels_ = true; }

    void Init();
    void Cleanup();

    // The test's window, Form1 until the next one replaces it or the test
    // ends. Laid is the window as its layout makes it, before FormCreate;
    // MadeOver is the window over a fixture as WindowFixture::MakeOver leaves
    // it, Made over the suite's fixture, Shown that and shown active; Created
    // is the window after FormCreate.
    TForm1 &Laid();
    TForm1 &MadeOver(const QString &path, bool open = true);
    TForm1 &Made(bool open = true) { return MadeOver(fixture_, open); }
    TForm1 &Shown(bool open = true);
    TForm1 &Created();
    TForm1 &Form() const { return *form_; }

    MessageBoxCatcher &Catcher() { return *catcher_; }
    // For a test that answers the boxes itself.
    void StopCatchingBoxes() { catcher_.reset(); }

private:
    TForm1 &Take(std::unique_ptr<TForm1> form);
    void Release();

    QTemporaryDir directory_;
    QString fixture_;
    bool testGridModels_ = false;
    std::unique_ptr<MessageBoxCatcher> catcher_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};
