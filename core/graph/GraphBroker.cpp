#include "core/graph/GraphBroker.h"

#include <utility>

void GraphBroker::SetMaxGraphNr(long graphNr) {
    if (graphNr > maxGraphNr_) {
        maxGraphNr_ = graphNr;
    }
}

void GraphBroker::ExportAllChannelAscii_GB(long graphNr, bool& rbExported) {
    rbExported = false;
    if (handler_) {
        handler_(graphNr, rbExported);
    }
}

void GraphBroker::setExportAllChannelAsciiHandler(ExportAllChannelAsciiHandler handler) {
    handler_ = std::move(handler);
}
