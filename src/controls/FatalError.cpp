/*
 * Turns a caught exception into the text of a start-up error box and shows it. The exception
 * travels as an exception_ptr, and each helper rethrows it locally to learn its class or its
 * message.
 */
#include "FatalError.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <memory>
#include <typeinfo>

namespace {

QString className(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        // The type is null for an exception that did not come from C++.
        if (!type)
            return QStringLiteral("Exception");
        int status = 0;
        // The demangled name is allocated with malloc, hence std::free; if demangling fails, the
        // raw name is used.
        const std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
        return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type->name());
    }
}

QString messageOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        // An exception of another type has no text, so the message line stays empty.
        return {};
    }
}

// Relative to the module's load address, so that it means the same place in
// the program file at every run and can be looked up there.
quintptr moduleOffset(const void *address)
{
    Dl_info module{};
    if (!address || ::dladdr(address, &module) == 0 || !module.dli_fbase)
        return 0;
    // Loaded at 0x7f0000400000, the address 0x7f0000401a2b gives 0x1a2b.
    return quintptr(address) - quintptr(module.dli_fbase);
}

}  // namespace

QString fatalErrorText(std::exception_ptr failure, const QString &module, quintptr address)
{
    QString message = messageOf(failure);
    if (!message.isEmpty() && !message.endsWith(u'.'))
        message += u'.';
    // The offset is padded to at least eight digits, so 0x1a2b reads 00001A2B. One arg call fills
    // all four places at once, so a "%1" inside the message stays as it is.
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4\n")
        .arg(className(failure), module, QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper(), message);
}

void showFatalError(std::exception_ptr failure, const void *address)
{
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    fatalErrorText(failure, module, moduleOffset(address)), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
