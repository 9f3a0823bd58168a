// The main dialog's logic: the check states and the three masks they keep,
// the chosen files and their flags, and the commands behind every control.
// It reaches the window system only through WindowSystem, so it runs the
// same under the Qt window and under scripted tests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/logic/dialog_controls.h"
#include "app/logic/settings_file.h"
#include "app/logic/window_system.h"
#include "reader/source.h"
#include "refdata/effect_definition.h"
#include "refdata/instrument_definition.h"
#include "render/protocol.h"

namespace seqlens {

class CSeqlensDlg {
public:
    // `settingsPath`: where "seqlens.ini" is loaded from now and saved to
    // when the dialog object is destroyed.
    CSeqlensDlg(WindowSystem& window, std::string settingsPath);
    ~CSeqlensDlg();
    CSeqlensDlg(const CSeqlensDlg&) = delete;
    CSeqlensDlg& operator=(const CSeqlensDlg&) = delete;

    // Start-up: a source named on the command line (empty for none) and the
    // six cleared check states; then the dialog's initialisation, which reads
    // that source once the window is on the screen.
    void setCommandLineSource(const std::string& path);
    void initDialog();

    // A click on a check box (any control of checkBoxes()).
    void clickCheckBox(int control);
    bool isChecked(int control) const;

    // The buttons.
    void chooseSource();
    void chooseProtocol();
    void chooseInstrumentDefinition();
    // "GM": the built-in General MIDI definition in place of a file; pressed
    // again while it is in use, no definition.
    void chooseGeneralMidiNames();
    void chooseEffectDefinition();
    void run();
    void view();
    // "Picture": the overview picture of the current source in a window.
    void picture();
    void about();
    void exit();
    // Closing the window or Esc: ends without further work.
    void close();
    // A command of the system menu; 16 to 31 open the About box. False for others.
    bool systemCommand(int command);

    // Parses `path` as the new source (the picker's OK, a file dropped on the
    // window, the command line). A file that cannot be read stays named in
    // the source field without being a source: Run and Picture refuse it
    // with the reason.
    void parseSource(const std::string& path);
    // A protocol path typed or pasted into its field, handed over when Run or
    // View is pressed or the field is left: taken like a picker's choice (an
    // empty text chooses none); the run checks it as it checks a picked one.
    // A refused path leaves the field showing the protocol file in force.
    void typeProtocol(const std::string& text);

    // What the status line says the chosen boxes leave out of the source.
    std::vector<std::string> selectionWarnings() const;

    const AnalysisOptions& options() const { return options_; }
    const std::string& sourcePath() const { return sourcePath_; }
    bool sourceChosen() const { return sourceChosen_; }
    CMidiSource* source() { return source_.get(); }
    const std::string& protocolPath() const { return protocolPath_; }
    bool protocolChosen() const { return protocolChosen_; }
    const InstrumentDefinitionFile* instrumentDefinitionFile() const { return instruments_.get(); }
    bool instrumentFileLoaded() const { return instrumentFileLoaded_; }
    bool definitionChosen() const { return definitionChosen_; }
    bool definitionInUse() const { return definitionInUse_; }
    bool generalMidiNames() const { return instruments_ && instruments_->builtIn(); }
    const std::string& definitionName() const { return definitionName_; }
    const EffectDefinitionFile* effectDefinitionFile() const { return effects_.get(); }
    SettingsFile& settings() { return settings_; }

private:
    // Messages of the analysis go to message boxes, and to the notes of the
    // status line of the command that is running.
    class WindowSink final : public MessageSink {
    public:
        WindowSink(WindowSystem& window, std::vector<std::string>& notes) : window_(window), notes_(notes) {}
        void message(const std::string& text) override {
            notes_.push_back(text);
            window_.showMessage(text);
        }

    private:
        WindowSystem& window_;
        std::vector<std::string>& notes_;
    };

    AnalysisEnvironment environment();
    // Hands the current choices to the parsed source.
    void updateEnvironment();
    void show(Field field, const std::string& text);
    void setCheck(int control, bool checked);
    void applyBits(const CheckBoxRecord& box, bool on);
    void selectAllMidi();
    void selectAllMeta();
    void dropInstrumentDefinitionFile();
    void useGeneralMidiNames();
    void dropEffectDefinitionFile();
    void useDefinition(bool inUse);
    std::string initialName(const std::string& stored) const;
    // Sets the boxes and masks from masks saved by an earlier start.
    void restoreMasks(const AnalysisOptions& saved);
    // The status line: `first`, then the notes gathered since the command began.
    void showStatus(const std::string& first);
    // A command that is refused: `text` in a message box, and the status
    // line says `first` and then `text`.
    void refuse(const std::string& first, const std::string& text);
    // Takes `path` as the protocol file unless it is the source itself; the
    // field shows the protocol file in force either way.
    void takeProtocol(const std::string& path);
    // "Select source first", with the reason when the file named in the
    // source field could not be read.
    std::string noSourceText() const;

    WindowSystem& window_;
    std::vector<std::string> notes_;
    WindowSink sink_;
    SettingsFile settings_;

    std::string sourcePath_;
    bool sourceChosen_ = false;
    // Why the file named in the source field is no source: the reading's
    // code, the path and the cause; empty when it was read or none is named.
    std::string sourceFailure_;
    std::string protocolPath_;
    bool protocolChosen_ = false;
    std::unique_ptr<InstrumentDefinitionFile> instruments_;
    bool instrumentFileLoaded_ = false;
    std::string definitionName_;
    bool definitionChosen_ = false;
    bool definitionInUse_ = false;
    std::unique_ptr<EffectDefinitionFile> effects_;
    // Declared after the definition files it points to, so it goes first.
    std::unique_ptr<CMidiSource> source_;

    // Per channel-message kind ("Notes" ... "PitchWheel"), the channels on
    // which the parsed source holds such messages.
    std::array<uint16_t, 6> heldChannels_{};
    // SysEx messages in the parsed source.
    uint64_t heldSysEx_ = 0;

    // Whether each check box is ticked, by its control number (every box of checkBoxes()).
    std::map<int, bool> tickedByControl_;
    AnalysisOptions options_;
};

}  // namespace seqlens
