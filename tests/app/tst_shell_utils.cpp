/*
 * Tests the shell helpers: quote trimming, file existence checks, wildcard matching, the logon
 * name, window search and activation inside this process, and opening a document through an
 * external opener. Each data-driven slot pairs a _data table with a body that fetches one row at a
 * time. initTestCase creates a file, a folder and a dot-named file once in a temporary directory,
 * and fileExists looks them up by key. openDocument puts a scripted xdg-open first on PATH, so the
 * arguments OpenDocument passes end up in opened.txt, and the script's exit code decides whether a
 * warning box is expected.
 */
#include "common/shell_utils.h"
#include "support/test_home.h"
#include "ui/message_box.h"
#include "ui/window_utils.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>

class TestShellUtils : public QObject
{
    Q_OBJECT

private:
    // Holds everything the tests create, and its lifetime is the test object's, so every file and
    // the script go when the run ends.
    QTemporaryDir m_dir;
    // Set in initTestCase to a regular file, a folder whose name holds a space, and a dot-named
    // file; fileExists expects true only for the first.
    QString m_file;
    QString m_folder;
    QString m_hidden;

    // Puts a stand-in for xdg-open first on PATH: it records its arguments and exits with `code`.
    QString fakeOpener(int code)
    {
        // The script gets its own bin folder, so prepending that folder to PATH shadows any other
        // xdg-open found later on the path.
        const QString bin = m_dir.path() + "/bin";
        QDir().mkpath(bin);
        QFile script(bin + "/xdg-open");
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Each argument is appended on a line of its own, so a single argument gives exactly the
        // target plus a newline, while any word splitting shows up as extra lines. The exit code
        // is written into the script, so each row can choose success or failure.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                     QFile::encodeName(m_dir.path()) + "/opened.txt'\nexit " + QByteArray::number(code) + "\n");
        script.close();
        // Without the owner execute bit, a lookup on PATH could not run the script.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return bin;
    }
    // Returns an empty result when the script never ran, because opened.txt then does not exist.
    QByteArray opened() const
    {
        QFile file(m_dir.path() + "/opened.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Runs once before every test; opening with WriteOnly creates empty files, and fileExists
    // still expects the empty file to count as existing.
    void initTestCase()
    {
        m_file = m_dir.path() + "/Farcaller.exe";
        m_folder = m_dir.path() + "/a folder";
        m_hidden = m_dir.path() + "/.hidden";
        QFile(m_file).open(QIODevice::WriteOnly);
        QFile(m_hidden).open(QIODevice::WriteOnly);
        QDir().mkpath(m_folder);
    }

    // The rows set the rule: outer blanks are trimmed, then one pair of quotes is removed only
    // when both ends have one, blanks inside the quotes survive, and a single quote, even alone,
    // is left as it is.
    void trimQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc"
                               << "abc";
        QTest::newRow("blanks") << "  abc  "
                                << "abc";
        QTest::newRow("quoted") << "\"abc\""
                                << "abc";
        QTest::newRow("quoted with blanks outside") << "  \"a b\"  "
                                                    << "a b";
        QTest::newRow("blanks inside quotes kept") << "\" a \""
                                                   << " a ";
        QTest::newRow("one quote only") << "\"abc"
                                        << "\"abc";
        QTest::newRow("a lone quote") << "\""
                                      << "\"";
        QTest::newRow("empty") << ""
                               << "";
    }
    void trimQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TrimQuotes(text), expected);
    }

    // decoration is a format where %1 takes the chosen path, so one path is tried bare, quoted,
    // padded with blanks or with a trailing slash; a trailing slash on a file is tolerated, while
    // folders, dot-named files, missing paths and the empty string count as absent.
    void fileExists_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("decoration");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << "file"
                               << "%1" << true;
        QTest::newRow("quoted") << "file"
                                << "\"%1\"" << true;
        QTest::newRow("blanks around") << "file"
                                       << "   %1  " << true;
        QTest::newRow("quoted and blanks") << "file"
                                           << "  \"%1\" " << true;
        QTest::newRow("one trailing slash") << "file"
                                            << "%1/" << true;
        QTest::newRow("folder") << "folder"
                                << "%1" << false;
        QTest::newRow("folder with slash") << "folder"
                                           << "\"%1/\"" << false;
        QTest::newRow("hidden file") << "hidden"
                                     << "%1" << false;
        QTest::newRow("missing") << "missing"
                                 << "%1" << false;
        QTest::newRow("empty") << "empty"
                               << "%1" << false;
    }
    void fileExists()
    {
        QFETCH(QString, which);
        QFETCH(QString, decoration);
        QFETCH(bool, expected);
        // Keys map to runtime paths because the temporary directory is known only after
        // initTestCase; nothing ever creates the path behind 'missing'.
        const QMap<QString, QString> paths = {{"file", m_file},
                                              {"folder", m_folder},
                                              {"hidden", m_hidden},
                                              {"missing", m_dir.path() + "/nothing.exe"},
                                              {"empty", ""}};
        QCOMPARE(FileExists(decoration.arg(paths.value(which))), expected);
    }

    // Expected semantics: only * is a wildcard and matches any run of characters, including none;
    // ? is literal; case matters; the match must cover the whole text; and an empty pattern does
    // not match a non-empty text.
    void wildcardMatch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("exact") << "Time Selector"
                               << "Time Selector" << true;
        QTest::newRow("exact needs whole title") << "Time Selector"
                                                 << "Time Selector 2" << false;
        QTest::newRow("exact, prefix only") << "Time Selector"
                                            << "Time" << false;
        QTest::newRow("contains") << "*Status: Stopped*"
                                  << "Minimised - Status: Stopped - x" << true;
        QTest::newRow("contains at both ends") << "*Status: Stopped*"
                                               << "Status: Stopped" << true;
        QTest::newRow("case-sensitive") << "*Status: Stopped*"
                                        << "status: stopped" << false;
        QTest::newRow("star matches empty") << "*"
                                            << "" << true;
        QTest::newRow("several stars") << "a*b*c"
                                       << "aXXbYYc" << true;
        // For *ab*ac against abxabac, the first * takes nothing and ab matches, then the second *
        // has to grow to 'xab' before 'ac' fits at the very end.
        QTest::newRow("backtracking") << "*ab*ac"
                                      << "abxabac" << true;
        QTest::newRow("no match after star") << "a*c"
                                             << "abd" << false;
        QTest::newRow("question mark is literal") << "a?c"
                                                  << "abc" << false;
        QTest::newRow("empty pattern") << ""
                                       << "x" << false;
    }
    void wildcardMatch()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        // The :: prefix reaches the free function, since the unqualified name would find this slot
        // first.
        QCOMPARE(::wildcardMatch(pattern, text), expected);
    }

    // The expected name comes from running id -un as a separate process, so it is independent of
    // the code under test; an empty reading fails the test instead of comparing empty with empty.
    void getLogonUserName_isTheSystemsName()
    {
        QProcess id;
        id.start("id", {"-un"});
        QVERIFY(id.waitForFinished());
        const QString expected = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(GetLogonUserName(), expected);
    }

    // With a null start window the search is expected to see this process's top-level widgets,
    // even hidden ones, but not child widgets. With a start window it finds that window's
    // children. The third argument is a class pattern.
    void findWindow_ownHiddenWindow_butNotAButtonInADialog()
    {
        QWidget hidden;
        hidden.setWindowTitle("Quillmote - Status: Stopped");
        // The widget is never shown, yet it must still be found.
        QVERIFY(FindWindowByPattern(nullptr, "*Status: Stopped*", "*").widget == &hidden);

        QDialog dialog;
        dialog.setWindowTitle("Some dialog");
        auto* button = new QPushButton("Status: Retrieving", &dialog);
        dialog.show();
        QVERIFY(!FindWindowByPattern(nullptr, "*Status: Retrieving*", "*"));
        // The same button is found when the dialog is the start window.
        QVERIFY(FindWindowByPattern(&dialog, "*Status: Retrieving*", "*").widget == button);
        // Without stars the pattern must match the whole title, and matching is case-sensitive.
        QVERIFY(!FindWindowByPattern(nullptr, "Status: Stopped", "*"));
        QVERIFY(!FindWindowByPattern(nullptr, "*status: stopped*", "*"));
        // The window is a plain QWidget, so the class pattern 'QWidget' finds it and 'QDialog'
        // does not.
        QVERIFY(FindWindowByPattern(nullptr, "*Status: Stopped*", "QWidget"));
        QVERIFY(!FindWindowByPattern(nullptr, "*Status: Stopped*", "QDialog"));
    }

    void activateWindowByTitle_restoresOwnWindow()
    {
        QWidget window;
        window.setWindowTitle("Time Selector");
        window.showMinimized();
        QVERIFY(window.windowState() & Qt::WindowMinimized);
        // The title match is exact, so a title with a suffix must leave the window minimised.
        ActivateWindowByTitle("Time Selector 2");
        QVERIFY(window.windowState() & Qt::WindowMinimized);
        ActivateWindowByTitle("Time Selector");
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QVERIFY(window.isVisible());
    }

    // openerExit is what the scripted opener returns. A non-zero exit is expected to show exactly
    // one warning, except with an empty target, where the opener must not run at all.
    void openDocument_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("openerExit");
        QTest::addColumn<bool>("boxShown");
        QTest::newRow("accepted") << "https://example.test/a?b=1&c=2" << 0 << false;
        QTest::newRow("refused") << "nosuch:thing" << 3 << true;
        // Shell syntax must reach the opener as one unchanged argument; word splitting or command
        // substitution would change the recorded lines.
        QTest::newRow("shell characters stay one argument") << "/tmp/a b; touch x $(id)" << 0 << false;
        QTest::newRow("empty") << "" << 3 << false;
    }
    void openDocument()
    {
        QFETCH(QString, target);
        QFETCH(int, openerExit);
        QFETCH(bool, boxShown);
        TestHome home;
        // Deleting the record first makes opened() reflect only this row's call.
        QFile::remove(m_dir.path() + "/opened.txt");
        const QByteArray oldPath = qgetenv("PATH");
        // The script folder goes in front so that the PATH lookup finds the scripted opener before
        // any installed one.
        qputenv("PATH", QFile::encodeName(fakeOpener(openerExit)) + ':' + oldPath);
        MessageBox::reset();
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        OpenDocument(target);
        // PATH is restored before any comparison can return early, so a failing row cannot leave
        // later tests with the script first on the path.
        qputenv("PATH", oldPath);
        const auto shown = MessageBox::takeShown();
        MessageBox::reset();
        // For an empty target the record must stay absent; otherwise it holds the target once, in
        // UTF-8, followed by the script's newline.
        QCOMPARE(opened(), target.isEmpty() ? QByteArray() : target.toUtf8() + '\n');
        QCOMPARE(shown.size(), boxShown ? 1 : 0);
        if (boxShown) {
            // The target is appended directly after the colon, with no space between them.
            QCOMPARE(shown[0].text, "Error jumping to:" + target);
            QCOMPARE(shown[0].title, "Warning");
            QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        }
    }
};

QTEST_MAIN(TestShellUtils)
#include "tst_shell_utils.moc"
