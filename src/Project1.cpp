#include "Unit1.h"
#include "system/FatalError.h"
#include "system/SingleCopy.h"
#include "system/TApplication.h"
#include "system/TerminationSignals.h"

#include <QApplication>

#include <malloc.h>

namespace {

// Must stay the main window's caption: a running copy is found by it.
const QString kSingleCopyCaption = QStringLiteral("Vekora3 Телефонный справочник г.Мирославск - 2005г.");

// Not inlined, so that its return address is the place in the main program
// that a failure of the window's construction leaves.
[[gnu::noinline]] bool CreateMainForm()
{
    try {
        Application->CreateForm(Form1);
        return true;
    } catch (...) {
        Form1 = nullptr;
        ShowFatalError(std::current_exception(), __builtin_return_address(0));
        return false;
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    // Opening the directory allocates from many threads at once. Each gets its
    // heap set up in one step rather than grown page by page, every growth
    // stopping all the process's threads on the memory map's lock.
    mallopt(M_TOP_PAD, 8 << 20);
    TSingleCopyGuard singleCopy(kSingleCopyCaption);
    if (!singleCopy.Claim())
        return 0;

    QApplication qtApplication(argc, argv);
    TApplication application;
    TTerminationSignals terminationSignals;
    Application->Title = QStringLiteral("Vekora 3");
    if (!CreateMainForm())
        return 1;
    // The application's own icon is the window's telephone.
    QApplication::setWindowIcon(Form1->windowIcon());
    Application->OnMessage = [](TMsg &Msg, bool &Handled) { Form1->AppMessage(Msg, Handled); };
    singleCopy.Listen(Form1);
    return Application->Run();
}
