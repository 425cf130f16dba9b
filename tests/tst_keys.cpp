// Typed characters become Cyrillic capitals by the Russian keyboard layout
// before a search box takes them; pasted text goes in as it is.
#include "Unit1.h"
#include "TADOTable.h"
#include "support/WindowFixture.h"
#include "support/WindowSuite.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

// Code page 1251 from 0x80 to 0xBF; 0x98 is unassigned and stands for itself.
// 0x00..0x7F are ASCII and 0xC0..0xFF are А..я.
const char16_t kUpperHalf[64] = {0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
                                 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
                                 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
                                 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
                                 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The character a code page byte stands for, for bytes 0 to 255. The last range is contiguous in
// Unicode: 0xC0 gives U+0410 and 0xFF gives 0x0410 + 0x3F, that is U+044F. The middle range has no
// such rule and is looked up at byte - 0x80, so 0x98 reads entry 24.
QChar Cp1251(int byte)
{
    if (byte < 0x80)
        return QChar(char16_t(byte));
    if (byte < 0xC0)
        return QChar(kUpperHalf[byte - 0x80]);
    return QChar(char16_t(0x0410 + byte - 0xC0));
}

// The 90 characters that change, each with its result; all others stay.
const QHash<QChar, QChar> &Changed()
{
    // Built once, on the first call, and shared by all later ones. The 90 are 52 Latin letters, 6
    // punctuation marks and 32 small Cyrillic letters. Small and capital Latin letters have the
    // same result.
    static const QHash<QChar, QChar> changed = [] {
        const QString from = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz[]',.;"
                                            "абвгдежзийклмнопрстуфхцчшщъыьэюя");
        const QString to = QStringLiteral("ФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯХЪЭБЮЖ"
                                          "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
        QHash<QChar, QChar> map;
        // The strings are paired by position, so they must stay equally long: the 53rd character
        // of the first, "[", goes with the 53rd of the second, "Х". An insertion in one alone
        // would shift every later pair.
        for (qsizetype i = 0; i < from.size(); ++i)
            map.insert(from[i], to[i]);
        return map;
    }();
    return changed;
}

// 32 letters, without Ё, which no key is expected to produce.
const QString kCapitals = QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");

// Column names by box number, the same number that FocusedBox() takes: 0 is the surname, 3 the
// house, 5 the telephone.
const char *const kHeads[6] = {"ФАМИЛИЯ", "ДОЛЖНОСТЬ", "УЛИЦА", "ДОМ", "КВАРТИРА", "ТЕЛЕФОН"};

// The filter expected when this box alone has text. Box 3 with "ДОМ" gives ДОМ like 'ДОМ%'. A
// quote in the text is doubled so that it does not end the literal: "o'brien" becomes 'o''brien%'.
// It is not meant for an empty text, for which the expected filter is an empty string.
QString SoleClause(int box, const QString &text)
{
    return QString::fromUtf8(kHeads[box]) + QStringLiteral(" like '")
           + QString(text).replace(u'\'', QStringLiteral("''")) + QStringLiteral("%'");
}

}  // namespace

// Checks the translation at two levels. The first tests call TranslateKey() directly over the code
// page and over all 65536 UTF-16 units; the others drive a real search box with keys, input-method
// events and the clipboard. These compare the box's text and mostly also the table's filter, so
// that a box showing one text while searching for another is caught.
class KeysTest : public QObject {
    Q_OBJECT

    WindowSuite suite_;

    // The window over a one-entry directory, shown, with the box focused.
    TEdit *FocusedBox(int index)
    {
        TForm1 &form = suite_.Made();
        WindowFixture::ShowExposed(form);
        TEdit *box = WindowFixture::SearchBoxes(form)[size_t(index)];
        box->setFocus();
        return box;
    }

private slots:
    void initTestCase() { suite_.WriteFixture({{"ИВАНОВ", "ул.Ленина", "1", "2", "21345", "г", "инженер"}}); }

    // Qt Test runs init() and cleanup() around each data row, not just around each test function,
    // while initTestCase() runs once.
    void init() { suite_.Init(); }
    void cleanup() { suite_.Cleanup(); }

