// HTTP GET through libcurl. The reload-from-network of the original maps
// to libcurl's default (it keeps no cache); proxies come from the usual
// environment variables, as the system's configured access.

#include "publish/UrlReader.h"

#include "common/Paths.h"
#include "common/UserPrompt.h"
#include "publish/ServerConfig.h"

#include <curl/curl.h>
#include <mutex>

namespace {

struct Body {
    CURL* curl = nullptr;
    std::string text;
};

// Keeps at most the stated content length (and never more than kMaxBody);
// stops the transfer once that much has arrived, as one read would.
size_t TakeBody(char* data, size_t size, size_t count, void* user)
{
    Body& body = *static_cast<Body*>(user);
    size_t bytes = size * count;
    curl_off_t stated = -1;
    if (curl_easy_getinfo(body.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated) != CURLE_OK ||
        stated < 0)
        return 0; // no stated length: the result is empty
    size_t want = static_cast<size_t>(std::min<curl_off_t>(stated, CUrlReader::kMaxBody));
    size_t room = want > body.text.size() ? want - body.text.size() : 0;
    body.text.append(data, std::min(bytes, room));
    return body.text.size() >= want ? 0 : bytes;
}

// Runs the transfer. Without a wait callback, libcurl's own blocking loop;
// with one, the multi interface in short slices with the callback between
// them. False when the callback abandoned the fetch.
bool Perform(CURL* curl, const CUrlReader::WaitCallback& wait)
{
    if (!wait) {
        curl_easy_perform(curl);
        return true;
    }
    CURLM* multi = curl_multi_init();
    if (!multi || curl_multi_add_handle(multi, curl) != CURLM_OK) {
        if (multi)
            curl_multi_cleanup(multi);
        return false;
    }
    bool kept = true;
    for (int running = 1; running > 0;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running > 0 && curl_multi_poll(multi, nullptr, 0, CUrlReader::kWaitSliceMs, nullptr) != CURLM_OK)
            break;
        if (!wait()) {
            kept = false;
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return kept;
}

} // namespace

CUrlReader::CUrlReader()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_curl = curl_easy_init();
}

CUrlReader::~CUrlReader()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

std::string CUrlReader::Fetch(const std::string& url)
{
    CURL* curl = static_cast<CURL*>(m_curl);
    if (!curl)
        return m_errorText;
    curl_easy_reset(curl);
    Body body;
    body.curl = curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kAgent);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (!Perform(curl, m_wait))
        return m_errorText;
    // Opened means a response arrived; what happens to the body after that
    // (our early stop included) does not make it an error.
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (code <= 0)
        return m_errorText;
    return body.text;
}

// ---- the server configuration's "Check" --------------------------------------

namespace vesper {

std::string CheckServerUrl(const std::string& serverUrl)
{
    std::string url = serverUrl;
    if (ToLowerAscii(url).compare(0, 7, "http://") != 0)
        url = "http://" + url;
    CUrlReader reader;
    reader.SetErrorText("ERROR");
    // The fetch keeps the windows painting and stops at the progress
    // window's Cancel; the caller looks at the window to tell the two apart.
    reader.SetWaitCallback([] {
        UserPrompt().Pump();
        return !UserPrompt().ProgressCancelled();
    });
    return reader.Fetch(url) == "ERROR" ? "Can not connect to the URL!" : "OK!";
}

// With the wait cursor and a progress window whose Cancel ends the check
// without a message.
void CServerInfoModel::Check()
{
    IUserPrompt& ui = UserPrompt();
    ui.BeginWait();
    ui.ProgressBegin("Check");
    ui.ProgressText("Connecting to " + m_serverUrl);
    std::string message = CheckServerUrl(m_serverUrl);
    const bool cancelled = ui.ProgressCancelled();
    ui.ProgressEnd();
    ui.EndWait();
    if (!cancelled)
        ShowMessage(message);
}

} // namespace vesper
