#include "Unit1.h"
#include "system/TApplication.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication qtApplication(argc, argv);
    TApplication application;
    Application->Title = QStringLiteral("Vekora 3");
    Application->CreateForm(Form1);
    return Application->Run();
}
