// The main dialog's window in Qt: builds every control from the control
// tables, hands each click to CSeqlensDlg and carries out what it asks of the
// window system (message boxes, pickers, the small dialogs, the wait cursor,
// the desktop's "open").
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>
#include <map>

#include "app/logic/seqlens_dlg.h"
#include "app/logic/window_system.h"

class QAbstractButton;
class QApplication;
class QLineEdit;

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
    void showText(Field field, const std::string& text) override;
    void refreshCheckBoxes() override;
    void setFocus(int control) override;
    void endDialog(bool ok) override;

    // Esc and the close button.
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void onButton(int control);

    CSeqlensDlg* logic_ = nullptr;
    std::map<int, QWidget*> controls_;
    std::map<int, QAbstractButton*> checkBoxes_;
    int pendingFocus_ = 0;
    int busyDepth_ = 0;
};

}  // namespace seqlens
