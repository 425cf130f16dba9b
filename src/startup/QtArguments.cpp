#include "QtArguments.h"

namespace {
// For a start with no name at all (an empty argument vector).
char kProgramName[] = "Vekora3";
}  // namespace

QtArguments::QtArguments(int commandLineCount, char *commandLine[])
    : argv{commandLineCount > 0 && commandLine[0] ? commandLine[0] : kProgramName, nullptr}
{
}
