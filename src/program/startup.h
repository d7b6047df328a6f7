#pragma once

#include <QString>
#include <QStringList>

class QApplication;

// The captions by which a running copy is found, each searched as "*<caption>*": the main window's normal
// caption, then those it shows while minimised. "Status: Starting" is deliberately not among them.
const QStringList& runningCopyCaptions();

// "Warning: A copy of Quillmote is already" CR "running shut it down first then try again."
QString runningCopyWarning();

// True when a top-level window (the program's own or any other client's) has one of the captions.
bool runningCopyFound();

// Lets the browsers this user has run (Chromium, Google Chrome, Firefox) start the capture host beside this
// program, where none of our hosts is registered with them yet.
void registerUserCaptureHost();

// The program's entry routine: refuses to run beside a running copy (by window caption, and by a per-user
// lock where windows of other programs cannot be seen), loads the settings and hands over to the capture of
// the browser's selection, which opens the Retrieval Settings dialog or the main window.
// Returns the program's exit code.
int runQuillmote(QApplication& app);
