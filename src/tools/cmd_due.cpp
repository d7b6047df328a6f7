// quillmote-tool due --selections FILE --first-start T --now T: the slots a scheduler run would process.

#include "model/date_text.h"
#include "model/selections_file.h"
#include "schedule/schedule_rules.h"
#include "tools/tool_command.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Arguments come in flag and value pairs in any order; the slots are printed one line of compact
// JSON in processing order.
int runDue(const QStringList& args)
{
    QString selections;
    QString firstStartText;
    QString nowText;
    // A trailing word with no value is skipped here, and the size check below then rejects it.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--selections")
            selections = args[i + 1];
        else if (args[i] == u"--first-start")
            firstStartText = args[i + 1];
        else if (args[i] == u"--now")
            nowText = args[i + 1];
    }
    const QDateTime firstStart = QDateTime::fromString(firstStartText, Qt::ISODate);
    const QDateTime now = QDateTime::fromString(nowText, Qt::ISODate);
    // Exactly six words are required, so a missing or repeated flag leaves a field empty or
    // invalid and prints the usage.
    if (args.size() != 6 || selections.isEmpty() || !firstStart.isValid() || !now.isValid()) {
        writeErr(QStringLiteral("usage: quillmote-tool due --selections FILE --first-start YYYY-MM-DDTHH:MM:SS "
                                "--now YYYY-MM-DDTHH:MM:SS\n"));
        // Exit code 2 means bad usage, and 1 means the selections file failed to load.
        return 2;
    }
    // The entries as the program would load them on this system.
    const QLocale locale = QLocale::system();
    const SelectionsLoad loaded = LoadWebsiteLinks(selections, systemDateOrder(locale), locale);
    if (!loaded.error.isEmpty()) {
        writeErr(QStringLiteral("quillmote-tool: ") + loaded.error + u'\n');
        return 1;
    }
    DueSlotList list;
    const int count = fillDueSlots(list, collectDueSlots(loaded.entries, firstStart, now, locale));
    QJsonArray result;
    for (int i = 0; i < count; ++i) {
        const DueSlot& slot = list.items[size_t(i)];
        // Each pair holds the entry's row and its slot time in seconds since midnight; for
        // example, 14:30:00 gives 52200.
        result.append(QJsonArray{slot.priorityRow, slot.slotTime.msecsSinceStartOfDay() / 1000});
    }
    writeOut(QJsonDocument(result).toJson(QJsonDocument::Compact) + '\n');
    return 0;
}

const ToolCommandRegistration registration{
    "due", "due --selections FILE --first-start T --now T   the due slots in processing order", runDue};

} // namespace
