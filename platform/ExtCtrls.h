// The timer component.
#pragma once

#include "platform/Controls.h"

#include <QTimer>

// Fires OnTimer every Interval milliseconds while Enabled. Ticks arrive
// through the message loop, so a tick never interrupts a handler.
class TTimer : public QObject {
public:
    explicit TTimer(TComponent* Owner);

    int Interval() const { return timer_.interval(); }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    QTimer timer_;
    bool enabled_ = true;
};
