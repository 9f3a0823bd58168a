#include "app/qt/seqlens_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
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

// The status line asks for no more than its minimum: the form comes first,
// and only room beyond the whole form makes it taller.
class StatusView final : public QPlainTextEdit {
public:
    explicit StatusView(QWidget* parent) : QPlainTextEdit(parent) {}
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), minimumHeight()}; }
};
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
// dialog's font, on a form that scrolls when the screen is too small for it;
// the row of buttons, the progress of a running work and the status line lie
// under it and are always in view. Group boxes are made first so that they
// lie underneath.
void SeqlensWindow::buildControls() {
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("form"));
    auto place = [this](QWidget* widget, int x, int y, int width, int height) {
        QSize topLeft = dialogUnits(*this, x, y);
        QSize size = dialogUnits(*this, width, height);
        widget->setGeometry(topLeft.width(), topLeft.height(), size.width(), size.height());
    };
    const QIcon pickerImage = style()->standardIcon(QStyle::SP_DirOpenIcon);

    for (const ControlRecord& record : otherControls()) {
        if (record.kind != ControlKind::GroupBox) continue;
        auto* group = new QGroupBox(QString::fromUtf8(record.caption), form_);
        if (record.control) group->setObjectName(QString::number(record.control));
        place(group, record.x, record.y, record.width, record.height);
    }
    // Tab order follows creation: pickers, check boxes, then the row of buttons.
    auto isButtonRow = [](const ControlRecord& record) {
        return record.kind == ControlKind::PushButton && record.y >= ButtonRowTop;
    };
    auto makeControl = [this, &place, &pickerImage](const ControlRecord& record, QWidget* parent) {
        QWidget* widget = nullptr;
        switch (record.kind) {
            case ControlKind::GroupBox:
                return;
            case ControlKind::Label:
                widget = new QLabel(QString::fromUtf8(record.caption), parent);
                break;
            case ControlKind::Edit: {
                auto* edit = new QLineEdit(parent);
                edit->setReadOnly(true);
                edit->setFocusPolicy(Qt::ClickFocus);
                widget = edit;
                break;
            }
            case ControlKind::PushButton:
            case ControlKind::ImageButton: {
                auto* button = new QPushButton(QString::fromUtf8(record.caption), parent);
                const int control = record.control;
                connect(button, &QPushButton::clicked, this, [this, control] { onButton(control); });
                widget = button;
                break;
            }
        }
        widget->setObjectName(QString::number(record.control));
        if (parent == form_)
            place(widget, record.x, record.y, record.width, record.height);
        else
            widget->setFixedSize(dialogUnits(*this, record.width, record.height));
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
        if (!isButtonRow(record)) makeControl(record, form_);
    // "GM" stays pressed while the built-in names are chosen (showGeneralMidiNames).
    auto* generalMidi = static_cast<QPushButton*>(controls_[Control::GeneralMidiNames]);
    generalMidi->setCheckable(true);
    generalMidi->setToolTip(QStringLiteral("Names from the built-in General MIDI tables"));

    // The protocol path can be typed or pasted; it is taken when Run or View
    // is pressed, Enter is pressed in it, or the field is left.
    auto* protocolEdit = static_cast<QLineEdit*>(controls_[static_cast<int>(Field::Protocol)]);
    protocolEdit->setReadOnly(false);
    protocolEdit->setFocusPolicy(Qt::StrongFocus);
    protocolEdit->setAcceptDrops(false);  // a dropped file is a source
    protocolEdit->setPlaceholderText(QStringLiteral("type or paste a path"));
    protocolEdit->installEventFilter(this);

    for (const CheckBoxRecord& record : checkBoxes()) {
        auto* box = new QCheckBox(QString::fromUtf8(record.caption), form_);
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
    const QSize formSize = dialogUnits(*this, DialogWidth, ButtonRowTop);
    form_->setFixedSize(formSize);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setWidget(form_);
    scroll_->viewport()->setAutoFillBackground(false);
    form_->setAutoFillBackground(false);
    // Never taller than the form: what the window gains beyond goes to the status line.
    scroll_->setMaximumHeight(formSize.height());
    scroll_->setMinimumHeight(dialogUnits(*this, 0, 60).height());

    // The buttons keep the layout's order and spacing within the form's width.
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->setMaximumWidth(formSize.width());
    auto* row = new QHBoxLayout(buttons);
    const int edge = dialogUnits(*this, 9, 0).width();
    row->setContentsMargins(edge, 0, edge, 0);
    bool first = true;
    for (const ControlRecord& record : otherControls()) {
        if (!isButtonRow(record)) continue;
        if (!first) row->addStretch(1);
        first = false;
        makeControl(record, buttons);
        row->addWidget(controls_[record.control]);
    }
    // "Exit" carries the dialog's OK command: Enter on a check box ends the program.
    static_cast<QPushButton*>(controls_[Control::Exit])->setDefault(true);

    auto* work = new QWidget(this);
    work->setObjectName(QStringLiteral("work"));
    work->setMaximumWidth(formSize.width());
    auto* workRow = new QHBoxLayout(work);
    workRow->setContentsMargins(edge, 0, edge, 0);
    workLabel_ = new QLabel(work);
    progress_ = new QProgressBar(work);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 1000);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), work);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    workRow->addWidget(workLabel_);
    workRow->addWidget(progress_, 1);
    workRow->addWidget(cancel_);
    // The row keeps its room while hidden, so nothing jumps when work starts.
    for (QWidget* widget : {static_cast<QWidget*>(workLabel_), static_cast<QWidget*>(progress_),
                            static_cast<QWidget*>(cancel_)}) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
        widget->hide();
    }

    status_ = new StatusView(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setReadOnly(true);
    status_->setFocusPolicy(Qt::ClickFocus);
    status_->setLineWrapMode(QPlainTextEdit::NoWrap);
    const int line = status_->fontMetrics().lineSpacing();
    status_->setMinimumHeight(3 * line + 12);
    status_->setMaximumHeight(10 * line + 12);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(scroll_, 1);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);
    layout->addWidget(work, 0, Qt::AlignHCenter);
    layout->addWidget(status_, 0);
    layout->addStretch(0);
    setAcceptDrops(true);
}

