// The HTTP layer against nginx and the fault server on loopback: bodies,
// ranges, redirects, URL and header checks, the failure kinds, time-outs,
// cancel, TLS verification, HEAD, POST bodies and forms, and the polled form.
#include "platform/http/HttpError.h"
#include "platform/http/HttpSettings.h"
#include "platform/http/HttpTransfer.h"
#include "support/HttpFaultServer.h"
#include "support/NginxServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace Http;

namespace
{

// Read returns 0 at the end of the body, which ends the loop; a failure leaves as an HttpError.
// Each block is appended with its length, so zero bytes in the body are kept.
std::string ReadAll(HttpTransfer& transfer)
{
    std::string body;
    char block[32768];
    while (const std::size_t n = transfer.Read(block, sizeof block))
    {
        body.append(block, n);
    }
    return body;
}

// Both limits are five seconds, so a server that hangs makes a test fail and not wait for ever.
HttpRequest Get(const std::string& url)
{
    HttpRequest request;
    request.url = url;
    request.headerTimeoutMs = 5000;
    request.stallTimeoutMs = 5000;
    return request;
}

// Runs a request to its end and gives the kind of the error it meets. Construction and reading are
// both inside the try, because a failure may come from either. Exceptions other than HttpError
// pass through to the test.
HttpErrorKind KindOf(HttpRequest request)
{
    try
    {
        HttpTransfer transfer(std::move(request));
        ReadAll(transfer);
    }
    catch (const HttpError& error)
    {
        return error.Kind();
    }
    // Only a transfer that went through gets here. The test is marked as failed, and the value
    // returned merely completes the function.
    ADD_FAILURE() << "no error";
    return HttpErrorKind::Other;
}

class HttpTransferTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_nginx = new NginxServer("http");
        // Two directories hold the same kind of data: the server honours ranges under files/ and
        // ignores them under norange/.
        s_nginx->WriteFile("files/a.bin", 200000);
        s_nginx->WriteFile("norange/a.bin", 5000);
    }
    static void TearDownTestSuite()
    {
        delete s_nginx;
        s_nginx = nullptr;
    }
    // The extra CA file is a static setting that outlasts the transfer and the test. Left in
    // place, it would affect later tests.
    void TearDown() override { HttpSettings::SetExtraCaFile(""); }

    static NginxServer* s_nginx;
};

NginxServer* HttpTransferTest::s_nginx = nullptr;

} // namespace

