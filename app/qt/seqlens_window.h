// The main dialog's window in Qt: builds every control from the control
// tables, hands each click to CSeqlensDlg and carries out what it asks of the
// window system (message boxes, pickers, the small dialogs, the wait cursor,
// the desktop's "open").
#pragma once

#include <QDialog>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "app/logic/seqlens_dlg.h"
#include "app/logic/window_system.h"

class QAbstractButton;
class QApplication;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace seqlens {

// The dialogs' background (red 180, green 192, blue 210) with black text.
void applyDialogColours(QApplication& app);

// The Qt filter strings of a picker's "Name (*.ext)|*.ext|...||" list.
QStringList nameFilters(const FilePicker& picker);

class SeqlensWindow final : public QDialog, public WindowSystem {
    Q_OBJECT
public:
    explicit SeqlensWindow(QWidget* parent = nullptr);
    ~SeqlensWindow() override;

    // The logic the controls drive; it lives as long as the window is used.
    void attach(CSeqlensDlg& logic);

    // How "View" opens a document (the desktop's opener unless replaced).
    std::function<bool(const QUrl&)> openUrl;

    // A control by number (check boxes, buttons, edit fields).
    QWidget* control(int number) const;

    // Told of each progress report of the work that runs, on the work's own
    // thread (tests use it to hold the work at a known point).
    std::function<void(uint64_t done, uint64_t total)> onProgress;
    // True while a reading or a run goes on.
    bool working() const { return working_; }
    // The first local file of dropped data; empty when there is none.
    static QString droppedFile(const QMimeData* data);

    // WindowSystem
    void showMessage(const std::string& text) override;
    AppendChoice askAppend() override;
    std::optional<std::string> pickFile(const FilePicker& picker, const std::string& initialName) override;
    int chooseDefinition(const std::vector<std::string>& names, const std::string& preselect) override;
    std::optional<ModelChoice> chooseModel(const std::vector<std::string>& models) override;
    void showAbout() override;
    void setBusy(bool busy) override;
    void openDocument(const std::string& path) override;
    void showPicture(CMidiSource& source) override;
    void runWork(const std::string& what, const std::function<void(const ProgressCallback&)>& work) override;
    void showStatus(const std::vector<std::string>& lines) override;
    void afterShown(std::function<void()> task) override;
    void showText(Field field, const std::string& text) override;
    void refreshCheckBoxes() override;
    void showGeneralMidiNames(bool chosen) override;
    void setFocus(int control) override;
    void endDialog(bool ok) override;

    // Esc and the close button; while work goes on it is cancelled first.
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void onButton(int control);
    // Hands a typed or pasted protocol path to the logic when it was edited.
    void commitProtocolText();
    void setWorking(bool working, const QString& what = QString());
    // The size that shows every control without scrolling.
    QSize naturalSize() const;

    CSeqlensDlg* logic_ = nullptr;
    QWidget* form_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* workLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPlainTextEdit* status_ = nullptr;
    QString protocolShown_;
    bool working_ = false;
    std::function<void()> cancelWork_;
    bool closeAfterWork_ = false;
    bool placed_ = false;
    std::map<int, QWidget*> controls_;
    std::map<int, QAbstractButton*> checkBoxes_;
    int pendingFocus_ = 0;
    std::vector<std::function<void()>> afterShown_;
    int busyDepth_ = 0;
};

}  // namespace seqlens
