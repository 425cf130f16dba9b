// Typing a surname into the surname box of the real window, key by key: the
// time from each key to the updated status line, with the key translation,
// the search over the whole directory and the grid's model in it, and
// painting kept out. A report: it fails only when something goes wrong, not
// when a figure misses its target.
//   bench_search [--rounds N]

#include "Harness.h"

#include "Unit1.h"
#include "TStaticText.h"
#include "TADOTable.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cmath>

using namespace Bench;
using namespace Qt::Literals::StringLiterals;

namespace {

// "КУЗНЕЦ" by the keys of the US layout; the translation makes the Cyrillic capitals.
const QString kKeys = u"repytw"_s;
const QString kTyped = u"КУЗНЕЦ"_s;
constexpr double kTarget = 1e-3;

QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

double Percentile(std::vector<double> times, double share)
{
    std::sort(times.begin(), times.end());
    const size_t rank = size_t(std::ceil(share * double(times.size())));
    return times[std::clamp<size_t>(rank, 1, times.size()) - 1];
}

struct Failure {
    QString what;
};

class Typist {
public:
    explicit Typist(TForm1 &form) : form_(form) {}

    // Types the surname once; the seconds of each key, and the status line after it.
    void Round(std::vector<double> &seconds, QStringList &statuses)
    {
        seconds.clear();
        statuses.clear();
        for (qsizetype i = 0; i < kKeys.size(); ++i) {
            const char key = char(kKeys[i].unicode());
            const auto code = Qt::Key(Qt::Key_A + (key - 'a'));
            const QString before = form_.Label7->Caption();
            const auto start = Clock::now();
            QTest::sendKeyEvent(QTest::Press, form_.Edit1, code, key, Qt::NoModifier);
            const auto end = Clock::now();
            seconds.push_back(std::chrono::duration<double>(end - start).count());
            statuses << form_.Label7->Caption();
            if (form_.Edit1->Text() != kTyped.left(i + 1))
                throw Failure{u"the box holds \"%1\" after key %2"_s.arg(form_.Edit1->Text()).arg(i + 1)};
            if (i == 0 && statuses.back() == before)
                throw Failure{u"the status line did not change: %1"_s.arg(before)};
            QTest::sendKeyEvent(QTest::Release, form_.Edit1, code, key, Qt::NoModifier);
            // Painting happens here, between keys, as it would for a typist.
            QCoreApplication::processEvents();
        }
        form_.Edit1->clear();
        QCoreApplication::processEvents();
    }

private:
    TForm1 &form_;
};

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 400;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--rounds" && i + 1 < arguments.size() && arguments[i + 1].toInt() > 0) {
            rounds = arguments[++i].toInt();
        } else if (arguments[i] == u"--help") {
            QTextStream(stdout) << "usage: bench_search [--rounds N]\n";
            return 0;
        } else {
            // `./dev bench` hands every benchmark the same arguments: another one's are not an error.
            QTextStream(stderr) << "bench_search: ignoring '" << arguments[i] << "'\n";
        }
    }

    TApplication application;
    application.Title = u"Vekora 3"_s;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        QTextStream(stderr) << "bench_search: no temporary directory\n";
        return 1;
    }
    try {
        TForm1 form;
        Form1 = &form;
        form.DoCreate();
        if (!form.ADOTable1->Active())
            throw Failure{u"the directory did not open"_s};
        const int entries = form.ADOTable1->RecordCount();
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            throw Failure{u"the window was not shown"_s};
        form.Edit1->setFocus();

        Out() << "search as typed (" << BENCH_BUILD_TYPE << " build, " << QGuiApplication::platformName() << ", "
              << Count(entries) << " entries): \"" << kKeys << "\" into the surname box gives \"" << kTyped << "\", "
              << rounds << " rounds\n";

        Typist typist(form);
        std::vector<double> seconds;
        QStringList statuses, firstStatuses;
        typist.Round(seconds, firstStatuses);  // warm-up
        if (firstStatuses.back() == u"Найдено 0 строк"_s)
            throw Failure{kTyped + u" is in no entry"_s};

        std::vector<std::vector<double>> byKey(size_t(kKeys.size()));
        std::vector<double> all;
        for (int r = 0; r < rounds; ++r) {
            typist.Round(seconds, statuses);
            if (statuses != firstStatuses)
                throw Failure{u"round %1 found other counts: %2"_s.arg(r).arg(statuses.join(u", "))};
            for (size_t k = 0; k < seconds.size(); ++k) {
                byKey[k].push_back(seconds[k]);
                all.push_back(seconds[k]);
            }
        }

        TextTable table({u"key"_s, u"box"_s, u"status line"_s, u"median"_s, u"p90"_s});
        for (size_t k = 0; k < byKey.size(); ++k)
            table.Add({u"%1 '%2'"_s.arg(k + 1).arg(kKeys[qsizetype(k)]), kTyped.left(qsizetype(k) + 1),
                       firstStatuses[qsizetype(k)], Duration(Percentile(byKey[k], 0.5)),
                       Duration(Percentile(byKey[k], 0.9))});
        Out() << table.Print();
        const double median = Percentile(all, 0.5), p90 = Percentile(all, 0.9);
        const auto verdict = [](double value) { return value <= kTarget ? u"PASS"_s : u"MISS"_s; };
        Out() << "per keystroke, " << all.size() << " keys: median " << Duration(median) << " " << verdict(median)
              << ", p90 " << Duration(p90) << " " << verdict(p90) << " (target " << Duration(kTarget) << ")\n"
              << Qt::flush;
        form.DoDestroy();
        Form1 = nullptr;
        return 0;
    } catch (const Failure &failure) {
        QTextStream(stderr) << "bench_search: " << failure.what << '\n';
    }
    return 1;
}
