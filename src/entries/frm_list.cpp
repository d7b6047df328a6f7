/*
 * Builds the main window with a fixed caption and starting size, and calls SaveSettings before
 * every close is accepted.
 */
#include "entries/frm_list.h"

#include "app/settings.h"

#include <QCloseEvent>

frmList::frmList(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(normalCaption());
    resize(800, 500);
}

QString frmList::normalCaption()
{
    return QStringLiteral("Quillmote (Double click entry to change settings)");
}

void frmList::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    event->accept();
}
