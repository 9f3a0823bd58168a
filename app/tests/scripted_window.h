// A window system that answers from a script and records what the dialog
// asked of it: the messages shown, the pickers opened with their initial
// names, the questions, the fields, the focus and the end of the dialog.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/logic/window_system.h"

namespace seqlens::test {

class ScriptedWindow final : public WindowSystem {
public:
    // Answers, taken in order.
    std::deque<std::optional<std::string>> files;
    std::deque<AppendChoice> appendAnswers;
    std::deque<int> definitionAnswers;
    std::deque<std::optional<ModelChoice>> modelAnswers;
    // The work ("Reading", "Writing") whose progress callback answers Cancel
    // from its first call on; empty for none.
    std::string cancel;

    // What happened.
    std::vector<std::string> messages;
    struct PickerCall {
        int control;
        std::string initialName;
    };
    std::vector<PickerCall> pickers;
    int appendQuestions = 0;
    std::vector<std::pair<std::vector<std::string>, std::string>> definitionLists;
    std::vector<std::vector<std::string>> modelLists;
    int aboutBoxes = 0;
    std::vector<bool> busyCalls;
    std::vector<std::string> opened;
    std::vector<CMidiSource*> pictures;  // sources whose picture was shown
    std::map<Field, std::string> fields;
    int focus = 0;
    std::optional<bool> ended;
    std::vector<std::string> works;
    std::vector<std::pair<uint64_t, uint64_t>> progressCalls;
    std::vector<std::string> status;
    bool shown = true;
    std::vector<std::function<void()>> waiting;

    void showMessage(const std::string& text) override { messages.push_back(text); }
    AppendChoice askAppend() override {
        ++appendQuestions;
        if (appendAnswers.empty()) {
            ADD_FAILURE() << "unexpected append question";
            return AppendChoice::Cancel;
        }
        AppendChoice answer = appendAnswers.front();
        appendAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> pickFile(const FilePicker& picker, const std::string& initialName) override {
        pickers.push_back({picker.control, initialName});
        if (files.empty()) {
            ADD_FAILURE() << "unexpected file picker " << picker.control;
            return std::nullopt;
        }
        std::optional<std::string> answer = files.front();
        files.pop_front();
        return answer;
    }
    int chooseDefinition(const std::vector<std::string>& names, const std::string& preselect) override {
        definitionLists.emplace_back(names, preselect);
        if (definitionAnswers.empty()) {
            ADD_FAILURE() << "unexpected definition list";
            return -1;
        }
        int answer = definitionAnswers.front();
        definitionAnswers.pop_front();
        return answer;
    }
    std::optional<ModelChoice> chooseModel(const std::vector<std::string>& models) override {
        modelLists.push_back(models);
        if (modelAnswers.empty()) {
            ADD_FAILURE() << "unexpected model list";
            return std::nullopt;
        }
        std::optional<ModelChoice> answer = modelAnswers.front();
        modelAnswers.pop_front();
        return answer;
    }
    void showAbout() override { ++aboutBoxes; }
    void setBusy(bool busy) override { busyCalls.push_back(busy); }
    void openDocument(const std::string& path) override { opened.push_back(path); }
    void showPicture(CMidiSource& source) override { pictures.push_back(&source); }
    void runWork(const std::string& what, const std::function<void(const ProgressCallback&)>& work) override {
        works.push_back(what);
        const bool cancelled = what == cancel;
        ProgressCallback progress = [this, cancelled](uint64_t done, uint64_t total) {
            progressCalls.emplace_back(done, total);
            return !cancelled;
        };
        work(progress);
    }
    void showStatus(const std::vector<std::string>& lines) override { status = lines; }
    // Tasks wait until the window is shown; it is from the start unless a
    // test says otherwise.
    void afterShown(std::function<void()> task) override {
        if (shown) return task();
        waiting.push_back(std::move(task));
    }
    void show() {
        shown = true;
        std::vector<std::function<void()>> tasks;
        tasks.swap(waiting);
        for (const std::function<void()>& task : tasks) task();
    }
    void showText(Field field, const std::string& text) override { fields[field] = text; }
    void refreshCheckBoxes() override {}
    void setFocus(int control) override { focus = control; }
    void endDialog(bool ok) override { ended = ok; }

    std::string field(Field f) const {
        auto found = fields.find(f);
        return found == fields.end() ? std::string() : found->second;
    }
};

}  // namespace seqlens::test
