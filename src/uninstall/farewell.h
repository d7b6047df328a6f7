#pragma once

#include <QString>
#include <QStringList>

// Farewell: started when the user removes Quillmote. It hands its command line to the uninstall script
// installed with the program, then opens the survey page. It shares no code with the program: the open
// operation below is its own copy.

// The uninstall script's places, tried in this order: beside farewell, the installed bin folder, then
// /usr/local/bin and /usr/bin. $QUILLMOTE_FAREWELL_CANDIDATES (a ":"-separated list) replaces them, for
// tests.
QStringList removalCandidates();

// Starts the first candidate that starts, with `arguments` as its arguments, one each, and does not wait for
// it. When none starts, shows "Error: Can't uninstall." and returns false.
bool startRemoval(const QStringList& candidates, const QStringList& arguments);

// Opens an address with the desktop's opener; when the opener refuses it, shows "Error jumping to:" with the
// address. An empty target does nothing.
void OpenDocument(const QString& target);

// The survey page on the maker's web site.
QString surveyAddress();

// With $QUILLMOTE_FAREWELL_TEST_ANSWERS set, or with no display to show them on, the boxes are written to
// standard error ("box<TAB>icon<TAB>title<TAB>text", one line each) and answered OK at once.
bool boxesOnStandardError();
