// Palette files: reading one into the staging palette, and choosing one in
// the display's open-file dialog.
#include "platform/Dialogs.h"
#include "surface/PaletteFile.h"
#include "surface/Ximage3.h"
#include "tests/support/file_dialog_answer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the palette held before a read: never equal to the file byte at the
// same offset, so every replaced and every kept byte shows.
std::uint8_t Before(std::size_t k) { return static_cast<std::uint8_t>(255 - (k & 0xFF)); }

// The low byte of the offset, so the pattern starts over every 256 bytes. It can't equal
// Before(k): the two add up to 255, which is odd.
std::uint8_t Counting(std::size_t k) { return static_cast<std::uint8_t>(k & 0xFF); }
std::uint8_t Zero(std::size_t) { return 0; }
// Carriage returns, line feeds and end-of-file marks that a text-mode read
// would drop, turn or stop at.
std::uint8_t LineEnds(std::size_t k) {
    constexpr std::uint8_t bytes[] = {13, 10, 26, 10, 13, 26, 26, 13, 10, 7};
    // The elements are single bytes, so sizeof is also their count, 10. Offset 12 gives bytes[2],
    // which is 26.
    return bytes[k % sizeof bytes];
}

// The ASSERT macros return from the function they stand in, which must therefore return void. A
// failure here ends the helper and marks the test as failed, but the caller's next statement still
// runs.
void WriteFile(const QString& path, std::size_t size, std::uint8_t (*byteAt)(std::size_t)) {
    std::vector<char> bytes(size);
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(byteAt(k));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // A short write would make the file smaller than the case claims, so the count is checked too.
    // The QFile closes on return, which flushes its buffer before the test reads the path.
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(size)), static_cast<qint64>(size));
}

void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    // Opening for writing creates the file, so an empty vector still leaves a file of length zero.
    // The empty.pal case relies on this.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
              qint64(bytes.size()));
}

// ---------------------------------------------------------------------------
// Reading a file

enum class Made { Missing, Directory, File, Unreadable, FifoWithoutWriter, Device };

// One way the path can look to the reader, and the result expected. byteAt serves twice: it fills
// a made file, and it gives the value expected in each of the first `replaced` palette bytes.
struct ReadCase {
    const char* name;
    Made made;
    std::size_t size;  // of a made file
    std::uint8_t (*byteAt)(std::size_t);
    std::size_t replaced;  // leading palette bytes the read replaces
    const char* device = "";
};

// GoogleTest finds this by argument type and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadPalette : public testing::TestWithParam<ReadCase> {
protected:
    QTemporaryDir dir;
};

// The palette is filled with Before, the path is set up as the case asks, and after one read each
// byte must be either the file's or the old one. In SixBytes, byte 5 must become 5 while byte 6
// must still be 249.
TEST_P(ReadPalette, ReplacesTheBytesTheFileHoldsUpTo1024AndKeepsTheRest) {
    const ReadCase& c = GetParam();
    ASSERT_TRUE(dir.isValid());
    QString path = dir.filePath(QStringLiteral("color1.pal"));
    switch (c.made) {
    case Made::Missing:
        break;
    case Made::Directory:
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("color1.pal")));
        break;
    case Made::File:
        WriteFile(path, c.size, c.byteAt);
        break;
    case Made::Unreadable: {
        WriteFile(path, c.size, c.byteAt);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
        // Mode 0 does not stop a privileged user, so a trial open finds out whether the file is
        // really unreadable. If it opens, the case cannot be set up and is skipped.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd >= 0) {
            ::close(fd);
            GTEST_SKIP() << "this user reads files whatever their mode (running as root)";
        }
        break;
    }
    case Made::FifoWithoutWriter:
        // An ordinary blocking open of a FIFO for reading waits until a writer opens it. None does
        // here, so the read has to come back by itself and leave the palette alone.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Made::Device:
        // Replaces the scratch path altogether; nothing is created for this case.
        path = QString::fromLatin1(c.device);
        break;
    }

    std::uint8_t palette[PaletteFileSize];
    for (std::size_t k = 0; k < PaletteFileSize; ++k) palette[k] = Before(k);
    ReadPaletteFile(QFile::encodeName(path).toStdString(), palette);

    for (std::size_t k = 0; k < PaletteFileSize; ++k) {
        const std::uint8_t expected = k < c.replaced ? c.byteAt(k) : Before(k);
        ASSERT_EQ(palette[k], expected) << "byte " << k;
    }
}

