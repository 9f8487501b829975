// The version description "version.xml": what each text gives, and which
// texts are refused as format errors.
#include "update/ProgramUpdate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

// Building blocks for the texts. This one, the description and the resource update are whole
// elements, while kRequired holds bare attributes to be placed inside an opening tag.
constexpr const char* kUpdate = R"(<update method="install"/>)";
constexpr const char* kDescription = R"(<description name="1.2" content="notes"/>)";
constexpr const char* kRequired = R"(value="120" compatible_version="100" minimum_resource_version="7")";
constexpr const char* kResourceUpdate = R"(<resource_update packprefix="pk" packext=".pk" project="demo"/>)";

// A version node; the resource stage's pack settings are added unless the
// children bring their own.
std::string Version(const std::string& attributes, const std::string& children)
{
    // The search is a plain text search over all the children, so a resource_update nested in an
    // android or region child also suppresses the default one. Such a case has to place the
    // element where the reader will look for it.
    const std::string resources =
        children.find("<resource_update") == std::string::npos ? kResourceUpdate : "";
    return "<version " + attributes + ">" + children + resources + "</version>";
}

// One readable text, the two other inputs of the reader, and a check of the result. The check is a
// function because each case looks at different fields.
struct ValidCase
{
    const char* name;
    std::string text;
    std::string region;
    // Compared with the evaluation_version attribute: with 100 here, a text that says 100 turns
    // evaluation on and one that says 101 does not.
    int ownVersion;
    // What differs from the defaults of kRequired.
    std::function<void(ProgramUpdate::VersionDescription&)> check;
};

class VersionDescriptionTest : public ::testing::TestWithParam<ValidCase>
{
};

TEST_P(VersionDescriptionTest, ReadsTheVersionNode)
{
    const ValidCase& c = GetParam();
    // The result holds a pugixml node, which is only a handle into its document. The checks read
    // that node after the reader has returned, so the document must live at least as long as the
    // description.
    ProgramUpdate::VersionDescription description =
        ProgramUpdate::ReadVersionDescription(c.text, c.region, c.ownVersion);
    c.check(description);
}

