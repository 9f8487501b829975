// Bundle descriptions with audio clips, mixers and a PlayUISound template
// component naming its clip: each reads into the body it says; a clip line
// without a length is refused.
#include "resources/BundleFileWriter.h"

#include "util/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

Ostrel::BundleBody BodyOf(const std::string& description)
{
    auto bytes = std::make_shared<const MemoryStream::Buffer>(BundleFileWriter::FromDescription(description));
    MemoryStream stream(bytes, 0, static_cast<std::int64_t>(bytes->size()));
    KTAssetBundleHeader header;
    header.Load(stream);
    return Ostrel::AssetBundleFormat::Read(
        std::span(*bytes).subspan(static_cast<std::size_t>(stream.Position())));
}

TEST(BundleAudioTest, ClipsMixersAndSoundComponentsReadIntoTheBody)
{
    const Ostrel::BundleBody body = BodyOf("name ui\n"
                                           "audio click 0.25\n"
                                           "mixer Main Master Master/UI\n"
                                           "prefab button\n"
                                           "node . PlayUISound{clip=click;playOnAwake=1;priority=20}\n");
    ASSERT_EQ(body.assets.size(), 3u);
    EXPECT_EQ(body.assets[0].kind, Ostrel::AssetKind::AudioClip);
    EXPECT_FLOAT_EQ(body.assets[0].length, 0.25f);
    EXPECT_EQ(body.assets[1].kind, Ostrel::AssetKind::AudioMixer);
    EXPECT_EQ(body.assets[1].names, (std::vector<std::string>{"Master", "Master/UI"}));
    EXPECT_EQ(body.assets[2].nodes[0].components[0].type, "PlayUISound");
    EXPECT_THROW(BodyOf("name ui\naudio click\n"), std::invalid_argument);
}

} // namespace
