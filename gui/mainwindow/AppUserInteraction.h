#pragma once

#include "core/base/UserInteraction.h"

class MainWindow;

// The person at the screen, as the windowed program asks: message boxes with their titles,
// questions, the input box, the clipboard, the main window's bottom message line and the
// desktop's document opener.
class AppUserInteraction final : public UserInteraction {
public:
    explicit AppUserInteraction(MainWindow* mainWindow) : mainWindow_(mainWindow) {}

    void showMessage(const std::string& title, const std::string& text) override;
    bool askYesNo(const std::string& title, const std::string& text) override;
    bool askOkCancel(const std::string& title, const std::string& text) override;
    std::string inputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override;
    void setClipboardText(const std::string& text) override;
    void setBottomMessage(const std::string& text) override;
    void setProgressText(const std::string& text) override;
    void processEvents() override;
    bool openDocument(const std::string& path) override;

private:
    MainWindow* mainWindow_;
};
