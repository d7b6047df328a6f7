#pragma once

#include "common/window_interfaces.h"

#include <QList>

// A progress indicator that remembers every value it was set to.
class RecordingProgress : public ProgressIndicator
{
public:
    void setProgress(int value) override { values.append(value); }

    QList<int> values;
};
