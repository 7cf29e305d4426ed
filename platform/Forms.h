// Forms, with the window descriptions forms are built from. The application
// object that makes and runs them comes along with this header.
#pragma once

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using WORD = std::uint16_t;

// Virtual key codes that the program looks at.
inline constexpr WORD VK_RETURN = 13;

enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

enum TFormBorderStyle { bsSingle, bsSizeable };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poDesktopCenter };

// A top-level window: a client area of fixed size under its menu bar.
class TForm : public QMainWindow {
public:
    explicit TForm(TComponent* Owner);

    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    void SetClientSize(int width, int height);
    void SetBorderStyle(TFormBorderStyle style);
    void SetBorderIcons(TBorderIcons icons);
    void SetPosition(TPosition position) { position_ = position; }
    void SetFont(const char* faceName, int height);
    void SetMenu(TMainMenu* menu);

    // The area under the menu bar that the form's controls sit on.
    QWidget* ClientArea() const { return client_; }

    // Shows the form where its Position puts it.
    void Show();
    void Close() { close(); }

    TNotifyEvent OnCreate;
    TKeyEvent OnKeyDown;

    // Runs OnCreate; the application calls it once the form is built.
    void DoCreate();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* client_;
    TPosition position_ = poDesigned;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    void ApplyWindowFlags();
};

// ---------------------------------------------------------------------------
// Window descriptions: a form's settings, parts, menu tree and handlers in one
// declarative table, read by LoadForm when the form is built.

template <class Form>
using FormHandler = void (Form::*)(TObject* Sender);
template <class Form>
using FormKeyHandler = void (Form::*)(TObject* Sender, WORD& Key, TShiftState Shift);

struct TBounds {
    int Left, Top, Width, Height;
};

template <class Form>
struct TControlDescription {
    const char* Name;
    std::function<void(Form& form)> Create;
};

// An image control of class Control, stored in `field`.
template <class Control, class Form>
TControlDescription<Form> Image(Control* Form::*field, const char* name, TBounds bounds,
                                FormHandler<Form> onClick) {
    return {name, [=](Form& form) {
                Control* image = new Control(form.ClientArea());
                image->setObjectName(name);
                image->SetLeft(bounds.Left);
                image->SetTop(bounds.Top);
                image->SetWidth(bounds.Width);
                image->SetHeight(bounds.Height);
                image->OnClick = [&form, onClick](TObject* sender) { (form.*onClick)(sender); };
                form.*field = image;
            }};
}

template <class Form>
struct TTimerDescription {
    TTimer* Form::*Field;
    const char* Name;
    int Interval;
    bool Enabled;
    FormHandler<Form> OnTimer;
};

// A command of a drop-down menu.
template <class Form>
struct TMenuCommandDescription {
    TMenuItem* Form::*Field;
    const char* Name;
    const char* Caption;
    bool Checked;
    FormHandler<Form> OnClick;
};

// A drop-down menu of the menu bar; its OnClick fires when it opens.
template <class Form>
struct TDropDownDescription {
    TMenuItem* Form::*Field;
    const char* Name;
    const char* Caption;
    FormHandler<Form> OnClick;
    std::vector<TMenuCommandDescription<Form>> Items;
};

template <class Form>
struct TMenuDescription {
    TMainMenu* Form::*Field;
    const char* Name;
    std::vector<TDropDownDescription<Form>> Items;
};

template <class Form>
struct TFormDescription {
    const char* Name;
    const char* Caption;
    int ClientWidth;
    int ClientHeight;
    TFormBorderStyle BorderStyle;
    TBorderIcons BorderIcons;
    TPosition Position;
    const char* FontName;
    int FontHeight;
    FormHandler<Form> OnCreate;
    FormKeyHandler<Form> OnKeyDown;
    std::vector<TControlDescription<Form>> Controls;
    std::vector<TTimerDescription<Form>> Timers;
    TMenuDescription<Form> Menu;
};

template <class Form>
TMenuItem* LoadMenuItem(Form& form, TMenuItem* Form::*field, const char* name,
                        const char* caption, bool checked, FormHandler<Form> onClick) {
    auto* item = new TMenuItem(&form, QString::fromUtf8(caption));
    item->setObjectName(name);
    item->SetChecked(checked);
    if (onClick) item->OnClick = [&form, onClick](TObject* sender) { (form.*onClick)(sender); };
    form.*field = item;
    return item;
}

// Builds the form's parts and settings from its description. OnCreate runs
// later, when the application has the whole form (TApplication::CreateForm).
template <class Form>
void LoadForm(Form& form, const TFormDescription<Form>& d) {
    form.setObjectName(d.Name);
    form.SetCaption(QString::fromUtf8(d.Caption));
    form.SetClientSize(d.ClientWidth, d.ClientHeight);
    form.SetBorderStyle(d.BorderStyle);
    form.SetBorderIcons(d.BorderIcons);
    form.SetPosition(d.Position);
    form.SetFont(d.FontName, d.FontHeight);
    for (const auto& control : d.Controls) control.Create(form);
    for (const auto& t : d.Timers) {
        auto* timer = new TTimer(&form);
        timer->setObjectName(t.Name);
        timer->SetInterval(t.Interval);
        timer->SetEnabled(t.Enabled);
        timer->OnTimer = [&form, h = t.OnTimer](TObject* sender) { (form.*h)(sender); };
        form.*(t.Field) = timer;
    }
    auto* menu = new TMainMenu(&form);
    menu->setObjectName(d.Menu.Name);
    for (const auto& dropDown : d.Menu.Items) {
        TMenuItem* item = LoadMenuItem(form, dropDown.Field, dropDown.Name, dropDown.Caption,
                                       false, dropDown.OnClick);
        for (const auto& c : dropDown.Items) {
            item->Add(LoadMenuItem(form, c.Field, c.Name, c.Caption, c.Checked, c.OnClick));
        }
        menu->Add(item);
    }
    form.*(d.Menu.Field) = menu;
    form.SetMenu(menu);
    if (d.OnCreate) form.OnCreate = [&form, h = d.OnCreate](TObject* s) { (form.*h)(s); };
    if (d.OnKeyDown) {
        form.OnKeyDown = [&form, h = d.OnKeyDown](TObject* s, WORD& key, TShiftState shift) {
            (form.*h)(s, key, shift);
        };
    }
}