QSize SeqlensWindow::naturalSize() const {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int height = form_->height() + margins.top() + margins.bottom();
    for (QWidget* widget : {control(Control::Exit)->parentWidget(), progress_->parentWidget()})
        height += widget->sizeHint().height() + spacing;
    height += status_->minimumHeight() + spacing;
    return {form_->width() + scrollBar + margins.left() + margins.right(), height};
}

void SeqlensWindow::onButton(int control) {
    if (!logic_) return;
    if (control == Control::Run || control == Control::View) commitProtocolText();
    switch (control) {
        case Control::SourcePicker: return logic_->chooseSource();
        case Control::ProtocolPicker: return logic_->chooseProtocol();
        case Control::InstrumentPicker: return logic_->chooseInstrumentDefinition();
        case Control::GeneralMidiNames: return logic_->chooseGeneralMidiNames();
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
    // The work must end before the dialog does: cancel it, close afterwards.
    if (working_) {
        closeAfterWork_ = true;
        if (cancelWork_) cancelWork_();
        return;
    }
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
    // The first time: as large as the controls need, but within the screen's
    // free area (less room for the title bar), and centred in it.
    if (!placed_ && screen()) {
        placed_ = true;
        const QRect free = screen()->availableGeometry();
        const QSize frame(16, 48);
        const QSize size = naturalSize().boundedTo(free.size() - frame).expandedTo(minimumSizeHint());
        resize(size);
        move(free.left() + (free.width() - size.width() - frame.width()) / 2,
             free.top() + (free.height() - size.height() - frame.height()) / 2);
    }
    QDialog::showEvent(event);
    if (pendingFocus_) {
        if (QWidget* widget = control(pendingFocus_)) widget->setFocus();
        pendingFocus_ = 0;
    }
    // The tasks start from the event loop, so the window is drawn first.
    if (!afterShown_.empty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<std::function<void()>> tasks;
                tasks.swap(afterShown_);
                for (const std::function<void()>& task : tasks) task();
            },
            Qt::QueuedConnection);
}

void SeqlensWindow::afterShown(std::function<void()> task) {
    if (isVisible()) return task();
    afterShown_.push_back(std::move(task));
}

void SeqlensWindow::showMessage(const std::string& text) {
    // The wait cursor does not hang over a message box.
    if (busyDepth_ > 0) QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromStdString(text), QMessageBox::Ok, this);
    // A path is shown as it is, never taken for markup.
    box.setTextFormat(Qt::PlainText);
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
    // The busy cursor: the window still answers (Cancel) while work goes on.
    if (busy) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::BusyCursor);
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
    auto* edit = qobject_cast<QLineEdit*>(control(static_cast<int>(field)));
    if (!edit) return;
    QString shown = QString::fromStdString(text);
    if (field == Field::Protocol) {
        protocolShown_ = shown;
        // While the path is being edited the field holds it whole.
        if (edit->hasFocus() && logic_) shown = fromPath(logic_->protocolPath());
    }
    edit->setText(shown);
    edit->setModified(false);
    edit->setCursorPosition(0);
}

