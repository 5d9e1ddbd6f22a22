#pragma once

#include "core/base/Services.h"
#include "core/base/UserInteraction.h"

#include <deque>
#include <string>
#include <vector>

// Stand-in for the person at the screen in tests: records every text shown and answers
// questions from a script. A question without a scripted answer throws std::logic_error, so
// an unexpected question fails the test instead of passing silently.
class ScriptedUserInteraction final : public UserInteraction {
public:
    enum class Kind { Message, YesNo, OkCancel, Input, Clipboard, BottomMessage, Progress, Open };
    struct Shown {
        Kind kind;
        std::string title;
        std::string text;
    };

    // Installs itself as the services' user interaction for its lifetime.
    ScriptedUserInteraction() : installed_(servicesWith(*this)) {}
    ScriptedUserInteraction(const ScriptedUserInteraction&) = delete;
    ScriptedUserInteraction& operator=(const ScriptedUserInteraction&) = delete;

    void answerYes() { answers_.push_back("yes"); }
    void answerNo() { answers_.push_back("no"); }
    void answerText(const std::string& text) { answers_.push_back(text); }
    void setOpenDocumentResult(bool ok) { openResult_ = ok; }

    const std::vector<Shown>& shown() const { return shown_; }
    // Texts of the message boxes shown, in order.
    std::vector<std::string> messages() const;
    // Texts of a kind, in order.
    std::vector<std::string> texts(Kind kind) const;
    std::string lastOf(Kind kind) const;
    const std::string& clipboard() const { return clipboard_; }
    int eventRuns() const { return eventRuns_; }
    std::size_t pendingAnswers() const { return answers_.size(); }
    void clear() { shown_.clear(); }

    void showMessage(const std::string& title, const std::string& text) override;
    bool askYesNo(const std::string& title, const std::string& text) override;
    bool askOkCancel(const std::string& title, const std::string& text) override;
    std::string inputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override;
    void setClipboardText(const std::string& text) override;
    void setBottomMessage(const std::string& text) override;
    void setProgressText(const std::string& text) override;
    void processEvents() override { ++eventRuns_; }
    bool openDocument(const std::string& path) override;

private:
    std::string nextAnswer(const std::string& question);

    std::vector<Shown> shown_;
    std::deque<std::string> answers_;
    std::string clipboard_;
    int eventRuns_ = 0;
    bool openResult_ = true;
    ScopedServices installed_;
};
