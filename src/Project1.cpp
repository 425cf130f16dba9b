#include "Unit1.h"
#include "FatalError.h"
#include "FontConfigWarmUp.h"
#include "QtArguments.h"
#include "SingleCopy.h"
#include "TApplication.h"
#include "TerminationSignals.h"
#include "WorkerThreads.h"

#include <QApplication>
#include <QProcessEnvironment>

#include <csignal>

#include <malloc.h>

namespace {

// Must stay the main window's caption: a running copy is found by it.
const QString kSingleCopyCaption = QStringLiteral("Vekora3 Телефонный справочник г.Мирославск - 2005г.");

// Not inlined, so that its return address is the place in the main program
// that a failure of the window's construction leaves.
[[gnu::noinline]] bool createMainForm()
{
    try {
        Application->CreateForm(Form1);
        return true;
    } catch (...) {
        Form1 = nullptr;
        showFatalError(std::current_exception(), __builtin_return_address(0));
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
    // Under a file-size limit a write past it must fail, so that the copy of
    // the directory reports it, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    SingleCopyGuard singleCopy(kSingleCopyCaption, SingleCopyGuard::display(QProcessEnvironment::systemEnvironment()));
    switch (singleCopy.claim()) {
    case SingleCopyGuard::Outcome::Run: break;
    case SingleCopyGuard::Outcome::RunningCopyShown: return 0;
    case SingleCopyGuard::Outcome::RunningCopySilent: return 1;
    }

    // Made ready while Qt connects to the display: the font configuration
    // for the window's first text, the threads for a column's first sort,
    // the directory's rows.
    FontConfigWarmUp fontConfig;
    WorkerThreads::startAhead();
    TForm1::ReadDirectoryAhead();
    QtArguments qtArguments(argc, argv);
    QApplication qtApplication(qtArguments.argc, qtArguments.argv);
    TApplication application;
    TerminationSignals terminationSignals;
    Application->Title = QStringLiteral("Vekora 3");
    // Before the window is built: a copy sitting in a start-up box answers too.
    singleCopy.listen();
    fontConfig.wait();
    if (!createMainForm())
        return 1;
    Application->OnMessage = [](TMsg &Msg, bool &Handled) { Form1->AppMessage(Msg, Handled); };
    singleCopy.setWindow(Form1);
    return Application->Run();
}
