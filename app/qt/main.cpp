// seqlens: the desktop program. Starts the window system, builds the main
// dialog with its settings, parses a source named on the command line, runs
// the dialog and saves the settings when it has closed.
#include <QApplication>
#include <QFile>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "app/logic/dialog_controls.h"
#include "app/logic/seqlens_dlg.h"
#include "app/logic/settings_file.h"
#include "app/qt/program_icon.h"
#include "app/qt/seqlens_window.h"

int main(int argc, char** argv) {
    // QApplication takes its own options (-platform, -style, ...) out of argv.
    QApplication app(argc, argv);
    // Qt adopts the user's locale; protocol lines print tempi and values with
    // a decimal point of their own (and a decimal comma only where the tables
    // say so), so number formatting stays in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("seqlens"));
    QApplication::setDesktopFileName(QStringLiteral("seqlens"));
    QApplication::setWindowIcon(seqlens::programIcon());
    seqlens::applyDialogColours(app);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string programDir = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();

    seqlens::SeqlensWindow window;
    {
        seqlens::CSeqlensDlg dialog(
            window, seqlens::settingsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), programDir));
        window.attach(dialog);
        // A relative path is taken from the folder the program was started in,
        // so the settings remember where the file really is.
        std::string source = seqlens::commandLineSource(arguments);
        std::error_code error;
        if (!source.empty() && std::filesystem::path(source).is_relative()) {
            std::filesystem::path full = std::filesystem::absolute(source, error);
            if (!error) source = full.string();
        }
        dialog.setCommandLineSource(source);
        dialog.initDialog();
        window.exec();
    }
    return 0;
}