TEST_F(HttpTransferTest, GetReadsTheWholeBodyWithItsHeadersAndAddress)
{
    HttpTransfer transfer(Get(s_nginx->Url("/files/a.bin")));
    // Waiting here makes the status and headers available before any of the body is read.
    transfer.WaitForHeaders();
    EXPECT_EQ(transfer.Status(), 200);
    EXPECT_EQ(transfer.ContentLength(), 200000);
    EXPECT_EQ(transfer.RemoteAddress(), "127.0.0.1");
    // The name is found whatever its case; nginx sends it as Last-Modified.
    EXPECT_EQ(transfer.Header("last-modified").value_or(""), "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(ReadAll(transfer), NginxServer::Pattern(0, 200000));
    // Reading on after the end gives 0 again.
    EXPECT_EQ(transfer.Read(nullptr, 0), 0u);
}

TEST_F(HttpTransferTest, HeadGivesTheHeadersWithoutTheBody)
{
    // The server is shared by the suite. Taking the log now clears out earlier requests, so the
    // last check can expect exactly one entry.
    s_nginx->TakeRequests();
    HttpRequest request = Get(s_nginx->Url("/files/a.bin"));
    request.method = HttpMethod::Head;
    HttpTransfer transfer(std::move(request));
    transfer.WaitForHeaders();
    EXPECT_EQ(transfer.Status(), 200);
    // The length is that of the body a GET would bring. The empty body that follows must not be
    // reported as too short.
    EXPECT_EQ(transfer.ContentLength(), 200000);
    EXPECT_EQ(transfer.Header("last-modified").value_or(""), "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(ReadAll(transfer), "");
    EXPECT_EQ(s_nginx->TakeRequests(1), std::vector<std::string>{"/files/a.bin 200 - HEAD"});
}

TEST_F(HttpTransferTest, OpenEndedRangeIsHonouredOrIgnoredByTheServer)
{
    struct Case
    {
        const char* path;
        int status;
        std::size_t from;
        std::size_t size;
    };
    // With a 206 the body starts at byte 1000 and holds the remaining 199000 bytes of the file.
    // With a 200 the range was ignored and the body starts at byte 0, so a caller that resumes a
    // download has to look at the status before appending.
    for (const Case& c : {Case{"/files/a.bin", 206, 1000, 200000}, Case{"/norange/a.bin", 200, 0, 5000}})
    {
        HttpRequest request = Get(s_nginx->Url(c.path));
        request.rangeStart = 1000;
        HttpTransfer transfer(std::move(request));
        transfer.WaitForHeaders();
        EXPECT_EQ(transfer.Status(), c.status) << c.path;
        EXPECT_EQ(ReadAll(transfer), NginxServer::Pattern(c.from, c.size)) << c.path;
    }
}

TEST_F(HttpTransferTest, RedirectsAreFollowedOnlyWithinHttpAndHttps)
{
    HttpTransfer transfer(Get(s_nginx->Url("/redirect/files/a.bin")));
    transfer.WaitForHeaders();
    EXPECT_EQ(transfer.Status(), 200);
    // After a redirect EffectiveUrl names the final address, not the one asked for.
    EXPECT_EQ(transfer.EffectiveUrl(), s_nginx->Url("/files/a.bin"));
    // The URL asked for is valid and the server's answer is what cannot be followed, so the kind
    // is BadReply and not InvalidUrl.
    EXPECT_EQ(KindOf(Get(s_nginx->Url("/redirect-ftp"))), HttpErrorKind::BadReply);
}

TEST_F(HttpTransferTest, OnlyAbsoluteHttpUrlsAndSingleLineHeadersAreAccepted)
{
    for (const char* url : {"ftp://127.0.0.1/a", "file:///etc/passwd", "not a url", "http://", "",
                            "http://127.0.0.1/a\r\nX: y", "gopher://127.0.0.1/"})
    {
        try
        {
            // Construction alone has to throw; no call to read or wait is needed.
            HttpTransfer transfer(Get(url));
            ADD_FAILURE() << url;
        }
        catch (const HttpError& error)
        {
            EXPECT_EQ(error.Kind(), HttpErrorKind::InvalidUrl) << url;
        }
    }
    // A line break in the value would add a header, a colon in the name would move where the value
    // begins, and an empty name gives no header at all. These end in std::invalid_argument and not
    // in an HttpError.
    for (const auto& header :
         {std::pair<std::string, std::string>{"X-A", "b\r\nX-Injected: 1"},
          std::pair<std::string, std::string>{"X-A: b", "c"}, std::pair<std::string, std::string>{"", "c"}})
    {
        HttpRequest request = Get(s_nginx->Url("/files/a.bin"));
        request.headers.push_back(header);
        EXPECT_THROW(HttpTransfer{std::move(request)}, std::invalid_argument) << header.first;
    }
}

TEST_F(HttpTransferTest, FailuresAreSortedIntoTheirKinds)
{
    HttpFaultServer faults;
    struct Case
    {
        std::string url;
        int headerTimeoutMs;
        int stallTimeoutMs;
        HttpErrorKind kind;
    };
    // The free port has no listener, so connecting fails. The short reply promises 5000 bytes and
    // delivers 2500, which is told apart from a connection that is reset. In the two time-out rows
    // the server waits 3000 ms and only the limit under test is 300; the other stays at 5000, too
    // long to be the one that fires.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(NginxServer::FreePort()) + "/", 5000, 5000,
         HttpErrorKind::Connect},
        {faults.Url("/reset/100000/5000"), 5000, 5000, HttpErrorKind::Receive},
        {faults.Url("/short/5000/2500"), 5000, 5000, HttpErrorKind::ShortBody},
        {faults.Url("/garbage"), 5000, 5000, HttpErrorKind::BadReply},
        {faults.Url("/delay/3000/10"), 300, 5000, HttpErrorKind::Timeout},
        {faults.Url("/stall/5000/100/3000"), 5000, 300, HttpErrorKind::Timeout},
    };
    for (const Case& c : cases)
    {
        HttpRequest request = Get(c.url);
        request.headerTimeoutMs = c.headerTimeoutMs;
        request.stallTimeoutMs = c.stallTimeoutMs;
        EXPECT_EQ(KindOf(std::move(request)), c.kind) << c.url;
    }
}

