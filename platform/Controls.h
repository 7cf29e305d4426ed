// Components and controls of the platform layer, on Qt Widgets.
#pragma once

#include "platform/Graphics.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Every component is a Qt object; a control's owner is the widget it sits on.
using TObject = QObject;
using TComponent = QWidget;

// An event handler: the object that raised the event is passed as Sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// An image control: shows a picture and offers a canvas to draw on it. The
// picture is created at the control's size the first time the canvas is used.
class TImage : public QWidget {
public:
    explicit TImage(TComponent* Owner);
    ~TImage() override;

    void SetLeft(int left) { move(left, y()); }
    void SetTop(int top) { move(x(), top); }
    void SetWidth(int width) { setFixedSize(width, height()); }
    void SetHeight(int height) { setFixedSize(width(), height); }

    TCanvas* Canvas();
    // The picture as last drawn; empty before the canvas was first used.
    const QImage& Picture() const { return picture_; }

    TNotifyEvent OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    std::unique_ptr<TCanvas> canvas_;
    bool pressed_ = false;
};

// Registration of component classes on the named pages of a visual design
// environment. The running program never registers anything.
struct TComponentClass {
    std::string Name;
    std::function<TComponent*(TComponent* Owner)> Create;
};

void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes);

struct RegisteredComponent {
    std::string Page;
    TComponentClass Class;
};
const std::vector<RegisteredComponent>& RegisteredComponents();
