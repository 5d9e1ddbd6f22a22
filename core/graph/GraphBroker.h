#pragma once

#include <functional>

// One per data set: keeps the highest graph number and relays a graph window's request to
// export all channels to whoever listens.
class GraphBroker {
public:
    using ExportAllChannelAsciiHandler = std::function<void(long graphNr, bool& exported)>;

    void setMaxGraphNr(long graphNr);
    long maxGraphNr() const { return maxGraphNr_; }
    // Raises exportAllChannelAscii; without a listener nothing is exported.
    void exportAllChannelAsciiGb(long graphNr, bool& exported);
    void setExportAllChannelAsciiHandler(ExportAllChannelAsciiHandler handler);

private:
    long maxGraphNr_ = 0;
    ExportAllChannelAsciiHandler handler_;
};
