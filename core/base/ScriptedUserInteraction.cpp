/*
 * Test double for UserInteraction: each call appends a Shown record of its kind, title and text to
 * shown_. The questions take their answers in order from the answers_ queue filled by answerYes,
 * answerNo and answerText, and messages, texts and lastOf filter the record afterwards.
 */
#include "core/base/ScriptedUserInteraction.h"

#include <stdexcept>

std::vector<std::string> ScriptedUserInteraction::messages() const {
    return texts(Kind::Message);
}

std::vector<std::string> ScriptedUserInteraction::texts(Kind kind) const {
    std::vector<std::string> out;
    for (const auto& s : shown_) {
        if (s.kind == kind) {
            out.push_back(s.text);
        }
    }
    return out;
}

std::string ScriptedUserInteraction::lastOf(Kind kind) const {
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        if (it->kind == kind) {
            return it->text;
        }
    }
    // An empty string when no record of the kind was shown, the same as a shown empty text.
    return {};
}

std::string ScriptedUserInteraction::nextAnswer(const std::string& question) {
    if (answers_.empty()) {
        // The question text goes into the message so a failing test names the question it did not
        // expect.
        throw std::logic_error("unscripted question: " + question);
    }
    std::string a = answers_.front();
    answers_.pop_front();
    return a;
}

void ScriptedUserInteraction::showMessage(const std::string& title, const std::string& text) {
    shown_.push_back({Kind::Message, title, text});
}

bool ScriptedUserInteraction::askYesNo(const std::string& title, const std::string& text) {
    shown_.push_back({Kind::YesNo, title, text});
    return nextAnswer(text) == "yes";
}

bool ScriptedUserInteraction::askOkCancel(const std::string& title, const std::string& text) {
    shown_.push_back({Kind::OkCancel, title, text});
    // OK counts only when the scripted answer is exactly "yes", the same word answerYes queues.
    return nextAnswer(text) == "yes";
}

std::string ScriptedUserInteraction::inputBox(const std::string& prompt, const std::string& title,
                                              const std::string&) {
    shown_.push_back({Kind::Input, title, prompt});
    return nextAnswer(prompt);
}

void ScriptedUserInteraction::setClipboardText(const std::string& text) {
    clipboard_ = text;
    shown_.push_back({Kind::Clipboard, {}, text});
}

void ScriptedUserInteraction::setBottomMessage(const std::string& text) {
    shown_.push_back({Kind::BottomMessage, {}, text});
}

void ScriptedUserInteraction::setProgressText(const std::string& text) {
    shown_.push_back({Kind::Progress, {}, text});
}

bool ScriptedUserInteraction::openDocument(const std::string& path) {
    shown_.push_back({Kind::Open, {}, path});
    return openResult_;
}
