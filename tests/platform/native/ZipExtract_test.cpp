// Zip extraction: archives written by the tests' libarchive writer
// extracted and read back (stored and deflated, folders, links inside the
// target), archives with names or links that leave the target refused
// before anything is written, the entry and size bounds (a zip bomb) with no
// partial file left, and damaged or missing archives.
#include "platform/native/ZipExtractExports.h"
#include "support/ReadWholeFile.h"
#include "tests/support/PackTree.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Every path below root, relative, sorted.
std::vector<std::string> Listing(const fs::path& root)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms don't throw: a missing root gives the end iterator at once, so a target
    // that was never created lists as empty. Links to folders are listed but not entered.
    for (fs::recursive_directory_iterator it(root, error), end; it != end; it.increment(error))
        names.push_back(it->path().lexically_relative(root).string());
    // Directory iteration has no fixed order, so the tests can compare whole lists only after
    // sorting.
    std::sort(names.begin(), names.end());
    return names;
}

class ZipExtract : public ::testing::Test
{
protected:
    // Each call writes to the same in.zip, so a path returned earlier then names the newer
    // archive.
    std::string Zip(const std::vector<ZipEntry>& entries, bool deflated = true)
    {
        const std::string zip = m_tree.Path("in.zip");
        WriteZip(zip, entries, deflated);
        return zip;
    }

    // m_tree has to stay declared before m_target, whose initializer calls m_tree.Root(). The
    // extra "out" level gives a name that climbs one folder a place inside the test's own tree,
    // where Listing can see it.
    PackTree m_tree;
    fs::path m_target = m_tree.Root() / "out" / "target";
};

TEST_F(ZipExtract, RoundTripsFilesFoldersAndInnerLinks)
{
    const std::string large(300000, 'q');
    for (const bool deflated : {true, false})
    {
        SCOPED_TRACE(deflated ? "deflated" : "stored");
        // Without this the stored pass could succeed on files left by the deflated pass.
        fs::remove_all(m_target);
        // A name ending in a slash is a folder, and a third field makes the entry a link. No entry
        // names "sub" or "sub/deeper", so extraction has to create those parents itself. The link
        // text counts from the link's own folder: in "sub", "deeper/b.bin" means sub/deeper/b.bin.
        const std::string zip = Zip({{"a.txt", "alpha"},
                                     {"empty/", ""},
                                     {"sub/deeper/b.bin", large},
                                     {"sub/zero.txt", ""},
                                     {"sub/link", "", "deeper/b.bin"}},
                                    deflated);
        ASSERT_EQ(exp_extractZipFile(zip.c_str(), m_target.c_str()), 1);
        EXPECT_EQ(ReadWholeFile(m_target / "a.txt"), "alpha");
        EXPECT_EQ(ReadWholeFile(m_target / "sub/deeper/b.bin"), large);
        EXPECT_TRUE(fs::is_directory(m_target / "empty"));
        EXPECT_TRUE(fs::is_regular_file(m_target / "sub/zero.txt"));
        EXPECT_EQ(fs::read_symlink(m_target / "sub/link"), "deeper/b.bin");
        // The list is exact, so a leftover temporary file would fail here too.
        EXPECT_EQ(Listing(m_target),
                  (std::vector<std::string>{"a.txt", "empty", "sub", "sub/deeper", "sub/deeper/b.bin",
                                            "sub/link", "sub/zero.txt"}));
    }
}

TEST_F(ZipExtract, ReplacesAnExistingFileWithoutFollowingALinkInItsPlace)
{
    fs::create_directories(m_target);
    // The unnamed stream closes at the end of this statement, so "keep" is on disk before the
    // extraction starts.
    std::ofstream(m_tree.Path("victim.txt")) << "keep";
    // The link leads out of the target. Opening a.txt for writing through it would overwrite
    // victim.txt, so the link itself has to be replaced.
    fs::create_symlink(m_tree.Path("victim.txt"), m_target / "a.txt");
    const std::string zip = Zip({{"a.txt", "new"}});
    ASSERT_EQ(exp_extractZipFile(zip.c_str(), m_target.c_str()), 1);
    EXPECT_FALSE(fs::is_symlink(m_target / "a.txt"));
    EXPECT_EQ(ReadWholeFile(m_target / "a.txt"), "new");
    EXPECT_EQ(ReadWholeFile(m_tree.Path("victim.txt")), "keep");
}

