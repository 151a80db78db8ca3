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

struct Response {
    long status = 0;
    std::string body;
    std::string contentType;
};

size_t Append(char* data, size_t size, size_t n, void* out)
{
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

Response Fetch(const std::string& url, const std::string& method = "GET", const std::string& host = "")
{
    Response r;
    CURL* curl = curl_easy_init();
    curl_slist* headers = host.empty() ? nullptr : curl_slist_append(nullptr, ("Host: " + host).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    if (method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (method != "GET")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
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

class PreviewServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.Write("vslide.html", "<html>page</html>");
        folder.Write("pic1.gif", std::string("GIF89a\0\1", 8));
        folder.Write("s 1.gsm", "\xD0sound");
        folder.Write(".hidden", "secret");
        outside.Write("secret.txt", "outside");
        std::filesystem::create_directory(folder.Path() + "sub");
        folder.Write("sub/inner.html", "inner");
        ::symlink((outside.Path() + "secret.txt").c_str(), (folder.Path() + "link.txt").c_str());
        ASSERT_TRUE(server.Start(folder.Path()));
        base = "http://127.0.0.1:" + std::to_string(server.Port());
    }

    ScratchFolder folder, outside;
    CPreviewServer server;
    std::string base;
};

TEST_F(PreviewServerTest, ServesTheFolderFilesByAddress)
{
    EXPECT_EQ(server.AddressOf("vslide.html"), base + "/vslide.html");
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
        const Response r = Fetch(server.AddressOf(c.name));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, folder.Read(c.name));
        EXPECT_EQ(r.contentType, c.type);
    }
    const Response head = Fetch(base + "/vslide.html", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
}

TEST_F(PreviewServerTest, RefusesWhatIsNotAFileOfTheFolder)
{
    struct Case {
        const char* path;
        const char* method;
        const char* host; // "" = the server's own
        long status;
    } cases[] = {
        {"/", "GET", "", 404},
        {"/missing.html", "GET", "", 404},
        {"/sub", "GET", "", 404},
        {"/sub/inner.html", "GET", "", 404},
        {"/../secret.txt", "GET", "", 404},
        {"/%2e%2e/secret.txt", "GET", "", 404},
        {"/..%2fsecret.txt", "GET", "", 404},
        {"/link.txt", "GET", "", 404},
        {"/.hidden", "GET", "", 404},
        {"/vslide.html", "POST", "", 405},
        {"/vslide.html", "PUT", "", 405},
        {"/vslide.html", "GET", "attacker.example", 403},
        {"/vslide.html", "GET", "127.0.0.1", 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.host);
        const Response r = Fetch(base + c.path, c.method, c.host);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body.find("outside"), std::string::npos);
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
    }
    EXPECT_EQ(Fetch(base + "/vslide.html", "GET", "localhost:" + std::to_string(server.Port())).status, 200);
}

TEST(PreviewServer, NamesAndAddresses)
{
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/vslide.html", "vslide.html"}, {"/a b.gsm", "a b.gsm"}, {"", ""},       {"/", ""},
        {"vslide.html", ""},             {"/a/b", ""},            {"/..", ""},    {"/.", ""},
        {"/a\\b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPreviewServer::FileNameOfPath(c.path), c.name) << c.path;

    CPreviewServer stopped;
    EXPECT_EQ(stopped.AddressOf("x.html"), "");
    CPreviewServer server;
    ScratchFolder folder;
    ASSERT_TRUE(server.Start(folder.Path()));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    EXPECT_EQ(server.AddressOf("a b#?%.html"), base + "a%20b%23%3F%25.html");
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(Fetch(base + "vslide.html").status, 0) << "nothing listens after Stop";
}

} // namespace
