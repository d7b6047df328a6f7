/*
 * Adapts frmList to RetrieveHost: the status line, progress indicator and caption all come from
 * the window itself. Retrieve fills in the options and hands them to the free ::Retrieve with this
 * object as host.
 */
#include "ui/main_window_retrieval.h"

#include "ui/message_box.h"
#include "ui/frm_list.h"
#include "schedule/due_slots.h"

StatusLine& MainWindowRetrieval::statusLine()
{
    return m_window;
}

ProgressIndicator& MainWindowRetrieval::progressIndicator()
{
    return m_window;
}

void MainWindowRetrieval::applyCaption()
{
    m_window.applyCaption();
}

void MainWindowRetrieval::stampRetrieved(const QString& text)
{
    // The slot's priorityRow is taken one lower as the row index, so priorityRow 3 stamps row 2.
    m_window.setEntryField(dueSlots().currentSlot().priorityRow - 1, Retrieved, text);
}

bool MainWindowRetrieval::Retrieve(const QString& pageUrl, RetrieveMode mode)
{
    // The message host lives on this stack frame, so it serves only this one retrieval.
    WidgetMessageHost messages(&m_window);
    RetrieveOptions options = defaultRetrieveOptions();
    options.interactive = mode == RetrieveMode::TestOnly;
    options.messages = &messages;
    return ::Retrieve(pageUrl, mode, *this, options);
}
