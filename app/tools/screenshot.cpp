// Renders the main dialog to a PNG, as the README shows it:
//   seqlens-screenshot OUT.png [SOURCE]
// With a source, the picture shows it read and a finished run in the status
// line (the protocol goes to a throw-away folder). Runs on any Qt platform,
// the offscreen one included; the window takes the size it opens with on the
// platform's screen.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "app/logic/seqlens_dlg.h"
#include "app/qt/seqlens_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: seqlens-screenshot OUT.png [SOURCE]\n", stderr);
        return 2;
    }
    seqlens::applyDialogColours(app);
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Settings and protocol in a throw-away folder: the picture changes nothing of the user's.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    const QString settings = scratch.filePath(QStringLiteral("seqlens.ini"));
    bool saved = false;
    {
        seqlens::SeqlensWindow window;
        seqlens::CSeqlensDlg dialog(window, QFile::encodeName(settings).toStdString());
        window.attach(dialog);
        window.show();
        QApplication::processEvents();
        dialog.setCommandLineSource(
            argc > 2 ? QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath()).toStdString()
                     : std::string());
        dialog.initDialog();
        for (int box : {1035, 1038, 1016, 1029, 1055, 1054, 1006}) dialog.clickCheckBox(box);
        if (dialog.source()) {
            const QString protocol = scratch.filePath(QFileInfo(QString::fromLocal8Bit(argv[2])).completeBaseName() +
                                                      QStringLiteral(".txt"));
            dialog.typeProtocol(QFile::encodeName(protocol).toStdString());
            dialog.run();
        }
        QApplication::processEvents();
        saved = window.grab().save(out);
    }
    return saved ? 0 : 1;
}
