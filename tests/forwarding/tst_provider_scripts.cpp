/*
 * Checks how provider script files are read and named. Script text is split into lines on CR LF,
 * the first two lines give the header and start address, and ScriptPlayback turns the rest into
 * commands, leaving out some PAUSE lines. File names in the install folder map to menu entry
 * names, and ProviderScriptPath maps each name back to its file. The last test runs the
 * quillmote-tool "play" command on a written script and compares the JSON it prints, along with
 * its exit codes.
 */
#include "forwarding/provider_scripts.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes raw bytes, not text, so each case controls its own encoding and line ends exactly.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each ReadScriptLine call moves the reader past one line and its line end, so the loop stops once
// atEnd reports that the whole text is used.
QStringList readAllLines(const QString& text)
{
    ScriptReader reader(text);
    QStringList lines;
    while (!reader.atEnd())
        lines << reader.ReadScriptLine();
    return lines;
}

// Spells each command as a script writes it, so expected lists read like script lines; "none"
// stands for a line that plays nothing, and the empty string after the switch is only reached by a
// value no case names.
QString commandName(ScriptCommand command)
{
    switch (command) {
    case ScriptCommand::None:
        return "none";
    case ScriptCommand::UserName:
        return "[UserName]";
    case ScriptCommand::Password:
        return "[Password]";
    case ScriptCommand::Destination:
        return "[Destination]";
    case ScriptCommand::Message:
        return "[Message]";
    case ScriptCommand::Tab:
        return "VK_TAB";
    case ScriptCommand::Return:
        return "VK_RETURN";
    case ScriptCommand::Submit:
        return "VK_SUBMIT";
    case ScriptCommand::Pause:
        return "PAUSE";
    }
    return {};
}

// The commands a script plays, lines that play nothing left out.
QStringList played(const QString& text)
{
    ScriptPlayback playback(text);
    QStringList commands;
    while (playback.hasMore()) {
        const ScriptCommand command = playback.next();
        if (command != ScriptCommand::None)
            commands << commandName(command);
    }
    return commands;
}

// Every line ends in CR LF, the last one included, because only CR LF counts as a line end.
QString crlf(const QStringList& lines)
{
    return lines.join("\r\n") + "\r\n";
}

} // namespace

