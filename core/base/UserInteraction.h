#pragma once

#include <string>

// Everything the core asks of the person at the screen. The windows install a Qt
// implementation in the services (Services.h: userInteraction() is the one in force); tests
// install ScriptedUserInteraction; without either, ConsoleInteraction answers.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // Modal box with an OK button. Line breaks in text are CR LF or LF.
    virtual void showMessage(const std::string& title, const std::string& text) = 0;
    // True for Yes.
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
    // True for OK.
    virtual bool askOkCancel(const std::string& title, const std::string& text) = 0;
    // The text entered; an empty text when the person cancels.
    virtual std::string inputBox(const std::string& prompt, const std::string& title,
                                 const std::string& defaultText) = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    // The main window's bottom message line.
    virtual void setBottomMessage(const std::string& text) = 0;
    // Progress of a long operation, as a short text.
    virtual void setProgressText(const std::string& text) = 0;
    // Lets pending window events run, so that windows repaint during long work.
    virtual void processEvents() = 0;
    // Opens a document or folder in the desktop's default program; false when that fails.
    virtual bool openDocument(const std::string& path) = 0;
};
