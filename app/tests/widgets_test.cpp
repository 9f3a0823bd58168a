// The real widgets on Qt's offscreen platform: the main dialog's controls,
// clicks and keys, the small dialogs, and a protocol written through the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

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
    // Boxes of one row do not overlap and stay inside the dialog.
    for (const CheckBoxRecord& record : checkBoxes()) {
        QRect box = control(record.control)->geometry();
        EXPECT_TRUE(window.rect().contains(box)) << record.caption;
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

TEST(SmallDialogs, OkWithoutASelectedDefinitionKeepsTheListOpen) {
    DefinitionDialog dialog({"GM", "XG", "GS"}, "Not There");
    auto* list = dialog.findChild<QListWidget*>("1093");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    dialog.show();
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_TRUE(dialog.isVisible());
    list->item(1)->setSelected(true);
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 1);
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
    bool found = false;
    for (QLabel* label : dialog.findChildren<QLabel*>()) found = found || label->text() == "SEQLENS Version 2.23";
    EXPECT_TRUE(found);
}

TEST(SmallDialogs, PickerFiltersListEveryFileWithAllFiles) {
    EXPECT_EQ(nameFilters(sourcePicker()), (QStringList{"MIDI Files (*.mid)", "Style Files (*.sty)",
                                                        "Cakewalk SysEx Bank Files (*.syx)", "All Files (*)"}));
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

}  // namespace
}  // namespace seqlens::test

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    seqlens::applyDialogColours(app);
    return RUN_ALL_TESTS();
}
