#include "core/retrieval/ProgramLogic.h"

#include "core/retrieval/ProgramView.h"
#include "core/retrieval/RecorderControl.h"
#include "core/retrieval/RetrieveRules.h"
#include "core/base/Messages.h"
#include "core/base/UserInteraction.h"

#include <exception>
#include <filesystem>
#include <utility>

ProgramLogic::ProgramLogic(RecorderControl& control, std::string fileName)
    : control_(control), fileName_(std::move(fileName)) {}

void ProgramLogic::changed() {
    if (view_ != nullptr) {
        view_->stateChanged();
    }
}

void ProgramLogic::SetupForProgramQN2() {
    control_.SetForProgram();
}

bool ProgramLogic::bPassUserValues() {
    try {
        control_.SetUserValues(metres_, Messages::sLineBreaksToNl(comment_), unitRes_, TimeDate);
        return true;
    } catch (const std::exception&) {
        Messages::ShowMessage("Please re enter values.");
        return false;
    }
}

void ProgramLogic::Test() {
    control_.InitCable();
    if (!control_.bCableOpen()) {
        return;
    }
    if (bPassUserValues()) {
        control_.CheckForSettings();
    }
}

void ProgramLogic::Download() {
    control_.InitCable();
    if (!control_.bCableOpen()) {
        return;
    }
    control_.CheckForSettings();
    const std::vector<std::string> lost = RetrieveRules::UnholdableCharacters(comment_);
    if (!lost.empty()) {
        if (!userInteraction().askOkCancel(
                "  Message",
                Messages::sNlToLineBreaks(RetrieveRules::sUnholdableQuestion(lost)))) {
            if (view_ != nullptr) {
                view_->focusComment();
            }
            return;
        }
        comment_ = RetrieveRules::sHoldableText(comment_);
        changed();
    }
    // A data set already there is replaced only when the user says so.
    std::error_code ec;
    if ((std::filesystem::exists(fileName_ + ".qn2", ec) ||
         std::filesystem::exists(fileName_ + ".raw", ec)) &&
        !userInteraction().askYesNo("  Message",
                                    "The data set " + fileName_ + " exists already. Replace it?")) {
        return;
    }
    control_.setFileNameRoot(fileName_);
    if (!bPassUserValues()) {
        return;
    }
    long code = 0;
    control_.StoreTestToFile(code);
    if (code != 0) {
        const std::string cause = control_.storeFailureCause();
        Messages::ShowMessage("Error - data not stored" + (cause.empty() ? "" : "[nl]" + cause));
    }
}

void ProgramLogic::controlClosed() {
    if (view_ != nullptr) {
        view_->closeToIntro();
    }
}

void ProgramLogic::unitResEdited(const std::string& text) {
    unitRes_ = RetrieveRules::sUnitResCharactersOnly(text);
    changed();
}

void ProgramLogic::setMetres(bool metres) {
    metres_ = metres;
    changed();
}
