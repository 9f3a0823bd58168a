// The real widgets on Qt's offscreen platform: the main dialog's controls,
// clicks and keys, the small dialogs, and a protocol written through the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>

#include "app/logic/dialog_controls.h"
#include "app/logic/seqlens_dlg.h"
#include "app/qt/picture_window.h"
#include "app/qt/seqlens_window.h"
#include "app/qt/small_dialogs.h"
#include "tests/corpus.h"

namespace seqlens::test {
namespace {

// Answers the modal dialogs that open while a command runs, in order. A modal
// dialog without a scripted answer is recorded and closed, so no test hangs.
class ModalScript {
public:
    ModalScript() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    void then(std::function<void(QWidget*)> answer) { answers_.push_back(std::move(answer)); }
    std::vector<QString> unexpected;
    std::vector<QString> seen;

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == handled_) return;
        handled_ = modal;
        seen.push_back(modal->windowTitle());
        if (answers_.empty()) {
            QString text = modal->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) text += ": " + box->text();
            unexpected.push_back(text);
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        answer(modal);
    }
    QTimer timer_;
    std::deque<std::function<void(QWidget*)>> answers_;
    // Cleared when that dialog goes, so the next one is answered even where
    // it is built at the same address.
    QPointer<QWidget> handled_;
};

QString examplePath() { return QStringLiteral(SEQLENS_SOURCE_DIR "/examples/example.mid"); }

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WidgetTest : public ::testing::Test {
protected:
    void start(const QString& commandLine = QString()) {
        logic = std::make_unique<CSeqlensDlg>(window, QFile::encodeName(dir.filePath("seqlens.ini")).toStdString());
        window.attach(*logic);
        logic->setCommandLineSource(QFile::encodeName(commandLine).toStdString());
        logic->initDialog();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // The source is read once the window shows; the field names it afterwards.
        if (!commandLine.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor(
                [this] { return !window.working() && !control<QLineEdit>(1059)->text().isEmpty(); }));
        }
    }
    template <typename T = QWidget>
    T* control(int number) {
        return window.findChild<T*>(QString::number(number));
    }
    void click(int number) { control<QAbstractButton>(number)->click(); }

    QTemporaryDir dir;
    SeqlensWindow window;
    std::unique_ptr<CSeqlensDlg> logic;
};

TEST_F(WidgetTest, TheDialogHasEveryControlWithItsCaptionAndStartsWithTheSummaryTicked) {
    start();
    EXPECT_EQ(window.windowTitle(), "SEQLENS");
    for (const CheckBoxRecord& record : checkBoxes()) {
        auto* box = control<QCheckBox>(record.control);
        ASSERT_NE(box, nullptr) << record.control;
        EXPECT_EQ(box->text(), QString::fromUtf8(record.caption));
        EXPECT_EQ(box->isChecked(), record.control == 1041) << record.caption;
    }
    EXPECT_EQ(control<QGroupBox>(1061)->title(), "MIDI Events");
    EXPECT_EQ(control<QGroupBox>(1095)->title(), "Fxbench XG Effect Definition File (.4xg)");
    EXPECT_EQ(control<QLabel>(1015)->text(), "Channel Select");
    EXPECT_TRUE(control<QLineEdit>(1059)->isReadOnly());
    EXPECT_EQ(control<QPushButton>(1004)->text(), "Run");
    EXPECT_FALSE(control<QPushButton>(1080)->icon().isNull());
    EXPECT_EQ(QApplication::focusWidget(), control(1080));
    // Away from the push buttons, "Exit" is the default button again.
    control(1041)->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), control(1041));
    EXPECT_TRUE(control<QPushButton>(1)->isDefault());
    // Boxes of one row do not overlap and stay inside the dialog's form.
    for (const CheckBoxRecord& record : checkBoxes()) {
        QRect box = control(record.control)->geometry();
        EXPECT_TRUE(control(record.control)->parentWidget()->rect().contains(box)) << record.caption;
        for (const CheckBoxRecord& other : checkBoxes())
            if (&other != &record) {
                EXPECT_FALSE(box.intersects(control(other.control)->geometry()))
                    << record.caption << " / " << other.caption;
            }
    }
}

