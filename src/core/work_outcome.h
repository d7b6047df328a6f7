#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// What became of one retrieval or one forwarding, as the texting service reports it when it ends: for the
// sent-messages log and for telling the user about a failure.
struct WorkOutcome
{
    enum Kind { Retrieval, Forwarding };

    Kind kind = Retrieval;
    // When it ended, on the service's clock.
    QDateTime time;
    // The entry's row (0-based) when it was done for an entry; -1 for a message sent by hand (a provider
    // test), which belongs to no entry.
    int row = -1;
    // The entry's text and page address as they stood then; empty for a message sent by hand.
    QString webText;
    QString pageAddress;
    // The result the entry shows in its Status column ("Retrieve Failure", "Suceeded", "Browser Failure", ...),
    // or for a retrieval that worked, empty.
    QString result;
    // The message a forwarding typed (empty for a retrieval).
    QString message;
    bool succeeded = false;
    // The user's stop (Stop Texting Service) ended it: a retrieval then fails like any other, a forwarding
    // ends with "User Abort".
    bool stopped = false;
};
Q_DECLARE_METATYPE(WorkOutcome)
