// Streams over native file handles: the shared handle per path with a
// position per stream and its reference count, two threads reading
// interleaved windows of one pack, and the private handle stream.
#include "platform/native/NativeFile.h"
#include "platform/native/PackageFileExports.h"
#include "resources/AFileStream.h"
#include "resources/ANativeFileStream.h"
#include "resources/ASharedNativeFileStream.h"
#include "resources/NotImplementedException.h"

#include "tests/resources/StreamErrors.h"
#include "tests/support/PackTree.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{

// Makes a single Read and returns what it gave, so a text shorter than count, or an empty one,
// shows that the end was reached.
std::string ReadString(Stream& stream, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    bytes.resize(static_cast<std::size_t>(stream.Read(bytes)));
    return std::string(bytes.begin(), bytes.end());
}

TEST(ASharedNativeFileStream, StreamsOnOnePathShareOneHandleWithTheirOwnPositions)
{
    PackTree tree;
    tree.Write("f.bin", "0123456789");
    const std::string path = tree.Path("f.bin");
    // The count covers the whole process, so the checks compare with this starting value instead
    // of 0.
    const int handlesBefore = NativeFile::OpenCount();
    std::unique_ptr<ASharedNativeFileStream> a = ASharedNativeFileStream::Open(path);
    std::unique_ptr<ASharedNativeFileStream> b = ASharedNativeFileStream::Open(path);
    EXPECT_EQ(ASharedNativeFileStream::SharedFileRefCount(path), 2);
    EXPECT_EQ(NativeFile::OpenCount(), handlesBefore + 1) << "one handle for the path";
    EXPECT_EQ(a->Length(), 10);

    // The reads alternate on purpose: a goes to 3, b to 1, and a then continues from 3 to 5. A
    // position kept in the shared handle would give a the wrong bytes.
    EXPECT_EQ(ReadString(*a, 3), "012");
    EXPECT_EQ(b->ReadByte(), '0');
    EXPECT_EQ(ReadString(*a, 2), "34") << "b's read did not move a";
    EXPECT_EQ(a->Position(), 5);
    EXPECT_EQ(b->Position(), 1);
    EXPECT_EQ(a->Seek(-4, SeekOrigin::End), 6);
    // Asks for more than the 4 bytes left and gets just those.
    EXPECT_EQ(ReadString(*a, 100), "6789");
    EXPECT_EQ(b->Seek(2, SeekOrigin::Current), 3);
    EXPECT_EQ(ReadString(*b, 1), "3");

    a->Dispose();
    EXPECT_EQ(ASharedNativeFileStream::SharedFileRefCount(path), 1);
    EXPECT_EQ(ReadString(*b, 2), "45") << "the other stream stays readable";
    // The second call on a must not give up the reference that b still holds, or b would lose its
    // handle.
    a->Dispose();
    EXPECT_EQ(ASharedNativeFileStream::SharedFileRefCount(path), 1) << "disposing again releases nothing";
    // Destroying a stream releases its reference just as Dispose does.
    b.reset();
    EXPECT_EQ(ASharedNativeFileStream::SharedFileRefCount(path), 0) << "the last stream closes the handle";
    EXPECT_EQ(NativeFile::OpenCount(), handlesBefore);
}

TEST(ASharedNativeFileStream, RefusalsAndPositionsPastTheEnd)
{
    PackTree tree;
    tree.Write("f.bin", "0123456789");
    const std::string missing = tree.Path("missing.bin");
    const int handlesBefore = NativeFile::OpenCount();
    EXPECT_EQ(ErrorOf<IOException>([&] { ASharedNativeFileStream::Open(missing); }),
              "failed to call exp_af_fopen: " + missing);
    // A failed open must leave no entry with a count behind, or a later open of the path would
    // find a handle that does not exist.
    EXPECT_EQ(ASharedNativeFileStream::SharedFileRefCount(missing), 0) << "the table is unchanged";
    EXPECT_EQ(NativeFile::OpenCount(), handlesBefore);

    std::unique_ptr<ASharedNativeFileStream> stream = ASharedNativeFileStream::Open(tree.Path("f.bin"));
    stream->SetPosition(4);
    // Each seek aims at -1 from another origin: 0 - 1, 4 - 5 and 10 - 11. The first pair is
    // spelled out so that the type of the list can be deduced.
    for (const auto& seek :
         {std::pair{-1, SeekOrigin::Begin}, {-5, SeekOrigin::Current}, {-11, SeekOrigin::End}})
    {
        EXPECT_EQ(ErrorOf<ArgumentException>([&] { stream->Seek(seek.first, seek.second); }),
                  "negative stream pos");
        EXPECT_EQ(stream->Position(), 4);
    }
    EXPECT_EQ(ErrorOf<ArgumentException>([&] { stream->SetPosition(-1); }), "negative stream pos");
    // A value outside the three origins is refused as a bad argument. The read that follows still
    // gives the byte at 4, so no refused call moved the stream.
    EXPECT_EQ(ErrorOf<ArgumentException>([&] { stream->Seek(0, static_cast<SeekOrigin>(3)); }),
              "invalid origin (Parameter 'origin')");
    EXPECT_EQ(stream->ReadByte(), '4');
    // 10 + 3 = 13. Only reading shows the end there: no bytes, or -1 for a single one.
    EXPECT_EQ(stream->Seek(3, SeekOrigin::End), 13) << "past the end is allowed";
    EXPECT_EQ(ReadString(*stream, 4), "");
    EXPECT_EQ(stream->ReadByte(), -1);
    EXPECT_THROW(stream->Flush(), NotImplementedException);
    EXPECT_THROW(stream->SetLength(1), NotImplementedException);
    EXPECT_THROW(stream->Write(std::vector<std::uint8_t>{1}), NotImplementedException);
}

