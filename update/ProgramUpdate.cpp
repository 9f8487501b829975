// The program's own version record and the program stage.
#include "update/ProgramUpdate.h"

#include "resources/StreamingAssetHelper.h"
#include "util/StopGameCleaner.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <stdexcept>

namespace
{

constexpr const char* kLocalVersionFile = "config/local_version.xml";

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(std::string(kLocalVersionFile) + ": " + what);
}

ProgramVersionInfo ReadLocalVersion()
{
    const std::optional<std::string> text = StreamingAssetHelper::ReadFileText(kLocalVersionFile);
    if (!text)
        Fail("cannot be read");
    pugi::xml_document doc;
    if (!doc.load_string(text->c_str()))
        Fail("is not well-formed");
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_attribute value = root.attribute("value");
    const pugi::xml_node description = root.child("description");
    if (!value || !description)
        Fail("has no value or description");
    const std::optional<int> version = ParseWholeNumber<int>(value.value());
    if (!version)
        Fail("the value is not a number");
    return ProgramVersionInfo{*version, description.attribute("name").value(),
                              description.attribute("content").value()};
}

} // namespace

const ProgramVersionInfo& ProgramUpdate::GetProgramCurrentVersionInfo()
{
    static const bool s_registered = StopGameCleaner::Register(&ProgramUpdate::ClearStaticState);
    (void)s_registered;
    if (!s_programVersionInfo)
        s_programVersionInfo = ReadLocalVersion();
    return *s_programVersionInfo;
}

Ostrel::Routine ProgramUpdate::UpdateCoroutine(Ostrel::SceneObject* /*updatePanel*/, bool /*bSkipUpdate*/,
                                               std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    result->value_0 = ProgramUpdateRetcode::NotSuccess;
    if (m_isEvaluation && !m_isEvaluationUpdate)
        result->value_0 = ProgramUpdateRetcode::Skip;
    co_return;
}

void ProgramUpdate::ClearStaticState()
{
    s_programVersionInfo.reset();
    s_activeResourceBaseInfo = {};
    s_activeResourceBaseInfoForPrologue = {};
    s_ResourceBasePathInited = false;
}