TEST_F(WidgetTest, ClickingBoxesChangesTheMasksAndSelectAllTicksTheBoxes) {
    start();
    click(1035);  // Notes
    click(1029);  // 10:
    EXPECT_EQ(logic->options().eventMask, 0x4000003u);
    EXPECT_EQ(logic->options().channelMask, 0x10200u);
    click(1035);
    EXPECT_FALSE(control<QCheckBox>(1035)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(1029)->isChecked());
    EXPECT_EQ(logic->options().channelMask, 0x200u);

    click(1002);  // Select / Deselect All (MIDI)
    EXPECT_TRUE(control<QCheckBox>(1035)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(1034)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(1006)->isChecked());
    EXPECT_EQ(logic->options().channelMask, 0x3FFFFFu);

    click(1005);  // Select / Deselect All (meta)
    EXPECT_TRUE(control<QCheckBox>(1053)->isChecked());
    EXPECT_EQ(logic->options().metaMask, 0xFFFFu);
    EXPECT_EQ(logic->options().eventMask, 0x4000000u | 0x7F | 0x3FFFE00);
}

TEST_F(WidgetTest, EnterOnACheckBoxEndsTheProgramThroughExit) {
    start(examplePath());
    ASSERT_NE(logic->source(), nullptr);
    auto* box = control<QCheckBox>(1055);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(logic->source(), nullptr);  // "Exit" drops the source
}

TEST_F(WidgetTest, EscEndsTheDialogWithoutFurtherWork) {
    start(examplePath());
    QTest::keyClick(control(1055), Qt::Key_Escape);
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(logic->source(), nullptr);
}

TEST(SmallDialogs, TheAppendQuestionAnswersOneFiveOrTwo) {
    struct Case {
        std::function<void(AppendDialog&)> act;
        int result;
    };
    const Case cases[] = {
        {[](AppendDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, AppendDialog::Append},
        {[](AppendDialog& d) { d.findChild<QPushButton*>("1085")->click(); }, AppendDialog::Clear},
        {[](AppendDialog& d) { d.findChild<QPushButton*>("2")->click(); }, AppendDialog::Cancel},
        {[](AppendDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, AppendDialog::Cancel},
        {[](AppendDialog& d) { d.close(); }, AppendDialog::Cancel},
    };
    for (const Case& c : cases) {
        AppendDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Dialog");
        EXPECT_EQ(dialog.findChild<QLabel*>("1086")->text(), "Protfile not empty. Append new text or clear file?");
        EXPECT_EQ(dialog.findChild<QPushButton*>("2")->text(), "Abbrechen");
        dialog.show();
        c.act(dialog);
        EXPECT_EQ(dialog.result(), c.result);
    }
}

TEST(SmallDialogs, TheDefinitionListPreselectsTheLastEqualNameAndAnswersIndexes) {
    DefinitionDialog dialog({"GM", "XG", "GM"}, "GM");
    EXPECT_EQ(dialog.windowTitle(), "Select Instrument Definition");
    auto* list = dialog.findChild<QListWidget*>("1093");
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->row(list->selectedItems().first()), 2);
    dialog.show();
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dialog.result(), 2);

    DefinitionDialog cancelled({"GM", "XG"}, "XG");
    cancelled.show();
    QTest::keyClick(&cancelled, Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), -1);
}

// The list opens on an entry, so that OK and Enter choose at once.
TEST(SmallDialogs, TheDefinitionListOpensOnAnEntryThatOkAndEnterChoose) {
    struct Case {
        QStringList names;
        QString stored;
        std::function<void(DefinitionDialog&)> act;
        int result;
    };
    auto ok = [](DefinitionDialog& d) { d.findChild<QPushButton*>("1")->click(); };
    auto enterInList = [](DefinitionDialog& d) { QTest::keyClick(d.findChild<QListWidget*>("1093"), Qt::Key_Return); };
    auto enter = [](DefinitionDialog& d) { QTest::keyClick(&d, Qt::Key_Enter); };
    const Case cases[] = {
        {{"General MIDI"}, "", ok, 0},
        {{"General MIDI"}, "", enterInList, 0},
        {{"General MIDI"}, "", enter, 0},
        {{"GM", "XG", "GS"}, "Not There", enterInList, 0},
        {{"GM", "XG", "GS"}, "GS", enterInList, 2},
    };
    for (const Case& c : cases) {
        DefinitionDialog dialog(c.names, c.stored);
        auto* list = dialog.findChild<QListWidget*>("1093");
        ASSERT_EQ(list->selectedItems().size(), 1) << c.stored.toStdString();
        dialog.show();
        list->setFocus();
        c.act(dialog);
        EXPECT_FALSE(dialog.isVisible()) << c.stored.toStdString();
        EXPECT_EQ(dialog.result(), c.result) << c.stored.toStdString();
    }
}

