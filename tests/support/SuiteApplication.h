#pragma once

#include "TApplication.h"

// The application object as the main program sets it up: its title heads the error boxes.
class SuiteApplication : public TApplication {
public:
    SuiteApplication() { Title = QStringLiteral("Vekora 3"); }
};
