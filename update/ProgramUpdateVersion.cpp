// The version description "version.xml" read into the version parameters.
#include "update/ProgramUpdate.h"

#include "util/WholeNumber.h"

#include <string_view>

namespace
{

using VersionFormatError = ProgramUpdate::VersionFormatError;

// An attribute that is present but empty passes; only its absence throws. The element name goes
// into the message because several elements are read through this helper.
pugi::xml_attribute RequireAttribute(pugi::xml_node node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        throw VersionFormatError(std::string("version.xml: <") + node.name() + "> has no attribute " + name);
    return attribute;
}

pugi::xml_node RequireChild(pugi::xml_node node, const char* name)
{
    const pugi::xml_node child = node.child(name);
    if (!child)
        throw VersionFormatError(std::string("version.xml: <") + node.name() + "> has no element " + name);
    return child;
}

// Number sets the accepted range, and an unparsable value throws instead of falling back to a
// default.
template <class Number> Number ParseNumber(pugi::xml_attribute attribute)
{
    const std::optional<Number> number = ParseWholeNumber<Number>(attribute.value());
    if (!number)
        throw VersionFormatError(std::string("version.xml: ") + attribute.name() + " \"" + attribute.value() +
                                 "\" is no number of its range");
    return *number;
}

// The comparison is exact, so "True", "1" and an absent attribute all give false.
bool IsTrue(pugi::xml_attribute attribute)
{
    return std::string_view(attribute.value()) == "true";
}

} // namespace

ProgramUpdate::VersionParam ProgramUpdate::parseVersionXml(pugi::xml_node versionNode)
{
    VersionParam param;
    param.newestVersion = ParseNumber<std::int32_t>(RequireAttribute(versionNode, "value"));
    // The attribute must be present, but unlike "value" its text may fail to parse, in which case
    // the compatible version is 0.
    param.compatibleVersion =
        ParseWholeNumber<std::int32_t>(RequireAttribute(versionNode, "compatible_version").value())
            .value_or(0);
    // Optional, yet strict once present: without the attribute the parameter keeps its default,
    // while a malformed number rejects the whole description.
    if (const pugi::xml_attribute preview = versionNode.attribute("preview_version"))
        param.previewVersion = ParseNumber<std::int32_t>(preview);
    param.minimumResourceVersion = RequireAttribute(versionNode, "minimum_resource_version").value();

    const pugi::xml_node update = RequireChild(versionNode, "update");
    param.updateMethod = RequireAttribute(update, "method").value();
    // Not required: pugixml returns a null attribute for a missing one, and its value reads as
    // empty text.
    param.updateUrl = update.attribute("url").value();
    if (const pugi::xml_attribute md5 = update.attribute("md5"))
        param.updateMd5 = md5.value();
    // Read as 64 bits, since a program package may exceed the 2147483647 bytes a 32-bit number can
    // hold.
    if (const pugi::xml_attribute size = update.attribute("size"))
        param.updateSize = ParseNumber<std::int64_t>(size);
    param.extractResBase = IsTrue(update.attribute("extract_res_base"));

    const pugi::xml_node description = RequireChild(versionNode, "description");
    param.newestVersionShowName = RequireAttribute(description, "name").value();
    param.newestVersionContent = RequireAttribute(description, "content").value();
    return param;
}

ProgramUpdate::VersionDescription ProgramUpdate::ReadVersionDescription(const std::string& text,
                                                                        const std::string& specialRegion,
                                                                        int ownVersion)
{
    VersionDescription description;
    // The document is kept by shared pointer in the result because resourceUpdate is only a handle
    // into its tree and would dangle once the document was destroyed.
    description.document = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result parsed = description.document->load_buffer(text.data(), text.size());
    if (!parsed)
        throw VersionFormatError(std::string("version.xml: ") + parsed.description());
    pugi::xml_node node = description.document->document_element();
    if (!node)
        throw VersionFormatError("version.xml: no root element");
    // The node is narrowed in two steps, region first and then platform. A named region must
    // exist, whereas "android" is optional. Once the "android" node is taken, everything below is
    // read from it alone; values on the outer node are not used as a fallback.
    if (!specialRegion.empty())
        node = RequireChild(node, specialRegion.c_str());
    if (const pugi::xml_node android = node.child("android"))
        node = android;

    description.param = parseVersionXml(node);
    description.isEvaluation = IsTrue(node.attribute("evaluation"));
    const pugi::xml_attribute evaluationVersion = node.attribute("evaluation_version");
    // The evaluation version can only switch the flag on. With evaluation_version 120, a program
    // of version 120 or later is an evaluation build, while 119 keeps what the "evaluation"
    // attribute said. The empty test comes first so that a blank attribute means no limit and
    // never reaches the strict number parser.
    if (evaluationVersion && *evaluationVersion.value() != '\0' &&
        ownVersion >= ParseNumber<std::int32_t>(evaluationVersion))
        description.isEvaluation = true;
    description.isEvaluationUpdate = IsTrue(node.attribute("evaluation_update"));
    // A missing "velmora" element is harmless here: pugixml's null node yields a null attribute,
    // which counts as false.
    description.velmoraEnabled = IsTrue(node.child("velmora").attribute("enable"));
    // Without the element there are no resource addresses; one that is
    // there needs the pack settings.
    description.resourceUpdate = node.child("resource_update");
    if (description.resourceUpdate)
    {
        for (const char* name : {"packprefix", "packext", "project"})
            RequireAttribute(description.resourceUpdate, name);
    }
    return description;
}
