// The record of the platform services' calls: a full record drops its oldest
// calls first and keeps the rest in order, so it stays bounded however long
// the process runs.
#include "platform/services/ServiceRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class ServiceRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override { ServiceRecorder::Clear(); }
    void TearDown() override { ServiceRecorder::Clear(); }
};

TEST_F(ServiceRecorderTest, AFullRecordDropsItsOldestCalls)
{
    constexpr std::size_t kExtra = 5;
    for (std::size_t i = 0; i < ServiceRecorder::kCapacity + kExtra; ++i)
        ServiceRecorder::Record("S", std::to_string(i));

    const std::vector<ServiceCall> calls = ServiceRecorder::Calls();
    ASSERT_EQ(calls.size(), ServiceRecorder::kCapacity);
    for (std::size_t i = 0; i < calls.size(); ++i)
        ASSERT_EQ(calls[i].name, std::to_string(i + kExtra)) << "call " << i;
    ServiceRecorder::Record("S", "after");
    EXPECT_EQ(ServiceRecorder::Calls().size(), ServiceRecorder::kCapacity);
    EXPECT_EQ(ServiceRecorder::Calls().back().name, "after");
}

} // namespace