TEST_F(HttpTransferTest, BodyWithoutLengthEndsAtTheClose)
{
    HttpFaultServer faults;
    HttpTransfer transfer(Get(faults.Url("/nolength/70000")));
    transfer.WaitForHeaders();
    // -1 stands for an unknown length. With no length promised, the close of the connection is the
    // normal end of the body and not a ShortBody error.
    EXPECT_EQ(transfer.ContentLength(), -1);
    EXPECT_EQ(ReadAll(transfer), NginxServer::Pattern(0, 70000));
}

TEST_F(HttpTransferTest, CancelEndsAStalledBody)
{
    HttpFaultServer faults;
    HttpTransfer transfer(Get(faults.Url("/stall/5000/100/20000")));
    // Once the headers are in, the cancel can only fall into the body.
    transfer.WaitForHeaders();
    std::thread canceler(
        [&]
        {
            // The cancel comes from another thread while ReadAll waits for the stalled body. It
            // comes well before the five-second stall limit, which would end the transfer as a
            // Timeout, so the kind shows which of the two ended it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            transfer.Cancel();
        });
    try
    {
        ReadAll(transfer);
        ADD_FAILURE() << "no error";
    }
    catch (const HttpError& error)
    {
        EXPECT_EQ(error.Kind(), HttpErrorKind::Canceled);
    }
    // The thread uses the transfer by reference, so it has to finish before the transfer is
    // destroyed.
    canceler.join();
}

TEST_F(HttpTransferTest, TlsIsVerifiedAndTheExtraCaFileIsTrusted)
{
    // The server's certificate comes from its own CA, so it is refused first. The order matters:
    // once the CA file is set below, the same URL is accepted.
    EXPECT_EQ(KindOf(Get(s_nginx->TlsUrl("/files/a.bin"))), HttpErrorKind::Certificate);
    HttpSettings::SetExtraCaFile(s_nginx->CaFile().string());
    HttpTransfer transfer(Get(s_nginx->TlsUrl("/files/a.bin")));
    EXPECT_EQ(ReadAll(transfer), NginxServer::Pattern(0, 200000));
    EXPECT_EQ(transfer.Status(), 200);
}

TEST_F(HttpTransferTest, EnvironmentProxyIsIgnored)
{
    // Nothing listens at this address, so a transfer that went through the proxy would fail and a
    // 200 proves a direct connection. libcurl reads these variables by default, and http_proxy
    // only in lower case. They have to be set before the transfer starts, and they apply to the
    // whole process until they are unset.
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(NginxServer::FreePort());
    ::setenv("http_proxy", deadProxy.c_str(), 1);
    ::setenv("HTTPS_PROXY", deadProxy.c_str(), 1);
    ::setenv("ALL_PROXY", deadProxy.c_str(), 1);
    HttpTransfer transfer(Get(s_nginx->Url("/files/a.bin")));
    transfer.WaitForHeaders();
    EXPECT_EQ(transfer.Status(), 200);
    ::unsetenv("http_proxy");
    ::unsetenv("HTTPS_PROXY");
    ::unsetenv("ALL_PROXY");
}

