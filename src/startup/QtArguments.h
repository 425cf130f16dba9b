#pragma once

// What Qt is given of the command line: the program's name alone. The program
// reads no arguments, and Qt's own options (-reverse, -style, -stylesheet,
// -platform, ...) are not to change its window or how it runs. Must outlive
// the Qt application made from it.
struct TQtArguments {
    TQtArguments(int argc, char *argv[]);

    int Count = 1;
    char *Values[2];
};
