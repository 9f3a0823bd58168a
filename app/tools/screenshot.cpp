// Renders the main dialog to a PNG, as the README shows it:
//   seqlens-screenshot OUT.png [SOURCE]
// With a source, the picture shows it read and a finished run in the status
// line (the protocol goes to a throw-away folder). Runs on any Qt platform,
// the offscreen one included; the window takes the size it opens with on the
// platform's screen.
//   seqlens-screenshot --picture OUT.png SOURCE
// takes the whole screen instead (under xvfb-run, a screen of the size it is
// given) with the picture window of SOURCE over the dialog.
//   seqlens-screenshot --error BOX.png WINDOW.png [SOURCE]
// takes the message box of a run whose protocol folder does not exist while
// it is open, and the dialog with its status line after it was closed.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/logic/seqlens_dlg.h"
#include "app/qt/seqlens_window.h"

namespace {

// Lets the window system draw what was shown.
void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QPixmap wholeScreen() { return QGuiApplication::primaryScreen()->grabWindow(0); }

std::string encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString mode;
    if (!arguments.isEmpty() && arguments.first().startsWith(QStringLiteral("--"))) mode = arguments.takeFirst();
    if (arguments.isEmpty() || (!mode.isEmpty() && arguments.size() < 2) ||
        (!mode.isEmpty() && mode != QStringLiteral("--picture") && mode != QStringLiteral("--error"))) {
        std::fputs("usage: seqlens-screenshot OUT.png [SOURCE]\n"
                   "       seqlens-screenshot --picture OUT.png SOURCE\n"
                   "       seqlens-screenshot --error BOX.png WINDOW.png [SOURCE]\n",
                   stderr);
        return 2;
    }
    seqlens::applyDialogColours(app);
    const QString out = arguments[0];
    const int sourceAt = mode == QStringLiteral("--error") ? 2 : 1;
    const QString source =
        arguments.size() > sourceAt ? QFileInfo(arguments[sourceAt]).absoluteFilePath() : QString();
    // Settings and protocol in a throw-away folder: the picture changes nothing of the user's.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    const QString settings = scratch.filePath(QStringLiteral("seqlens.ini"));
    bool saved = false;
    {
        seqlens::SeqlensWindow window;
        seqlens::CSeqlensDlg dialog(window, encoded(settings));
        window.attach(dialog);
        window.show();
        QApplication::processEvents();
        dialog.setCommandLineSource(encoded(source));
        dialog.initDialog();
        for (int box : {1035, 1038, 1016, 1029, 1055, 1054, 1006}) dialog.clickCheckBox(box);
        if (mode == QStringLiteral("--picture")) {
            dialog.picture();
            settle(500);
            saved = wholeScreen().save(out);
        } else if (mode == QStringLiteral("--error")) {
            dialog.typeProtocol(encoded(scratch.filePath(QStringLiteral("no such folder/protocol.txt"))));
            // The box is taken while it is open, and then closed.
            QTimer::singleShot(500, [&] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    saved = box->grab().save(out);
                    box->close();
                }
            });
            dialog.run();
            settle(200);
            saved = saved && window.grab().save(arguments[1]);
        } else {
            if (dialog.source()) {
                const QString protocol =
                    scratch.filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".txt"));
                dialog.typeProtocol(encoded(protocol));
                dialog.run();
            }
            QApplication::processEvents();
            saved = window.grab().save(out);
        }
    }
    return saved ? 0 : 1;
}
