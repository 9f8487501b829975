// The gallery class from Lua: a photo saved as the recorded Java calls of
// the media store insert, its bytes decoded again, the error text of an
// unsupported format (nothing saved), and a missing texture.
#include "host/EntryPointFixture.h"

#include "platform/engine/Assets.h"
#include "support/LuaText.h"
#include "support/ReferenceImages.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace
{

using Ostrel::Color32;
using ::testing::HasSubstr;

// The game runs with a small texture of known pixels, handed to Lua as the global "tex". Saving a
// photo leaves a trace in the service recorder, which the tests read back as text, while image
// data comes back as a Lua string and is decoded by independent reference decoders.
class PhotoUtilsTest : public EntryPointFixture
{
protected:
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        StartGame(kQuietGame);
        m_texture = Ostrel::Texture2D::Create(3, 2, Ostrel::TextureFormat::ARGB32, false);
        // Pixels are given row by row from the bottom, so the first three form the lower row and
        // the fourth, (0, 255, 0, 128), is the upper left corner. Width and height differ, so
        // swapping them would show.
        m_texture->SetPixels32({Color32(1, 2, 3, 4), Color32(50, 60, 70, 80), Color32(255, 0, 0, 255),
                                Color32(0, 255, 0, 128), Color32(0, 0, 255, 255), Color32(9, 9, 9, 9)});
        // The object is left on top of the Lua stack, and setting the global takes it off again.
        LuaStatic::AddSceneObject2Lua(wLua::L->L(), m_texture);
        LuaDLL::lua_setglobal(wLua::L->L(), "tex");
        // Cleared last, so that calls made while the game started are not counted as part of a
        // photo.
        ServiceRecorder::Clear();
    }

    static std::string Run(const std::string& chunk) { return LuaRun(wLua::L->L(), chunk); }

    // The exact bytes of a global string.
    static std::string Bytes(const char* name)
    {
        lua_State* L = wLua::L->L();
        LuaDLL::lua_getglobal(L, name);
        std::size_t length = 0;
        // The length is asked for because image data contains zero bytes, at which a plain C
        // string would end.
        const char* bytes = LuaDLL::lua_tolstring(L, -1, &length);
        // The bytes belong to Lua, so they are copied before the value is popped and may be
        // collected. A global that is neither a string nor a number gives an empty result.
        std::string copy = bytes != nullptr ? std::string(bytes, length) : std::string();
        LuaDLL::lua_pop(L, 1);
        return copy;
    }

    // The recorded Java calls as "name(arg|arg)", without the crash agent's
    // reports of logged errors (whether it reports depends on what it saw
    // before).
    static std::vector<std::string> JavaCalls()
    {
        std::vector<std::string> calls;
        for (const ServiceCall& call : ServiceRecorder::Calls("AndroidJava"))
        {
            if (call.name.starts_with("com.mirabel.vantix.agent."))
                continue;
            std::string text = call.name + "(";
            // The separator goes before every argument but the first, so an empty last argument
            // still shows as a "|" before the closing bracket.
            for (std::size_t k = 0; k < call.args.size(); ++k)
                text += (k > 0 ? "|" : "") + call.args[k];
            calls.push_back(text + ")");
        }
        return calls;
    }

    Ostrel::Texture2D* m_texture = nullptr;
};