TEST(SmallDialogs, TheModelListOpensOnTheFirstModelInFileOrder) {
    ModelDialog dialog({"PSR-9000", "CVP-305", "PSR-2000"});
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Keyboard auswählen"));
    auto* combo = dialog.findChild<QComboBox*>("1100");
    EXPECT_EQ(combo->currentText(), "PSR-9000");
    EXPECT_EQ(combo->itemText(2), "PSR-2000");
    dialog.show();
    combo->setCurrentIndex(1);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.chosenName(), "CVP-305");
    EXPECT_EQ(dialog.chosenIndex(), 1);

    ModelDialog cancelled({"PSR-9000"});
    cancelled.show();
    cancelled.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(cancelled.result(), -1);
    EXPECT_EQ(cancelled.findChild<QPushButton*>("2")->text(), "Cancel");
}

TEST(SmallDialogs, TheAboutBoxShowsTheVersion) {
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "About SEQLENS");
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    // The box's own text, then the release from the build.
    EXPECT_EQ(texts, (QStringList{"SEQLENS Version 2.23", "seqlens " SEQLENS_VERSION}));
}

TEST(SmallDialogs, PickerFiltersListEveryFileWithAllFiles) {
    EXPECT_EQ(nameFilters(sourcePicker()),
              (QStringList{
                  "MIDI, style and SysEx files (*.mid *.midi *.kar *.rmi *.sty *.prs *.bcs *.sst *.pst *.psc *.syx)",
                  "MIDI Files (*.mid *.midi *.kar *.rmi)", "Style Files (*.sty *.prs *.bcs *.sst *.pst *.psc)",
                  "Cakewalk SysEx Bank Files (*.syx)", "All Files (*)"}));
}

// The source picker opens on the filter of every source kind, and a .kar
// file shows in it.
TEST_F(WidgetTest, TheSourcePickerOpensOnEveryKindOfSource) {
    ModalScript script;
    start();
    QFile(dir.filePath("song.kar")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("style.prs")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
    logic->settings().setSource(QFile::encodeName(dir.filePath("song.kar")).toStdString());
    QString filter;
    QStringList shown;
    script.then([&](QWidget* modal) {
        auto* picker = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        filter = picker->selectedNameFilter();
        QTest::qWait(200);  // the folder is listed in the background
        for (QListView* view : picker->findChildren<QListView*>("listView"))
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
        picker->reject();
    });
    click(1080);
    EXPECT_EQ(filter, nameFilters(sourcePicker()).first());
    EXPECT_TRUE(shown.contains("song.kar")) << shown.join(' ').toStdString();
    EXPECT_TRUE(shown.contains("style.prs")) << shown.join(' ').toStdString();
    EXPECT_FALSE(shown.contains("notes.txt"));
    EXPECT_TRUE(script.unexpected.empty());
}

// The protocol the command-line tool writes with the same masks (and `names`:
// its options for an instrument definition).
QByteArray cliProtocol(const QString& source, const AnalysisOptions& options, const QString& out,
                       const QStringList& names = {}, QByteArray* errors = nullptr) {
    QProcess cli;
    cli.start(QStringLiteral(SEQLENS_CLI_PATH),
              QStringList{"--masks",
                          QStringLiteral("0x%1,0x%2,0x%3")
                              .arg(options.eventMask, 0, 16)
                              .arg(options.channelMask, 0, 16)
                              .arg(options.metaMask, 0, 16),
                          "-o", out}
                  << names << source);
    cli.waitForFinished(60000);
    if (errors) *errors = cli.readAllStandardError();
    return readAll(out);
}

TEST_F(WidgetTest, RunThroughTheDialogWritesWhatTheCommandLineToolWrites) {
    ModalScript script;
    start(examplePath());
    EXPECT_EQ(control<QLineEdit>(1059)->text(),
              QString::fromStdString(displayText(Field::Source, examplePath().toStdString())));

    const QString protocol = dir.filePath("protocol.txt");
    script.then([&](QWidget* modal) {
        auto* picker = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->defaultSuffix(), "txt");
        picker->selectFile(protocol);
        QMetaObject::invokeMethod(picker, "accept");
    });
    click(1081);
    EXPECT_EQ(logic->protocolPath(), QFile::encodeName(protocol).toStdString());

    for (int box : {1035, 1038, 1016, 1029, 1055, 1053, 1006, 1074, 1075}) click(box);
    click(1004);  // Run
    const QByteArray written = readAll(protocol);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written, cliProtocol(examplePath(), logic->options(), dir.filePath("cli.txt")));

    // A second run asks; "Clear" leaves one protocol.
    script.then([](QWidget* modal) {
        ASSERT_NE(qobject_cast<AppendDialog*>(modal), nullptr);
        modal->findChild<QPushButton*>("1085")->click();
    });
    click(1004);
    EXPECT_EQ(readAll(protocol), written);

    QUrl opened;
    window.openUrl = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    click(1067);  // View
    EXPECT_EQ(opened, QUrl::fromLocalFile(protocol));
    EXPECT_TRUE(script.unexpected.empty()) << script.unexpected.front().toStdString();
}

