// main() for GoogleTest programs that need a QApplication.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each test starts with no settings remembered from an earlier one, in a
// folder of its own: never the user's.
class ForgetSettings : public testing::EmptyTestEventListener {
public:
    explicit ForgetSettings(QString folder) : folder_(std::move(folder)) {}
    void OnTestStart(const testing::TestInfo&) override {
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
    }

private:
    QString folder_;
};

}  // namespace

int main(int argc, char** argv) {
    // CTest sets the platform for each test; test discovery runs the program
    // without that environment, so fall back to the headless platform here.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir settings;
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    testing::UnitTest::GetInstance()->listeners().Append(new ForgetSettings(settings.path()));
    return RUN_ALL_TESTS();
}
