// What the main dialog needs from the window system: message boxes, the
// small dialogs, file pickers, the wait cursor, the desktop's "open", and the
// dialog's own controls. The desktop program implements it with Qt widgets;
// tests implement it with scripted answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/source_context.h"
#include "render/protocol.h"

namespace seqlens {

class CMidiSource;

// The read-only edit fields of the main dialog, by control number.
enum class Field : int {
    Source = 1059,
    Protocol = 1065,
    InstrumentFile = 1091,
    InstrumentDefinition = 1092,
    EffectFile = 1098,
    Model = 1099,
};

// One file picker of the main dialog.
struct FilePicker {
    int control;                   // the button that opens it
    const char* filter;            // "Name (*.ext)|*.ext|...||"
    const char* defaultExtension;  // without the dot
    bool readOnlyPreset;           // the picker's read-only option is ticked
    bool fileMustExist;            // false: only the folder must exist
};

// What the model chooser hands back on OK.
struct ModelChoice {
    int index = -1;    // -1 when nothing was selected
    std::string name;  // the selected entry's text, empty when none
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // A modal message box with one OK button.
    virtual void showMessage(const std::string& text) = 0;
    // "Protfile not empty. Append new text or clear file?"
    virtual AppendChoice askAppend() = 0;
    // A modal file-open picker; the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> pickFile(const FilePicker& picker, const std::string& initialName) = 0;
    // "Select Instrument Definition": the index of the chosen name, or -1.
    virtual int chooseDefinition(const std::vector<std::string>& names, const std::string& preselect) = 0;
    // "Keyboard auswählen": the chosen model on OK, nothing when cancelled.
    virtual std::optional<ModelChoice> chooseModel(const std::vector<std::string>& models) = 0;
    // "About SEQLENS".
    virtual void showAbout() = 0;
    // The wait cursor on (true) or off (false).
    virtual void setBusy(bool busy) = 0;
    // Opens a document with the program the desktop associates with it; does not wait.
    virtual void openDocument(const std::string& path) = 0;
    // Opens a window with the overview picture of `source` (drawn at once, so
    // the window does not need the source afterwards). Does not wait.
    virtual void showPicture(CMidiSource& source) = 0;
    // Runs `work` away from the window's thread and returns when it is done,
    // while the window keeps answering, with a progress bar and a Cancel
    // button; the controls that reach the source are disabled meanwhile.
    // `work` hands the progress callback to the library; it answers false once
    // Cancel was pressed. `what` names the work beside the bar ("Reading").
    virtual void runWork(const std::string& what, const std::function<void(const ProgressCallback&)>& work) = 0;
    // The status line under the buttons: what the last command did, then its
    // warnings and messages, one line each.
    virtual void showStatus(const std::vector<std::string>& lines) = 0;
    // Runs `task` once the window is on the screen (at once when it is
    // already), so that work it starts shows its progress and can be cancelled.
    virtual void afterShown(std::function<void()> task) = 0;

    // The dialog's own controls.
    virtual void showText(Field field, const std::string& text) = 0;
    // The "GM" button shows whether the built-in General MIDI names are chosen.
    virtual void showGeneralMidiNames(bool /*chosen*/) {}
    // Every check box shows its state again (CSeqlensDlg::isChecked).
    virtual void refreshCheckBoxes() = 0;
    virtual void setFocus(int control) = 0;
    // Ends the modal dialog; `ok` for "Exit", false for closing the window.
    virtual void endDialog(bool ok) = 0;
};

}  // namespace seqlens