    void shouldTranslateEveryCharacterOfCodePage_data()
    {
        QTest::addColumn<QChar>("typed");
        QTest::addColumn<QChar>("result");
        for (int byte = 0; byte < 256; ++byte) {
            const QChar c = Cp1251(byte);
            // The row is named after the byte, the code point and, if it can be printed, the
            // character: 0x41 gives "0x41 U+0041 A". The byte alone keeps the names distinct.
            const QString name = QStringLiteral("0x%1 U+%2 %3")
                                     .arg(byte, 2, 16, QLatin1Char('0'))
                                     .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                     .arg(c.isPrint() ? QString(c) : QString());
            // A character missing from the map is its own expected result.
            QTest::newRow(qPrintable(name)) << c << Changed().value(c, c);
        }
    }
    void shouldTranslateEveryCharacterOfCodePage()
    {
        QFETCH(QChar, typed);
        QFETCH(QChar, result);
        QCOMPARE(TranslateKey(typed), result);
        // Translating twice must equal translating once. The map allows it because its results are
        // capital Cyrillic letters, and none of those is among the characters that change.
        QCOMPARE(TranslateKey(TranslateKey(typed)), TranslateKey(typed));
    }

    void shouldMapThirtyTwoKeysOneToOneOntoCapitals()
    {
        int changed = 0;
        // The comparison adds 1 for each character that changes. Counting them guards against a
        // change to a character that the map does not list.
        for (int byte = 0; byte < 256; ++byte)
            changed += TranslateKey(Cp1251(byte)) != Cp1251(byte);
        QCOMPARE(changed, 90);

        QSet<QChar> results;
        // The 32 keys of the three letter rows, unshifted. A set drops duplicates, so 32 results
        // mean that no two keys give the same letter.
        for (QChar key : QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,."))
            results.insert(TranslateKey(key));
        QCOMPARE(results.size(), 32);
        // Equal sets mean that every capital can be typed and nothing else comes out of these
        // keys.
        QCOMPARE(results, QSet<QChar>(kCapitals.begin(), kCapitals.end()));

        // No typed character of the code page gives Ё, and only the null character gives null.
        for (int byte = 0; byte < 256; ++byte) {
            const QChar c = Cp1251(byte);
            // Ё typed as itself stays as it is, so it is the one character left out of this check.
            if (c != u'Ё')
                QVERIFY2(TranslateKey(c) != u'Ё', qPrintable(QString(c)));
            QCOMPARE(TranslateKey(c).isNull(), c.isNull());
        }
    }

    void shouldLeaveCharactersOutsideCodePageUnchanged()
    {
        QSet<QChar> codePage;
        for (int byte = 0; byte < 256; ++byte)
            codePage.insert(Cp1251(byte));
        QStringList changed;
        // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and never end the
        // loop. Surrogates are covered too, each as a single unit.
        for (int u = 0; u <= 0xFFFF; ++u) {
            // Offenders are gathered and compared once after the loop, so a failure does not stop
            // the scan at the first of them.
            if (!codePage.contains(QChar(char16_t(u))) && TranslateKey(QChar(char16_t(u))) != QChar(char16_t(u)))
                changed << QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0'));
        }
        QCOMPARE(changed, QStringList());
    }

    void shouldFillBoxWithTranslatedText_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("street word into the street box") << 2 << "ekbwf"
                                                         << "УЛИЦА";
        // The same keys as in the row above but in another box: the result depends on the
        // character, not on the box.
        QTest::newRow("street word into the surname box") << 0 << "ekbwf"
                                                          << "УЛИЦА";
        QTest::newRow("house word into the house box") << 3 << "ljv"
                                                       << "ДОМ";
        QTest::newRow("small and capital Latin alike") << 1 << "fFqQzZ"
                                                       << "ААЙЙЯЯ";
        QTest::newRow("punctuation keys") << 0 << "[];',."
                                          << "ХЪЖЭБЮ";
        // The shifted partners of the translated punctuation keys are not in the map, so they come
        // through as typed.
        QTest::newRow("shifted punctuation stays") << 0 << "{}:\"<>|\\"
                                                   << "{}:\"<>|\\";
        QTest::newRow("signs and neighbours of the table stay") << 1 << "`~@^!#$%&*()_+=?"
                                                                << "`~@^!#$%&*()_+=?";
        // Boxes meant for numbers take letters as well: "a" becomes "Ф" while the digits and signs
        // stay.
        QTest::newRow("letter into the telephone box, digits stay") << 5 << "a1-/9 "
                                                                    << "Ф1-/9 ";
        QTest::newRow("letter into the flat box") << 4 << "a12"
                                                  << "Ф12";
        QTest::newRow("small Cyrillic becomes capital") << 0 << "ажикя"
                                                        << "АЖИКЯ";
        QTest::newRow("capital Cyrillic stays") << 0 << "ЖЯ"
                                                << "ЖЯ";
        // Unlike the other small Cyrillic letters, "ё" is not turned into its capital.
        QTest::newRow("small and capital yo stay") << 0 << "ёЁ"
                                                   << "ёЁ";
        QTest::newRow("outside the code page stays") << 0 << "éß中"
                                                     << "éß中";
    }
    void shouldFillBoxWithTranslatedText()
    {
        QFETCH(int, box);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        TEdit *edit = FocusedBox(box);
        WindowFixture::Type(edit, keys);
        QCOMPARE(edit->Text(), text);
        // The search sees the translated text.
        QCOMPARE(suite_.Form().ADOTable1->Filter(), SoleClause(box, text));
    }

