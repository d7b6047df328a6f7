#pragma once

#include "ui/window_utils.h"

#include <QStringList>

class QWidget;

// The help: our own HTML help file from the install folder, shown in the program's help window at a topic.
// Topic 1000 is the contents.
void showHelpTopic(QWidget* parent, int topic);

// Opens the release notes in the user's text editor (OpenInTextEditor).
bool openReleaseNotes(QWidget* parent, const QStringList& editors = textEditorCommands());
