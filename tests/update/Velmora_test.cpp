// The telemetry wrapper: texts as the reporter receives them, the URL split,
// the download report (duration, sizes held at the 32-bit bounds, the time
// stamps of a zero-length download, the probes), the one update id of the
// process and the hosts a probe refuses.
#include "update/Patcher.h"
#include "update/Velmora.h"

#include "platform/services/ServiceRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using VM::Velmora;
using VM::VelmoraLog;

// Turns the recorded "Velmora" calls into one text each, so that a test can compare the whole
// traffic, order included, in one list. A call VmLogPing with the arguments h, 5 and 3000 becomes
// "VmLogPing(h, 5, 3000)".
std::vector<std::string> Calls()
{
    std::vector<std::string> lines;
    for (const ServiceCall& call : ServiceRecorder::Calls("Velmora"))
    {
        std::string line = call.name + "(";
        // The separator precedes every argument but the first, so an empty argument still leaves
        // its comma behind. This is why the null texts below show up as runs like "(, , , 1".
        for (std::size_t i = 0; i < call.args.size(); ++i)
            line += (i > 0 ? ", " : "") + call.args[i];
        lines.push_back(line + ")");
    }
    return lines;
}

class VelmoraTest : public ::testing::Test
{
protected:
    // The recorder's calls outlive a single test, so without the clearing a test would also see
    // the calls of the tests run before it.
    void SetUp() override { ServiceRecorder::Clear(); }
};

TEST_F(VelmoraTest, NullTextsReachTheReporterAsEmptyTexts)
{
    // A null text gives a buffer of one byte, the terminator, and not an empty buffer.
    EXPECT_EQ(Velmora::ToZeroEndUTF8Bytes(nullptr), std::vector<char>{'\0'});
    Velmora::LogStepLogReport(VelmoraLog::STEP_OBB_IS_READY, "ready", nullptr);
    Velmora::LogGameUpdate(nullptr, nullptr, nullptr, 1, 2, 3, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr);
    EXPECT_TRUE(Velmora::LogDeviceActive(VelmoraLog::STEP_DEVICE_ACTIVE, nullptr, nullptr));
    EXPECT_THAT(Calls(), ElementsAre("VmLogStepLogReport(30101, ready, )",
                                     "VmLogGameUpdate(, , , 1, 2, 3, 0, , , , , , )"))
        << "the device activation sends nothing";
}

struct UrlCase
{
    // The address to split, followed by the two parts expected from it.
    const char* url;
    const char* host;
    const char* file;
};

class UrlSplitTest : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(UrlSplitTest, SplitsHostAndFileName)
{
    // Both outputs start with a leftover text, so a split that finds nothing must still overwrite
    // them. "no colon/at/all" passes only if both end up empty.
    std::string host = "old";
    std::string file = "old";
    VelmoraLog::ParseHostAndFileName(GetParam().url, host, file);
    EXPECT_EQ(host, GetParam().host);
    EXPECT_EQ(file, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UrlSplitTest,
    ::testing::Values(UrlCase{"http://cdn.example/res/pack.png", "cdn.example", "pack.png"},
                      UrlCase{"http://cdn.example", "cdn.example", ""},
                      UrlCase{"http://cdn.example/res/", "cdn.example", ""},
                      UrlCase{"http://h:8080/a", "h:8080", "a"}, UrlCase{"no colon/at/all", "", ""},
                      UrlCase{"http://", "", ""}, UrlCase{"::::", ":::", ""}, UrlCase{"a:b", "b", ""},
                      UrlCase{"x:///h/f", "h", "f"}));

// The update id is made once per process, by whichever test asks first; it
// is made here before the record, so the calls are the same in any order.
TEST_F(VelmoraTest, ADownloadIsReportedThenProbed)
{
    const std::string id = VelmoraLog::AllocUpdateId();
    ServiceRecorder::Clear();
    const VelmoraLog::DateTime begin = std::chrono::system_clock::now();
    // The end lies 1500 ms after the begin, which is the duration in the record. Success is sent
    // as 0, and the two texts after the server address stay empty along with the last one.
    VelmoraLog::LogGameUpdate("http://cdn.example/res/pack.png", 6000000000LL, 2500, begin,
                              begin + std::chrono::milliseconds(1500), true, "10.0.0.1", "");
    EXPECT_THAT(Calls(),
                ElementsAre("VmLogGameUpdate(" + id +
                                ", http://cdn.example/res/pack.png, pack.png, 2147483647, 1500, 2500, 0, --, "
                                "10.0.0.1, , , , )",
                            "VmLogPing(cdn.example, 5, 3000)", "VmLogTracert(cdn.example, 3000)"))
        << "the record (a size past 32 bits held at the bound) and two probes";
}

TEST_F(VelmoraTest, AFailedZeroLengthDownloadCarriesItsTimeStamps)
{
    // The 123 ms past the full second make the fraction of the formatted stamp checkable. The date
    // and the hour are matched by their shape only.
    const VelmoraLog::DateTime at =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123LL));
    // If the id were first made inside the report, the request for the device id would be recorded
    // too, and calls[0] would no longer be the update record.
    VelmoraLog::AllocUpdateId();
    ServiceRecorder::Clear();
    // The end lies 3 ms before the begin. The duration argument is raised to 1, while the time
    // stamp text keeps the true difference of -3.
    VelmoraLog::LogGameUpdate("http://h/f", -5, -7000000000LL, at, at - std::chrono::milliseconds(3), false,
                              "", "404");
    const std::vector<ServiceCall> calls = ServiceRecorder::Calls("Velmora");
    ASSERT_EQ(calls.size(), 3u);
    const std::vector<std::string>& args = calls[0].args;
    EXPECT_EQ(args.at(3), "0") << "a negative file size is 0";
    EXPECT_EQ(args.at(4), "1") << "a duration below 1 ms is 1";
    EXPECT_EQ(args.at(5), "-2147483648");
    EXPECT_EQ(args.at(6), "1") << "failure";
    EXPECT_EQ(args.at(7), "--") << "no server version";
    EXPECT_EQ(args.at(9), "404");
    const std::string stamp = VelmoraLog::FormatDateTime(at);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.123)"))) << stamp;
    // The last argument joins begin, end and their signed difference in milliseconds. The
    // successful download above leaves it empty.
    EXPECT_EQ(args.at(12),
              stamp + ", " + VelmoraLog::FormatDateTime(at - std::chrono::milliseconds(3)) + ", -3");
    EXPECT_EQ(calls[1].name, "VmLogPing");
    EXPECT_EQ(calls[1].args.at(1), "30");
}

