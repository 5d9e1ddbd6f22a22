#pragma once

#include "core/base/UserInteraction.h"

// The control's messages as Qt dialogs, and window events run during a download. The plugin
// carries its own copy of the core, so it installs this for itself while it is loaded.
class QtUserInteraction final : public UserInteraction {
public:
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
};
