// Palette files: 1024 raw bytes with no header, 256 entries of red, green,
// blue and a spare byte, in the byte order of TXImage3::PaletteRGB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t PaletteFileSize = 1024;

// Copies the first bytes of the file at `path`, at most 1024 and exactly as
// stored, onto the start of `palette`; the entries a short file does not
// reach keep their values. Reports nothing: a file that cannot be opened or
// read leaves `palette` as it was. Never waits for input, so a pipe or
// terminal with nothing ready reads as empty.
void ReadPaletteFile(const std::string& path, std::uint8_t (&palette)[PaletteFileSize]);
