/*
 * Lets the user pick a palette file and loads it into the staging palette; the name is stored
 * before the read, so even an unreadable choice is proposed next time.
 */
#include "platform/Dialogs.h"
#include "surface/PaletteFile.h"
#include "surface/Ximage3.h"

#include <memory>

void TXImage3::LoadPalette() {
    auto dialog = std::make_unique<TOpenDialog>(this);
    dialog->Title = "Open Palette File";
    dialog->Filter = "Palette files (*.pal)|*.PAL";
    dialog->FileName = PaletteFileName.empty() ? "color1.pal" : PaletteFileName;
    if (!dialog->Execute()) return;
    PaletteFileName = dialog->FileName;
    ReadPaletteFile(PaletteFileName, PaletteRGB);
}
