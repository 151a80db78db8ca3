#pragma once
// The minimal HTTP fetcher behind the server configuration's "Check": one
// libcurl handle per reader, opened on creation and closed on destruction.
// Fetch gives the page body, or the error text when the address cannot be
// opened at all (no connection, no response). A response that states a
// content length gives that many bytes, read once; one without gives "".
// A wait callback, when set, runs every few milliseconds while the fetch
// waits (the GUI keeps painting with it); when it gives false the fetch is
// abandoned with the error text.

#include <functional>
#include <string>

class CUrlReader {
public:
    static constexpr const char* kAgent = "ZoDirorur1.0";
    // Every wait of a fetch ends after this long without progress.
    static constexpr long kTimeoutSeconds = 60;
    // The most body bytes kept, whatever length the server states.
    static constexpr size_t kMaxBody = 1 << 20;

    CUrlReader();
    ~CUrlReader();
    CUrlReader(const CUrlReader&) = delete;
    CUrlReader& operator=(const CUrlReader&) = delete;

    using WaitCallback = std::function<bool()>;
    static constexpr int kWaitSliceMs = 50;

    void SetErrorText(const std::string& text) { m_errorText = text; }
    void SetWaitCallback(WaitCallback wait) { m_wait = std::move(wait); }
    std::string Fetch(const std::string& url);

private:
    void* m_curl = nullptr; // CURL easy handle
    std::string m_errorText;
    WaitCallback m_wait;
};