class TestProviderScripts : public QObject
{
    Q_OBJECT

private slots:
    // A lone LF is not a line end, so text with LF endings comes back as one line. After a lone
    // CR, the next character is skipped as if it were the LF: "ab\rcd\ref\r" gives "ab", "d", "f".
    // A character outside the BMP after a CR is skipped as one character, both of its UTF-16
    // units.
    void readScriptLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF line ends") << "[Provider]\r\nhttp://a/\r\n"
                                         << QStringList{"[Provider]", "http://a/"};
        QTest::newRow("last line without line end") << "a\r\nlast" << QStringList{"a", "last"};
        QTest::newRow("LF only: one line to the end") << "[Provider]\nhttp://a/\n"
                                                      << QStringList{"[Provider]\nhttp://a/\n"};
        QTest::newRow("CR only: the character after each CR is lost")
            << "ab\rcd\ref\r" << QStringList{"ab", "d", "f"};
        QTest::newRow("file ends right after a CR") << "a\r" << QStringList{"a"};
        QTest::newRow("empty lines") << "\r\n\r\nx" << QStringList{"", "", "x"};
        QTest::newRow("a character beyond the BMP after a CR is dropped whole")
            << QString::fromUtf8("a\r\U0001F600b") << QStringList{"a", "b"};
    }
    void readScriptLine()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(readAllLines(text), lines);

        // A read that starts at the end gives an empty line and leaves the position unchanged, so
        // a caller that reads past the end does not move on.
        qsizetype position = text.size();
        QCOMPARE(ReadScriptLine(text, position), QString()); // a read at the end gives an empty line
        QCOMPARE(position, text.size());
    }

    // The header counts only when the file starts with exactly "[Provider]" followed by CR LF, or
    // with "[Provider]" alone. The start address is the second line kept as it is, trailing blank
    // included. Bytes that are not UTF-8 are read as Windows-1252, so byte E9 becomes é.
    void readScriptHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("startAddress");
        QTest::newRow("header and address")
            << QByteArray("[Provider]\r\nhttps://sms.example/logon?a=1 \r\nVK_TAB\r\n") << true
            << "https://sms.example/logon?a=1 ";
        QTest::newRow("header alone") << QByteArray("[Provider]") << true << "";
        QTest::newRow("small letters") << QByteArray("[provider]\r\nhttp://a/\r\n") << false << "";
        QTest::newRow("blank before") << QByteArray(" [Provider]\r\nhttp://a/\r\n") << false << "";
        QTest::newRow("LF line ends") << QByteArray("[Provider]\nhttp://a/\n") << false << "";
        QTest::newRow("empty file") << QByteArray() << false << "";
        QTest::newRow("Windows-1252 address") << QByteArray("[Provider]\r\nhttp://caf\xe9.example/\r\n") << true
                                              << QString::fromUtf8("http://café.example/");
    }
    void readScriptHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, present);
        QFETCH(QString, startAddress);
        QTemporaryDir dir;
        const QString path = dir.filePath("SMS Test Logon Script.txt");
        writeBytes(path, bytes);
        const std::optional<ScriptHeader> header = ReadScriptHeader(path);
        // A file that can be read always gives a header value; its present flag is false when the
        // header is absent, and the start address is then empty.
        QVERIFY(header);
        QCOMPARE(header->present, present);
        QCOMPARE(header->startAddress, startAddress);
    }

    void readScriptHeader_missingFile_failsWithDescription()
    {
        QTemporaryDir dir;
        QString error;
        // An unreadable file gives no header value and fills the error text, when the caller
        // passes one.
        QVERIFY(!ReadScriptHeader(dir.filePath("SMS Gone Logon Script.txt"), &error));
        QVERIFY(!error.isEmpty());
    }

    // The name is what is left after dropping the first 3 and the last 17 characters, and the
    // ending itself is never compared. "SMS Acme 2 Backup File.txt" has 26 characters, which
    // leaves the 6 characters " Acme ". Exactly 20 characters leave "", and fewer give no name.
    // Counting is by character, so "SMS 😀 Logon Script.txt" has 22 characters and gives " 😀".
    void providerEntryName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("hasName");
        QTest::addColumn<QString>("name");
        QTest::newRow("default provider")
            << "SMS Vodafone New Zealand Logon Script.txt" << true << " Vodafone New Zealand";
        QTest::newRow("exactly the 20 fixed characters") << "SMS Logon Script.txt" << true << "";
        QTest::newRow("19 characters") << "SMS ogon Script.txt" << false << "";
        QTest::newRow("short") << "SMSx.txt" << false << "";
        QTest::newRow("other ending keeps the middle") << "SMS Acme 2 Backup File.txt" << true << " Acme ";
        QTest::newRow("characters, not UTF-16 units")
            << QString::fromUtf8("SMS \U0001F600 Logon Script.txt") << true << QString::fromUtf8(" \U0001F600");
    }
    void providerEntryName()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, hasName);
        QFETCH(QString, name);
        const std::optional<QString> derived = ::providerEntryName(fileName);
        QCOMPARE(derived.has_value(), hasName);
        if (hasName)
            QCOMPARE(*derived, name);
    }

    void providerScriptPath_rebuildsTheFilePath()
    {
        TestHome home;
        // The path is the install folder, "/SMS", the entry name with its leading blank, and "
        // Logon Script.txt".
        QCOMPARE(ProviderScriptPath(" Vodafone New Zealand"),
                 home.installDir() + "/SMS Vodafone New Zealand Logon Script.txt");
        const QString file = "SMS Local Simulator Logon Script.txt";
        QCOMPARE(ProviderScriptPath(*::providerEntryName(file)), home.installDir() + '/' + file);
    }

    void providerScriptPath_leadsEveryListedNameBackToItsFile_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("written as the program writes them") << QStringList{"SMS Acme Logon Script.txt"};
        QTest::newRow("in small letters") << QStringList{"sms x logon script.txt"};
        QTest::newRow("in capitals") << QStringList{"SMS ACME LOGON SCRIPT.TXT"};
        QTest::newRow("two that differ only in the fixed parts' case")
            << QStringList{"SMS X Logon Script.txt", "sms x logon script.txt"};
    }
    void providerScriptPath_leadsEveryListedNameBackToItsFile()
    {
        QFETCH(QStringList, files);
        TestHome home;
        // std::as_const keeps the range loop from detaching the fetched list.
        for (const QString& file : std::as_const(files))
            writeBytes(home.installDir() + '/' + file, ("[Provider]\r\nhttp://127.0.0.1:1/" + file).toUtf8());
        const QStringList names = providerEntryNames(home.installDir());
        QCOMPARE(names.size(), files.size());
        QStringList paths;
        for (const QString& name : names) {
            const QString path = ProviderScriptPath(name);
            paths << path;
            const std::optional<ScriptHeader> header = ReadScriptHeader(path);
            QVERIFY2(header && header->present, qPrintable(path));
            QCOMPARE(home.installDir() + '/' + header->startAddress.section('/', 3), path);
        }
        // Each file is reached by its own entry.
        paths.removeDuplicates();
        QCOMPARE(paths.size(), files.size());
    }

    // Prefix and ending are matched in any letter case. The order follows the file names with
    // capitals sorting before small letters: "SMS Acme", "SMS Logon", "SMS Zed", "sms small". A
    // folder named like a script, a name shorter than 20 characters, another ending and another
    // prefix are all left out.
    void providerEntryNames_matchWithoutCase_sortedByName_shortNamesSkipped()
    {
        QTemporaryDir dir;
        for (const char* name :
             {"SMS Zed Logon Script.txt", "SMS Acme Logon Script.txt", "sms small logon script.TXT",
              "SMSshort.txt", "Other Logon Script.txt", "SMS Old Logon Script.txt.bak", "SMS Logon Script.txt"})
            writeBytes(dir.filePath(name), "[Provider]\r\n");
        QVERIFY(QDir(dir.path()).mkdir("SMS Folder Logon Script.txt"));
        QCOMPARE(providerEntryNames(dir.path()), (QStringList{" Acme", "", " Zed", " small"}));
        // A folder that does not exist gives an empty list rather than a failure.
        QVERIFY(providerEntryNames(dir.filePath("missing")).isEmpty());
    }

    // A command is recognized only when the line matches it whole and in the same letter case;
    // blanks, small letters or text around it make the line play nothing.
    void scriptCommand_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("command");
        for (const char* exact : {"[UserName]", "[Password]", "[Destination]", "[Message]", "VK_TAB",
                                  "VK_RETURN", "VK_SUBMIT", "PAUSE"})
            QTest::newRow(exact) << exact << exact;
        QTest::newRow("blank before") << " PAUSE"
                                      << "none";
        QTest::newRow("blank after") << "VK_TAB "
                                     << "none";
        QTest::newRow("small letters") << "pause"
                                       << "none";
        QTest::newRow("user name in small letters") << "[username]"
                                                    << "none";
        QTest::newRow("text around a bracketed command") << "Name: [UserName]"
                                                         << "none";
        QTest::newRow("empty line") << ""
                                    << "none";
    }
    void scriptCommand()
    {
        QFETCH(QString, line);
        QFETCH(QString, command);
        QCOMPARE(commandName(::scriptCommand(line)), command);
    }

    void playback_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("headerPresent");
        QTest::addColumn<QString>("startAddress");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("example script")
            << crlf({"[Provider]", "http://sms.example/", "[UserName]", "VK_TAB", "[Password]", "VK_SUBMIT",
                     "VK_TAB", "[Destination]", "VK_TAB", "[Message]", "PAUSE", "VK_SUBMIT", "Comment"})
            << true << "http://sms.example/"
            << QStringList{"[UserName]",    "VK_TAB", "[Password]", "VK_SUBMIT", "VK_TAB",
                           "[Destination]", "VK_TAB", "[Message]",  "PAUSE",     "VK_SUBMIT"};
        QTest::newRow("header only") << crlf({"[Provider]", "http://a/"}) << true << "http://a/"
                                     << QStringList{};
        QTest::newRow("PAUSE right after the start page does nothing")
            << crlf({"[Provider]", "http://a/", "PAUSE", "VK_TAB", "PAUSE"}) << true << "http://a/"
            << QStringList{"VK_TAB", "PAUSE"};
        QTest::newRow("PAUSE after VK_SUBMIT does nothing, also past a comment")
            << crlf({"[Provider]", "http://a/", "VK_SUBMIT", "a comment", "PAUSE", "PAUSE"}) << true
            << "http://a/" << QStringList{"VK_SUBMIT"};
        QTest::newRow("two PAUSEs after VK_TAB both wait")
            << crlf({"[Provider]", "http://a/", "VK_TAB", "PAUSE", "PAUSE"}) << true << "http://a/"
            << QStringList{"VK_TAB", "PAUSE", "PAUSE"};
        QTest::newRow("PAUSE after VK_RETURN waits")
            << crlf({"[Provider]", "http://a/", "VK_RETURN", "PAUSE"}) << true << "http://a/"
            << QStringList{"VK_RETURN", "PAUSE"};
        QTest::newRow("no header: line 1 not played, line 2 played")
            << crlf({"[UserName]", "[Destination]", "VK_TAB"}) << false << ""
            << QStringList{"[Destination]", "VK_TAB"};
        QTest::newRow("last line without line end is played")
            << QString("[Provider]\r\nhttp://a/\r\nVK_TAB\r\n[Message]") << true << "http://a/"
            << QStringList{"VK_TAB", "[Message]"};
    }
    void playback()
    {
        QFETCH(QString, text);
        QFETCH(bool, headerPresent);
        QFETCH(QString, startAddress);
        QFETCH(QStringList, commands);
        // The header and start address can be read straight after construction, before any command
        // is taken.
        const ScriptPlayback playback(text);
        QCOMPARE(playback.headerPresent(), headerPresent);
        QCOMPARE(playback.startAddress(), startAddress);
        QCOMPARE(played(text), commands);
    }

    // The printed actions follow the playback rules: the PAUSE after the start page and the one
    // after the first VK_SUBMIT are left out, and the closing "done" line prints nothing. Exit
    // code 0 means played, 1 means an unreadable script with its name on standard error and
    // nothing on standard output, and 2 means no script argument.
    void playTool_printsTheActions()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath("SMS Example Logon Script.txt");
        writeBytes(script, crlf({"[Provider]", "http://127.0.0.1:8743/logon", "PAUSE", "[UserName]", "VK_TAB",
                                 "[Password]", "VK_SUBMIT", "PAUSE", "VK_TAB", "[Destination]", "VK_TAB",
                                 "[Message]", "PAUSE", "VK_RETURN", "VK_SUBMIT", "done"})
                               .toUtf8());
        const QString tool = qEnvironmentVariable("QUILLMOTE_BIN_DIR") + "/quillmote-tool";
        QProcess play;
        play.start(tool, {"play", script});
        // Each run is given at most 30 seconds, so a hung tool fails the test instead of stalling
        // it.
        QVERIFY(play.waitForFinished(30000));
        QCOMPARE(play.exitCode(), 0);
        const QJsonArray expected =
            QJsonDocument::fromJson(
                "[[\"navigate\", \"http://127.0.0.1:8743/logon\"], [\"type\", \"UserName\"], "
                "[\"key\", \"Tab\"], [\"type\", \"Password\"], [\"submit\"], "
                "[\"key\", \"Tab\"], [\"type\", \"Destination\"], [\"key\", \"Tab\"], "
                "[\"type\", \"Message\"], [\"pause\"], [\"return\"], [\"submit\"]]")
                .array();
        QCOMPARE(QJsonDocument::fromJson(play.readAllStandardOutput()).array(), expected);

        QProcess missing;
        missing.start(tool, {"play", dir.filePath("SMS Gone Logon Script.txt")});
        QVERIFY(missing.waitForFinished(30000));
        QCOMPARE(missing.exitCode(), 1);
        QVERIFY(missing.readAllStandardOutput().isEmpty());
        QVERIFY(missing.readAllStandardError().contains("SMS Gone Logon Script.txt"));

        QProcess usage;
        usage.start(tool, {"play"});
        QVERIFY(usage.waitForFinished(30000));
        QCOMPARE(usage.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestProviderScripts)
#include "tst_provider_scripts.moc"