// "GM" beside the instrument definition file: the built-in General MIDI names,
// as the tool's --gm-names gives them; pressed again, no names.
TEST_F(WidgetTest, TheGmButtonChoosesTheBuiltInNamesOfTheCommandLineTool) {
    ModalScript script;
    start(examplePath());
    auto* gm = control<QPushButton>(Control::GeneralMidiNames);
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->text(), "GM");
    EXPECT_FALSE(gm->isChecked());
    // Inside the group of the instrument definition file, beside its field.
    EXPECT_TRUE(control(1087)->geometry().contains(gm->geometry()));
    EXPECT_FALSE(gm->geometry().intersects(control(static_cast<int>(Field::InstrumentFile))->geometry()));

    click(Control::GeneralMidiNames);
    EXPECT_TRUE(gm->isChecked());
    EXPECT_TRUE(logic->generalMidiNames());
    EXPECT_EQ(control<QLineEdit>(static_cast<int>(Field::InstrumentFile))->text(), "(built-in)");
    EXPECT_EQ(control<QLineEdit>(static_cast<int>(Field::InstrumentDefinition))->text(), "General MIDI");

    const QString protocol = dir.filePath("protocol.txt");
    script.then([&](QWidget* modal) {
        auto* picker = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        picker->selectFile(protocol);
        QMetaObject::invokeMethod(picker, "accept");
    });
    click(1081);
    for (int box : {1002, 1005}) click(box);
    click(1004);  // Run
    const QByteArray written = readAll(protocol);
    EXPECT_NE(written.indexOf("Ins-File \"(built-in)\"  Ins-Definition \"General MIDI\""), -1);
    QByteArray errors;
    EXPECT_EQ(written, cliProtocol(examplePath(), logic->options(), dir.filePath("cli.txt"), {"--gm-names"}, &errors));
    EXPECT_EQ(errors, "");

    click(Control::GeneralMidiNames);
    EXPECT_FALSE(gm->isChecked());
    EXPECT_FALSE(logic->definitionInUse());
    EXPECT_EQ(control<QLineEdit>(static_cast<int>(Field::InstrumentFile))->text(), "");
    EXPECT_TRUE(script.unexpected.empty()) << script.unexpected.front().toStdString();
}

// A keyboard style with an instrument definition chosen through the pickers and
// the definition list: the lines carry that definition's names, as the tool's do.
TEST_F(WidgetTest, AStyleWithAnInstrumentDefinitionGivesTheCommandLineToolsProtocol) {
    const std::filesystem::path files = corpusDir() / "keyboard-files";
    const std::filesystem::path style = files / "SambaCity213.s460.sty";
    const std::filesystem::path ins = files / "JJazzLabSoundFontSynth_XG.ins";
    if (corpusDir().empty() || !std::filesystem::exists(style) || !std::filesystem::exists(ins))
        GTEST_SKIP() << "no keyboard style and instrument definition in the corpus";
    const QString stylePath = QFile::decodeName(QByteArray::fromStdString(style.string()));
    const QString insPath = QFile::decodeName(QByteArray::fromStdString(ins.string()));

    ModalScript script;
    start(stylePath);
    auto pick = [&script](const QString& path) {
        script.then([path](QWidget* modal) {
            auto* picker = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(picker, nullptr);
            picker->selectFile(path);
            QMetaObject::invokeMethod(picker, "accept");
        });
    };
    pick(insPath);
    QString firstDefinition;
    script.then([&](QWidget* modal) {
        ASSERT_NE(qobject_cast<DefinitionDialog*>(modal), nullptr);
        auto* list = modal->findChild<QListWidget*>("1093");
        ASSERT_GT(list->count(), 0);
        firstDefinition = list->item(0)->text();
        list->setCurrentRow(0);
        modal->findChild<QPushButton*>("1")->click();
    });
    click(1089);
    ASSERT_TRUE(logic->definitionInUse());
    EXPECT_EQ(control<QLineEdit>(1092)->text(), firstDefinition);

    const QString protocol = dir.filePath("style.txt");
    pick(protocol);
    click(1081);
    for (int box : {1002, 1005, 1006, 1074}) click(box);
    // The definition's own messages (a bank it does not name) come as message
    // boxes; the tool reports the same on its error output.
    QStringList messages;
    for (int i = 0; i < 8; ++i)
        script.then([&messages](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            messages << QStringLiteral("seqlens-cli: ") + box->text();
            box->button(QMessageBox::Ok)->click();
        });
    click(1004);  // Run

    const QByteArray written = readAll(protocol);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_NE(written.indexOf("Ins-Definition \"" + firstDefinition.toUtf8() + "\""), -1);
    QByteArray errors;
    EXPECT_EQ(written, cliProtocol(stylePath, logic->options(), dir.filePath("cli.txt"),
                                   {"--ins", insPath, "-d", "0"}, &errors));
    EXPECT_EQ(messages, QString::fromUtf8(errors).split('\n', Qt::SkipEmptyParts));
    EXPECT_TRUE(script.unexpected.empty()) << script.unexpected.front().toStdString();
}

