#include "app/qt/seqlens_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include "app/qt/picture_window.h"
#include "app/qt/program_icon.h"
#include "app/qt/small_dialogs.h"

namespace seqlens {

namespace {

QString fromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

void applyDialogColours(QApplication& app) {
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, QColor(180, 192, 210));
    palette.setColor(QPalette::WindowText, Qt::black);
    app.setPalette(palette);
}

QStringList nameFilters(const FilePicker& picker) {
    QStringList filters;
    for (const std::string& text : nameFilterTexts(picker.filter)) filters << QString::fromStdString(text);
    return filters;
}

SeqlensWindow::SeqlensWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("SEQLENS"));
    setWindowIcon(programIcon());
    setFont(QFont(QStringLiteral("Arial"), 10));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Group box captions sit on the frame line, as the layout's tight boxes expect.
    setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid #7f8a9c; border-radius: 2px; margin-top: 0.6em; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
    buildControls();
}

SeqlensWindow::~SeqlensWindow() = default;

void SeqlensWindow::attach(CSeqlensDlg& logic) { logic_ = &logic; }

QWidget* SeqlensWindow::control(int number) const {
    auto found = controls_.find(number);
    return found == controls_.end() ? nullptr : found->second;
}

// Every control stands where the layout puts it, in dialog units of the
// dialog's font; group boxes are made first so that they lie underneath.
void SeqlensWindow::buildControls() {
    auto place = [this](QWidget* widget, int x, int y, int width, int height) {
        QSize topLeft = dialogUnits(*this, x, y);
        QSize size = dialogUnits(*this, width, height);
        widget->setGeometry(topLeft.width(), topLeft.height(), size.width(), size.height());
    };
    const QIcon pickerImage = style()->standardIcon(QStyle::SP_DirOpenIcon);

    for (const ControlRecord& record : otherControls()) {
        if (record.kind != ControlKind::GroupBox) continue;
        auto* group = new QGroupBox(QString::fromUtf8(record.caption), this);
        if (record.control) group->setObjectName(QString::number(record.control));
        place(group, record.x, record.y, record.width, record.height);
    }
    // Tab order follows creation: pickers, check boxes, then the row of buttons.
    auto isButtonRow = [](int control) {
        return control == Control::Info || control == Control::Run || control == Control::View ||
               control == Control::Picture || control == Control::Exit;
    };
    auto makeControl = [this, &place, &pickerImage](const ControlRecord& record) {
        QWidget* widget = nullptr;
        switch (record.kind) {
            case ControlKind::GroupBox:
                return;
            case ControlKind::Label:
                widget = new QLabel(QString::fromUtf8(record.caption), this);
                break;
            case ControlKind::Edit: {
                auto* edit = new QLineEdit(this);
                edit->setReadOnly(true);
                edit->setFocusPolicy(Qt::ClickFocus);
                widget = edit;
                break;
            }
            case ControlKind::PushButton:
            case ControlKind::ImageButton: {
                auto* button = new QPushButton(QString::fromUtf8(record.caption), this);
                const int control = record.control;
                connect(button, &QPushButton::clicked, this, [this, control] { onButton(control); });
                widget = button;
                break;
            }
        }
        widget->setObjectName(QString::number(record.control));
        place(widget, record.x, record.y, record.width, record.height);
        controls_[record.control] = widget;
        // The four pickers show the folder image in place of their caption.
        if (record.control == Control::SourcePicker || record.control == Control::ProtocolPicker ||
            record.control == Control::InstrumentPicker || record.control == Control::EffectPicker) {
            auto* button = static_cast<QPushButton*>(widget);
            button->setToolTip(button->text().isEmpty() ? QStringLiteral("...") : button->text());
            button->setText(QString());
            button->setIcon(pickerImage);
        }
    };
    for (const ControlRecord& record : otherControls())
        if (!isButtonRow(record.control)) makeControl(record);

    for (const CheckBoxRecord& record : checkBoxes()) {
        auto* box = new QCheckBox(QString::fromUtf8(record.caption), this);
        box->setObjectName(QString::number(record.control));
        QSize topLeft = dialogUnits(*this, record.x, record.y);
        box->setGeometry(topLeft.width(), topLeft.height(), box->sizeHint().width(),
                         dialogUnits(*this, 0, 10).height());
        const int control = record.control;
        connect(box, &QCheckBox::clicked, this, [this, control] {
            if (logic_) logic_->clickCheckBox(control);
            refreshCheckBoxes();
        });
        controls_[record.control] = box;
        checkBoxes_[record.control] = box;
    }

    for (const ControlRecord& record : otherControls())
        if (isButtonRow(record.control)) makeControl(record);
    // "Exit" carries the dialog's OK command: Enter on a check box ends the program.
    static_cast<QPushButton*>(controls_[Control::Exit])->setDefault(true);
    setFixedSize(dialogUnits(*this, DialogWidth, DialogHeight));
}

