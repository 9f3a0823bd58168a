#include "app/logic/seqlens_dlg.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/event.h"
#include "core/text.h"

namespace seqlens {

namespace {

using Clock = std::chrono::steady_clock;

// " (0.42 s)": the time a piece of work took.
std::string timeTaken(Clock::time_point start) {
    return strFormat(" (%.2f s)", std::chrono::duration<double>(Clock::now() - start).count());
}

// The channel-message kind boxes ("Notes" ... "PitchWheel"), in the order of
// their kind bits in the channel mask.
std::vector<const CheckBoxRecord*> kindBoxes() {
    std::vector<const CheckBoxRecord*> kinds;
    for (const CheckBoxRecord& box : checkBoxes())
        if (box.rule == BoxRule::Bits && (box.channelBits & KindBit::All)) kinds.push_back(&box);
    return kinds;
}

int kindIndex(uint32_t kindBit) {
    for (int k = 0; k < 6; ++k)
        if (kindBit == (KindBit::Notes << k)) return k;
    return -1;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

// 8114 as "8,114".
std::string groupedNumber(uint64_t number) {
    std::string digits = std::to_string(number);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// "1 SysEx message", "456 SysEx messages".
std::string counted(uint64_t number, const std::string& what) {
    return groupedNumber(number) + " " + what + (number == 1 ? "" : "s");
}

// Why a source could not be read, in words; for a file that cannot be opened
// the words the command line gives.
std::string readFailureCause(const CMidiSource& source) {
    if (!source.openFailure().empty()) return source.openFailure();
    if (source.truncation()) return truncationText(*source.truncation());
    switch (source.readError()) {
        case ReadError::NoMThd: return "not a MIDI file: it does not begin with the header \"MThd\"";
        case ReadError::NoMTrk: return "the chunk after the header is no track (\"MTrk\")";
        case ReadError::CorruptSource: return "a byte where an event begins is no status byte the reader takes";
        case ReadError::CorruptSyxFile:
            return "not a SysEx bank: a message does not begin with F0 or has no F7 within 256 bytes";
        default: return {};
    }
}

}  // namespace

CSeqlensDlg::CSeqlensDlg(WindowSystem& window, std::string settingsPath)
    : window_(window), sink_(window, notes_), settings_(std::move(settingsPath)) {
    for (const CheckBoxRecord& box : checkBoxes()) tickedByControl_[box.control] = false;
}

CSeqlensDlg::~CSeqlensDlg() {
    // The source may point at the definition files: it goes first.
    source_.reset();
    settings_.setMasks(options_);
    settings_.save();
}

void CSeqlensDlg::setCommandLineSource(const std::string& path) {
    sourcePath_ = firstCharacters(path, MaxPathCharacters);
    sourceChosen_ = false;
    protocolChosen_ = false;
}

void CSeqlensDlg::initDialog() {
    // Only a source named on the command line is read at start, once the
    // window shows the reading's progress and Cancel; nothing is re-read from
    // the settings. The focus stays on the source picker afterwards.
    source_.reset();
    if (!sourcePath_.empty())
        window_.afterShown([this, path = sourcePath_] {
            parseSource(path);
            window_.setFocus(Control::SourcePicker);
        });

    protocolChosen_ = false;
    instruments_.reset();
    instrumentFileLoaded_ = false;
    definitionChosen_ = false;
    definitionInUse_ = false;
    updateEnvironment();
    // The built-in names need no file: a choice of the last start is taken again.
    if (settings_.generalMidiNames()) useGeneralMidiNames();
    window_.showGeneralMidiNames(generalMidiNames());

    // The boxes start as they were left last time; without saved masks only
    // the summary is ticked.
    for (auto& [control, checked] : tickedByControl_) checked = false;
    tickedByControl_[Control::Summary] = true;
    options_ = {EventSwitch::Summary, 0, 0};
    if (std::optional<AnalysisOptions> saved = settings_.masks()) restoreMasks(*saved);
    window_.refreshCheckBoxes();
    window_.setFocus(Control::SourcePicker);
}

// A box is ticked when any of its bits is set (after "Select / Deselect All"
// the meta mask holds 0x400 of "Chunk Events" but not its 0x10000), a
// select-all box when every box it sets is ticked. Bits that no box sets are
// dropped, so the masks stay what the boxes can give.
void CSeqlensDlg::restoreMasks(const AnalysisOptions& saved) {
    AnalysisOptions settable;
    for (const CheckBoxRecord& box : checkBoxes()) {
        settable.eventMask |= box.eventBits;
        settable.channelMask |= box.channelBits;
        settable.metaMask |= box.metaBits;
    }
    options_.eventMask = saved.eventMask & settable.eventMask;
    options_.channelMask = saved.channelMask & settable.channelMask;
    options_.metaMask = saved.metaMask & settable.metaMask;
    if (options_.metaMask) options_.eventMask |= MetaCategoryBits;

    bool allMidi = true;
    bool allMeta = true;
    for (const CheckBoxRecord& box : checkBoxes()) {
        if (box.rule != BoxRule::Bits && box.rule != BoxRule::Meta) continue;
        bool on = (options_.eventMask & box.eventBits) || (options_.channelMask & box.channelBits) ||
                  (options_.metaMask & box.metaBits);
        setCheck(box.control, on);
        if (box.rule == BoxRule::Meta) allMeta = allMeta && on;
        if (box.rule == BoxRule::Bits && box.channelBits) allMidi = allMidi && on;
    }
    setCheck(Control::SelectAllMidi, allMidi);
    setCheck(Control::SelectAllMeta, allMeta);
}

bool CSeqlensDlg::isChecked(int control) const {
    auto found = tickedByControl_.find(control);
    return found != tickedByControl_.end() && found->second;
}

void CSeqlensDlg::setCheck(int control, bool checked) { tickedByControl_[control] = checked; }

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
        options_.channelMask = KindBit::All | AllChannelBits;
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

void CSeqlensDlg::showStatus(const std::string& first) {
    std::vector<std::string> lines{first};
    for (const std::string& note : notes_) {
        size_t begin = 0;
        for (size_t end = note.find('\n'); end != std::string::npos; end = note.find('\n', begin = end + 1))
            lines.push_back(note.substr(begin, end - begin));
        lines.push_back(note.substr(begin));
    }
    window_.showStatus(lines);
}

void CSeqlensDlg::refuse(const std::string& first, const std::string& text) {
    notes_.clear();
    sink_.message(text);
    showStatus(first);
}

// Reading runs away from the window's thread; its messages wait until it is
// done and then come in the order they were given.
void CSeqlensDlg::parseSource(const std::string& path) {
    notes_.clear();
    sourcePath_ = firstCharacters(path, MaxPathCharacters);
    settings_.setSource(sourcePath_);
    source_.reset();
    sourceChosen_ = false;
    sourceFailure_.clear();
    heldChannels_ = {};
    heldSysEx_ = 0;

    std::unique_ptr<CMidiSource> parsed;
    std::array<uint16_t, 6> held{};
    uint64_t sysEx = 0;
    ListMessageSink readerMessages;
    const Clock::time_point start = Clock::now();
    window_.setBusy(true);
    window_.runWork("Reading", [&](const ProgressCallback& progress) {
        AnalysisEnvironment env = environment();
        env.sink = &readerMessages;
        env.progress = &progress;
        parsed = std::make_unique<CMidiSource>(sourcePath_, env);
        if (parsed->cancelled() || parsed->readError() != ReadError::Ok) return;
        for (size_t i = 0; i < parsed->eventCount(); ++i) {
            const CMidiEvent& event = parsed->event(i);
            const uint32_t category = event.categoryMask();
            if (category & Category::SysEx) ++sysEx;
            if (!(category & Category::ChannelGroup)) continue;
            uint32_t bits = event.channelBits();
            for (int k = 0; k < 6; ++k)
                if (bits & (KindBit::Notes << k)) held[static_cast<size_t>(k)] |= static_cast<uint16_t>(bits & AllChannelBits);
        }
    });
    window_.setBusy(false);
    const std::string took = timeTaken(start);
    for (const std::string& text : readerMessages.messages) sink_.message(text);

    // A cancelled reading is not kept: the dialog is left without a source.
    if (parsed->cancelled()) {
        show(Field::Source, "");
        return showStatus("Reading " + sourcePath_ + " cancelled: no source loaded");
    }
    // A file that could not be read is named in the field, so that the field
    // never names one file while another is the source, but it is no source:
    // Run and Picture refuse it with the reason. What was read of it is dropped.
    if (parsed->readError() != ReadError::Ok) {
        const char* code = readErrorText(parsed->readError());
        const std::string cause = readFailureCause(*parsed);
        const std::string because = cause.empty() ? std::string() : " (" + cause + ")";
        sourceFailure_ = sourcePath_ + " could not be read: " + code + because;
        parsed.reset();
        show(Field::Source, sourcePath_);
        sink_.message(code + ("\n" + sourcePath_) + because);
        return showStatus(sourcePath_ + " could not be read: no source loaded" + took);
    }
    source_ = std::move(parsed);
    source_->setEnvironment(environment());
    heldChannels_ = held;
    heldSysEx_ = sysEx;
    show(Field::Source, sourcePath_);
    window_.setFocus(Control::ProtocolPicker);
    sourceChosen_ = true;
    showStatus(std::to_string(source_->eventCount()) + " events read from " + sourcePath_ + took);
    // A file cut short is taken as far as it goes; the user is told once.
    if (const auto& cut = source_->truncation()) sink_.message(truncationText(*cut));
}

void CSeqlensDlg::typeProtocol(const std::string& text) {
    // Pasted text often brings blanks or a line end with it.
    size_t first = text.find_first_not_of(" \t\r\n");
    std::string path = first == std::string::npos ? std::string() : text.substr(first);
    path.erase(path.find_last_not_of(" \t\r\n") + 1);
    if (path.empty()) {
        protocolPath_.clear();
        protocolChosen_ = false;
        show(Field::Protocol, "");
        return;
    }
    const char* home = std::getenv("HOME");
    if (path.rfind("~/", 0) == 0 && home && home[0] == '/') path = std::string(home) + path.substr(1);
    // A relative path is taken from the current folder and kept whole, so the
    // settings remember where the file really is.
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (!error) path = full.string();
    takeProtocol(path);
}

void CSeqlensDlg::takeProtocol(const std::string& path) {
    // The source would be overwritten by its own protocol.
    if (namesSameFile(path, sourcePath_)) {
        show(Field::Protocol, protocolPath_);
        return refuse(protocolPath_.empty() ? "No protocol file chosen" : "The protocol file is still " + protocolPath_,
                      sourceIsProtocolText(path));
    }
    protocolPath_ = path;
    protocolChosen_ = true;
    settings_.setProtocol(protocolPath_);
    show(Field::Protocol, protocolPath_);
}

std::vector<std::string> CSeqlensDlg::selectionWarnings() const {
    std::vector<std::string> warnings;
    if (!source_) return warnings;
    const uint32_t channels = options_.channelMask & AllChannelBits;
    std::vector<std::string> missed;
    bool anyKindTicked = false;
    bool anyKindHeld = false;
    for (const CheckBoxRecord* box : kindBoxes()) {
        int k = kindIndex(box->channelBits);
        if (k < 0) continue;
        uint16_t held = heldChannels_[static_cast<size_t>(k)];
        bool ticked = (options_.eventMask & box->eventBits) && (options_.channelMask & box->channelBits);
        anyKindTicked = anyKindTicked || ticked;
        anyKindHeld = anyKindHeld || held;
        if (ticked && held && !(held & channels)) missed.push_back(box->caption);
    }
    if (!missed.empty() && channels == 0)
        warnings.push_back("Warning: no channel ticked, so no " + joined(missed) + " of the source are written");
    else if (!missed.empty())
        warnings.push_back("Warning: the source has no " + joined(missed) + " on the ticked channels");
    if (channels != 0 && !anyKindTicked && anyKindHeld)
        warnings.push_back("Warning: channels ticked but no MIDI event kind, so no channel messages are written");

    // The search ends at the first event the ticks show: it goes through
    // every event only when they show none.
    const size_t events = source_->eventCount();
    bool anyShown = false;
    for (size_t i = 0; i < events && !anyShown; ++i) anyShown = eventShown(source_->event(i), options_).shown;
    if (events > 0 && !anyShown) {
        warnings.push_back("Warning: nothing of the " + counted(events, "event") + " is ticked");
        return warnings;
    }
    if (heldSysEx_ > 0 && !(options_.eventMask & Category::SysEx))
        warnings.push_back("Warning: SysEx is not ticked, so the source's " + counted(heldSysEx_, "SysEx message") +
                           (heldSysEx_ == 1 ? " is" : " are") + " not written");
    return warnings;
}

void CSeqlensDlg::chooseProtocol() {
    std::optional<std::string> path = window_.pickFile(protocolPicker(), initialName(settings_.protocol()));
    if (path) takeProtocol(*path);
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
    settings_.setGeneralMidiNames(false);
    window_.showGeneralMidiNames(false);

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

void CSeqlensDlg::useGeneralMidiNames() {
    auto file = std::make_unique<InstrumentDefinitionFile>();
    file->useGeneralMidi();
    instruments_ = std::move(file);
    instrumentFileLoaded_ = true;
    definitionName_ = instruments_->definitionName();
    definitionChosen_ = true;
    show(Field::InstrumentFile, instruments_->path());
    show(Field::InstrumentDefinition, definitionName_);
    useDefinition(true);
}

void CSeqlensDlg::chooseGeneralMidiNames() {
    const bool chosen = !generalMidiNames();
    if (instruments_) dropInstrumentDefinitionFile();
    if (chosen) useGeneralMidiNames();
    settings_.setGeneralMidiNames(chosen);
    window_.showGeneralMidiNames(chosen);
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
    notes_.clear();
    const std::string nothing = "Nothing written";
    if (!sourceChosen_) return refuse(nothing, noSourceText());
    if (!protocolChosen_) return refuse(nothing, "Select protocol file first");
    const std::vector<std::string> warnings = selectionWarnings();
    // A protocol file that could not be opened stays chosen and on show: the
    // next "Run" tries it again.
    const std::string path = protocolPath_;
    std::string tried = path;
    // The output pass reads its own copy: the boxes stay usable meanwhile.
    const AnalysisOptions options = options_;

    bool appendCancelled = false;
    Clock::time_point start = Clock::now();
    ListMessageSink passMessages;
    // The run's own messages make one box, with the cause in words where the
    // system gave a number.
    ListMessageSink runMessages;
    RunHooks hooks;
    hooks.sink = &runMessages;
    hooks.askAppend = [this, &appendCancelled] {
        AppendChoice choice = window_.askAppend();
        appendCancelled = choice == AppendChoice::Cancel;
        return choice;
    };
    hooks.busy = [this](bool busy) { window_.setBusy(busy); };
    hooks.runPass = [&](const std::function<bool()>& pass) {
        bool finished = true;
        start = Clock::now();
        window_.runWork("Writing", [&](const ProgressCallback& progress) {
            AnalysisEnvironment env = environment();
            env.sink = &passMessages;
            env.progress = &progress;
            source_->setEnvironment(env);
            finished = pass();
            source_->setEnvironment(environment());
        });
        return finished;
    };
    bool ran = runProtocol(source_.get(), sourceChosen_, tried, options, hooks);
    const std::string took = timeTaken(start);
    if (!runMessages.messages.empty()) {
        std::string box;
        for (const std::string& text : runMessages.messages) box += (box.empty() ? "" : "\n") + text;
        if (hooks.cause != 0 && box.find(path) == std::string::npos)
            box += "\n" + path + " (" + std::strerror(hooks.cause) + ")";
        sink_.message(box);
    }
    for (const std::string& text : passMessages.messages) sink_.message(text);
    // What the ticks leave out is told with what was written.
    if (ran) notes_.insert(notes_.begin(), warnings.begin(), warnings.end());

    const std::string lines = std::to_string(hooks.outcome.lines);
    // A cancelled or failed run has been taken back: the file is as it was.
    if (appendCancelled || hooks.outcome.cancelled)
        showStatus("Run cancelled: " + path + " left as it was");
    else if (!ran)
        showStatus(nothing);
    else if (hooks.outcome.cleared)
        showStatus(path + " cleared, " + lines + " lines written" + took);
    else
        showStatus(lines + " lines appended to " + path + took);
}

void CSeqlensDlg::view() {
    if (!protocolChosen_) return refuse("Nothing opened", "Select protocol file first");
    window_.openDocument(protocolPath_);
}

void CSeqlensDlg::picture() {
    if (!sourceChosen_ || !source_) return refuse("No picture", noSourceText());
    window_.showPicture(*source_);
}

std::string CSeqlensDlg::noSourceText() const {
    return sourceFailure_.empty() ? "Select source first" : "Select source first\n" + sourceFailure_;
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