TEST_F(HttpTransferTest, PostSendsRawBodiesWithHeadersAndMultipartForms)
{
    HttpFaultServer faults;
    HttpRequest raw = Get(faults.Url("/echo"));
    raw.method = HttpMethod::Post;
    // The length is given because a string made from the literal alone would stop at the zero byte
    // and hold only "a".
    raw.body = std::string("a\0b", 3);
    raw.SetHeader("X-Post-Id", "1");
    // SetHeader replaces an earlier header whose name differs only in case. The first spelling
    // stays and the value becomes 2, so the header is sent once.
    raw.SetHeader("x-post-id", "2");
    HttpTransfer rawTransfer(std::move(raw));
    const std::string echoed = ReadAll(rawTransfer);
    EXPECT_EQ(echoed.substr(0, 11), "POST /echo ");
    EXPECT_NE(echoed.find("X-Post-Id: 2\r\n"), std::string::npos) << echoed;
    EXPECT_EQ(echoed.find("X-Post-Id: 1"), std::string::npos);
    // The last three bytes are compared with their length, so a body cut at the zero byte would be
    // noticed.
    EXPECT_EQ(echoed.substr(echoed.size() - 3), std::string("a\0b", 3));

    HttpRequest formRequest = Get(faults.Url("/echo"));
    formRequest.method = HttpMethod::Post;
    // The form is optional and has to be created before fields can be added.
    formRequest.form.emplace();
    formRequest.form->AddField("Name", "uploadfile");
    formRequest.form->AddBinaryData("post", std::string("\x01\x02", 2));
    HttpTransfer formTransfer(std::move(formRequest));
    const std::string form = ReadAll(formTransfer);
    // The boundary that follows is not compared, only that one is given.
    EXPECT_NE(form.find("Content-Type: multipart/form-data; boundary="), std::string::npos);
    EXPECT_NE(form.find("name=\"Name\"\r\n\r\nuploadfile\r\n"), std::string::npos) << form;
    // AddBinaryData got only a name and the bytes, so the file name and content type seen here are
    // its defaults. The two bytes arrive unencoded.
    EXPECT_NE(
        form.find("name=\"post\"; filename=\"file.dat\"\r\nContent-Type: application/octet-stream\r\n\r\n"
                  "\x01\x02\r\n"),
        std::string::npos)
        << form;
}

TEST_F(HttpTransferTest, PollKeepsTheWholeBodyAndReportsFailures)
{
    HttpTransfer transfer(Get(s_nginx->Url("/files/a.bin")));
    // The three loops below share this one deadline, so together they wait ten seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Poll does not block. It returns true once the transfer is over, whether it succeeded or
    // failed, so Error has to be looked at afterwards. The body is collected inside the transfer
    // and no Read is needed.
    while (!transfer.Poll() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(transfer.Error().has_value());
    EXPECT_EQ(transfer.Body(), NginxServer::Pattern(0, 200000));

    HttpTransfer missing(Get(s_nginx->Url("/files/missing.bin")));
    while (!missing.Poll() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A 404 is a complete reply, so there is no error at this level and the caller has to check
    // the status.
    EXPECT_FALSE(missing.Error().has_value());
    EXPECT_EQ(missing.Status(), 404);

    HttpTransfer dead(Get("http://127.0.0.1:" + std::to_string(NginxServer::FreePort()) + "/"));
    while (!dead.Poll() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A failed connection does not throw from Poll but is kept in Error. The ASSERT protects the
    // dereference in the next line.
    ASSERT_TRUE(dead.Error().has_value());
    EXPECT_EQ(dead.Error()->Kind(), HttpErrorKind::Connect);
}

TEST(HttpErrorKindOfCurlCode, NamesTheKindOfEachResult)
{
    // A certificate that fails its check is kept apart from other failures of the TLS handshake,
    // and an unreachable proxy name apart from an unreachable host name. Too many redirects count
    // as a bad reply. Running out of memory has no kind of its own and ends as Other.
    const std::pair<CURLcode, HttpErrorKind> cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, HttpErrorKind::Resolve},
        {CURLE_COULDNT_RESOLVE_PROXY, HttpErrorKind::Proxy},
        {CURLE_COULDNT_CONNECT, HttpErrorKind::Connect},
        {CURLE_SEND_ERROR, HttpErrorKind::Send},
        {CURLE_RECV_ERROR, HttpErrorKind::Receive},
        {CURLE_PEER_FAILED_VERIFICATION, HttpErrorKind::Certificate},
        {CURLE_SSL_CONNECT_ERROR, HttpErrorKind::Tls},
        {CURLE_OPERATION_TIMEDOUT, HttpErrorKind::Timeout},
        {CURLE_TOO_MANY_REDIRECTS, HttpErrorKind::BadReply},
        {CURLE_OUT_OF_MEMORY, HttpErrorKind::Other},
    };
    for (const auto& [code, kind] : cases)
    {
        EXPECT_EQ(HttpErrorKindOfCurlCode(code), kind) << code;
    }
}