void SeqlensWindow::commitProtocolText() {
    auto* edit = qobject_cast<QLineEdit*>(control(static_cast<int>(Field::Protocol)));
    if (!edit || !logic_ || !edit->isModified()) return;
    edit->setModified(false);
    logic_->typeProtocol(toPath(edit->text()));
}

// The protocol field: whole path while it has the focus, shortened otherwise;
// Enter in it takes the path instead of ending the program through "Exit".
bool SeqlensWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(control(static_cast<int>(Field::Protocol)));
    if (watched != edit || !logic_) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            if (!edit->isModified()) {
                edit->setText(logic_->protocolPath().empty() ? protocolShown_ : fromPath(logic_->protocolPath()));
                edit->setModified(false);
            }
            break;
        case QEvent::FocusOut:
            if (edit->isModified())
                commitProtocolText();
            else
                showText(Field::Protocol, toPath(protocolShown_));
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                commitProtocolText();
                edit->setText(fromPath(logic_->protocolPath()));
                edit->setModified(false);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

QString SeqlensWindow::droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
    return {};
}

void SeqlensWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (logic_ && !working_ && !droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// A dropped file is read as the picker's choice is; the reading starts once
// the drop has ended, so the file manager is not kept waiting.
void SeqlensWindow::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (!logic_ || working_ || path.isEmpty()) return;
    event->acceptProposedAction();
    QMetaObject::invokeMethod(
        this,
        [this, file = toPath(path)] {
            if (logic_ && !working_) logic_->parseSource(file);
        },
        Qt::QueuedConnection);
}

void SeqlensWindow::setWorking(bool working, const QString& what) {
    working_ = working;
    // A source is never used by two threads: what reaches it waits.
    for (int number : {Control::SourcePicker, Control::ProtocolPicker, Control::InstrumentPicker,
                       Control::GeneralMidiNames, Control::EffectPicker, static_cast<int>(Field::Protocol),
                       Control::Run, Control::Exit})
        if (QWidget* widget = control(number)) widget->setEnabled(!working);
    workLabel_->setText(what);
    progress_->setValue(0);
    cancel_->setEnabled(working);
    for (QWidget* widget : {static_cast<QWidget*>(workLabel_), static_cast<QWidget*>(progress_),
                            static_cast<QWidget*>(cancel_)})
        widget->setVisible(working);
    if (working) cancel_->setFocus();
}

void SeqlensWindow::runWork(const std::string& what, const std::function<void(const ProgressCallback&)>& work) {
    std::atomic<bool> cancelled{false};
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    const ProgressCallback progress = [&](uint64_t now, uint64_t all) {
        done = now;
        total = all;
        if (onProgress) onProgress(now, all);
        return !cancelled.load();
    };
    auto cancel = [&] {
        cancelled = true;
        cancel_->setEnabled(false);
        workLabel_->setText(QStringLiteral("Cancelling"));
    };
    std::exception_ptr failure;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer update;
    update.setInterval(50);
    connect(&update, &QTimer::timeout, this, [&] {
        const uint64_t all = total.load();
        if (all > 0) progress_->setValue(static_cast<int>(std::min<uint64_t>(done.load(), all) * 1000 / all));
    });
    const QMetaObject::Connection onCancel = connect(cancel_, &QPushButton::clicked, this, cancel);
    cancelWork_ = cancel;
    setWorking(true, QString::fromStdString(what));
    update.start();
    thread->start();
    loop.exec();
    thread->wait();
    update.stop();
    disconnect(onCancel);
    cancelWork_ = nullptr;
    setWorking(false);
    if (closeAfterWork_) {
        closeAfterWork_ = false;
        QMetaObject::invokeMethod(this, &SeqlensWindow::reject, Qt::QueuedConnection);
    }
    if (failure) std::rethrow_exception(failure);
}

void SeqlensWindow::showStatus(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    status_->setPlainText(text.join(QLatin1Char('\n')));
}

void SeqlensWindow::showGeneralMidiNames(bool chosen) {
    static_cast<QPushButton*>(controls_[Control::GeneralMidiNames])->setChecked(chosen);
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