TEST_F(WidgetTest, MessagesAppearInAMessageBoxWithOneOkButton) {
    ModalScript script;
    QString text;
    int buttons = 0;
    script.then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    start();
    click(1004);  // Run without a source
    EXPECT_EQ(text, "Select source first");
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(script.unexpected.empty());
}

TEST_F(WidgetTest, PictureOpensAWindowThatZoomsAndSaves) {
    ModalScript script;
    start(examplePath());
    auto* button = control<QPushButton>(Control::Picture);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Picture");
    EXPECT_TRUE(window.rect().contains(button->geometry()));
    EXPECT_FALSE(button->geometry().intersects(control(Control::View)->geometry()));
    EXPECT_FALSE(button->geometry().intersects(control(Control::Exit)->geometry()));
    click(Control::Picture);
    auto* picture = window.findChild<PictureWindow*>("picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->windowTitle(), "Picture - example.mid");
    const int width = picture->picture().layout.width;
    EXPECT_EQ(picture->view()->pixmap().width(), width);

    picture->findChild<QPushButton*>("zoomIn")->click();
    EXPECT_GT(picture->view()->pixmap().width(), width);
    picture->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picture));
    QTest::keySequence(picture->windowHandle(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(picture->view()->pixmap().width(), width);
    picture->findChild<QPushButton*>("zoomOut")->click();
    EXPECT_LT(picture->view()->pixmap().width(), width);

    const QString saved = dir.filePath("picture.svg");
    picture->pickSavePath = [&] { return saved; };
    picture->findChild<QPushButton*>("save")->click();
    EXPECT_TRUE(readAll(saved).startsWith("<?xml"));
    // A picture that cannot be written says so.
    script.then([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains("could not be written"));
        box->button(QMessageBox::Ok)->click();
    });
    picture->pickSavePath = [&] { return dir.filePath("no/such/folder/picture.png"); };
    EXPECT_FALSE(picture->save());
    EXPECT_TRUE(script.unexpected.empty());
    picture->close();
}

// The picture window opens within the screen, as large as the picture where
// the screen has room, and scrolls the rest.
TEST_F(WidgetTest, ThePictureWindowOpensWithinTheScreen) {
    start(examplePath());
    click(Control::Picture);
    auto* picture = window.findChild<PictureWindow*>("picture");
    ASSERT_NE(picture, nullptr);
    const QRect free = picture->screen()->availableGeometry();
    const QSize wanted(picture->picture().layout.width + 40, picture->picture().layout.height + 80);
    ASSERT_TRUE(wanted.width() > free.width() || wanted.height() > free.height())
        << "the test needs a screen smaller than the picture: " << free.width() << "x" << free.height();
    EXPECT_TRUE(free.contains(picture->frameGeometry())) << picture->width() << "x" << picture->height();
    EXPECT_GE(picture->width(), std::min(wanted.width(), free.width()) - 40);
    EXPECT_GE(picture->height(), std::min(wanted.height(), free.height()) - 80);
    auto* scroll = picture->findChild<QScrollArea*>();
    QApplication::processEvents();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible());
    picture->close();
}

