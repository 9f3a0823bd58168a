// Renders the main dialog to a PNG, as the README shows it:
//   seqlens-screenshot OUT.png [SOURCE]
// Runs on any Qt platform, the offscreen one included.
#include <QApplication>
#include <QFile>
#include <QPixmap>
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
    // Settings of a throw-away path: the picture changes nothing of the user's.
    const QString settings = out + ".ini";
    bool saved = false;
    {
        seqlens::SeqlensWindow window;
        seqlens::CSeqlensDlg dialog(window, QFile::encodeName(settings).toStdString());
        window.attach(dialog);
        dialog.setCommandLineSource(argc > 2 ? argv[2] : "");
        dialog.initDialog();
        for (int box : {1035, 1038, 1016, 1029, 1055, 1054, 1006}) dialog.clickCheckBox(box);
        window.show();
        QApplication::processEvents();
        saved = window.grab().save(out);
    }
    QFile::remove(settings);
    return saved ? 0 : 1;
}