TEST_F(PhotoUtilsTest, SavesThroughTheMediaStoreInsertAndReleasesEveryJavaObject)
{
    // The size is taken from the texture's own encoder, so the expected text does not depend on
    // how well the PNG compresses.
    const std::string size = std::to_string(m_texture->EncodeToPNG().size());
    ASSERT_EQ(Run("PhotoUtils.SavePhotoToGallery('shots/photo.png', tex, 'unused')"), "ok");
    // The order matters as much as the calls: the bitmap is decoded before it is inserted, and the
    // three objects are disposed of afterwards, the last one obtained first. The name is passed on
    // with its folder, and the third Lua argument appears nowhere.
    EXPECT_EQ(JavaCalls(),
              (std::vector<std::string>{
                  "currentActivity.getContentResolver()",
                  "android.graphics.BitmapFactory.decodeByteArray(byte[" + size + "]|0|" + size + ")",
                  "android.provider.MediaStore$Images$Media.insertImage(android.content.ContentResolver()|"
                  "android.graphics.Bitmap()|shots/photo.png|)",
                  "android.graphics.Bitmap.Dispose()",
                  "android.content.ContentResolver.Dispose()",
                  "currentActivity.Dispose()",
              }));
    // Without this the six calls of the first photo would be counted with those of the second.
    ServiceRecorder::Clear();
    ASSERT_EQ(Run("PhotoUtils.SavePhotoToGallery('photo.jpg', tex, nil)"), "ok");
    const std::string jpegSize = std::to_string(m_texture->EncodeToJPG().size());
    // The count is asserted first because the next check reads the second entry. A name ending in
    // .jpg selects the other encoder, visible in the byte count.
    ASSERT_EQ(JavaCalls().size(), 6u);
    EXPECT_EQ(JavaCalls()[1],
              "android.graphics.BitmapFactory.decodeByteArray(byte[" + jpegSize + "]|0|" + jpegSize + ")");
}

TEST_F(PhotoUtilsTest, AGifNameLogsTheFormatErrorAndSavesNothing)
{
    // The message quotes the extension with its dot. The comparison respects case, so ".PNG" is
    // refused, and a name without a dot has an empty extension, which leaves the message ending
    // after "received ".
    const struct
    {
        const char* name;
        const char* received;
    } cases[] = {{"photo.gif", ".gif"}, {"photo.PNG", ".PNG"}, {"photo", ""}};
    for (const auto& c : cases)
    {
        m_logs.clear();
        // An unsupported format is logged and not raised, so the chunk itself still ends with
        // "ok".
        ASSERT_EQ(Run(std::string("PhotoUtils.SavePhotoToGallery('") + c.name + "', tex, 'e')"), "ok");
        EXPECT_EQ(Messages(Ostrel::LogType::Error),
                  (std::vector<std::string>{std::string("photo format must be png or jpg, now received ") +
                                            c.received}))
            << c.name;
        EXPECT_TRUE(JavaCalls().empty()) << c.name;
    }
}

TEST_F(PhotoUtilsTest, PhotoDataDecodesAgainAndAMissingTextureIsRefused)
{
    // The results for the two supported formats are read through .string, which gives their bytes.
    // The one for ".bmp" is stored as it is, because it is nil and indexing it would raise an
    // error.
    ASSERT_EQ(Run("png = PhotoUtils.GetPhotoData('.png', tex).string jpg = PhotoUtils.GetPhotoData('.jpg', "
                  "tex).string "
                  "none = PhotoUtils.GetPhotoData('.bmp', tex)"),
              "ok");
    const std::string png = Bytes("png");
    const ReferenceImage image = ReferenceDecodePng(png);
    // Both sizes are asserted before the pixel data is read, so a failed decode stops the test
    // here.
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    // The top row of the picture is the texture's upper row.
    EXPECT_EQ(std::vector<std::uint8_t>(image.rgba.begin(), image.rgba.begin() + 4),
              (std::vector<std::uint8_t>{0, 255, 0, 128}));
    // JPEG loses detail and has no transparency, so its size is compared and not its pixels.
    EXPECT_EQ(ReferenceDecodeJpeg(Bytes("jpg")).width, 3);
    EXPECT_EQ(Eval("none"), "nil");
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, {"photo format must be png or jpg, now received .bmp"}));

    // A missing texture is treated differently from a wrong format: it raises an error to the
    // script instead of logging one.
    EXPECT_THAT(Run("PhotoUtils.GetPhotoData('.png', nil)"), HasSubstr("ArgumentNullException"));
    EXPECT_THAT(Run("PhotoUtils.SavePhotoToGallery('a.png', nil, '')"), HasSubstr("ArgumentNullException"));
    // Nothing has cleared the recorder since SetUp, so this covers the whole test: encoding alone
    // makes no Java call, and the refused save stopped before its first.
    EXPECT_TRUE(JavaCalls().empty());
}

} // namespace
