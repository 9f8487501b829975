// The report of every dialog: one warning line with its title, text and
// buttons (a stop said as such), and the dialog handed to the observer.
#include "platform/engine/EngineFixture.h"
#include "util/DialogReport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Opens dialogs and checks that each one reaches both the engine log and the installed observer.
// The observer is process-wide, and installing an empty function removes it. TearDown does so
// before the base fixture's own, because the test's lambda refers to a vector local to the test
// body that is gone by then.
class DialogReportTest : public EngineTesting::EngineFixture
{
protected:
    void TearDown() override
    {
        DialogReport::Install({});
        EngineFixture::TearDown();
    }

    std::vector<std::string> Warnings() const
    {
        // Keeps the order of the log, so the test can match line i with case i.
        std::vector<std::string> lines;
        for (const EngineTesting::LoggedMessage& m : m_logs)
        {
            if (m.type == Ostrel::LogType::Warning)
                lines.push_back(m.condition);
        }
        return lines;
    }
};

TEST_F(DialogReportTest, EachDialogIsLoggedAndHandedToTheObserver)
{
    // Sharing ownership keeps the dialogs readable after Opened has returned.
    std::vector<std::shared_ptr<const DialogReport::Dialog>> seen;
    DialogReport::Install([&seen](const std::shared_ptr<const DialogReport::Dialog>& d)
                          { seen.push_back(d); });
    // A stop changes the opening words of the line, and an empty button list is written out as "no
    // buttons".
    const struct
    {
        DialogReport::Dialog dialog;
        const char* logged;
    } cases[] = {
        {{"message box", "«go on?»", {"OK", "Cancel"}, false, {}, {}},
         "[dialog] \"message box\": \"«go on?»\" (buttons: OK Cancel)"},
        {{"update", "update failed", {}, true, {}, {}},
         "[dialog] the update has stopped: \"update\": \"update failed\" (no buttons)"},
    };
    for (const auto& c : cases)
        DialogReport::Opened(c.dialog);
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 2u);
    ASSERT_EQ(seen.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(warnings[i], cases[i].logged);
        EXPECT_EQ(seen[i]->text, cases[i].dialog.text);
        EXPECT_EQ(seen[i]->stop, cases[i].dialog.stop);
    }

    // The list of seen dialogs must stay at 2 from here while the log grows to 3.
    DialogReport::Install({});
    DialogReport::Opened({"message box", "«unseen»", {}, false, {}, {}});
    EXPECT_EQ(seen.size(), 2u) << "no observer: logged only";
    EXPECT_EQ(Warnings().size(), 3u);
}

} // namespace
