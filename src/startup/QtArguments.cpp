#include "QtArguments.h"

namespace {
// For a start with no name at all (an empty argument vector).
char kProgramName[] = "Vekora3";
}  // namespace

TQtArguments::TQtArguments(int argc, char *argv[])
    : Values{argc > 0 && argv[0] ? argv[0] : kProgramName, nullptr}
{
}
