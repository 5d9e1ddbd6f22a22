#pragma once

#include "core/base/Services.h"
#include "core/base/UserInteraction.h"

#include <string>

// Work with nobody at the screen (command lines, batch runs): installed for its lifetime, every
// question gets the one answer given, and nothing else is shown or opened. Each kind of work
// decides where messages go.
class UnattendedInteraction : public UserInteraction {
public:
    explicit UnattendedInteraction(bool answer = false)
        : answer_(answer), installed_(servicesWith(*this)) {}
    UnattendedInteraction(const UnattendedInteraction&) = delete;
    UnattendedInteraction& operator=(const UnattendedInteraction&) = delete;

    bool askYesNo(const std::string&, const std::string&) override { return answer_; }
    bool askOkCancel(const std::string&, const std::string&) override { return answer_; }
    std::string inputBox(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    void setClipboardText(const std::string&) override {}
    void setBottomMessage(const std::string&) override {}
    void setProgressText(const std::string&) override {}
    void processEvents() override {}
    bool openDocument(const std::string&) override { return false; }

private:
    bool answer_;
    ScopedServices installed_;
};