void SeqlensWindow::onButton(int control) {
    if (!logic_) return;
    switch (control) {
        case Control::SourcePicker: return logic_->chooseSource();
        case Control::ProtocolPicker: return logic_->chooseProtocol();
        case Control::InstrumentPicker: return logic_->chooseInstrumentDefinition();
        case Control::EffectPicker: return logic_->chooseEffectDefinition();
        case Control::Run: return logic_->run();
        case Control::View: return logic_->view();
        case Control::Picture: return logic_->picture();
        case Control::Info: return logic_->about();
        case Control::Exit: return logic_->exit();
        default: return;
    }
}

void SeqlensWindow::reject() {
    if (logic_)
        logic_->close();
    else
        QDialog::reject();
}

// The desktop gives a dialog no system menu of its own: "&About seqlens..."
// is offered on the dialog's context menu instead.
void SeqlensWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* about = menu.addAction(QStringLiteral("&About seqlens..."));
    if (menu.exec(event->globalPos()) == about && logic_) logic_->systemCommand(AboutCommand);
}

void SeqlensWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (pendingFocus_) {
        if (QWidget* widget = control(pendingFocus_)) widget->setFocus();
        pendingFocus_ = 0;
    }
}

void SeqlensWindow::showMessage(const std::string& text) {
    // The wait cursor does not hang over a message box.
    if (busyDepth_ > 0) QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromStdString(text), QMessageBox::Ok, this);
    box.exec();
    if (busyDepth_ > 0) QApplication::restoreOverrideCursor();
}

AppendChoice SeqlensWindow::askAppend() {
    AppendDialog dialog(this);
    switch (dialog.exec()) {
        case AppendDialog::Append: return AppendChoice::Append;
        case AppendDialog::Clear: return AppendChoice::Clear;
        default: return AppendChoice::Cancel;
    }
}

std::optional<std::string> SeqlensWindow::pickFile(const FilePicker& picker, const std::string& initialName) {
    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("picker%1").arg(picker.control));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(picker.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(picker));
    dialog.setDefaultSuffix(QString::fromUtf8(picker.defaultExtension));
    if (picker.readOnlyPreset) dialog.setOption(QFileDialog::ReadOnly, true);
    if (!initialName.empty()) {
        QFileInfo initial(fromPath(initialName));
        if (initial.dir().exists()) dialog.setDirectory(initial.dir());
        dialog.selectFile(initial.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    // The folder of the chosen file must exist, even where the file need not.
    if (!QFileInfo(chosen).dir().exists()) return std::nullopt;
    return toPath(chosen);
}

int SeqlensWindow::chooseDefinition(const std::vector<std::string>& names, const std::string& preselect) {
    QStringList list;
    for (const std::string& name : names) list << QString::fromStdString(name);
    DefinitionDialog dialog(list, QString::fromStdString(preselect), this);
    return dialog.exec();
}

std::optional<ModelChoice> SeqlensWindow::chooseModel(const std::vector<std::string>& models) {
    QStringList list;
    for (const std::string& name : models) list << QString::fromStdString(name);
    ModelDialog dialog(list, this);
    if (dialog.exec() == -1) return std::nullopt;
    ModelChoice choice;
    choice.index = dialog.chosenIndex();
    if (choice.index >= 0) choice.name = models[static_cast<size_t>(choice.index)];
    return choice;
}

void SeqlensWindow::showAbout() {
    AboutDialog dialog(this);
    dialog.exec();
}

void SeqlensWindow::setBusy(bool busy) {
    if (busy) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0) {
        --busyDepth_;
        QApplication::restoreOverrideCursor();
    }
}

// The path goes to the desktop's opener as a file URL, never through a shell.
void SeqlensWindow::openDocument(const std::string& path) {
    if (openUrl) openUrl(QUrl::fromLocalFile(fromPath(path)));
}

void SeqlensWindow::showPicture(CMidiSource& source) {
    setBusy(true);
    auto* window = new PictureWindow(source, this);
    setBusy(false);
    window->show();
}

void SeqlensWindow::showText(Field field, const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control(static_cast<int>(field)))) {
        edit->setText(QString::fromStdString(text));
        edit->setCursorPosition(0);
    }
}

void SeqlensWindow::refreshCheckBoxes() {
    if (!logic_) return;
    for (auto& [number, box] : checkBoxes_) box->setChecked(logic_->isChecked(number));
}

void SeqlensWindow::setFocus(int control) {
    QWidget* widget = this->control(control);
    if (!widget) return;
    if (isVisible())
        widget->setFocus();
    else
        pendingFocus_ = control;
}

void SeqlensWindow::endDialog(bool ok) { done(ok ? QDialog::Accepted : QDialog::Rejected); }

}  // namespace seqlens
