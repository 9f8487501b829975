// The patcher's version list: what it accepts, what it refuses (with the
// line), paths that could leave the resource folder, and which files an
// update from a local version fetches.
#include "platform/native/PatchVersionList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The two digests differ in letter case on purpose: kMd5B is in capitals, so reading it back shows
// that a parsed MD5 is lowered.
const std::string kMd5A = "0123456789abcdef0123456789abcdef";
const std::string kMd5B = "FEDCBA9876543210FEDCBA9876543210";

TEST(PatchVersionListTest, ReadsVersionsAndFiles)
{
    // The text mixes \r\n and \n line ends and puts a comment before the header and a blank line
    // after it, and the list still has to parse.
    PatchVersionList list;
    std::string error;
    ASSERT_TRUE(list.Parse("# comment\r\nktpatch 1\r\n\r\nversion 2\nfile package/lua.png 10 " + kMd5A +
                               "\nversion 3\nfile package/lua.png 12 " + kMd5B +
                               "\nfile package/arts.png 0 " + kMd5A + "\n",
                           error))
        << error;
    ASSERT_EQ(list.Versions().size(), 2u);
    EXPECT_EQ(list.NewestVersion(), 3);
    EXPECT_EQ(list.Versions()[1].files[0].md5, "fedcba9876543210fedcba9876543210") << "kept in lower case";

    // Versions 2 and 3 hold three file lines, but lua.png is in both, so two entries come back:
    // its size is 12 from version 3, not 10 from version 2.
    const auto fromOne = list.FilesAfter(1);
    ASSERT_EQ(fromOne.size(), 2u);
    EXPECT_EQ(fromOne[0].file.path, "package/lua.png");
    EXPECT_EQ(fromOne[0].version, 3) << "the newest entry of a path wins";
    EXPECT_EQ(fromOne[0].file.size, 12);
    EXPECT_EQ(fromOne[1].file.path, "package/arts.png");
    // The given version is itself left out: after 2 only the two files of version 3 remain, and
    // after 3 nothing.
    EXPECT_EQ(list.FilesAfter(2).size(), 2u);
    EXPECT_TRUE(list.FilesAfter(3).empty());
}

TEST(PatchVersionListTest, RefusesBrokenLists)
{
    struct Case
    {
        std::string text;
        std::string error;
    };
    // Line numbers in the errors count from 1, and 0 stands for a text with no lines. 2147483648
    // is one more than a signed 32-bit integer holds.
    const Case cases[] = {
        {"", "line 0: the list does not begin"},
        {"ktpatch 2\n", "line 1: the list does not begin"},
        {"ktpatch 1\nfile a 1 " + kMd5A, "line 2: a file line before the first version line"},
        {"ktpatch 1\nversion 3\nversion 3\n", "line 3: versions must ascend"},
        {"ktpatch 1\nversion -1\n", "line 2: a version line"},
        {"ktpatch 1\nversion 2147483648\n", "line 2: a version line"},
        {"ktpatch 1\nversion 1 x\n", "line 2: a version line"},
        {"ktpatch 1\nversion 1\nfile a 1099511627777 " + kMd5A, "line 3: the size"},
        {"ktpatch 1\nversion 1\nfile a -1 " + kMd5A, "line 3: the size"},
        {"ktpatch 1\nversion 1\nfile a 1 0123", "line 3: the MD5"},
        {"ktpatch 1\nversion 1\nfile a 1 " + kMd5A + " extra", "line 3: text after the MD5"},
        {"ktpatch 1\nversion 1\nfile a 1 " + kMd5A + "\nfile a 2 " + kMd5A,
         "line 4: the path is listed twice"},
        {"ktpatch 1\nversion\t1\n", "line 2: tabs"},
        {"ktpatch 1\npatch 1\n", "line 2: unknown line"},
    };
    for (const Case& c : cases)
    {
        PatchVersionList list;
        std::string error;
        EXPECT_FALSE(list.Parse(c.text, error)) << c.text;
        // Only a part of the message is compared, so the wording after it can change without
        // breaking a case.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
        // A refused list keeps nothing, not even what was read before the bad line, such as the
        // first "version 3" of the ascending case.
        EXPECT_TRUE(list.Versions().empty());
    }
}

TEST(PatchVersionListTest, RefusesPathsThatCouldLeaveTheFolder)
{
    for (const char* path : {"../lua.png", "package/../../x", "/etc/passwd", "package//lua.png", "./lua.png",
                             "package\\lua.png", "c:/x", "package/", "a/./b", ".."})
    {
        EXPECT_FALSE(PatchVersionList::IsSafeRelativePath(path)) << path;
        PatchVersionList list;
        std::string error;
        // The size and MD5 on this line are valid, so the path is the only reason left to refuse
        // it.
        EXPECT_FALSE(list.Parse(std::string("ktpatch 1\nversion 1\nfile ") + path + " 1 " + kMd5A, error))
            << path;
        EXPECT_NE(error.find("refused path"), std::string::npos) << error;
    }
    // Dots inside a name are accepted: "c..d" passes, while a whole segment of "." or ".." does
    // not.
    for (const char* path : {"package/lua.png", "a", "a.b/c..d/e"})
        EXPECT_TRUE(PatchVersionList::IsSafeRelativePath(path)) << path;
    // Each character here is fine by itself, so it is the length of 1025 that gets the path
    // refused.
    EXPECT_FALSE(PatchVersionList::IsSafeRelativePath(std::string(1025, 'a')));
}

} // namespace
