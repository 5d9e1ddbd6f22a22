#include "core/base/UserInteraction.h"

#include <iostream>

namespace {

class ConsoleInteraction final : public UserInteraction {
public:
    void showMessage(const std::string& title, const std::string& text) override {
        std::cerr << title << ": " << text << '\n';
    }
    bool askYesNo(const std::string& title, const std::string& text) override {
        showMessage(title, text);
        return false;
    }
    bool askOkCancel(const std::string& title, const std::string& text) override {
        showMessage(title, text);
        return false;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    void setClipboardText(const std::string& text) override { std::cout << text; }
    void setBottomMessage(const std::string&) override {}
    void setProgressText(const std::string&) override {}
    void processEvents() override {}
    bool openDocument(const std::string&) override { return false; }
};

ConsoleInteraction consoleInteraction;
UserInteraction* current = &consoleInteraction;

} // namespace

UserInteraction& userInteraction() {
    return *current;
}

void setUserInteraction(UserInteraction* ui) {
    current = ui ? ui : &consoleInteraction;
}