// Where `widget` lies in the window's own coordinates.
QRect inWindow(QWidget* widget, QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

TEST_F(WidgetTest, TheWindowResizesDownToASmallScreenWithTheButtonsInReachAndOpensWithinTheScreen) {
    start();
    const QRect free = window.screen()->availableGeometry();
    EXPECT_TRUE(free.contains(window.geometry())) << free.width() << "x" << free.height();
    EXPECT_LT(window.minimumSize().width(), window.maximumSize().width());
    EXPECT_LT(window.minimumSize().height(), window.maximumSize().height());

    auto* scroll = window.findChild<QScrollArea*>("scroll");
    auto* form = window.findChild<QWidget*>("form");
    auto* status = window.findChild<QPlainTextEdit*>("status");
    struct Case {
        QSize asked;
        bool scrolls;  // the form does not fit and scrolls
    };
    const Case cases[] = {{{1, 1}, true}, {{1300, 650}, true}, {{1366, 700}, true}, {{1600, 1400}, false}};
    for (const Case& c : cases) {
        window.resize(c.asked);
        QApplication::processEvents();
        const QSize got = window.size();
        EXPECT_LE(got.width(), std::max(c.asked.width(), 1300)) << c.asked.width();
        EXPECT_LE(got.height(), std::max(c.asked.height(), 650)) << c.asked.height();
        // Buttons and the status line stay inside the window at every size.
        for (int button : {1010, 1004, 1067, 1}) {
            EXPECT_TRUE(window.rect().contains(inWindow(control(button), &window))) << button << " at " << got.height();
            EXPECT_TRUE(control(button)->isVisible());
        }
        EXPECT_TRUE(window.rect().contains(inWindow(status, &window))) << got.height();
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.scrolls) << got.height();
        if (!c.scrolls) {
            // Grown beyond the form: all of it shows, and the extra room goes to the status line.
            EXPECT_GE(scroll->viewport()->height(), form->height());
            EXPECT_GT(status->height(), status->minimumHeight());
        }
    }
}

TEST_F(WidgetTest, TheStatusLineShowsWhatARunWrote) {
    start(examplePath());
    auto* status = window.findChild<QPlainTextEdit*>("status");
    EXPECT_TRUE(status->toPlainText().contains(" events read from " + examplePath())) << status->toPlainText().toStdString();
    const QString protocol = dir.filePath("protocol.txt");
    logic->typeProtocol(QFile::encodeName(protocol).toStdString());
    click(1035);  // Notes without a channel
    click(1004);
    const QStringList lines = status->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    const int written = static_cast<int>(readAll(protocol).count("\r\n"));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("%1 lines appended to %2 (").arg(written).arg(protocol)))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Warning: no channel ticked, so no Notes of the source are written");
    EXPECT_EQ(lines[2], QStringLiteral("Warning: nothing of the %1 events is ticked").arg(logic->source()->eventCount()));
}

// A protocol path in a folder that does not exist: one box with the system's
// texts, the path and the cause; the field keeps the path, and once the folder
// is there the next Run writes it. The source typed as its own protocol is
// refused and the field shows the protocol file in force again.
TEST_F(WidgetTest, AProtocolPathThatFailedWorksOnceItCanBeOpenedAndTheFieldShowsWhatIsUsed) {
    ModalScript script;
    start(examplePath());
    auto* edit = control<QLineEdit>(1065);
    const QString typed = dir.filePath("out/funk.txt");
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    script.then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    click(1004);
    EXPECT_EQ(text, QStringLiteral("File could not be opened  2\nError open Protfile\n%1 (No such file or directory)")
                        .arg(typed));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("status")->toPlainText(), "Nothing written\n" + text);
    control(1041)->setFocus();
    EXPECT_EQ(edit->text(), QString::fromStdString(displayText(Field::Protocol, typed.toStdString())));

    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    click(1004);
    EXPECT_EQ(readAll(typed), cliProtocol(examplePath(), logic->options(), dir.filePath("cli.txt")));

    // The source as its own protocol, typed and taken with Enter.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, examplePath());
    script.then([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click(); });
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), typed);
    EXPECT_EQ(logic->protocolPath(), QFile::encodeName(typed).toStdString());
    EXPECT_TRUE(script.unexpected.empty());
}

TEST_F(WidgetTest, AProtocolPathCanBeTypedOrPastedAndEnterTakesItWithoutEndingTheProgram) {
    start(examplePath());
    auto* edit = control<QLineEdit>(1065);
    EXPECT_FALSE(edit->isReadOnly());
    const QString typed = dir.filePath("typed.txt");
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());  // Enter here is not "Exit"
    EXPECT_EQ(logic->protocolPath(), QFile::encodeName(typed).toStdString());
    EXPECT_EQ(edit->text(), typed);   // whole while the field has the focus
    control(1041)->setFocus();
    EXPECT_EQ(edit->text(), QString::fromStdString(displayText(Field::Protocol, typed.toStdString())));
    click(1004);
    EXPECT_FALSE(readAll(typed).isEmpty());

    // Pasted over the old path, taken when Run is pressed.
    const QString pasted = dir.filePath("pasted.txt");
    edit->setFocus();
    edit->selectAll();
    QApplication::clipboard()->setText(pasted);
    edit->paste();
    if (edit->text() != pasted) edit->insert(pasted);  // no clipboard on this platform: what a paste inserts
    ASSERT_EQ(edit->text(), pasted);
    click(1004);
    EXPECT_EQ(logic->protocolPath(), QFile::encodeName(pasted).toStdString());
    EXPECT_EQ(readAll(pasted), readAll(typed));
}

