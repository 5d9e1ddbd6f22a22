#pragma once

#include "core/base/UserInteraction.h"

#include <string>

// The person at the screen when no program or test gave one: messages go to the standard error
// stream, the clipboard to the standard output, questions are answered No / cancel and nothing
// is opened.
class ConsoleInteraction final : public UserInteraction {
public:
    void showMessage(const std::string& title, const std::string& text) override;
    bool askYesNo(const std::string& title, const std::string& text) override;
    bool askOkCancel(const std::string& title, const std::string& text) override;
    std::string inputBox(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    void setClipboardText(const std::string& text) override;
    void setBottomMessage(const std::string&) override {}
    void setProgressText(const std::string&) override {}
    void processEvents() override {}
    bool openDocument(const std::string&) override { return false; }
};
