/*
 * Keeps one process-wide handler in a function-local static. request passes the set file to that
 * handler and does nothing while no handler is installed.
 */
#include "gui/graphwindow/CopySetRequest.h"

namespace CopySetRequest {

namespace {
std::function<void(const std::string&)>& handlerSlot() {
    static std::function<void(const std::string&)> handler;
    return handler;
}
} // namespace

void setHandler(std::function<void(const std::string& setFile)> handler) {
    handlerSlot() = std::move(handler);
}

void request(const std::string& setFile) {
    if (handlerSlot()) {
        handlerSlot()(setFile);
    }
}

} // namespace CopySetRequest
