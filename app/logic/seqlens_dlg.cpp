#include "app/logic/seqlens_dlg.h"

#include "core/text.h"

namespace seqlens {

CSeqlensDlg::CSeqlensDlg(WindowSystem& window, std::string settingsPath)
    : window_(window), sink_(window), settings_(std::move(settingsPath)) {
    for (const CheckBoxRecord& box : checkBoxes()) checked_[box.control] = false;
}

CSeqlensDlg::~CSeqlensDlg() {
    // The source may point at the definition files: it goes first.
    source_.reset();
    settings_.save();
}

void CSeqlensDlg::setCommandLineSource(const std::string& path) {
    sourcePath_ = firstCharacters(path, MaxPathCharacters);
    sourceChosen_ = !sourcePath_.empty();
    protocolChosen_ = false;
}

void CSeqlensDlg::initDialog() {
    // Only a source named on the command line is read at start; nothing is
    // re-read from the settings.
    source_.reset();
    if (sourceChosen_) parseSource(sourcePath_);

    protocolChosen_ = false;
    instruments_.reset();
    instrumentFileLoaded_ = false;
    definitionChosen_ = false;
    definitionInUse_ = false;
    updateEnvironment();

    for (auto& [control, checked] : checked_) checked = false;
    checked_[1041] = true;
    window_.refreshCheckBoxes();
    options_ = {EventSwitch::Summary, 0, 0};
    window_.setFocus(Control::SourcePicker);
}

bool CSeqlensDlg::isChecked(int control) const {
    auto found = checked_.find(control);
    return found != checked_.end() && found->second;
}

void CSeqlensDlg::setCheck(int control, bool checked) { checked_[control] = checked; }

void CSeqlensDlg::clickCheckBox(int control) {
    const CheckBoxRecord* box = findCheckBox(control);
    if (!box) return;
    if (box->rule == BoxRule::SelectAllMidi) return selectAllMidi();
    if (box->rule == BoxRule::SelectAllMeta) return selectAllMeta();
    bool on = !isChecked(control);
    setCheck(control, on);
    window_.refreshCheckBoxes();
    applyBits(*box, on);
}

void CSeqlensDlg::applyBits(const CheckBoxRecord& box, bool on) {
    if (on) {
        options_.eventMask |= box.eventBits;
        options_.channelMask |= box.channelBits;
        options_.metaMask |= box.metaBits;
        if (box.rule == BoxRule::Meta) options_.eventMask |= MetaCategoryBits;
    } else {
        options_.eventMask &= ~box.eventBits;
        options_.channelMask &= ~box.channelBits;
        options_.metaMask &= ~box.metaBits;
        if (box.rule == BoxRule::Meta && options_.metaMask == 0) options_.eventMask &= ~MetaCategoryBits;
    }
}

// The select-all state is a box of its own: unticking one channel after it
// leaves it ticked, and its next click clears everything.
void CSeqlensDlg::selectAllMidi() {
    bool on = !isChecked(Control::SelectAllMidi);
    setCheck(Control::SelectAllMidi, on);
    for (const CheckBoxRecord& box : checkBoxes())
        if (box.rule == BoxRule::Bits && box.channelBits != 0) setCheck(box.control, on);
    if (on) {
        options_.eventMask |= ChannelKindBits;
        options_.channelMask = 0x3FFFFF;
    } else {
        options_.eventMask &= ~ChannelKindBits;
        options_.channelMask = 0;
    }
    window_.refreshCheckBoxes();
}

// Sets 0xFFFF, which holds 0x400 of "Chunk Events" but not its 0x10000.
void CSeqlensDlg::selectAllMeta() {
    bool on = !isChecked(Control::SelectAllMeta);
    setCheck(Control::SelectAllMeta, on);
    for (const CheckBoxRecord& box : checkBoxes())
        if (box.rule == BoxRule::Meta) setCheck(box.control, on);
    if (on) {
        options_.metaMask = 0xFFFF;
        options_.eventMask |= MetaCategoryBits;
    } else {
        options_.metaMask = 0;
        options_.eventMask &= ~MetaCategoryBits;
    }
    window_.refreshCheckBoxes();
}

AnalysisEnvironment CSeqlensDlg::environment() {
    AnalysisEnvironment env;
    env.instruments = instruments_.get();
    env.definitionInUse = definitionInUse_ && instruments_;
    env.effects = effects_.get();
    env.sink = &sink_;
    return env;
}

void CSeqlensDlg::updateEnvironment() {
    if (source_) source_->setEnvironment(environment());
}

void CSeqlensDlg::show(Field field, const std::string& text) { window_.showText(field, displayText(field, text)); }

std::string CSeqlensDlg::initialName(const std::string& stored) const {
    return firstCharacters(stored, MaxPathCharacters);
}

void CSeqlensDlg::chooseSource() {
    std::optional<std::string> path = window_.pickFile(sourcePicker(), initialName(settings_.source()));
    if (!path) return;
    parseSource(*path);
}

void CSeqlensDlg::parseSource(const std::string& path) {
    sourcePath_ = firstCharacters(path, MaxPathCharacters);
    settings_.setSource(sourcePath_);
    source_.reset();
    window_.setBusy(true);
    source_ = std::make_unique<CMidiSource>(sourcePath_, environment());
    window_.setBusy(false);
    // A failed parse keeps the shown path and the flag: a later "Run" works on
    // the partly read file only when a source had been chosen before.
    if (source_->readError() != ReadError::Ok) {
        window_.showMessage(readErrorText(source_->readError()));
        return;
    }
    show(Field::Source, sourcePath_);
    window_.setFocus(Control::ProtocolPicker);
    sourceChosen_ = true;
}

void CSeqlensDlg::chooseProtocol() {
    std::optional<std::string> path = window_.pickFile(protocolPicker(), initialName(settings_.protocol()));
    if (!path) return;
    // The source would be overwritten by its own protocol.
    if (namesSameFile(*path, sourcePath_)) return window_.showMessage(sourceIsProtocolText(*path));
    protocolPath_ = *path;
    protocolChosen_ = true;
    settings_.setProtocol(protocolPath_);
    show(Field::Protocol, protocolPath_);
}

// Lines built while a definition was in use name its programs: they are built
// again with the new definition, and also when none is in use any more, so a
// protocol never shows names of a definition its header does not name.
void CSeqlensDlg::useDefinition(bool inUse) {
    bool wasInUse = definitionInUse_;
    definitionInUse_ = inUse;
    updateEnvironment();
    if (source_ && (inUse || wasInUse)) source_->resetTexts();
}

void CSeqlensDlg::dropInstrumentDefinitionFile() {
    useDefinition(false);
    instruments_.reset();
    updateEnvironment();
    instrumentFileLoaded_ = false;
    definitionChosen_ = false;
    show(Field::InstrumentFile, "");
    show(Field::InstrumentDefinition, "");
}

void CSeqlensDlg::chooseInstrumentDefinition() {
    std::optional<std::string> path = window_.pickFile(instrumentPicker(), initialName(settings_.instrumentFile()));
    if (!path) return;
    if (instruments_) dropInstrumentDefinitionFile();

    settings_.setInstrumentFile(*path);
    window_.setBusy(true);
    auto file = std::make_unique<InstrumentDefinitionFile>();
    file->read(*path, sink_);
    window_.setBusy(false);
    if (file->definitions().empty()) {
        window_.showMessage(strFormat("Instrument Definition File %s not correct", path->c_str()));
        return;
    }
    instruments_ = std::move(file);
    updateEnvironment();
    show(Field::InstrumentFile, *path);
    instrumentFileLoaded_ = true;

    int index = window_.chooseDefinition(instruments_->definitions(), settings_.instrumentDefinition());
    if (index < 0 || !instruments_->selectDefinition(index)) {
        definitionName_.clear();
        show(Field::InstrumentDefinition, "");
        definitionChosen_ = false;
        useDefinition(false);
        return;
    }
    definitionName_ = instruments_->definitionName();
    settings_.setInstrumentDefinition(definitionName_);
    show(Field::InstrumentDefinition, definitionName_);
    definitionChosen_ = true;
    useDefinition(true);
}

void CSeqlensDlg::dropEffectDefinitionFile() {
    effects_.reset();
    updateEnvironment();
    show(Field::EffectFile, "");
    show(Field::Model, "");
}

// Lines already built keep their texts; only lines built afterwards use the
// new effect definition. A file without a model list gives no message.
void CSeqlensDlg::chooseEffectDefinition() {
    if (effects_) dropEffectDefinitionFile();
    std::optional<std::string> path = window_.pickFile(effectPicker(), initialName(settings_.effectFile()));
    if (!path) return;

    NullMessageSink quiet;
    auto file = std::make_unique<EffectDefinitionFile>();
    if (!file->readModelList(*path, quiet)) return;
    std::optional<ModelChoice> choice = window_.chooseModel(file->models());
    if (!choice) {
        show(Field::EffectFile, "");
        show(Field::Model, "");
        return;
    }
    file->loadModel(choice->index, quiet);
    effects_ = std::move(file);
    updateEnvironment();
    settings_.setEffectFile(*path);
    settings_.setModel(choice->name);
    show(Field::EffectFile, *path);
    show(Field::Model, choice->name);
}

void CSeqlensDlg::run() {
    if (!sourceChosen_) return window_.showMessage("Select source first");
    if (!protocolChosen_) return window_.showMessage("Select protocol file first");
    // After a protocol file could not be opened its path is forgotten while
    // the flag stays: every "Run" fails the same way until one is chosen again.
    if (protocolPath_.empty()) return window_.showMessage("Error open Protfile");
    RunHooks hooks;
    hooks.sink = &sink_;
    hooks.askAppend = [this] { return window_.askAppend(); };
    hooks.busy = [this](bool busy) { window_.setBusy(busy); };
    runProtocol(source_.get(), sourceChosen_, protocolPath_, options_, hooks);
}

void CSeqlensDlg::view() {
    if (!protocolChosen_) return window_.showMessage("Select protocol file first");
    if (!protocolPath_.empty()) window_.openDocument(protocolPath_);
}

void CSeqlensDlg::about() { window_.showAbout(); }

bool CSeqlensDlg::systemCommand(int command) {
    if (command < AboutCommand || command > 31) return false;
    about();
    return true;
}

void CSeqlensDlg::exit() {
    source_.reset();
    window_.endDialog(true);
}

void CSeqlensDlg::close() { window_.endDialog(false); }

}  // namespace seqlens
