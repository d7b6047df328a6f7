#pragma once

#include <QStringList>

// The titles during which remote commands are refused: the program's own dialogs, message boxes and browser
// alerts. A title ending in "*" matches every title that begins with the text before it.
const QStringList& busyTitles();

// The busy check of the remote command channel: true when a top-level window of this program or of any other
// has one of the busy titles. All titles are searched, in order.
bool IsDialogOpen();
