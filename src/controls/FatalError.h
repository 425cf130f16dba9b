#pragma once

#include <QString>

#include <exception>

// The last resort for a failure that ends the start-up before there is a main
// window to report it: a box titled "Application Error" that names the
// failure's class and code address, as the class library reports a failure
// nobody caught; not the application's own error box.

// Two lines, each ended by a line break: the failure's class, the program's
// module and the code address (8 hexadecimal digits), then its message with a
// full stop added unless it is empty or already ends with one.
QString fatalErrorText(std::exception_ptr failure, const QString &module, quintptr address);

// Shows the box, modal, with no owner, and returns once it is answered.
// address: a code address in the program where the failure was caught.
void showFatalError(std::exception_ptr failure, const void *address);
