// The real start-up keeps the sent-messages log beside its texting service: a forwarding of the running
// program reaches the install folder's file and the View menu's window, and that window does not keep the
// program from ending.

#include "common/settings.h"
#include "core/sent_messages_log.h"
#include "core/texting_service.h"
#include "program/startup.h"
#include "support/folder_files.h"
#include "support/test_home.h"
#include "ui/frm_list.h"
#include "ui/frm_sent_messages.h"
#include "ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

frmList* shownMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<frmList*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

class TestSentMessagesProgram : public QObject
{
    Q_OBJECT

private slots:
    void init() { MessageBox::reset(); }
    void cleanup() { MessageBox::reset(); }

    void aForwardingOfTheProgram_isLogged_andShown_andTheWindowEndsWithIt()
    {
        TestHome home;
        QVERIFY(QDir().mkpath(home.configDir()));
        writeFileBytes(home.configDir() + "/Quillmote.ini",
                       "[Configuration]\nShowWizard=1\nUserName=ann-user-7731\nPassword=pw-S3cr3t-0815\n"
                       "Destination=021 555 0199\n");
        QString result;
        QStringList shown;
        bool itemOn = false;
        QObject scope; // the hands below end with the test
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, &scope, [&] {
            frmList* window = shownMainWindow();
            if (!window || !window->service().serviceTick().isActive())
                return;
            poll.stop();
            // A message sent by hand with no browser to type it: it fails, and the log keeps that too.
            window->service().setForwarding(nullptr, nullptr);
            result = window->service().ForwardMessage(window->service().settings().Provider, "sent by hand");
            QAction* item = window->menuItem("ddmSentMessages");
            itemOn = item->isEnabled();
            item->trigger();
            if (frmSentMessages* viewer = window->sentMessagesWindow()) {
                for (int row = 0; row < viewer->list()->model()->rowCount(); ++row)
                    shown.append(viewer->list()->model()->index(row, 4).data().toString());
            }
            window->EndWithoutSaving();
        });
        poll.start();
        // A program that did not end is ended here, and the checks below fail.
        bool endedByTheTest = false;
        QTimer::singleShot(60000, &scope, [&] {
            endedByTheTest = true;
            QCoreApplication::exit(3);
        });

        const int code = runQuillmote(*qobject_cast<QApplication*>(QCoreApplication::instance()));

        QVERIFY(!endedByTheTest);
        QCOMPARE(code, 0);
        QCOMPARE(result, "Browser Failure");
        QVERIFY(itemOn);
        QCOMPARE(shown, QStringList{"sent by hand"});
        const QByteArray bytes = fileBytes(home.installDir() + "/Sent Messages.txt");
        QCOMPARE(bytes.count('\n'), 1);
        QVERIFY2(bytes.endsWith("\t(test message)\t\tBrowser Failure\tsent by hand\n"), bytes.constData());
        for (const char* secret : {"ann-user-7731", "pw-S3cr3t-0815", "021 555 0199"})
            QVERIFY2(!bytes.contains(secret), secret);
    }
};

QTEST_MAIN(TestSentMessagesProgram)
#include "tst_sent_messages_program.moc"
