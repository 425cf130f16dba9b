#pragma once

// What Qt is given of the command line: the program's name alone. The program
// reads no arguments, and Qt's own options (-reverse, -style, -stylesheet,
// -platform, ...) are not to change its window or how it runs. Must outlive
// the Qt application made from it.
struct QtArguments {
    QtArguments(int commandLineCount, char *commandLine[]);

    int argc = 1;
    char *argv[2];
};
