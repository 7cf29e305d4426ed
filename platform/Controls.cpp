/*
 * Shows an off-screen picture as a widget, turns mouse presses and releases into clicks, and keeps
 * one program-wide list of component classes. Drawing goes into the picture first; the canvas then
 * reports the changed area, which schedules a repaint, and painting copies that area to the
 * widget.
 */
#include "platform/Controls.h"

#include "platform/Application.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(TComponent* Owner) : QWidget(Owner) {}

TImage::~TImage() = default;

TCanvas* TImage::Canvas() {
    if (!canvas_) {
        picture_ = QImage(width(), height(), QImage::Format_RGB32);
        picture_.fill(Qt::white);
        canvas_ = std::make_unique<TCanvas>(picture_);
        canvas_->OnChange = [this](const QRect& changed) { update(changed); };
    }
    return canvas_.get();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    const QRect rect = event->rect();
    painter.drawImage(rect, picture_, rect);
}

// A click is a left-button press and release over the control.
void TImage::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared before OnClick runs, so a handler that runs its own event loop starts with no press
    // pending.
    pressed_ = false;
    if (click && OnClick) Application->Guard([this] { OnClick(this); });
}

namespace {

std::vector<RegisteredComponent>& Registry() {
    // Built on first use, so static initialisers in other files can register too.
    static std::vector<RegisteredComponent> registry;
    return registry;
}

}  // namespace

void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes) {
    for (const TComponentClass& c : classes) Registry().push_back({page, c});
}

const std::vector<RegisteredComponent>& RegisteredComponents() { return Registry(); }