TEST_F(ZipExtract, RefusesArchivesThatReachOutsideTheTarget)
{
    struct Case
    {
        const char* what;
        ZipEntry entry;
    };
    // "a/../../up.txt" enters a, returns to the target and then leaves it, so checking only how a
    // name begins would miss it. The link cases all use the name "l", which the later entry
    // "l/after.txt" then passes through.
    const Case cases[] = {
        {"parent", {"../evil.txt", "outside"}},
        {"parent inside a name", {"a/../../up.txt", "up"}},
        {"backslash parent", {"a\\..\\..\\up.txt", "up"}},
        {"absolute", {"/tmp/abs.txt", "absolute"}},
        {"link to a parent", {"l", "", "../outside"}},
        {"link through a parent", {"l", "", "sub/../../outside"}},
        {"absolute link", {"l", "", "/etc"}},
        {"link to the folder itself", {"l", "", "."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_tree.Root() / "out");
        // A good entry first: a refused archive writes nothing at all.
        const std::string zip = Zip({{"first.txt", "first"}, c.entry, {"l/after.txt", "after"}});
        EXPECT_EQ(exp_extractZipFile(zip.c_str(), m_target.c_str()), 0);
        // The target folder itself may be created before the refusal, but it has to be empty:
        // "first.txt" must not appear.
        EXPECT_EQ(Listing(m_tree.Root() / "out"), std::vector<std::string>{"target"});
        // Listing from the root also catches a file that landed beside "out".
        EXPECT_EQ(Listing(m_tree.Root()), (std::vector<std::string>{"in.zip", "out", "out/target"}));
    }
}

TEST_F(ZipExtract, AZipBombStopsAtTheSizeBoundWithNoPartialFile)
{
    // 4 << 20 is 4194304 zero bytes, which deflate to an archive under 65536 bytes. The size of
    // the archive therefore says little about what it unpacks to, and the bound has to count
    // extracted bytes.
    const std::string zip = Zip({{"small.txt", "small"}, {"bomb.bin", std::string(4 << 20, '\0')}});
    ASSERT_LT(fs::file_size(zip), 64u << 10);
    // Two entries are well within 10, so only the size can stop this: the 5 bytes of small.txt fit
    // into 1048576, and bomb.bin goes past it.
    EXPECT_FALSE(ExtractZipArchive(zip, m_target.string(), {.maxEntries = 10, .maxTotalBytes = 1 << 20}));
    // The complete file stays; of the stopped one nothing, not even its
    // temporary.
    EXPECT_EQ(Listing(m_target), std::vector<std::string>{"small.txt"});

    // Both files need 4194309 bytes and 5 << 20 allows 5242880. This run also extracts over the
    // small.txt left by the first.
    EXPECT_TRUE(ExtractZipArchive(zip, m_target.string(), {.maxEntries = 10, .maxTotalBytes = 5 << 20}));
    EXPECT_EQ(fs::file_size(m_target / "bomb.bin"), 4u << 20);
}

TEST_F(ZipExtract, RefusesMoreEntriesThanTheBoundBeforeWriting)
{
    const std::string zip = Zip({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}});
    // The entry bound is inclusive: four entries fail with 3 and pass with 4. Unlike the size
    // bound, it leaves no earlier files behind.
    EXPECT_FALSE(ExtractZipArchive(zip, m_target.string(), {.maxEntries = 3, .maxTotalBytes = 1 << 20}));
    EXPECT_TRUE(Listing(m_target).empty());
    EXPECT_TRUE(ExtractZipArchive(zip, m_target.string(), {.maxEntries = 4, .maxTotalBytes = 1 << 20}));
}

TEST_F(ZipExtract, FailsForMissingDamagedAndUnwritableCases)
{
    EXPECT_EQ(exp_extractZipFile(m_tree.Path("missing.zip").c_str(), m_target.c_str()), 0);
    m_tree.Write("junk.zip", "this is not a zip archive at all, just text");
    EXPECT_EQ(exp_extractZipFile(m_tree.Path("junk.zip").c_str(), m_target.c_str()), 0);

    // A truncated archive.
    const std::string zip = Zip({{"a.bin", std::string(100000, 'x')}}, false);
    // The archive is stored, not deflated, so half of it ends inside the 100000 data bytes of
    // a.bin. The cut also removes the zip's central directory, which sits at the end.
    const std::string whole = ReadWholeFile(zip);
    m_tree.Write("cut.zip", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(exp_extractZipFile(m_tree.Path("cut.zip").c_str(), m_target.c_str()), 0);
    EXPECT_FALSE(fs::exists(m_target / "a.bin"));

    // A plain file where the target folder belongs.
    m_tree.Write("plain", "x");
    // From here on the intact archive is used again, so the failure comes from the target and not
    // from the zip.
    EXPECT_EQ(exp_extractZipFile(zip.c_str(), m_tree.Path("plain").c_str()), 0);
    // A folder where a file of the archive belongs.
    fs::create_directories(m_target / "a.bin");
    // The folder is not replaced by the file, and the listing shows that no temporary stays next
    // to it.
    EXPECT_EQ(exp_extractZipFile(zip.c_str(), m_target.c_str()), 0);
    EXPECT_EQ(Listing(m_target), std::vector<std::string>{"a.bin"});
    // A null path and an empty target are reported as 0, like the other failures.
    EXPECT_EQ(exp_extractZipFile(nullptr, m_target.c_str()), 0);
    EXPECT_EQ(exp_extractZipFile(zip.c_str(), ""), 0);
}

} // namespace
