// ProgramUpdate: the client's program update. Only what the start-up and the
// entry settings read is here so far: the program's own version record from
// the packaged "config/local_version.xml", the evaluation flags of the
// server's version entry and the active base-resource folder. The update
// itself comes with the client-update work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The update's version parameters, as far as the preview mode reads them.
struct VersionParam
{
    // The program version from which preview mode is forced; 0 for none.
    std::int32_t previewVersion = 0;
};

struct ProgramVersionInfo
{
    int version = 0;
    std::string descriptionName;
    std::string descriptionContent;
};

class ProgramUpdate
{
public:
    // The root's "value" and the "name" and "content" of its "description"
    // child, read once and kept until the game stops. Throws
    // std::runtime_error when the file, the value or the description is
    // missing.
    static const ProgramVersionInfo& GetProgramCurrentVersionInfo();
    static int GetProgramCurrentVersion() { return GetProgramCurrentVersionInfo().version; }
    // The base-resource copy in the assets folder of the running entry
    // component (or of the default settings when there is none).
    static std::string GetActiveResBasePath();
    // The registered reset: forgets the version record.
    static void ClearStaticState();

    // Set by the update's directory step from the server's version entry.
    static inline bool m_isEvaluation = false;
    static inline bool m_isEvaluationUpdate = false;
    // Set by the update's directory step: whether the directory information
    // names a preview directory server, and the version parameters (none
    // until known).
    static inline bool m_hasPreviewDirServer = false;
    static inline std::optional<VersionParam> m_versionParam;

private:
    static inline std::optional<ProgramVersionInfo> s_programVersionInfo;
};
