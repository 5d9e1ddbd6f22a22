/*
 * Drives the programming window's steps through a RecorderControl it does not own. It keeps the
 * file name, comment, unit resistance and unit choice, and tells an optional ProgramView after
 * each change. "Test" and "download" both open the cable first and stop without a message when it
 * stays closed. Download then checks settings, asks about comment characters the set cannot hold
 * and about replacing an existing set, and finally passes the values and stores.
 */
#include "core/retrieval/ProgramLogic.h"

#include "core/base/Messages.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"
#include "core/retrieval/ProgramView.h"
#include "core/retrieval/RecorderControl.h"
#include "core/retrieval/RetrieveRules.h"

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

void ProgramLogic::setupForProgramQn2() {
    control_.setForProgram();
}

bool ProgramLogic::passUserValues() {
    try {
        // The comment's line breaks become '\n' before reaching the control. Any std::exception
        // thrown by the control turns into a message and a false result, so the caller stops.
        control_.setUserValues(metres_, Messages::lineBreaksToNl(comment_), unitRes_, TimeDate);
        return true;
    } catch (const std::exception&) {
        Messages::showMessage("Please re enter values.");
        return false;
    }
}

void ProgramLogic::test() {
    control_.initCable();
    if (!control_.cableOpen()) {
        return;
    }
    if (passUserValues()) {
        control_.checkForSettings();
    }
}

void ProgramLogic::download() {
    control_.initCable();
    if (!control_.cableOpen()) {
        return;
    }
    control_.checkForSettings();
    const std::vector<std::string> lost = RetrieveRules::unholdableCharacters(comment_);
    if (!lost.empty()) {
        // Declining leaves the comment unchanged and puts focus back in it. Accepting replaces it
        // with its holdable text before anything is stored.
        if (!userInteraction().askOkCancel(
                "  Message", Messages::nlToLineBreaks(RetrieveRules::unholdableQuestion(lost)))) {
            if (view_ != nullptr) {
                view_->focusComment();
            }
            return;
        }
        comment_ = RetrieveRules::holdableText(comment_);
        changed();
    }
    // A data set already there is replaced only when the user says so.
    std::error_code ec;
    // Either extension counts as an existing set. An error while checking makes exists return
    // false for that file, so no question is asked about it.
    if ((std::filesystem::exists(fileName_ + ".qn2", ec) ||
         std::filesystem::exists(fileName_ + ".raw", ec)) &&
        !userInteraction().askYesNo("  Message",
                                    "The data set " + fileName_ + " exists already. Replace it?")) {
        return;
    }
    control_.setFileNameRoot(fileName_);
    if (!passUserValues()) {
        return;
    }
    long code = 0;
    control_.storeTestToFile(code);
    // The control leaves code at 0 on success. The failure cause is appended after a [nl] break
    // only when the control reports one.
    if (code != 0) {
        const std::string cause = control_.storeFailureCause();
        Messages::showMessage("Error - data not stored" + (cause.empty() ? "" : "[nl]" + cause));
    }
}

void ProgramLogic::controlClosed() {
    if (view_ != nullptr) {
        view_->closeToIntro();
    }
}

void ProgramLogic::unitResEdited(const std::string& text) {
    unitRes_ = RetrieveRules::unitResCharactersOnly(text);
    changed();
}

void ProgramLogic::setMetres(bool metres) {
    metres_ = metres;
    changed();
}