// The sizes sit on both sides of the limit: 1023 bytes leave the last palette byte alone, while
// 1025 and 5 << 20 (5242880) bytes replace just 1024. The last argument turns each case's name
// into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    PaletteFile, ReadPalette,
    testing::Values(
        ReadCase{"Missing", Made::Missing, 0, Counting, 0},
        ReadCase{"Directory", Made::Directory, 0, Counting, 0},
        ReadCase{"Unreadable", Made::Unreadable, 1024, Counting, 0},
        ReadCase{"Empty", Made::File, 0, Counting, 0},
        ReadCase{"OneByte", Made::File, 1, Counting, 1},
        ReadCase{"SixBytes", Made::File, 6, Counting, 6},
        ReadCase{"OneShort", Made::File, 1023, Counting, 1023},
        ReadCase{"Full", Made::File, 1024, Counting, 1024},
        ReadCase{"OneOver", Made::File, 1025, Counting, 1024},
        ReadCase{"SeveralMegabytes", Made::File, 5 << 20, Counting, 1024},
        ReadCase{"LineEndAndEndOfFileBytes", Made::File, 1024, LineEnds, 1024},
        ReadCase{"ShortLineEndAndEndOfFileBytes", Made::File, 7, LineEnds, 7},
        ReadCase{"FifoWithoutWriter", Made::FifoWithoutWriter, 0, Counting, 0},
        // Endless: a reader that went on to the end would never return.
        ReadCase{"EndlessZeros", Made::Device, 0, Zero, 1024, "/dev/zero"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Choosing a file in the dialog

// Runs in a scratch directory made the program's current directory, with the
// start-up option that opens dialogs there.
class ChoosePalette : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The view records the dialog's directory in canonical form, so the expected path must
        // have its symbolic links resolved as well.
        home = QDir(dir.path()).canonicalPath();
        ASSERT_TRUE(QDir::setCurrent(home));
        SetDialogsStartInCurrentDirectory(true);
    }
    // Both settings belong to the whole process and would otherwise carry over to later tests.
    // This runs before the members are destroyed, so the scratch directory is no longer current
    // when it is removed.
    void TearDown() override {
        SetDialogsStartInCurrentDirectory(false);
        QDir::setCurrent(previousDirectory);
    }

    std::string PathOf(const char* name) const { return (home + QLatin1Char('/') + name).toStdString(); }

    // Stages a recognisable palette, so that any change shows.
    void StageBefore() {
        for (std::size_t k = 0; k < PaletteFileSize; ++k) xmg->PaletteRGB[k] = Before(k);
    }
    std::vector<std::uint8_t> Staged() const {
        return {std::begin(xmg->PaletteRGB), std::end(xmg->PaletteRGB)};
    }
    static std::vector<std::uint8_t> StagedBefore() {
        std::vector<std::uint8_t> bytes(PaletteFileSize);
        for (std::size_t k = 0; k < PaletteFileSize; ++k) bytes[k] = Before(k);
        return bytes;
    }

    // The answerer has to exist before LoadPalette is called, because its timer fires from the
    // event loop that runs while the modal dialog is open. An empty `waitFor` accepts the dialog
    // as soon as it is active and its name box has focus.
    FileDialogView LoadAnswering(std::optional<QString> answer, QStringList waitFor = {}) {
        FileDialogAnswer user(std::move(answer), std::move(waitFor));
        xmg->LoadPalette();
        EXPECT_TRUE(user.view.answered) << "the dialog was not shown or never became ready";
        return user.view;
    }

    // Initialised when the fixture is constructed, before SetUp changes the current directory.
    QString previousDirectory = QDir::currentPath();
    QTemporaryDir dir;
    QString home;
    QWidget owner;
    // Declared after `owner`, since members are initialised in order of declaration and the parent
    // must exist first.
    TXImage3* xmg = new TXImage3(&owner);  // the owner destroys it
};

