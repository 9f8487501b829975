// The object counts and listings on a fixture scene: the full listing in
// each sort order, the short listing that goes to the log, the file beside
// the data folder, a failed write that keeps the results, and the clean-up.
#include "host/ObjectsCounter.h"

#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Transform.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

using EngineTesting::Recorder;

// The tests build a small scene, let an ObjectsCounter component count it, and compare its text,
// its stored results and its log entries with exact values. A count fills the details per root
// object and the counts per type; GetLogContent turns them into text, and logging to a file
// consumes them. The expected numbers hold only if nothing else exists in the engine, which SetUp
// asserts. Each test has its own folder, with the data path inside it, so that the output written
// beside the data folder lands where the test can look and clean up.
class ObjectsCounterTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(Ostrel::Object::FindAllObjects().empty()) << "the fixture counts the test's objects only";
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the folder, so tests running at the same time do not share
        // files.
        m_root = std::filesystem::path(::testing::TempDir()) / (std::string("kt_counter_") + test->name());
        // Removes what an aborted earlier run may have left, since a test here searches the folder
        // for its output.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        Ostrel::Application::SetDataPath((m_root / "Data").string());
    }
    void TearDown() override
    {
        // The engine objects go first and the folder after them, so nothing of the scene is left
        // that could still use it.
        EngineFixture::TearDown();
        std::filesystem::remove_all(m_root);
    }

    static Ostrel::SceneObject* Child(Ostrel::SceneObject* parent, const std::string& name)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(name);
        obj->GetTransform()->SetParent(parent->GetTransform());
        return obj;
    }

    // Player/Body (with a recorder)/Hand, a hidden Camera with a recorder,
    // an inactive Lights with two lamps, and the counter on its own root.
    ObjectsCounter* MakeScene()
    {
        Ostrel::SceneObject* player = Ostrel::SceneObject::Create("Player");
        Ostrel::SceneObject* body = Child(player, "Body");
        body->AddComponent<Recorder>();
        Child(body, "Hand");
        Ostrel::SceneObject* camera = Ostrel::SceneObject::Create("Camera");
        camera->AddComponent<Recorder>();
        // The hide flag shows as "hide True" in the line of this root; the object is counted all
        // the same.
        camera->SetHideFlags(Ostrel::HideFlags::DontSave);
        Ostrel::SceneObject* lights = Ostrel::SceneObject::Create("Lights");
        Child(lights, "Lamp1");
        Child(lights, "Lamp2");
        // Deactivated after its children are attached: the whole branch is inactive and must still
        // be counted.
        lights->SetActive(false);
        return Ostrel::SceneObject::Create("Counter")->AddComponent<ObjectsCounter>();
    }

    // Totals of MakeScene: 8 scene objects, and 11 components, which are 8 transforms, 2 recorders
    // and the counter itself. The third line is their sum, 19. Its label is spelt as the counter
    // writes it.
    static constexpr const char* kTotals = "sceneObjectsInScene:\t8\n"
                                           "totalComponentsInScene:\t11\n"
                                           "totalOjbectsCount:\t19\n"
                                           "\n";
    // Builds the expected line of one root object; both numbers include everything below that
    // root.
    static std::string Line(const std::string& name, int objects, int components, bool hide)
    {
        return name + "\tsceneObjCount\t" + std::to_string(objects) + "\tcompCount\t" +
               std::to_string(components) + "\thide\t" + (hide ? "True" : "False") + "\tinScene:\tTrue\n";
    }

    std::filesystem::path m_root;
};

TEST_F(ObjectsCounterTest, ListingsInEachSortOrder)
{
    ObjectsCounter* counter = MakeScene();
    // Player, Body and Hand are 3 objects with 3 transforms and a recorder, so 4 components.
    // Lights and its two lamps have transforms only, 3 and 3.
    const std::string player = Line("Player", 3, 4, false);
    const std::string camera = Line("Camera", 1, 2, true);
    const std::string lights = Line("Lights", 3, 3, false);
    const std::string self = Line("Counter", 1, 2, false);
    struct Case
    {
        const char* sortType;
        std::string details;
        std::string types;
    };
    // By count the larger roots come first; Camera and Counter have equal numbers and appear in
    // the order of their creation. By name both lists are alphabetical. With "none" the roots keep
    // the scene's order, and the types come out as in the count order.
    const Case cases[] = {
        {"count", player + lights + camera + self,
         "Ostrel.SceneObject\t8\nOstrel.Transform\t8\nEngineTesting.Recorder\t2\nObjectsCounter\t1\n"},
        {"name", camera + self + lights + player,
         "EngineTesting.Recorder\t2\nObjectsCounter\t1\nOstrel.SceneObject\t8\nOstrel.Transform\t8\n"},
        {"none", player + camera + lights + self,
         "Ostrel.SceneObject\t8\nOstrel.Transform\t8\nEngineTesting.Recorder\t2\nObjectsCounter\t1\n"},
    };
    for (const Case& c : cases)
    {
        counter->UpdateCountInner(c.sortType);
        EXPECT_EQ(counter->GetLogContent(true), kTotals + c.details + "\n" + c.types) << c.sortType;
        // The short text has the same totals and details but leaves out the counts per type. Four
        // roots are below its limit, so no detail is cut.
        EXPECT_EQ(counter->GetLogContent(false), kTotals + c.details + "\n") << c.sortType;
    }
}