TEST_F(VelmoraTest, OneUpdateIdForTheProcessEvenWhenAskedAtOnce)
{
    // The vector has its full size before the first thread starts and is not resized later. Each
    // thread can therefore hold a reference to its own element and write it without a lock.
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (std::string& id : ids)
        threads.emplace_back([&id] { id = VelmoraLog::AllocUpdateId(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& id : ids)
        EXPECT_EQ(id, ids.front());
    // The id is the device id followed by one to three digits and then exactly five more, so six
    // to nine digits in all.
    EXPECT_TRUE(std::regex_match(ids.front(), std::regex(R"(standin-device\d{1,3}\d{5})"))) << ids.front();
    // No call at all is also right here: an earlier test of the same process may already have made
    // the id.
    const std::vector<ServiceCall> calls = ServiceRecorder::Calls("Velmora");
    EXPECT_LE(calls.size(), 1u) << "the device id is asked for once";
}

TEST_F(VelmoraTest, AProbeTakesOnlyAHostName)
{
    // A port, an address in brackets and a hyphen inside the name are accepted. In the next list
    // the hyphen is refused because it comes first.
    for (const char* host : {"cdn.example", "127.0.0.1", "[::1]", "h-1:8080"})
        EXPECT_TRUE(Velmora::IsProbeHost(host)) << host;
    for (const char* host : {"", "-c1", "h;reboot", "h $(x)", "a b", "h\n", "h/x", "`id`"})
        EXPECT_FALSE(Velmora::IsProbeHost(host)) << host;
    // A DNS name written as text has at most 253 characters, and this one is a single character
    // longer.
    EXPECT_FALSE(Velmora::IsProbeHost(std::string(254, 'a')));

    // A refused host gives -1 and an accepted one 0. The record is checked for emptiness before
    // the accepted call, which would otherwise hide whether a refused one got through.
    EXPECT_EQ(Velmora::LogPing("h;reboot", 5, 3000), -1);
    EXPECT_EQ(Velmora::LogTracert("", 3000), -1);
    EXPECT_EQ(Velmora::LogTcpPing("-x", 80, 3000), -1);
    EXPECT_TRUE(Calls().empty()) << "refused hosts never reach the reporter";
    EXPECT_EQ(Velmora::LogPing("h", 5, 3000), 0);
    EXPECT_THAT(Calls(), ElementsAre("VmLogPing(h, 5, 3000)"));
}

TEST_F(VelmoraTest, TheDeclaredEntriesPassTheirValues)
{
    // The record shows the numbers behind the enumerators: Android is 3, Warn is 2 and Error is 3.
    Velmora::SetPlatform(Velmora::Platform::Android);
    Velmora::SetLogLevel(Velmora::LogLevel::Warn);
    Velmora::SetTimeZone("UTC");
    std::int32_t progress = 0;
    // The progress comes back through the reference. Only the id 7 is recorded, so the output
    // value needs its own check.
    Velmora::GetProgress(7, progress);
    EXPECT_EQ(progress, 100);
    Velmora::Log("m", Velmora::LogLevel::Error);
    EXPECT_EQ(Velmora::GetDeviceId(), "standin-device");
    EXPECT_THAT(Calls(), ElementsAre("VmSetPlatform(3)", "VmSetLogLevel(2)", "VmSetTimeZone(UTC)",
                                     "VmGetProgress(7)", "VmLog(m, 3)", "VmGetDeviceId()"));
}

} // namespace
