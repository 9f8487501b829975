// The stdio-like entries: reads, seeks and single bytes with a position per
// handle, writing, refused modes and positions, and the limit of open handles.
#include "platform/native/NativeFile.h"
#include "platform/native/NativeFileExports.h"

#include "tests/support/PackTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Two handles on one ten-byte file show that a position belongs to the handle: reading four bytes
// through a leaves b at its first byte. All later seeks run on a alone.
TEST(NativeFileExports, HandlesReadSeekAndTellWithTheirOwnPositions)
{
    PackTree tree;
    tree.Write("f.bin", "0123456789");
    void* a = exp_af_fopen(tree.Path("f.bin").c_str(), "rb");
    void* b = exp_af_fopen(tree.Path("f.bin").c_str(), "rb");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    char buffer[16] = {};
    EXPECT_EQ(exp_af_fread(buffer, 4, a), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(exp_af_ftell(a), 4);
    EXPECT_EQ(exp_af_read_byte(b), '0') << "each handle has its own position";

    struct Case
    {
        std::int64_t offset;
        std::int32_t origin;
        std::int32_t result;
        std::int64_t position;
    } const seeks[] = {
        {2, 0, 0, 2},    {3, 1, 0, 5},     {-4, 2, 0, 6},  {0, 2, 0, 10},    {5, 2, 0, 15},
        {-1, 0, -1, 15}, {-16, 1, -1, 15}, {0, 3, -1, 15}, {-11, 2, -1, 15},
    };
    // The cases run in order on one handle, so each relative seek starts where the previous case
    // ended. From 2, moving 3 with origin 1 gives 5; -4 with origin 2 counts from the end, 10 - 4
    // = 6. Seeking past the end to 15 is allowed. The refused seeks, such as -16 from 15 or -11
    // from the end, would land at -1, and they leave the position at 15.
    for (const Case& c : seeks)
    {
        EXPECT_EQ(exp_af_fseek(a, c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
        EXPECT_EQ(exp_af_ftell(a), c.position) << c.offset << " from " << c.origin;
    }
    // At position 15 of a 10-byte file a block read gives 0, while a single byte read gives -1,
    // since 0 would be a valid byte value.
    EXPECT_EQ(exp_af_fread(buffer, 4, a), 0) << "past the end";
    EXPECT_EQ(exp_af_read_byte(a), -1);
    ASSERT_EQ(exp_af_fseek(a, 7, 0), 0);
    EXPECT_EQ(exp_af_fread(buffer, 16, a), 3) << "a short read at the end";
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(exp_af_read_byte(a), -1);
    exp_af_fclose(a);
    exp_af_fclose(b);
    exp_af_fclose(nullptr);
}

TEST(NativeFileExports, WritesAndRefusals)
{
    PackTree tree;
    void* out = exp_af_fopen(tree.Path("out.bin").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(exp_af_fwrite("abcdef", 6, out), 6);
    // Asking for zero bytes rules out length as the cause, so the -1 comes from the handle's mode.
    EXPECT_EQ(exp_af_fread(nullptr, 0, out), -1) << "a write handle does not read";
    exp_af_fclose(out);
    EXPECT_EQ(PackTree::ReadReal(tree.Path("out.bin")), "abcdef");

    EXPECT_EQ(exp_af_fopen(tree.Path("missing.bin").c_str(), "rb"), nullptr);
    EXPECT_EQ(exp_af_fopen(tree.Root().c_str(), "rb"), nullptr) << "a folder is no file";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exp_af_fopen(tree.Path("out.bin").c_str(), "r+"), nullptr);
    EXPECT_EQ(exp_af_fopen(nullptr, "rb"), nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // One line for the mode "r+" and one for the null path. The missing file and the folder were
    // tried before the capture began, so they are not part of this count.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_EQ(exp_af_fread(nullptr, 1, nullptr), -1);
    EXPECT_EQ(exp_af_ftell(nullptr), -1);
}

TEST(NativeFileExports, LimitOfOpenHandles)
{
    PackTree tree;
    tree.Write("f.bin", "x");
    // The open count is shared by the whole process, so the limit is set relative to it instead of
    // assuming that no handle is open.
    const int before = NativeFile::OpenCount();
    ASSERT_EQ(exp_af_SetMaxStdio(before + 2), before + 2);
    std::vector<void*> handles;
    for (int i = 0; i < 3; ++i)
        handles.push_back(exp_af_fopen(tree.Path("f.bin").c_str(), "rb"));
    EXPECT_NE(handles[0], nullptr);
    EXPECT_NE(handles[1], nullptr);
    EXPECT_EQ(handles[2], nullptr) << "the limit is reached";
    EXPECT_EQ(NativeFile::OpenCount(), before + 2);
    exp_af_fclose(handles[0]);
    void* again = exp_af_fopen(tree.Path("f.bin").c_str(), "rb");
    EXPECT_NE(again, nullptr) << "a closed handle frees its place";
    exp_af_fclose(again);
    exp_af_fclose(handles[1]);
    EXPECT_EQ(NativeFile::OpenCount(), before);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exp_af_SetMaxStdio(0), -1);
    EXPECT_EQ(exp_af_SetMaxStdio(NativeFile::MaxOpenLimit + 1), -1);
    ::testing::internal::GetCapturedStderr();
    // A valid limit is set again at the end, because before + 2 would otherwise stay in force for
    // tests that run later in the same process.
    EXPECT_EQ(exp_af_SetMaxStdio(2048), 2048);
}

} // namespace