TEST(ASharedNativeFileStream, TwoThreadsReadInterleavedWindowsOfOnePack)
{
    PackTree tree;
    // A fixed seed gives the same contents in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<PackTree::Entry> entries;
    for (int i = 0; i < 40; ++i)
    {
        // Sizes grow from 3000 to 8109 bytes, so the two windows of a pair run out in different
        // rounds.
        std::string content(3000 + 131 * i, '\0');
        for (char& c : content)
            c = static_cast<char>(random());
        entries.push_back({"data/e" + std::to_string(i) + ".bin", content, false});
    }
    tree.Pack("assets/package/data.png", entries);
    // Layers are global, so leftovers go first. The layer has to exist before the package is
    // opened, because the package path is given relative to it.
    exp_af_RemoveAllPackageLayers();
    ASSERT_NE(exp_af_InitPackageLayer(0, tree.Path("assets").c_str(), 0), 0);
    ASSERT_NE(exp_af_OpenFilePackage(0, "package/data.png", "data"), 0);

    // Each thread keeps two windows open and reads them alternately in small
    // pieces while the other thread does the same on the same handle.
    const auto reader = [&](std::size_t first, int& mismatches)
    {
        // Steps of four over pairs: starting at 0 takes entries 0, 1, 4, 5 and so on, starting at
        // 2 takes 2, 3, 6, 7. Together the threads cover all 40 entries, none of them twice.
        for (std::size_t i = first; i + 1 < entries.size(); i += 4)
        {
            std::unique_ptr<AFileStream> windows[2] = {AFileStream::Open(entries[i].path),
                                                       AFileStream::Open(entries[i + 1].path)};
            std::string read[2];
            // Goes on until a round brings nothing from either window, so the shorter one is also
            // read again at its end while the other continues.
            for (bool more = true; more;)
            {
                more = false;
                for (int w = 0; w < 2; ++w)
                {
                    // A piece of 97 bytes does not divide the sizes evenly: 3000 is 30 pieces and
                    // a last one of 90.
                    const std::string piece = ReadString(*windows[w], 97);
                    read[w] += piece;
                    more = more || !piece.empty();
                }
            }
            // A comparison adds 0 or 1. The threads only count, and the checks are made after they
            // have ended.
            mismatches += read[0] != entries[i].content;
            mismatches += read[1] != entries[i + 1].content;
        }
    };
    int mismatches[2] = {0, 0};
    // std::ref is needed because a thread copies its arguments and the reader takes a reference.
    // Each thread has its own counter, so these need no lock.
    std::thread one(reader, 0, std::ref(mismatches[0]));
    std::thread two(reader, 2, std::ref(mismatches[1]));
    one.join();
    two.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
    // Asked for the pack's path, not an entry's: the windows hold their references on the pack,
    // and the last of them is gone with the threads.
    EXPECT_EQ(ASharedNativeFileStream::SharedFileRefCount(tree.Path("assets/package/data.png")), 0);
    // Packages and layers outlive the test unless they are removed here.
    exp_af_CloseAllFilePackages();
    exp_af_RemoveAllPackageLayers();
}

TEST(ANativeFileStream, OwnsItsHandleAndFailsSeeksLoudly)
{
    PackTree tree;
    tree.Write("f.bin", "0123456789");
    const std::string missing = tree.Path("missing.bin");
    EXPECT_EQ(ErrorOf<IOException>([&] { ANativeFileStream::Open(missing, true); }),
              "failed to call exp_af_fopen: " + missing);

    const int handlesBefore = NativeFile::OpenCount();
    std::unique_ptr<ANativeFileStream> stream = ANativeFileStream::Open(tree.Path("f.bin"), true);
    EXPECT_EQ(NativeFile::OpenCount(), handlesBefore + 1);
    EXPECT_EQ(ReadString(*stream, 3), "012");
    EXPECT_EQ(stream->Length(), 10);
    EXPECT_EQ(stream->Position(), 3) << "measuring the length keeps the position";
    EXPECT_EQ(stream->Seek(-4, SeekOrigin::End), 6);
    EXPECT_EQ(stream->ReadByte(), '6');
    // A negative target and an unknown origin both raise an IOException with one message, where
    // the shared stream raises an ArgumentException.
    EXPECT_EQ(ErrorOf<IOException>([&] { stream->Seek(-1, SeekOrigin::Begin); }),
              "ANativeFileStream seek failed");
    EXPECT_EQ(ErrorOf<IOException>([&] { stream->Seek(0, static_cast<SeekOrigin>(4)); }),
              "ANativeFileStream seek failed");
    // The byte read at 6 left the position at 7, and neither failed seek changed it.
    EXPECT_EQ(stream->Position(), 7);
    EXPECT_EQ(ReadString(*stream, 100), "789");
    EXPECT_EQ(stream->ReadByte(), -1);
    stream->Dispose();
    // The second call must do nothing: closing twice would not bring the count back to exactly its
    // starting value.
    stream->Dispose();
    EXPECT_EQ(NativeFile::OpenCount(), handlesBefore);
}

} // namespace
