// The open-file dialog of the platform layer, on Qt's own (non-native) file
// dialog so that it looks the same everywhere and can be driven in tests.
#pragma once

#include "platform/Controls.h"

#include <string>

// Asks the user for a file to open. The dialog lives while its owner does, or
// until it is deleted; it is shown only while Execute runs.
class TOpenDialog : public TObject {
public:
    explicit TOpenDialog(TComponent* Owner);
    ~TOpenDialog() override;
    TOpenDialog(const TOpenDialog&) = delete;
    TOpenDialog& operator=(const TOpenDialog&) = delete;

    std::string Title;
    // Pairs of description and patterns, all separated by '|', patterns of
    // one pair separated by ';': "Palette files (*.pal)|*.PAL|All files|*".
    // The list shows each description as written. Patterns match names in
    // either case, as they do on the desktops these filters were written
    // for, so "*.PAL" lists oscfade1.pal too.
    std::string Filter;
    // Where the dialog opens; empty for the platform's choice.
    std::string InitialDir;
    // In: the proposed name, bare or with a directory (which the dialog then
    // opens in). Out, when Execute returns true: the chosen file's full path.
    // The file need not exist.
    std::string FileName;

    // Shows the dialog modally; true when the user chose a file.
    bool Execute();

    TComponent* Owner() const;
};

// With this on, a dialog without an InitialDir opens in the program's current
// directory; with it off (the default) it opens where the last file dialog
// was left, or in the current directory when there was none.
void SetDialogsStartInCurrentDirectory(bool on);
bool DialogsStartInCurrentDirectory();