// Cases that change one attribute append it to kRequired, and cases that need other base values
// write the attributes out. A compatible_version that is no number, such as "soon", is read as 0
// and is not refused, unlike a bad value attribute.
const ValidCase kValidCases[] = {
    {"Defaults", Version(kRequired, std::string(kUpdate) + kDescription), "", 100,
     [](ProgramUpdate::VersionDescription& d)
     {
         EXPECT_EQ(d.param.newestVersion, 120);
         EXPECT_EQ(d.param.compatibleVersion, 100);
         EXPECT_EQ(d.param.previewVersion, 0);
         // The minimum resource version stays a text, so other cases can leave it empty without an
         // error. Only a missing attribute is refused.
         EXPECT_EQ(d.param.minimumResourceVersion, "7");
         EXPECT_EQ(d.param.updateMethod, "install");
         EXPECT_EQ(d.param.updateUrl, "") << "no url is the empty text";
         // A missing MD5 can be told from an empty one, whereas a missing url cannot.
         EXPECT_EQ(d.param.updateMd5, std::nullopt);
         EXPECT_EQ(d.param.updateSize, 0);
         EXPECT_FALSE(d.param.extractResBase);
         EXPECT_EQ(d.param.newestVersionShowName, "1.2");
         EXPECT_EQ(d.param.newestVersionContent, "notes");
         EXPECT_FALSE(d.isEvaluation);
         EXPECT_FALSE(d.isEvaluationUpdate);
         EXPECT_FALSE(d.velmoraEnabled);
         EXPECT_STREQ(d.resourceUpdate.attribute("project").value(), "demo");
     }},
    {"NoResourceUpdate", "<version " + std::string(kRequired) + ">" + kUpdate + kDescription + "</version>",
     "", 100,
     [](ProgramUpdate::VersionDescription& d)
     {
         // This text is put together by hand because Version() would add the missing element. A
         // missing resource_update is allowed, but one that is present must carry its three
         // attributes, as the error cases show.
         EXPECT_FALSE(d.resourceUpdate) << "no element: no resource addresses";
         EXPECT_EQ(d.param.newestVersion, 120);
     }},
    {"EveryOptionalItem",
     Version(
         std::string(kRequired) + R"( preview_version="130" evaluation_update="true")",
         R"(<update method="open_url" url="http://x/y" md5="ab" size="6000000000" extract_res_base="true"/>)" +
             std::string(kDescription) +
             R"(<velmora enable="true"/><resource_update packprefix="a" packext="b" project="p">)"
             R"(<address url="u"/></resource_update>)"),
     "", 100,
     [](ProgramUpdate::VersionDescription& d)
     {
         EXPECT_EQ(d.param.previewVersion, 130);
         EXPECT_EQ(d.param.updateUrl, "http://x/y");
         EXPECT_EQ(d.param.updateMd5, "ab");
         EXPECT_EQ(d.param.updateSize, 6000000000) << "the size is 64-bit";
         EXPECT_TRUE(d.param.extractResBase);
         // The two evaluation flags are attributes of the version node, while velmoraEnabled comes
         // from a child element of its own.
         EXPECT_TRUE(d.isEvaluationUpdate);
         EXPECT_TRUE(d.velmoraEnabled);
         // The node must exist before its child is read; an empty pugixml node would give empty
         // texts and a less telling failure.
         ASSERT_TRUE(d.resourceUpdate);
         EXPECT_STREQ(d.resourceUpdate.child("address").attribute("url").value(), "u");
     }},
    {"UnparsableCompatibleVersionIsZero",
     Version(R"(value="1" compatible_version="soon" minimum_resource_version="")",
             std::string(kUpdate) + kDescription),
     "", 100, [](ProgramUpdate::VersionDescription& d) { EXPECT_EQ(d.param.compatibleVersion, 0); }},
    {"OnlyTrueIsTrue",
     Version(std::string(kRequired) + R"( evaluation="True" evaluation_update="yes")",
             R"(<update method="msg" extract_res_base="1"/>)" + std::string(kDescription) +
                 R"(<velmora enable="TRUE"/>)"),
     "", 100,
     [](ProgramUpdate::VersionDescription& d)
     {
         // The comparison with "true" is exact, case included. "True", "yes", "TRUE" and "1" all
         // count as false, and none of them is a format error.
         EXPECT_FALSE(d.isEvaluation);
         EXPECT_FALSE(d.isEvaluationUpdate);
         EXPECT_FALSE(d.velmoraEnabled);
         EXPECT_FALSE(d.param.extractResBase);
     }},
    {"EvaluationFlag",
     Version(std::string(kRequired) + R"( evaluation="true")", std::string(kUpdate) + kDescription), "", 100,
     [](ProgramUpdate::VersionDescription& d) { EXPECT_TRUE(d.isEvaluation); }},
    {"EvaluationVersionReached",
     Version(std::string(kRequired) + R"( evaluation_version="100")", std::string(kUpdate) + kDescription),
     "", 100, [](ProgramUpdate::VersionDescription& d) { EXPECT_TRUE(d.isEvaluation); }},
    {"EvaluationVersionNotReached",
     Version(std::string(kRequired) + R"( evaluation_version="101")", std::string(kUpdate) + kDescription),
     "", 100, [](ProgramUpdate::VersionDescription& d) { EXPECT_FALSE(d.isEvaluation); }},
    {"EmptyEvaluationVersionIsIgnored",
     Version(std::string(kRequired) + R"( evaluation_version="")", std::string(kUpdate) + kDescription), "",
     100, [](ProgramUpdate::VersionDescription& d) { EXPECT_FALSE(d.isEvaluation); }},
    {"AndroidChildWins",
     Version(R"(value="1" compatible_version="1" minimum_resource_version="parent")",
             "<android " + std::string(kRequired) + ">" + kUpdate + kDescription + kResourceUpdate +
                 "</android>"),
     "", 100,
     [](ProgramUpdate::VersionDescription& d)
     {
         // The outer node says 1 and "parent", the android child says 120 and "7", and the child's
         // values are the ones returned. The outer node has no update or description of its own,
         // so these are read from the child as well.
         EXPECT_EQ(d.param.newestVersion, 120);
         EXPECT_EQ(d.param.minimumResourceVersion, "7");
     }},
    {"RegionChildThenItsAndroidChild",
     Version(R"(value="1" compatible_version="1" minimum_resource_version="top")",
             std::string(kUpdate) + kDescription +
                 R"(<eu value="2" compatible_version="2" minimum_resource_version="eu">)" + "<android " +
                 kRequired + R"( evaluation="true">)" + kUpdate + kDescription + kResourceUpdate +
                 "</android></eu>"),
     "eu", 100,
     [](ProgramUpdate::VersionDescription& d)
     {
         // The choice goes two steps down: from the top node with 1 to the eu child with 2, and
         // from there to its android child with 120. The eu node has no update element, so
         // stopping there would be a format error.
         EXPECT_EQ(d.param.newestVersion, 120);
         EXPECT_TRUE(d.isEvaluation) << "the flags come from the version node too";
     }},
    {"Extremes",
     Version(R"(value="2147483647" compatible_version="-2147483648" minimum_resource_version="")",
             R"(<update method="msg" size="9223372036854775807"/>)" + std::string(kDescription)),
     "", 100,
     [](ProgramUpdate::VersionDescription& d)
     {
         // These are the last values that fit: the two ends of the 32-bit range and the top of the
         // 64-bit range. The error cases below use 2147483648 and 9223372036854775808, one more
         // than each upper bound.
         EXPECT_EQ(d.param.newestVersion, 2147483647);
         // Written as a subtraction because the literal 2147483648 does not fit an int.
         EXPECT_EQ(d.param.compatibleVersion, -2147483647 - 1);
         EXPECT_EQ(d.param.updateSize, 9223372036854775807);
     }},
};

