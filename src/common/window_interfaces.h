#pragma once

#include <QString>

// The small interfaces through which the logic reaches the windows. The windows implement them; tests fake
// them.

enum class MsgIcon { None, Information, Exclamation, Question, Critical };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// A message box: shows the text and returns the user's answer.
class MessageHost
{
public:
    virtual ~MessageHost() = default;
    virtual MsgAnswer message(const QString& text, const QString& title, MsgIcon icon,
                              MsgButtons buttons = MsgButtons::Ok) = 0;
};

// Panel 1 of the main window's status bar.
class StatusLine
{
public:
    virtual ~StatusLine() = default;
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
};

// The main window's progress bar (0 to 100).
class ProgressIndicator
{
public:
    virtual ~ProgressIndicator() = default;
    virtual void setProgress(int value) = 0;
};
