// A temporary folder tree for the package file system tests: files written
// below it and pack files built from entries, removed when the tree goes.
// The folder is named after the running test, so tests never share one.
#pragma once

#include "platform/native/PackWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class PackTree
{
public:
    struct Entry
    {
        std::string path;
        std::string content;
        bool compressed = false;
    };

    PackTree()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "_" + test->name();
        for (char& c : name)
        {
            if (c == '/')
                c = '_';
        }
        m_root = std::filesystem::path(::testing::TempDir()) / ("kt_pack_" + name);
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    PackTree(const PackTree&) = delete;
    PackTree& operator=(const PackTree&) = delete;
    ~PackTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    const std::filesystem::path& Root() const { return m_root; }
    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

    void Write(const std::string& relative, std::string_view content) const
    {
        const std::filesystem::path file = m_root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    // Builds the pack file at relative from entries, in their order.
    void Pack(const std::string& relative, const std::vector<Entry>& entries) const
    {
        const std::filesystem::path file = m_root / relative;
        std::filesystem::create_directories(file.parent_path());
        PackWriter writer;
        std::string error;
        bool written = writer.Open(file, error);
        for (const Entry& entry : entries)
        {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry.content.data());
            written = written &&
                      writer.Add(entry.path, std::span(bytes, entry.content.size()), entry.compressed, error);
        }
        written = written && writer.Finish(error);
        ASSERT_TRUE(written) << error;
    }

    // The whole content of a real file.
    static std::string ReadReal(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_root;
};