    // Editing keys must keep working and each edit must reach the filter. "ljv" gives "ДОМ",
    // Backspace leaves "ДО", Home and Delete leave "О", End and Backspace leave nothing.
    void shouldDeleteWithBackspace()
    {
        TEdit *edit = FocusedBox(3);
        WindowFixture::Type(edit, QStringLiteral("ljv"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->Text(), QStringLiteral("ДО"));
        QCOMPARE(suite_.Form().ADOTable1->Filter(), SoleClause(3, QStringLiteral("ДО")));
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->Text(), QStringLiteral("О"));
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->Text(), QString());
        // An emptied box adds no clause at all, rather than one that matches any value.
        QCOMPARE(suite_.Form().ADOTable1->Filter(), QString());
    }

    void shouldHoldTranslatedCharactersWithinMaxLength_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // Each row types one character more than fits. Here q, w, e and r fill the box as "ЙЦУК"
        // and the "t" is dropped.
        QTest::newRow("house box holds 4") << 3 << "qwert"
                                           << "ЙЦУК";
        QTest::newRow("flat box holds 4") << 4 << "ljvf1"
                                          << "ДОМА";
        QTest::newRow("telephone box holds 6") << 5 << "qwerty1"
                                               << "ЙЦУКЕН";
        QTest::newRow("surname box holds 55") << 0 << QString(56, u'f') << QString(55, u'А');
    }
    void shouldHoldTranslatedCharactersWithinMaxLength()
    {
        QFETCH(int, box);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        TEdit *edit = FocusedBox(box);
        WindowFixture::Type(edit, keys);
        QCOMPARE(edit->Text(), text);
        // A full box still takes a typed character over its selection.
        edit->selectAll();
        // The selected text makes room for the new character, so the limit must be judged with the
        // selection taken out. "z" then replaces the whole text with "Я".
        WindowFixture::Type(edit, QStringLiteral("z"));
        QCOMPARE(edit->Text(), QStringLiteral("Я"));
    }

    // Each key as Qt's X11 platform delivers it: Alt+V and Meta+V carry the
    // letter as their text, with Alt or Meta among the modifiers; AltGr comes
    // as the group switch, with the character of the layout's third level.
    void shouldTypeKeyOnlyWithoutAltOrMeta_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("taken");
        // Held in variables of the flags type because a data row accepts only the exact type of
        // its column; a bare Qt::AltModifier is of the enum type instead.
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
        const Qt::KeyboardModifiers altGr = Qt::GroupSwitchModifier;
        // An empty last column means that the box must refuse the key.
        QTest::newRow("Alt+V") << int(Qt::Key_V) << "v" << alt << "";
        QTest::newRow("Alt+apostrophe") << int(Qt::Key_Apostrophe) << "'" << alt << "";
        QTest::newRow("Alt+comma") << int(Qt::Key_Comma) << "," << alt << "";
        QTest::newRow("Alt+full stop") << int(Qt::Key_Period) << "." << alt << "";
        QTest::newRow("Alt+semicolon") << int(Qt::Key_Semicolon) << ";" << alt << "";
        QTest::newRow("Alt+[") << int(Qt::Key_BracketLeft) << "[" << alt << "";
        // A digit has no translation, so this row shows that Alt alone is reason enough to refuse
        // a key.
        QTest::newRow("Alt+digit") << int(Qt::Key_1) << "1" << alt << "";
        QTest::newRow("Alt+Shift+F") << int(Qt::Key_F) << "F" << (alt | Qt::ShiftModifier) << "";
        QTest::newRow("Meta+V") << int(Qt::Key_V) << "v" << Qt::KeyboardModifiers(Qt::MetaModifier) << "";
        QTest::newRow("AltGr+8 of the German layout") << int(Qt::Key_BracketLeft) << "[" << altGr << "Х";
        QTest::newRow("AltGr+9 of the German layout") << int(Qt::Key_BracketRight) << "]" << altGr << "Ъ";
        // AltGr is let through, but "@" is not in the map and so arrives unchanged.
        QTest::newRow("AltGr+Q of the German layout") << int(Qt::Key_At) << "@" << altGr << "@";
        QTest::newRow("AltGr+Q of the US international layout") << int(Qt::Key_Adiaeresis) << "ä" << altGr << "ä";
    }
    void shouldTypeKeyOnlyWithoutAltOrMeta()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, taken);
        TEdit *edit = FocusedBox(0);
        // Text already in the box shows that a refused key neither adds to it nor removes any of
        // it.
        const QString before = QStringLiteral("КУЗНЕЦ");
        WindowFixture::Type(edit, before);
        // Made after the first typing, so it counts only the changes caused by the key under test.
        QSignalSpy changes(edit, &QLineEdit::textChanged);
        // The text is passed along with the key, since the two need not agree: AltGr+8 sends the
        // bracket key with "[" and the group switch modifier.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(key), text, modifiers);
        QCOMPARE(edit->Text(), before + taken);
        QCOMPARE(changes.count(), taken.isEmpty() ? 0 : 1);
        QCOMPARE(suite_.Form().ADOTable1->Filter(), SoleClause(0, before + taken));
        // The box goes on taking typed keys.
        WindowFixture::Type(edit, QStringLiteral("v"));
        QCOMPARE(edit->Text(), before + taken + QStringLiteral("М"));
    }

    // A dead key, or an input method that shows no pre-edit, commits its text
    // in one input-method event and sends no key press: so Qt's X11 compose
    // support delivers the dead acute of the US international layout and a blank.
    void shouldTypeEachCommittedCharacter_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("text");
        // This character takes two UTF-16 units. It must go in whole, because half of a surrogate
        // pair is not a character.
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        QTest::newRow("dead acute and a blank") << 0 << ""
                                                << "'"
                                                << "Э";
        QTest::newRow("dead acute and a letter") << 0 << "КОФ"
                                                 << "é"
                                                 << "КОФé";
        QTest::newRow("several Latin letters at once") << 2 << ""
                                                       << "ekbwf"
                                                       << "УЛИЦА";
        QTest::newRow("several small Cyrillic letters at once") << 1 << ""
                                                                << "врач"
                                                                << "ВРАЧ";
        // The box holds 4 and has 2, so two of the three apostrophes go in as "Э" and the third is
        // dropped.
        QTest::newRow("up to the house box's maximum length") << 3 << "ДО"
                                                              << "'''"
                                                              << "ДОЭЭ";
        QTest::newRow("a character outside the basic plane") << 0 << "" << clef << clef;
    }
    void shouldTypeEachCommittedCharacter()
    {
        QFETCH(int, box);
        QFETCH(QString, before);
        QFETCH(QString, committed);
        QFETCH(QString, text);
        TEdit *edit = FocusedBox(box);
        WindowFixture::Type(edit, before);
        // Created after the earlier text is typed, so the count below covers the commit alone.
        QSignalSpy changes(edit, &QLineEdit::textChanged);
        QInputMethodEvent commit;
        commit.setCommitString(committed);
        // sendEvent() delivers the event before it returns, so the text can be compared at once.
        QApplication::sendEvent(edit, &commit);
        QCOMPARE(edit->Text(), text);
        QCOMPARE(suite_.Form().ADOTable1->Filter(), SoleClause(box, text));
        // One change, and so one search, for each character the box took.
        QCOMPARE(changes.count(), text.toUcs4().size() - before.toUcs4().size());
    }

    void shouldLeavePastedTextUntranslated_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("pasted");
        // The pasted texts are made of characters that typing would change, and must still arrive
        // as they are. The filter has to carry them untranslated too.
        QTest::newRow("small Latin") << 0 << "ivanov";
        QTest::newRow("apostrophe") << 0 << "o'brien";
        QTest::newRow("small Cyrillic") << 2 << "ул.ленина";
        QTest::newRow("punctuation keys") << 1 << "[x];,.";
        // Four characters, which just fit the house box, so nothing is cut off.
        QTest::newRow("letters into the house box") << 3 << "1a/b";
    }
    void shouldLeavePastedTextUntranslated()
    {
        QFETCH(int, box);
        QFETCH(QString, pasted);
        TEdit *edit = FocusedBox(box);
        QGuiApplication::clipboard()->setText(pasted);
        // Ctrl+V as the window system delivers it: the key with the control character 0x16.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        QCOMPARE(edit->Text(), pasted);
        QCOMPARE(suite_.Form().ADOTable1->Filter(), SoleClause(box, pasted));
    }
};

// Widgets and the clipboard need an application object, which this main creates.
QTEST_MAIN(KeysTest)
#include "tst_keys.moc"
