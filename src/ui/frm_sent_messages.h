#pragma once

#include "core/sent_messages_model.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QTreeView;
class SentMessagesLog;

// The "Sent Messages" window: the sent-messages log newest first, narrowed by what is typed in its filter
// box, with the records the log adds while it is open. It is modeless and takes nothing from the service:
// the texting service goes on while it stays open.
class frmSentMessages final : public QWidget
{
    Q_OBJECT

public:
    // `log` outlives the window.
    explicit frmSentMessages(SentMessagesLog& log, QWidget* parent = nullptr);

    static QString caption();

    QLineEdit* filterBox() const { return m_filterBox; }
    QTreeView* list() const { return m_list; }
    // The note above the list: an empty log, lines left out, or a file that could not be read.
    QLabel* note() const { return m_note; }

private:
    void showRead(const SentMessagesRead& read);

    SentMessagesModel m_model;
    class Shading;
    Shading* m_filter = nullptr;
    QLineEdit* m_filterBox = nullptr;
    QLabel* m_note = nullptr;
    QTreeView* m_list = nullptr;
};
