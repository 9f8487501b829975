// The app-store update functions of "GameUtil": each is one call of the
// publisher's SDK, with the store update's object made on first use.
#include "platform/engine/EngineFixture.h"
#include "platform/services/PublisherSdk.h"
#include "platform/services/ServiceRecorder.h"
#include "support/GameUtilState.h"
#include "util/StopGameCleaner.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::ElementsAre;

class GameUtilStoreUpdateTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ServiceRecorder::Clear();
        L = NewGameUtilState();
    }

    void TearDown() override
    {
        LuaDLL::lua_close(L);
        StopGameCleaner::ClearAll();
        EngineFixture::TearDown();
    }

    lua_State* L = nullptr;
};

TEST_F(GameUtilStoreUpdateTest, CheckAndPopupCallTheSdk)
{
    EXPECT_EQ(EvalGameUtilExpression(L, "GameUtil.NHBCheckNeedUpdate()"), "");
    EXPECT_NE(Ostrel::SceneObject::Find("ProgramUpdateNHB"), nullptr);
    EXPECT_EQ(EvalGameUtilExpression(L, "GameUtil.NHBPopup(1, 'ignored')"), "");
    EXPECT_THAT(PublisherSdk::Calls(), ElementsAre("QGCheckNeedUpdate()", "QGStartSaveUpdate(true)"));
}

} // namespace
