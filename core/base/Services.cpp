#include "core/base/Services.h"

#include "core/base/UserInteraction.h"

#include <iostream>
#include <utility>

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

UserInteraction& console() {
    static ConsoleInteraction interaction;
    return interaction;
}

Services completed(Services s) {
    if (s.userInteraction == nullptr) {
        s.userInteraction = &console();
    }
    if (!s.now) {
        s.now = [] { return std::time(nullptr); };
    }
    return s;
}

// The one home of what the process was given; everything else reads it through services().
Services& installed() {
    static Services current = Services::system();
    return current;
}

} // namespace

Services Services::system() {
    return completed(Services{});
}

const Services& services() {
    return installed();
}

Services servicesWith(UserInteraction& ui) {
    Services s = services();
    s.userInteraction = &ui;
    return s;
}

void installServices(Services replacement) {
    installed() = completed(std::move(replacement));
}

ScopedServices::ScopedServices(Services replacement) : previous_(services()) {
    installServices(std::move(replacement));
}

ScopedServices::~ScopedServices() {
    installed() = std::move(previous_);
}
