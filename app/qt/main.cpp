// seqlens: the desktop program. Starts the window system, builds the main
// dialog with its settings, parses a source named on the command line, runs
// the dialog and saves the settings when it has closed.
#include <QApplication>
#include <QFile>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "app/logic/dialog_controls.h"
#include "app/logic/seqlens_dlg.h"
#include "app/logic/settings_file.h"
#include "app/qt/program_icon.h"
#include "app/qt/seqlens_window.h"

namespace {

constexpr const char* Usage =
    "Usage: seqlens [SOURCE]\n"
    "Opens the seqlens dialog; a MIDI file, keyboard style file or SysEx bank\n"
    "named as SOURCE is read at start (several words are one path).\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are taken as well.\n"
    "The command-line tool is seqlens-cli; see seqlens(1) and seqlens-cli(1).\n";

// Writes an answer on standard output; 0, or 1 when it could not be written.
int answer(const char* text) {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Asked alone for the version or the usage, the program answers on the
    // terminal and opens no window (so it needs no display for them).
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return answer("seqlens " SEQLENS_VERSION "\n");
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return answer(Usage);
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
