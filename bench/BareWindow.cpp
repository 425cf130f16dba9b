// The yardstick for start-up: an empty Qt Widgets window of a given size and
// nothing else.
//   bare_window WIDTH HEIGHT

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QWidget window;
    window.resize(arguments.value(1).toInt(), arguments.value(2).toInt());
    window.show();
    return app.exec();
}
