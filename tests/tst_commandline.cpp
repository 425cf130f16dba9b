// The program reads no command-line arguments: what Qt would make of its own
// options (-reverse, -style, -stylesheet) must not reach the window. Each
// case makes the Qt application as the main program does, so this suite
// makes its own.
#include "QtArguments.h"

#include <QApplication>
#include <QStyle>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Whether the option took effect in the application made.
using Probe = std::function<bool()>;

struct CommandLine {
    explicit CommandLine(const QStringList &arguments)
    {
        for (const QString &argument : arguments)
            bytes.push_back(argument.toLocal8Bit());
        for (QByteArray &argument : bytes)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        count = int(bytes.size());
    }
    std::vector<QByteArray> bytes;
    std::vector<char *> pointers;
    int count;
};

}  // namespace

Q_DECLARE_METATYPE(Probe)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void qtOptionsShouldNotChangeApplication_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<Probe>("tookEffect");
        QTest::newRow("style") << QStringList{"-style", "windows"} << Probe([] {
            return QApplication::style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
        });
        QTest::newRow("style sheet") << QStringList{"-stylesheet", "vekora.qss"}
                                     << Probe([] { return !qApp->styleSheet().isEmpty(); });
        // Last: a mirrored application may leave its direction behind.
        QTest::newRow("mirrored layout") << QStringList{"-reverse"}
                                         << Probe([] { return QGuiApplication::isRightToLeft(); });
    }

    void qtOptionsShouldNotChangeApplication()
    {
        QFETCH(QStringList, options);
        QFETCH(Probe, tookEffect);
        CommandLine commandLine(QStringList{"Vekora3"} + options);
        {
            QtArguments arguments(commandLine.count, commandLine.pointers.data());
            QApplication application(arguments.argc, arguments.argv);
            QVERIFY2(!tookEffect(), qPrintable(options.join(u' ')));
            QCOMPARE(QCoreApplication::arguments(), QStringList{"Vekora3"});
        }
        // The same options given to Qt as they stand do take effect: the probe sees them.
        CommandLine direct(QStringList{"Vekora3"} + options);
        QApplication application(direct.count, direct.pointers.data());
        QVERIFY(tookEffect());
    }

    void shouldNameProgramWhenStartedWithoutName()
    {
        char *none[] = {nullptr};
        QtArguments arguments(0, none);
        QCOMPARE(arguments.argc, 1);
        QCOMPARE(QByteArray(arguments.argv[0]), QByteArray("Vekora3"));
        QCOMPARE(arguments.argv[1], nullptr);
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