// The case name becomes part of the test name, so it must be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, VersionDescriptionTest, ::testing::ValuesIn(kValidCases),
                         [](const ::testing::TestParamInfo<ValidCase>& info) { return info.param.name; });

// A text that must be refused, with the region it is read for. No own version is kept, as the test
// passes 100 for every case.
struct ErrorCase
{
    const char* name;
    std::string text;
    std::string region;
};

class VersionFormatErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(VersionFormatErrorTest, IsRefused)
{
    // Only this exception type, or one derived from it, passes. pugixml reports broken XML through
    // a result value, so the reader has to turn that into the exception itself.
    EXPECT_THROW(ProgramUpdate::ReadVersionDescription(GetParam().text, GetParam().region, 100),
                 ProgramUpdate::VersionFormatError);
}

// From NoValue on, each text is a complete version node with one item missing or wrong, so a
// refusal points at that item. MissingRegion is the exception: its text is valid, but the region
// "us" has no child in it, and the reader does not fall back to the top node.
const ErrorCase kErrorCases[] = {
    {"NotWellFormed", "<version value=\"1\"", ""},
    {"Empty", "", ""},
    {"NoValue",
     Version(R"(compatible_version="1" minimum_resource_version="")", std::string(kUpdate) + kDescription),
     ""},
    {"NoCompatibleVersion",
     Version(R"(value="1" minimum_resource_version="")", std::string(kUpdate) + kDescription), ""},
    {"NoMinimumResourceVersion",
     Version(R"(value="1" compatible_version="1")", std::string(kUpdate) + kDescription), ""},
    {"NoUpdate", Version(kRequired, kDescription), ""},
    {"NoMethod", Version(kRequired, std::string("<update url=\"u\"/>") + kDescription), ""},
    {"NoDescription", Version(kRequired, kUpdate), ""},
    {"NoDescriptionName", Version(kRequired, std::string(kUpdate) + "<description content=\"c\"/>"), ""},
    {"NoDescriptionContent", Version(kRequired, std::string(kUpdate) + "<description name=\"n\"/>"), ""},
    {"ValuePast32Bits",
     Version(R"(value="2147483648" compatible_version="1" minimum_resource_version="")",
             std::string(kUpdate) + kDescription),
     ""},
    {"ValueNotANumber",
     Version(R"(value="1.5" compatible_version="1" minimum_resource_version="")",
             std::string(kUpdate) + kDescription),
     ""},
    {"PreviewVersionPast32Bits",
     Version(std::string(kRequired) + R"( preview_version="99999999999")",
             std::string(kUpdate) + kDescription),
     ""},
    {"SizePast64Bits",
     Version(kRequired, std::string(R"(<update method="msg" size="9223372036854775808"/>)") + kDescription),
     ""},
    {"EvaluationVersionNotANumber",
     Version(std::string(kRequired) + R"( evaluation_version="x")", std::string(kUpdate) + kDescription), ""},
    {"MissingRegion", Version(kRequired, std::string(kUpdate) + kDescription), "us"},
    {"NoPackprefix",
     Version(kRequired,
             std::string(kUpdate) + kDescription + R"(<resource_update packext="x" project="p"/>)"),
     ""},
    {"NoPackext",
     Version(kRequired,
             std::string(kUpdate) + kDescription + R"(<resource_update packprefix="x" project="p"/>)"),
     ""},
    {"NoProject",
     Version(kRequired,
             std::string(kUpdate) + kDescription + R"(<resource_update packprefix="x" packext="y"/>)"),
     ""},
};

// Both suites use the prefix "Texts", which is allowed because they belong to different test
// classes.
INSTANTIATE_TEST_SUITE_P(Texts, VersionFormatErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(ParseVersionXmlTest, ReadsTheGivenNodeOnly)
{
    pugi::xml_document doc;
    // pugixml copies the text it loads, so the temporary string may end here. The document itself
    // must stay alive as long as its nodes are used.
    ASSERT_TRUE(doc.load_string(Version(kRequired, std::string(kUpdate) + kDescription).c_str()));
    // The parser gets the version node directly, without the region and own version that the full
    // reader takes.
    const ProgramUpdate::VersionParam param = ProgramUpdate::parseVersionXml(doc.document_element());
    EXPECT_EQ(param.newestVersion, 120);
    EXPECT_FALSE(param.isEvaluation) << "the flags are not the parser's";
    // The update element has no value attribute, so taking it for a version node is a format
    // error.
    EXPECT_THROW(ProgramUpdate::parseVersionXml(doc.document_element().child("update")),
                 ProgramUpdate::VersionFormatError);
}

} // namespace
