// The engine's web requests, advanced by the frame driver: GET with and
// without a response buffer, error statuses, raw and form POSTs, the texture
// request of a local file, refused URLs and headers, and Dispose.
#include "platform/engine/Engine.h"
#include "platform/engine/WebRequest.h"
#include "support/HttpFaultServer.h"
#include "support/NginxServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Ostrel;

namespace
{

// One nginx serves the whole suite, while the engine, a single shared instance, is reset before
// each test. The tests start requests and then run frames themselves, as no main loop does it for
// them.
class WebRequestTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_nginx = new NginxServer("webrequest");
        s_nginx->WriteFile("a.bin", 3000);
    }
    static void TearDownTestSuite()
    {
        delete s_nginx;
        s_nginx = nullptr;
    }
    void SetUp() override { Engine::Instance().Reset(); }

    // Runs frames until the operation is done (at most ten seconds); the count.
    static int FramesUntilDone(const AsyncOperation& operation)
    {
        // An operation that is already done gives 0. At the deadline the loop just returns, so the
        // caller has to check the outcome itself.
        int frames = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!operation.IsDone() && std::chrono::steady_clock::now() < deadline)
        {
            Engine::Instance().RunFrame();
            ++frames;
            // The pause gives the server time to answer, so the loop does not spin through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }

    static NginxServer* s_nginx;
};

NginxServer* WebRequestTest::s_nginx = nullptr;

} // namespace

TEST_F(WebRequestTest, GetAdvancesWithTheFramesAndKeepsTheBodyOnlyWithABuffer)
{
    for (const bool buffer : {true, false})
    {
        auto request = WebRequest::Create(s_nginx->Url("/a.bin"));
        request->SetResponseBuffer(buffer);
        auto operation = request->Send();
        // Send returns before the reply is in, even on loopback; the operation is finished by the
        // frames that follow.
        EXPECT_FALSE(operation->IsDone());
        EXPECT_GT(FramesUntilDone(*operation), 0);
        EXPECT_EQ(request->Error(), "");
        EXPECT_EQ(request->ResponseCode(), 200);
        // Without a buffer the request still succeeds with status 200, but its body is not kept.
        EXPECT_EQ(request->ResponseBytes().size(), buffer ? 3000u : 0u);
    }
    // WebObject needs neither Send nor SetResponseBuffer: Get starts the request and the body is
    // kept.
    auto object = WebObject::Get(s_nginx->Url("/a.bin"));
    FramesUntilDone(*object->Operation());
    EXPECT_EQ(object->Bytes().size(), 3000u);
}

TEST_F(WebRequestTest, ErrorStatusesAndFailuresAreErrors)
{
    // At this level a 404 counts as an error, though the status stays readable. HttpTransfer
    // reports the same reply without an error.
    auto missing = WebRequest::Create(s_nginx->Url("/missing.bin"));
    FramesUntilDone(*missing->Send());
    EXPECT_EQ(missing->ResponseCode(), 404);
    EXPECT_EQ(missing->Error(), "HTTP error 404");

    auto dead = WebObject::Get("http://127.0.0.1:" + std::to_string(NginxServer::FreePort()) + "/");
    FramesUntilDone(*dead->Operation());
    EXPECT_NE(dead->Error(), "");

    for (const char* url : {"ftp://127.0.0.1/", "not a url"})
    {
        // A bad URL is refused when the request is created, before anything is sent.
        EXPECT_THROW(WebRequest::Create(url), std::invalid_argument) << url;
    }
    auto request = WebRequest::Create(s_nginx->Url("/a.bin"));
    // The line break in the value would otherwise start a second header.
    EXPECT_THROW(request->SetRequestHeader("X-A", "b\r\nX-B: c"), std::invalid_argument);
}

TEST_F(WebRequestTest, PostsCarryTheirBodyHeadersAndFormFields)
{
    HttpFaultServer faults;
    auto raw = WebRequest::Create(faults.Url("/echo"), Http::HttpMethod::Post);
    raw->SetUploadData("payload");
    raw->SetRequestHeader("X-Id", "7");
    raw->SetResponseBuffer(true);
    FramesUntilDone(*raw->Send());
    EXPECT_EQ(raw->Error(), "");
    // The server sends the request back as the body of its reply, so the headers and the payload
    // can be searched for there.
    EXPECT_NE(raw->ResponseBytes().find("X-Id: 7\r\n"), std::string::npos);
    EXPECT_TRUE(raw->ResponseBytes().ends_with("\r\n\r\npayload"));

    WebForm form;
    form.AddField("Name", "uploadfile");
    form.AddBinaryData("post", "bytes");
    auto object = WebObject::Post(faults.Url("/echo"), form);
    FramesUntilDone(*object->Operation());
    // Within a form part an empty line separates the part's headers from its value.
    EXPECT_NE(object->Text().find("name=\"Name\"\r\n\r\nuploadfile\r\n"), std::string::npos);
    EXPECT_NE(object->Text().find("\r\n\r\nbytes\r\n"), std::string::npos);
}

TEST_F(WebRequestTest, TextureRequestReadsALocalFile)
{
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "kt_web_texture.png";
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the request reads them. They are no real picture: the request hands back the file's bytes as
    // they are.
    std::ofstream(file, std::ios::binary) << "PNGDATA";
    auto request = WebRequest::GetTexture("file://" + file.string());
    // A local file is read within Send, so no frame has to run.
    EXPECT_TRUE(request->Send()->IsDone());
    EXPECT_EQ(request->ResponseBytes(), "PNGDATA");
    std::filesystem::remove(file);
    auto missing = WebRequest::GetTexture("file://" + file.string());
    missing->Send();
    EXPECT_NE(missing->Error(), "");
    EXPECT_THROW(WebRequest::GetTexture("http://127.0.0.1/a.png"), std::invalid_argument);
}

TEST_F(WebRequestTest, DisposeEndsARunningRequest)
{
    HttpFaultServer faults;
    auto request = WebRequest::Create(faults.Url("/delay/5000/10"));
    auto operation = request->Send();
    Engine::Instance().RunFrame();
    // Dispose marks the operation as done, so a loop waiting on IsDone ends, and it sets an error,
    // so the cut-off request cannot pass for a success.
    request->Dispose();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(request->Error(), "");
}