TEST_F(ObjectsCounterTest, ShortListingStopsAfterSevenDetails)
{
    // Nine roots and the counter's own make ten details, three more than the short text shows.
    for (int i = 0; i < 9; ++i)
        Ostrel::SceneObject::Create("Root" + std::to_string(i));
    ObjectsCounter* counter = Ostrel::SceneObject::Create("Counter")->AddComponent<ObjectsCounter>();
    counter->UpdateCountInner("name");
    std::istringstream shortText(counter->GetLogContent(false));
    int detailLines = 0;
    for (std::string line; std::getline(shortText, line);)
        detailLines += line.find("\tsceneObjCount\t") != std::string::npos ? 1 : 0;
    EXPECT_EQ(detailLines, 7);
    // The limit applies to the text only; the stored results still hold all ten.
    EXPECT_EQ(counter->details->size(), 10u);
}

TEST_F(ObjectsCounterTest, LogToFileWritesBesideTheDataFolderAndDropsTheResults)
{
    ObjectsCounter* counter = MakeScene();
    counter->UpdateCountInner("count");
    // Both texts are taken before the call, because LogToFile drops the results they are made
    // from.
    const std::string expected = counter->GetLogContent(true);
    const std::string shortText = counter->GetLogContent(false);
    m_logs.clear();

    counter->LogToFile();
    EXPECT_FALSE(counter->details.has_value());
    EXPECT_FALSE(counter->typeCounts.has_value());
    std::filesystem::path written;
    for (const auto& entry : std::filesystem::directory_iterator(m_root))
    {
        // Only the start of the file name is fixed for the test, so the file is found by its
        // prefix.
        if (entry.path().filename().string().starts_with("objectCount_"))
            written = entry.path();
    }
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.extension(), ".txt");
    std::ifstream file(written, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected);
    ASSERT_EQ(m_logs.size(), 2u);
    // The log gets the short text first and the path after it, while the file holds the full
    // listing.
    EXPECT_EQ(m_logs[0].condition, shortText);
    EXPECT_EQ(m_logs[1].condition, "log to file: " + written.string());
}

TEST_F(ObjectsCounterTest, FailedWriteLogsNothingAndKeepsTheResults)
{
    std::ofstream(m_root / "plain") << "a file where the folder belongs";
    // The output belongs in the parent of the data folder, and that parent is a plain file here,
    // so no file can be created in it.
    Ostrel::Application::SetDataPath((m_root / "plain" / "Data").string());
    ObjectsCounter* counter = MakeScene();
    m_logs.clear();
    // No count was made before, so the results checked below come from this call, which counts
    // first and then writes.
    EXPECT_THROW(counter->LogToFileEx("count"), IOException);
    // The file is written before anything goes to the log, so a failed write leaves no entry. It
    // also ends the call before the results are dropped, and they can be used for another attempt.
    EXPECT_TRUE(m_logs.empty());
    EXPECT_TRUE(counter->details.has_value());
    EXPECT_TRUE(counter->typeCounts.has_value());
}

TEST_F(ObjectsCounterTest, CleanUpDropsTheDetailsButKeepsTheTypeCounts)
{
    ObjectsCounter* counter = MakeScene();
    counter->UpdateCount();
    EXPECT_EQ(counter->totalOjbectsCount, 19);
    counter->CleanUp();
    EXPECT_FALSE(counter->details.has_value());
    ASSERT_TRUE(counter->typeCounts.has_value());
    EXPECT_EQ(counter->typeCounts->size(), 4u);
    // The totals survive the clean-up as well: the text has them, an empty detail section and its
    // blank line, then the four types.
    EXPECT_EQ(counter->GetLogContent(true), std::string(kTotals) + "\n" +
                                                "Ostrel.SceneObject\t8\nOstrel.Transform\t8\n"
                                                "EngineTesting.Recorder\t2\nObjectsCounter\t1\n");
}

} // namespace
