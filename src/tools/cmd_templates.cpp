// quillmote-tool templates FILE: the templates of a templates file as the setup wizard lists them.

#include "tools/tool_command.h"
#include "wizard/templates_file.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Prints [[main_text, [27 sub-items]], ...] in file order.
int runTemplates(const QStringList& args)
{
    if (args.size() != 1) {
        writeErr(QStringLiteral("usage: quillmote-tool templates FILE\n"));
        return 2;
    }
    QString error;
    const QList<TemplateItem> items = LoadWebsiteTemplates(args.first(), &error);
    if (!error.isEmpty()) {
        writeErr(QStringLiteral("quillmote-tool templates: ") + error + u'\n');
        return 1;
    }
    QJsonArray out;
    for (const TemplateItem& item : items) {
        QJsonArray subItems;
        for (const QString& subItem : item.subItems)
            subItems.append(subItem);
        out.append(QJsonArray{item.mainText, subItems});
    }
    writeOut(QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n');
    return 0;
}

const ToolCommandRegistration registration{
    "templates", "templates FILE  the templates of a templates file: [[name, [27 sub-items]], ...]",
    runTemplates};

} // namespace
