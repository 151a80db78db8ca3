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
    curl_easy_perform(curl);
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
    return reader.Fetch(url) == "ERROR" ? "Can not connect to the URL!" : "OK!";
}

void CServerInfoModel::Check()
{
    UserPrompt().BeginWait();
    std::string message = CheckServerUrl(m_serverUrl);
    UserPrompt().EndWait();
    ShowMessage(message);
}

} // namespace vesper