// Two of the names differ only in case, so the scratch directory must be on a case-sensitive file
// system. notes.txt is there to be filtered out.
TEST_F(ChoosePalette, ShowsItsTitleAndFilterAndListsPalFilesInEitherCase) {
    WriteFile(home + "/oscfade1.pal", 1024, Counting);
    WriteFile(home + "/OSCFADE1.PAL", 1024, Counting);
    WriteFile(home + "/Mixed.Pal", 1024, Counting);
    WriteFile(home + "/notes.txt", 1024, Counting);
    StageBefore();

    const FileDialogView view =
        LoadAnswering(std::nullopt, {"oscfade1.pal", "OSCFADE1.PAL", "Mixed.Pal"});

    EXPECT_EQ(view.title, "Open Palette File");
    EXPECT_EQ(view.fileTypes, QStringList{"Palette files (*.pal)"});
    EXPECT_EQ(view.directory, home);
    EXPECT_EQ(view.proposedName, "color1.pal");
    // The recorded names are sorted by character code, which puts capitals first: M, then O, then
    // o.
    EXPECT_EQ(view.listed, (QStringList{"Mixed.Pal", "OSCFADE1.PAL", "oscfade1.pal"}));
    EXPECT_EQ(xmg->PaletteFileName, "");
    EXPECT_EQ(Staged(), StagedBefore());
}

TEST_F(ChoosePalette, ASecondCallProposesTheFirstCallsChoice) {
    WriteFile(home + "/OSCFADE1.PAL", 1024, Counting);
    StageBefore();

    const FileDialogView first = LoadAnswering("OSCFADE1.PAL", {"OSCFADE1.PAL"});
    EXPECT_EQ(first.proposedName, "color1.pal");
    // The name was typed without a directory, yet the full path is remembered.
    EXPECT_EQ(xmg->PaletteFileName, PathOf("OSCFADE1.PAL"));
    std::vector<std::uint8_t> file(PaletteFileSize);
    for (std::size_t k = 0; k < PaletteFileSize; ++k) file[k] = Counting(k);
    EXPECT_EQ(Staged(), file);

    // Elsewhere now; the remembered full path still leads back to the file.
    ASSERT_TRUE(QDir::setCurrent(QDir::rootPath()));
    // The first load replaced all 1024 bytes, so the pattern is staged again to show that
    // cancelling changes nothing.
    StageBefore();
    const FileDialogView second = LoadAnswering(std::nullopt);
    EXPECT_EQ(second.proposedName, "OSCFADE1.PAL");
    EXPECT_EQ(second.directory, home);
    EXPECT_EQ(xmg->PaletteFileName, PathOf("OSCFADE1.PAL"));
    EXPECT_EQ(Staged(), StagedBefore());
}

struct AnswerCase {
    const char* name;
    const char* remembered;     // PaletteFileName before the call
    const char* proposed;       // what the file-name box offers
    std::optional<QString> answer;  // typed name, or cancel
    const char* expectName;     // PaletteFileName after, relative to the scratch directory or as is
    bool expectInScratch;
    // Staged bytes that change: (offset, value); the rest keep their values.
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the dialog fixture, so each case gets its own scratch directory, display
// and staged palette.
class ChoosePaletteAnswer : public ChoosePalette, public testing::WithParamInterface<AnswerCase> {};

TEST_P(ChoosePaletteAnswer, RemembersTheChoiceAndStagesOnlyWhatTheFileHolds) {
    const AnswerCase& c = GetParam();
    // six.pal: entry 0 and the red and green of entry 1.
    WriteFile(home + "/six.pal", std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60});
    WriteFile(home + "/empty.pal", std::vector<std::uint8_t>{});
    xmg->PaletteFileName = c.remembered;
    StageBefore();

    const FileDialogView view = LoadAnswering(c.answer, {"six.pal", "empty.pal"});

    EXPECT_EQ(view.proposedName, c.proposed);
    // After a cancel the remembered name must stay exactly as it was; after a choice it must be
    // the full path, even for a file that does not exist.
    EXPECT_EQ(xmg->PaletteFileName, c.expectInScratch ? PathOf(c.expectName) : std::string(c.expectName));
    std::vector<std::uint8_t> expected = StagedBefore();
    for (const auto& [offset, value] : c.changes) expected[offset] = value;
    EXPECT_EQ(Staged(), expected);
}