TEST_F(WidgetTest, TheTicksOfOneStartAreTheBoxesOfTheNext) {
    start();
    for (int box : {1035, 1029, 1055, 1006, 1041}) click(box);
    const AnalysisOptions before = logic->options();
    logic.reset();  // saves the settings

    SeqlensWindow next;
    CSeqlensDlg dialog(next, QFile::encodeName(dir.filePath("seqlens.ini")).toStdString());
    next.attach(dialog);
    dialog.setCommandLineSource("");
    dialog.initDialog();
    for (const CheckBoxRecord& record : checkBoxes()) {
        const bool ticked = record.control == 1035 || record.control == 1029 || record.control == 1055 ||
                            record.control == 1006;
        EXPECT_EQ(next.findChild<QCheckBox*>(QString::number(record.control))->isChecked(), ticked) << record.caption;
    }
    EXPECT_EQ(dialog.options().eventMask, before.eventMask);
    EXPECT_EQ(dialog.options().channelMask, before.channelMask);
    EXPECT_EQ(dialog.options().metaMask, before.metaMask);
}

TEST_F(WidgetTest, ASourceDroppedOnTheWindowIsRead) {
    start();
    struct Case {
        QList<QUrl> urls;
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        {{}, QStringLiteral("just text"), false},
        {{QUrl(QStringLiteral("https://example.org/song.mid"))}, {}, false},
        {{QUrl(QStringLiteral("https://example.org/a.mid")), QUrl::fromLocalFile(examplePath())}, {}, true},
    };
    for (const Case& c : cases) {
        QMimeData data;
        if (!c.urls.isEmpty()) data.setUrls(c.urls);
        if (!c.text.isEmpty()) data.setText(c.text);
        const QPoint at = window.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        if (!c.accepted) continue;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        EXPECT_TRUE(drop.isAccepted());
        QApplication::processEvents();  // the reading starts once the drop has ended
    }
    ASSERT_NE(logic->source(), nullptr);
    EXPECT_EQ(logic->sourcePath(), QFile::encodeName(examplePath()).toStdString());
    EXPECT_EQ(logic->settings().source(), logic->sourcePath());
    EXPECT_EQ(control<QLineEdit>(1059)->text(),
              QString::fromStdString(displayText(Field::Source, examplePath().toStdString())));
}

// Holds the work at its first progress report until the window, on its own
// thread, has done `whileWorking`; the work then goes on. A window that did
// not answer while the work runs would never release it (the wait ends after
// a minute so that such a fault fails instead of hanging).
class HeldWork {
public:
    HeldWork(SeqlensWindow& window, std::function<void()> whileWorking) : window_(window) {
        window.onProgress = [this](uint64_t, uint64_t) {
            if (!held_.exchange(true)) releasedInTime_ = released_.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
        };
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this, whileWorking] {
            if (!window_.working() || !held_ || answered_) return;
            answered_ = true;
            whileWorking();
            promise_.set_value();
        });
        released_ = promise_.get_future();
        timer_.start();
    }
    ~HeldWork() { window_.onProgress = nullptr; }
    bool releasedInTime() const { return releasedInTime_; }
    bool answered() const { return answered_; }

private:
    SeqlensWindow& window_;
    QTimer timer_;
    std::promise<void> promise_;
    std::future<void> released_;
    std::atomic<bool> held_{false};
    bool answered_ = false;
    bool releasedInTime_ = false;
};

