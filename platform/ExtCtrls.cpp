/*
 * Runs OnTimer from a Qt timer under the application's guard, so a handler's exception is shown
 * and later ticks still come.
 */
#include "platform/ExtCtrls.h"

#include "platform/Application.h"

TTimer::TTimer(TComponent* Owner) : QObject(Owner) {
    timer_.setInterval(1000);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer) Application->Guard([this] { OnTimer(this); });
    });
}

void TTimer::SetInterval(int milliseconds) { timer_.setInterval(milliseconds); }

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled) {
        // Enabling a running timer starts its interval afresh.
        timer_.start();
    } else {
        timer_.stop();
    }
}