// A palette entry takes four bytes, so the six-byte file fills offsets 0 to 3 and the first two
// bytes of entry 1. The empty and the nonexistent file change the remembered name but no staged
// byte.
INSTANTIATE_TEST_SUITE_P(
    ChoosePalette, ChoosePaletteAnswer,
    testing::Values(
        AnswerCase{"CancelAtFirstUse", "", "color1.pal", std::nullopt, "", false, {}},
        AnswerCase{"CancelAfterStartUp", "oscfade1.pal", "oscfade1.pal", std::nullopt,
                   "oscfade1.pal", false, {}},
        AnswerCase{"SixByteFile", "", "color1.pal", "six.pal", "six.pal", true,
                   {{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 50}, {5, 60}}},
        AnswerCase{"EmptyFile", "oscfade1.pal", "oscfade1.pal", "empty.pal", "empty.pal", true, {}},
        AnswerCase{"FileThatDoesNotExist", "", "color1.pal", "nothere.pal", "nothere.pal", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The display's pixels as ASCII art, top row first: '#' white, '.' black,
// '?' anything else.
std::string Shown(TXImage3* xmg, int width, int height) {
    const QImage shown = xmg->grab().toImage();
    std::string art;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The mask drops the alpha byte, so only red, green and blue decide the character.
            const QRgb p = shown.pixel(x, y) & 0xFFFFFF;
            art += p == 0xFFFFFF ? '#' : p == 0 ? '.' : '?';
        }
        art += '\n';
    }
    return art;
}

// Follows one palette through its stages: loading changes PaletteRGB alone, while the bitmap's
// colours, the logical palette and the drawn picture stay black until AssignPalette and ResizeBmp
// have run.
TEST_F(ChoosePalette, ALoadedPaletteShowsOnlyAfterAssignPalette) {
    std::vector<std::uint8_t> white15(PaletteFileSize, 0);
    // Entry 15 starts at byte 15 * 4 = 60, and its three colour bytes become 255. Every other
    // entry stays black.
    white15[60] = white15[61] = white15[62] = 255;
    WriteFile(home + "/white15.pal", white15);

    xmg->SetWidth(8);
    xmg->SetHeight(2);
    xmg->AssignPalette(0);  // all black
    xmg->ResizeBmp(0, 8, 2);
    // Rows count from the bottom, so (1, 0) appears in the second line of the art and (6, 1) in
    // the first. The pixel of value 16 must stay black, which shows that only entry 15 changed.
    PutPixel(xmg->RowTables[0], 1, 0, 15);
    PutPixel(xmg->RowTables[0], 6, 1, 15);
    PutPixel(xmg->RowTables[0], 3, 1, 16);
    xmg->Canvas()->Draw(0, 0, xmg->Bitmaps[0]);
    ASSERT_EQ(Shown(xmg, 8, 2), "........\n"
                                "........\n");

    LoadAnswering("white15.pal", {"white15.pal"});
    EXPECT_EQ(xmg->PaletteRGB[60], 255);
    EXPECT_EQ(xmg->PaletteRGB[61], 255);
    EXPECT_EQ(xmg->PaletteRGB[62], 255);
    // The old colours are still in both places, so drawing again must give the same black picture.
    EXPECT_EQ(xmg->Bitmaps[0]->Palette()->colours[15], qRgb(0, 0, 0));
    EXPECT_EQ(xmg->LogPalettes[0]->palPalEntry[15].peRed, 0);
    xmg->Canvas()->Draw(0, 0, xmg->Bitmaps[0]);
    EXPECT_EQ(Shown(xmg, 8, 2), "........\n"
                                "........\n");

    xmg->AssignPalette(0);
    // Resizing to the same size keeps the pixels: they are not put again, yet the picture below
    // shows both in white.
    xmg->ResizeBmp(0, 8, 2);
    xmg->Canvas()->Draw(0, 0, xmg->Bitmaps[0]);
    EXPECT_EQ(Shown(xmg, 8, 2), "......#.\n"
                                ".#......\n");
}

}  // namespace