TEST_F(WidgetTest, DuringALongRunTheWindowAnswersShowsProgressAndKeepsTheSourceToTheWork) {
    start(examplePath());
    logic->typeProtocol(QFile::encodeName(dir.filePath("long.txt")).toStdString());
    click(1002);
    bool progressShown = false, cancelEnabled = false, runDisabled = false, pickersDisabled = false;
    bool boxesAnswer = false;
    HeldWork held(window, [&] {
        progressShown = window.findChild<QProgressBar*>("progress")->isVisible();
        cancelEnabled = window.findChild<QPushButton*>("cancel")->isEnabled();
        runDisabled = !control(1004)->isEnabled() && !control(1)->isEnabled() && !control(1065)->isEnabled();
        pickersDisabled = !control(1080)->isEnabled() && !control(1081)->isEnabled() &&
                          !control(1089)->isEnabled() && !control(1097)->isEnabled();
        click(1055);  // a box still answers while the run goes on
        boxesAnswer = logic->isChecked(1055);
    });
    click(1004);
    EXPECT_TRUE(held.answered());
    EXPECT_TRUE(held.releasedInTime());
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_TRUE(runDisabled);
    EXPECT_TRUE(pickersDisabled);
    EXPECT_TRUE(boxesAnswer);
    // Done: the controls are back, the progress has gone, the run wrote its
    // protocol with the boxes of the moment Run was pressed.
    EXPECT_FALSE(window.working());
    EXPECT_TRUE(control(1004)->isEnabled());
    EXPECT_FALSE(window.findChild<QProgressBar*>("progress")->isVisible());
    logic->clickCheckBox(1055);
    EXPECT_EQ(readAll(dir.filePath("long.txt")), cliProtocol(examplePath(), logic->options(), dir.filePath("cli.txt")));
}

TEST_F(WidgetTest, CancellingAReadingLeavesNoSourceAndEscDuringWorkClosesAfterIt) {
    start();
    HeldWork held(window, [this] { window.findChild<QPushButton*>("cancel")->click(); });
    logic->parseSource(QFile::encodeName(examplePath()).toStdString());
    EXPECT_TRUE(held.releasedInTime());
    EXPECT_EQ(logic->source(), nullptr);
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>("status")->toPlainText().endsWith("cancelled: no source loaded"));
    EXPECT_TRUE(window.isVisible());

    HeldWork closing(window, [this] { QTest::keyClick(&window, Qt::Key_Escape); });
    logic->parseSource(QFile::encodeName(examplePath()).toStdString());
    EXPECT_TRUE(closing.releasedInTime());
    EXPECT_EQ(logic->source(), nullptr);
    QApplication::processEvents();  // the close waits for the work's end
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(WidgetTest, CancelDuringARunLeavesTheClearedProtocolFileAsItWas) {
    ModalScript script;
    start(examplePath());
    const QString protocol = dir.filePath("kept.txt");
    {
        QFile file(protocol);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old protocol\r\n");
    }
    logic->typeProtocol(QFile::encodeName(protocol).toStdString());
    script.then([](QWidget* modal) {
        ASSERT_NE(qobject_cast<AppendDialog*>(modal), nullptr);
        modal->findChild<QPushButton*>("1085")->click();  // Clear
    });
    HeldWork held(window, [this] { window.findChild<QPushButton*>("cancel")->click(); });
    click(1004);
    EXPECT_TRUE(held.releasedInTime());
    EXPECT_EQ(readAll(protocol), QByteArray("old protocol\r\n"));
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("status")->toPlainText(),
              QStringLiteral("Run cancelled: %1 left as it was").arg(protocol));
    EXPECT_TRUE(control(1004)->isEnabled());
    EXPECT_TRUE(script.unexpected.empty());
}

// A source named on the command line is read in the window already on the
// screen, with the progress bar and Cancel of a source chosen in it.
TEST_F(WidgetTest, ACommandLineSourceIsReadInTheShownWindowWithProgressAndCancel) {
    bool visible = false, progressShown = false, cancelEnabled = false;
    HeldWork held(window, [&] {
        visible = window.isVisible();
        progressShown = window.findChild<QProgressBar*>("progress")->isVisible();
        cancelEnabled = window.findChild<QPushButton*>("cancel")->isEnabled();
        window.findChild<QPushButton*>("cancel")->click();
    });
    logic = std::make_unique<CSeqlensDlg>(window, QFile::encodeName(dir.filePath("seqlens.ini")).toStdString());
    window.attach(*logic);
    logic->setCommandLineSource(QFile::encodeName(examplePath()).toStdString());
    logic->initDialog();
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.answered() && !window.working(); }));
    EXPECT_TRUE(held.releasedInTime());
    EXPECT_TRUE(visible);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_EQ(logic->source(), nullptr);
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>("status")->toPlainText().endsWith("cancelled: no source loaded"));
}

}  // namespace
}  // namespace seqlens::test

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    seqlens::applyDialogColours(app);
    return RUN_ALL_TESTS();
}
