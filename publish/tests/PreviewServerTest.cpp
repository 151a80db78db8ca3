// The preview's HTTP server on loopback: what it serves, to whom, and what
// it refuses. Requests go through libcurl; paths are sent as written.
#include "publish/PreviewServer.h"
#include "TestServers.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using vesper::CPreviewServer;

namespace {

// Holds what Fetch observed. The status stays 0 and the type stays empty when curl_easy_perform
// fails, for example when nothing listens on the port.
struct Response {
    long status = 0;
    std::string body;
    std::string contentType;
};

// libcurl write callback. It appends the size * n bytes to the std::string given as WRITEDATA and
// returns that same count, because a smaller return makes libcurl abort the transfer.
size_t Append(char* data, size_t size, size_t n, void* out)
{
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Sends one request on a fresh easy handle and frees it before returning. "HEAD" is sent with
// NOBODY so no body is read, and any other method than GET goes out as a custom verb. A non-empty
// host replaces the Host header libcurl would build from the URL.
Response Fetch(const std::string& url, const std::string& method = "GET", const std::string& host = "")
{
    Response r;
    CURL* curl = curl_easy_init();
    // The header list exists only when a host is given; a null list is harmless to
    // curl_slist_free_all below.
    curl_slist* headers = host.empty() ? nullptr : curl_slist_append(nullptr, ("Host: " + host).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // PATH_AS_IS stops libcurl from collapsing "/../" and "/./", so the traversal paths reach the
    // server exactly as written.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // "*" bypasses any proxy set in the environment, so requests go straight to the loopback
    // server.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // A hung server fails the request after ten seconds instead of blocking the test run.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    if (method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (method != "GET")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Status and content type are read only after a completed transfer; a failed one returns r
    // with status 0.
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        r.contentType = type ? type : "";
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

// Builds a folder holding plain files, a name with a space, a dotfile, a subfolder and a symlink
// to a file in a second folder, then starts the server on that folder.
class PreviewServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.Write("vslide.html", "<html>page</html>");
        // Built with an explicit length of 8 because the literal contains a NUL byte, where a
        // plain const char* constructor would stop.
        folder.Write("pic1.gif", std::string("GIF89a\0\1", 8));
        folder.Write("s 1.gsm", "\xD0sound");
        folder.Write(".hidden", "secret");
        outside.Write("secret.txt", "outside");
        std::filesystem::create_directory(folder.Path() + "sub");
        folder.Write("sub/inner.html", "inner");
        ::symlink((outside.Path() + "secret.txt").c_str(), (folder.Path() + "link.txt").c_str());
        // ASSERT inside SetUp ends the test when Start fails, so no case runs against a dead
        // server.
        ASSERT_TRUE(server.Start(folder.Path()));
        root = "http://127.0.0.1:" + std::to_string(server.Port());
        base = root + "/" + server.Token();
    }

    ScratchFolder folder, outside;
    CPreviewServer server;
    std::string root; // http://127.0.0.1:PORT
    std::string base; // root + "/" + the server's token
};

// AddressOf must give base + "/" + name, and every listed file must come back byte for byte with
// the type its extension maps to.
TEST_F(PreviewServerTest, ServesTheFolderFilesByAddress)
{
    EXPECT_EQ(server.AddressOf("vslide.html"), base + "/vslide.html");
    EXPECT_EQ(server.Token().size(), 32u);
    struct Case {
        const char* name;
        const char* body;
        const char* type;
    } cases[] = {
        {"vslide.html", "<html>page</html>", "text/html"},
        {"pic1.gif", "GIF89a\0\1", "image/gif"},
        {"s 1.gsm", "\xD0sound", "audio/x-gsm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fetching through AddressOf sends "s 1.gsm" with its space escaped, as NamesAndAddresses
        // checks.
        const Response r = Fetch(server.AddressOf(c.name));
        EXPECT_EQ(r.status, 200);
        // Compared with folder.Read rather than c.body, because c.body as a const char* would be
        // cut at the GIF's NUL byte.
        EXPECT_EQ(r.body, folder.Read(c.name));
        EXPECT_EQ(r.contentType, c.type);
    }
    // With NOBODY set, HEAD must still report 200 and deliver no body bytes.
    const Response head = Fetch(base + "/vslide.html", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
}

// Each row is one request and the status it must get. The rows cover no token, a wrong token, the
// bare token, a missing file, a subfolder, nested files, three spellings of "..", a symlink, a
// dotfile, write methods and foreign Host headers.
TEST_F(PreviewServerTest, RefusesWhatIsNotAFileOfTheFolder)
{
    struct Case {
        const char* path; // after http://127.0.0.1:PORT, "T" standing for the token
        const char* method;
        const char* host; // "" = the server's own
        long status;
    } cases[] = {
        {"/vslide.html", "GET", "", 404},
        {"/0123456789abcdef0123456789abcdef/vslide.html", "GET", "", 404},
        {"/T", "GET", "", 404},
        {"/T/", "GET", "", 404},
        {"/T/missing.html", "GET", "", 404},
        {"/T/sub", "GET", "", 404},
        {"/T/sub/inner.html", "GET", "", 404},
        {"/T/../secret.txt", "GET", "", 404},
        {"/T/%2e%2e/secret.txt", "GET", "", 404},
        {"/T/..%2fsecret.txt", "GET", "", 404},
        {"/T/link.txt", "GET", "", 404},
        {"/T/.hidden", "GET", "", 404},
        {"/T/vslide.html", "POST", "", 405},
        {"/T/vslide.html", "PUT", "", 405},
        {"/T/vslide.html", "GET", "attacker.example", 403},
        {"/T/vslide.html", "GET", "127.0.0.1", 403},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        // The prefix test matches only rows that start with "/T". replace(1, 1, ...) swaps just
        // the 'T' at index 1, so "/T/sub" becomes "/<token>/sub".
        if (path.rfind("/T", 0) == 0)
            path.replace(1, 1, server.Token());
        SCOPED_TRACE(std::string(c.method) + " " + path + " " + c.host);
        const Response r = Fetch(root + path, c.method, c.host);
        EXPECT_EQ(r.status, c.status);
        // Whatever the status, the body must never carry the text of the outside file or of
        // ".hidden".
        EXPECT_EQ(r.body.find("outside"), std::string::npos);
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
    }
    EXPECT_EQ(Fetch(base + "/vslide.html", "GET", "localhost:" + std::to_string(server.Port())).status, 200);
}

// The table shows FileNameOfPath accepting only "/<token>/<name>" with one plain segment. It
// returns empty for a wrong or longer token, a missing leading slash, nested paths, "." and "..",
// and backslashes.
TEST(PreviewServer, NamesAndAddresses)
{
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/t/vslide.html", "vslide.html"}, {"/t/a b.gsm", "a b.gsm"}, {"", ""},     {"/", ""},
        {"/t/", ""},                       {"/t", ""},                {"/u/x", ""}, {"/tt/x", ""},
        {"/vslide.html", ""},              {"t/vslide.html", ""},     {"/t/a/b", ""},
        {"/t/..", ""},                     {"/t/.", ""},              {"/t/a\\b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPreviewServer::FileNameOfPath(c.path, "t"), c.name) << c.path;
    // An empty token refuses even a path whose token segment is empty.
    EXPECT_EQ(CPreviewServer::FileNameOfPath("//x", ""), "") << "no token serves nothing";

    CPreviewServer stopped;
    // A server never started has no address to give.
    EXPECT_EQ(stopped.AddressOf("x.html"), "");
    CPreviewServer server;
    ScratchFolder folder;
    ASSERT_TRUE(server.Start(folder.Path()));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/" + server.Token() + "/";
    // Space, '#', '?' and '%' are percent-escaped, so they stay part of the name: "a b#?%.html"
    // becomes "a%20b%23%3F%25.html".
    EXPECT_EQ(server.AddressOf("a b#?%.html"), base + "a%20b%23%3F%25.html");
    const std::string firstToken = server.Token();
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    // Status 0 means libcurl could not complete the request, so Stop closed the listening socket.
    EXPECT_EQ(Fetch(base + "vslide.html").status, 0) << "nothing listens after Stop";
    ASSERT_TRUE(server.Start(folder.Path()));
    // Restarting on the same folder must draw a new token, so addresses from the earlier run stop
    // working.
    EXPECT_NE(server.Token(), firstToken) << "each start its own token";
}

} // namespace
